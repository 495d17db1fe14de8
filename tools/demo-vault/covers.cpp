/*
 * Paints a square cover from a track's seed and, as a separate step, turns an image into PNG or
 * JPEG bytes. The painting starts its own Rng, lays a diagonal two-colour gradient and puts one of
 * four motifs on top. Each draw from the Rng shifts the ones after it, so adding or moving one
 * changes existing covers.
 */
#include "covers.h"

#include "catalog.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace covers {

QImage draw(const Track &track) {
    Rng rng(track.seed ^ 0xC0FE12ULL);
    const int n = nativeSize;
    QImage image(n, n, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int hue = rng.below(360);
    const QColor a = QColor::fromHsv(hue, 120 + rng.below(100), 90 + rng.below(80));
    // The second hue lies 40 to 159 degrees further round the wheel: 300 with a draw of 100 gives
    // 440, which wraps to 80.
    const QColor b =
        QColor::fromHsv((hue + 40 + rng.below(120)) % 360, 90 + rng.below(120), 160 + rng.below(90));
    QLinearGradient background(0, 0, n, n);
    background.setColorAt(0, a);
    background.setColorAt(1, b);
    p.fillRect(image.rect(), background);

    QColor ink = QColor::fromHsv((hue + 180) % 360, 60, 245);
    switch (rng.below(4)) {
    case 0: // rings
        p.setPen(QPen(ink, 6 + rng.below(10)));
        for (int r = 40 + rng.below(30); r < n; r += 50 + rng.below(40))
            p.drawEllipse(QPoint(n / 2, n / 2), r, r);
        break;
    case 1: { // stripes
        p.setPen(Qt::NoPen);
        ink.setAlpha(110);
        p.setBrush(ink);
        const int width = 20 + rng.below(40);
        // Stripes lean left by n / 2 on the way down, so they start and end outside the image to
        // fill its corners.
        for (int x = -n; x < n * 2; x += width * 2)
            p.drawPolygon(QPolygon(
                {QPoint(x, 0), QPoint(x + width, 0), QPoint(x + width - n / 2, n), QPoint(x - n / 2, n)}));
        break;
    }
    case 2: { // dots
        p.setPen(Qt::NoPen);
        const int step = 40 + rng.below(40);
        for (int y = step / 2; y < n; y += step)
            for (int x = step / 2; x < n; x += step) {
                ink.setAlpha(80 + rng.below(150));
                p.setBrush(ink);
                // With step 40 the radius is 4 to 16, under half a step, so neighbouring dots
                // never touch.
                const int r = 4 + rng.below(step / 3);
                p.drawEllipse(QPoint(x, y), r, r);
            }
        break;
    }
    default: { // sun over a horizon
        QRadialGradient sun(n / 2, n * 0.55, n * 0.3);
        sun.setColorAt(0, QColor::fromHsv((hue + 30) % 360, 80, 255));
        sun.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(sun);
        p.drawEllipse(QPointF(n / 2, n * 0.55), n * 0.3, n * 0.3);
        p.setBrush(a.darker(180));
        // Painted after the sun to hide its lower part; the excess height is clipped.
        p.drawRect(0, int(n * 0.62), n, n);
        break;
    }
    }
    p.end();
    return image;
}

QByteArray encode(const QImage &image, const QByteArray &format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const bool png = format == "png";
    if (!image.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : quality)) return {};
    return out;
}

} // namespace covers
