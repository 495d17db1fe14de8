#pragma once

// Keeping a tint legible on the ground it is drawn over. The accent comes from the artwork and
// so does the backdrop behind it, so the two are often close: each use of the accent takes the
// lightness nearest its own that still stands out from what is behind it, keeping its hue.
// Contrast is measured as the web's accessibility guidelines measure it (relative luminance).

#include <QColor>
#include <QList>

namespace contrast {

inline constexpr double forText = 4.5;
inline constexpr double forMarks = 3.0; // controls, icons, the playing mark

// Relative luminance of the colour, its alpha ignored.
double luminance(const QColor &colour);
double ratio(const QColor &a, const QColor &b);
// top, with its alpha, painted over an opaque bottom.
QColor over(const QColor &top, const QColor &bottom);

// The tint at the lightness nearest its own at which it keeps each ratio against the ground
// beside it (minimums[i] against grounds[i]); hue, saturation and alpha are kept. Where no
// lightness reaches them all, the one that comes closest.
QColor legible(const QColor &tint, const QList<QColor> &grounds, const QList<double> &minimums);
QColor legible(const QColor &tint, const QList<QColor> &grounds, double minimum);

// An "on" control or mark: legible at forMarks and never fainter than the "off" ink on the
// same grounds, so a lit shuffle reads as on, not as disabled.
QColor lit(const QColor &tint, const QColor &off, const QList<QColor> &grounds);

} // namespace contrast
