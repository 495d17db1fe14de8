#pragma once

// Soft shadows as pictures: a rounded square blurred the way a shadow of that blur radius
// spreads, drawn once per corner, blur and colour and stretched around any shape of that
// corner by a BorderImage. One small shared texture per kind of shadow, instead of a blur
// worked out for every pixel of every shadow at every frame.

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

namespace shadowimage {

// How far a shadow of this blur reaches beyond its shape: three deviations of a blur whose
// deviation is half the radius, and a pixel.
int reach(double blur);
// The shape in the picture: wide enough that the blur of its middle row and column comes from
// straight edges alone, so that stretching them makes any larger shape's shadow.
int shapeSide(int corner, double blur);
// The picture for "corner/blur/AARRGGBB": the shape at reach() from every edge. What lies
// within 2 × reach() + corner of an edge is kept; the middle two rows and columns stretch.
QImage draw(int corner, double blur, const QColor &colour);

} // namespace shadowimage

class ShadowImageProvider : public QQuickImageProvider {
public:
    static QString providerName() { return QStringLiteral("shadow"); }
    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
