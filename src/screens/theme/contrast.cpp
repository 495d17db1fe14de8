/*
 * Moves a tint's HSL lightness until its contrast ratio against each ground reaches that ground's
 * minimum. Both forms of legible and lit end in the same search, which scores a candidate by its
 * worst shortfall over the paired lists. That score rests on ratio, which compares the luminances
 * of two colours. Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "screens/theme/contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {
namespace {

double channel(double c) {
    // Undoes the sRGB curve, straight near black and a power above it: 0.5 gives (0.555 /
    // 1.055)^2.4, about 0.214.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// How far the tint at this lightness falls short of its worst ground: 0 or less when it keeps
// every ratio.
double shortfall(const QColor &tint, const QList<QColor> &grounds, const QList<double> &minimums) {
    double worst = -1e9;
    for (qsizetype i = 0; i < grounds.size(); ++i)
        worst = std::max(worst, minimums.at(i) - ratio(tint, grounds.at(i)));
    return worst;
}

QColor withLightness(const QColor &tint, double lightness) {
    // A grey reports hue -1; raising it to 0 changes nothing, as its saturation is 0.
    QColor c = QColor::fromHslF(std::max(tint.hslHueF(), 0.0f), tint.hslSaturationF(), float(lightness));
    c.setAlphaF(tint.alphaF());
    return c;
}

} // namespace

double luminance(const QColor &colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ratio(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, equal colours
    // give 1, and the order of the arguments doesn't matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor &top, const QColor &bottom) {
    const QColor t = top.toRgb(), b = bottom.toRgb();
    const double a = t.alphaF();
    return QColor::fromRgbF(float(t.redF() * a + b.redF() * (1 - a)),
                            float(t.greenF() * a + b.greenF() * (1 - a)),
                            float(t.blueF() * a + b.blueF() * (1 - a)));
}

QColor legible(const QColor &tint, const QList<QColor> &grounds, const QList<double> &minimums) {
    // shortfall indexes both lists by the same i, so lists of unequal length must not reach it.
    if (grounds.isEmpty() || grounds.size() != minimums.size()) return tint;
    const QColor rgb = tint.toRgb();
    if (shortfall(rgb, grounds, minimums) <= 0) return tint;
    // Lightness steps outward from the tint's own, both ways; the first that keeps every ratio
    // wins, so the colour moves as little as it must.
    const double own = rgb.lightnessF();
    constexpr int steps = 200;
    QColor best = rgb;
    double bestShort = shortfall(rgb, grounds, minimums);
    for (int k = 1; k <= steps; ++k) {
        const double delta = double(k) / steps;
        // Lighter is tried before darker at each distance, so it wins a tie: from 0.4 the order is
        // 0.405, 0.395, 0.41, 0.39.
        for (const double lightness : {own + delta, own - delta}) {
            // Skips rather than stops, since the other direction may still have room.
            if (lightness < 0 || lightness > 1) continue;
            const QColor candidate = withLightness(rgb, lightness);
            const double missing = shortfall(candidate, grounds, minimums);
            if (missing <= 0) return candidate;
            // Strictly less, so among equal shortfalls the candidate nearer the tint's own
            // lightness stays.
            if (missing < bestShort) {
                best = candidate;
                bestShort = missing;
            }
        }
    }
    // Steps short of the ends by rounding still leave the ends themselves to try.
    for (const double end : {0.0, 1.0}) {
        // From 0.4025 the steps down reach 0.0025 and then leave the range, so 0 itself is first
        // tried here.
        const QColor candidate = withLightness(rgb, end);
        const double missing = shortfall(candidate, grounds, minimums);
        if (missing < bestShort) {
            best = candidate;
            bestShort = missing;
        }
    }
    return best;
}

QColor legible(const QColor &tint, const QList<QColor> &grounds, double minimum) {
    return legible(tint, grounds, QList<double>(grounds.size(), minimum));
}

QColor lit(const QColor &tint, const QColor &off, const QList<QColor> &grounds) {
    QList<double> minimums;
    minimums.reserve(grounds.size());
    // The off ink is measured as it looks once painted on each ground: at 4.2 there the tint must
    // reach 4.2, at 1.8 it must still reach 3.
    for (const QColor &ground : grounds)
        minimums.append(std::max(forMarks, ratio(over(off, ground), ground)));
    return legible(tint, grounds, minimums);
}

} // namespace contrast
