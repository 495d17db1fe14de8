/*
 * Turns an id such as 12/10/80000000 into a blurred, tinted rounded square on a transparent
 * ground. The provider parses the id and passes the numbers to draw(), which paints the shape's
 * coverage, blurs it as floats with boxPass() and colours the result. The two size functions set
 * the geometry draw() fills, so changing either moves the borders at which the picture may be
 * stretched.
 */
#include "screens/theme/shadowimage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a running box average along rows (or columns), of the given half width.
void boxPass(std::vector<float> &values, int w, int h, int half, bool rows) {
    if (half <= 0) return;
    const int length = rows ? w : h, lines = rows ? h : w;
    // Averages are written back in place, so the pass reads from a copy; otherwise the window
    // would take in values already averaged.
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float & { return rows ? values[l * w + i] : values[i * w + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        double sum = 0;
        for (int i = -half; i <= half; ++i)
            sum += line[std::clamp(i, 0, length - 1)];
        for (int i = 0; i < length; ++i) {
            at(i) = float(sum / (2 * half + 1));
            // Slides the window instead of summing it anew: with half 2, going from i = 5 to 6
            // adds sample 8 and drops sample 3. Past either end the end sample repeats, so the
            // divisor holds there too.
            sum += line[std::min(i + half + 1, length - 1)] - line[std::max(i - half, 0)];
        }
    }
}

} // namespace

namespace shadowimage {

int reach(double blur) {
    return int(std::ceil(1.5 * std::max(0.0, blur))) + 1;
}

int shapeSide(int corner, double blur) {
    return 2 * (corner + reach(blur)) + 2;
}

QImage draw(int corner, double blur, const QColor &colour) {
    // Both values enlarge the picture: at corner 256 and blur 128 the reach is 193, the shape 900
    // and the side 1286 pixels.
    corner = std::clamp(corner, 0, 256);
    blur = std::clamp(blur, 0.0, 128.0);
    const int margin = reach(blur);
    const int side = shapeSide(corner, blur) + 2 * margin;

    // The shape's coverage, then blurred: three box averages come close to a Gaussian blur of
    // deviation blur / 2.
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const int s = shapeSide(corner, blur);
        shape.addRoundedRect(QRectF(margin, margin, s, s), corner, corner);
        p.fillPath(shape, Qt::black);
    }
    std::vector<float> cover(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            cover[std::size_t(y) * side + x] = mask.constScanLine(y)[x] / 255.f;
    const double sigma = blur / 2;
    // Three boxes of width n have a joint variance of (n² - 1) / 4, which equals sigma² at n =
    // sqrt(4 sigma² + 1). Blur 10 gives n of about 10.05 and a half width of 5; below about 1.7 it
    // rounds to 0 and nothing is blurred.
    const int half = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(cover, side, side, half, true);
        boxPass(cover, side, side, half, false);
    }

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    const double alpha = colour.alphaF();
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double a = std::clamp(double(cover[std::size_t(y) * side + x]), 0.0, 1.0) * alpha;
            // The format wants channels already multiplied by alpha: a = 0.25 turns red 200 into
            // 50, with alpha 64.
            line[x] = qRgba(int(std::lround(colour.red() * a)), int(std::lround(colour.green() * a)),
                            int(std::lround(colour.blue() * a)), int(std::lround(a * 255)));
        }
    }
    return out;
}

} // namespace shadowimage

QImage ShadowImageProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    const QStringList parts = id.split(QLatin1Char('/'));
    bool cornerOk = false, blurOk = false;
    // A missing part reads as an empty string, which fails the conversion, so a short id ends in
    // the transparent pixel.
    const int corner = parts.value(0).toInt(&cornerOk);
    const double blur = parts.value(1).toDouble(&blurOk);
    const QColor colour(QLatin1Char('#') + parts.value(2));
    QImage image;
    if (parts.size() == 3 && cornerOk && blurOk && colour.isValid()) {
        image = shadowimage::draw(corner, blur, colour);
    } else {
        // Not a shadow this player asks for: nothing to draw, and no warning for it.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size) *size = image.size();
    return image;
}
