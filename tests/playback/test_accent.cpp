/*
 * Checks the accent colours and the blurred backdrop that are derived from cover artwork. Small
 * images painted in memory go through accentOf and backdropOf, and the results are held against
 * numbers written into the tests. A cover with enough vivid pixels gives a pair of related
 * colours, one without them gives a fixed muted pair, and an image without pixels gives
 * defaultAccent. Each data function fills the rows that the test of the same name fetches by
 * column name.
 */
#include "playback/artwork/artworklook.h"

#include <QPainter>
#include <QTest>
#include <cmath>

namespace {

QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Left half one colour, right half another.
QImage halves(QSize size, QColor left, QColor right) {
    // The left colour fills everything first and the right part is painted over it. That part is
    // as wide as what the left half leaves, so an odd width has no gap: 5 splits into 2 and 3.
    QImage image = filled(size, left);
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), right);
    return image;
}

void compareColor(const QColor &actual, const QColor &expected, const char *what) {
    // Tighter than one 8-bit step, as 1/255 is about 0.0039. Two colours that fail can therefore
    // print the same name, which shows 8 bits per channel.
    const double tolerance = 0.003;
    const bool close = std::abs(actual.redF() - expected.redF()) < tolerance &&
                       std::abs(actual.greenF() - expected.greenF()) < tolerance &&
                       std::abs(actual.blueF() - expected.blueF()) < tolerance;
    // A failure returns from this helper only, so the calling test goes on to its next comparison.
    QVERIFY2(close, qPrintable(QStringLiteral("%1: got %2, expected %3")
                                   .arg(QLatin1String(what), actual.name(), expected.name())));
}

} // namespace

class TestAccent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accentOfCovers_data() {
        QTest::addColumn<QImage>("image");
        // The expected colours as HSV; checked against the standard conversion.
        QTest::addColumn<QList<double>>("first");
        // Outside the muted pair, the second colour is the first with the hue moved on by 0.08,
        // 0.85 of the saturation and 1.1 times the value, so a value of 0.7 becomes 0.77.
        QTest::addColumn<QList<double>>("second");

        const QList<double> mutedFirst{0.68, 0.18, 0.72};
        // Hue and value follow the usual steps from the first colour, but the saturation does not:
        // 0.18 * 0.85 would be 0.153, not 0.4.
        const QList<double> mutedSecond{0.76, 0.4, 0.72 * 1.1};
        const QSize size(64, 64);

        // Saturation and value both capped.
        QTest::newRow("pure red") << filled(size, Qt::red) << QList<double>{0, 0.78, 0.7}
                                  << QList<double>{0.08, 0.78 * 0.85, 0.77};
        QTest::newRow("grey") << filled(size, QColor(128, 128, 128)) << mutedFirst << mutedSecond;
        QTest::newRow("white") << filled(size, Qt::white) << mutedFirst << mutedSecond;
        // The saturation is 0.8, but the value is only 25/255, about 0.1, so a strong hue alone
        // does not count as vivid.
        QTest::newRow("dark but vivid") << filled(size, QColor(25, 5, 5)) << mutedFirst << mutedSecond;
        QTest::newRow("black") << filled(size, Qt::black) << mutedFirst << mutedSecond;
        // Within the clamps: blue sector, hue (60-90)/90+4 over 6, value 150/255*0.92, saturation 0.6*1.05.
        QTest::newRow("steel blue") << filled(size, QColor(60, 90, 150))
                                    << QList<double>{(4 - 1.0 / 3) / 6, 0.6 * 1.05, 150 / 255.0 * 0.92}
                                    << QList<double>{(4 - 1.0 / 3) / 6 + 0.08, 0.6 * 1.05 * 0.85,
                                                     150 / 255.0 * 0.92 * 1.1};
        // Hues just either side of red average to red, not to the cyan a plain mean would give.
        QTest::newRow("hue wraps around red")
            << halves(size, QColor(255, 77, 0), QColor(255, 0, 77)) << QList<double>{0, 0.78, 0.7}
            << QList<double>{0.08, 0.78 * 0.85, 0.77};
        // The sample is the whole 40x40 image: one vivid pixel weighs 1, enough to set the hue...
        QImage onePixel = filled(QSize(40, 40), QColor(128, 128, 128));
        onePixel.setPixelColor(7, 9, QColor(0, 255, 0));
        QTest::newRow("one vivid pixel") << onePixel << QList<double>{1.0 / 3, 0.78, 0.7}
                                         << QList<double>{1.0 / 3 + 0.08, 0.78 * 0.85, 0.77};
        // ...while a half-bright one weighs 0.5 and leaves the muted colours.
        QImage dimPixel = onePixel;
        // Same hue and saturation as the full green, but 128/255 is about half the value, so only
        // the weight differs between the two rows.
        dimPixel.setPixelColor(7, 9, QColor(0, 128, 0));
        QTest::newRow("one dim vivid pixel") << dimPixel << mutedFirst << mutedSecond;
    }

    void accentOfCovers() {
        QFETCH(QImage, image);
        QFETCH(QList<double>, first);
        QFETCH(QList<double>, second);
        const Accent accent = accentOf(image);
        // The muted pair is not the fallback for an empty image, so even the grey rows must differ
        // from it.
        QVERIFY(accent != defaultAccent);
        compareColor(accent.a, QColor::fromHsvF(first[0], first[1], first[2]), "first");
        compareColor(accent.b, QColor::fromHsvF(second[0], second[1], second[2]), "second");
    }

    void imageWithoutPixelsGivesDefaultAccent() {
        QCOMPARE(accentOf(QImage()), defaultAccent);
        // Pins the constants themselves, since the comparison above would hold whatever they were.
        QCOMPARE(defaultAccent.a, QColor(140, 150, 255));
        QCOMPARE(defaultAccent.b, QColor(192, 132, 252));
    }

    void hsvConversionCoversEverySector() {
        for (int i = 0; i <= 24; ++i) {
            // A hue of 1.0 is a full turn and has to match hue 0. Steps of 1/24 put four samples
            // in each sixth of the circle, its boundaries included.
            const double h = i / 24.0 == 1.0 ? 0.0 : i / 24.0;
            compareColor(colorFromHsv(i / 24.0, 0.7, 0.6), QColor::fromHsvF(h, 0.7, 0.6), "hsv");
        }
    }

    void backdropSize_data() {
        QTest::addColumn<QSize>("input");
        QTest::addColumn<QSize>("output");
        QTest::newRow("wide") << QSize(1000, 500) << QSize(320, 160);
        // The longer side becomes 320 and the other keeps the ratio, rounded: 320 * 100 / 300 =
        // 106.67 gives 107.
        QTest::newRow("small and tall, scaled up") << QSize(100, 300) << QSize(107, 320);
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(320, 320);
    }

    void backdropSize() {
        QFETCH(QSize, input);
        QFETCH(QSize, output);
        const auto backdrop = backdropOf(filled(input, Qt::darkCyan));
        QVERIFY(backdrop);
        QCOMPARE(backdrop->size(), output);
    }

    void backdropOfNothingIsNothing() { QVERIFY(!backdropOf(QImage())); }

    // A flat colour stays flat to the very corners (edges repeat rather than fade to black),
    // with saturation raised about its luminance and brightness lowered.
    void backdropAdjustsColourAndRepeatsEdges_data() {
        QTest::addColumn<QColor>("input");
        QTest::addColumn<QColor>("expected");
        // A grey equals its own luminance, so the saturation step leaves it alone: 128/255 - 0.08
        // = 0.422, which is 108 of 255.
        QTest::newRow("grey only darkens") << QColor(128, 128, 128) << QColor(108, 108, 108);
        // luma 0.4338; 0.4338 + 1.9 * (c - 0.4338) - 0.08
        QTest::newRow("muted red") << QColor(150, 100, 100) << QColor(165, 70, 70);
        // With a luma of 0.270, red comes to 1.54 and the other two to -0.17 before they are
        // clipped.
        QTest::newRow("clipped at both ends") << QColor(250, 20, 20) << QColor(255, 0, 0);
    }

    void backdropAdjustsColourAndRepeatsEdges() {
        QFETCH(QColor, input);
        QFETCH(QColor, expected);
        // 200x120 scales to 320x192, so 319 and 191 below are the last column and row.
        const auto backdrop = backdropOf(filled(QSize(200, 120), input));
        QVERIFY(backdrop);
        for (const QPoint p :
             {QPoint(0, 0), QPoint(319, 0), QPoint(160, 96), QPoint(0, 191), QPoint(319, 191)}) {
            const QColor c = backdrop->pixelColor(p);
            QVERIFY2(std::abs(c.red() - expected.red()) <= 2 && std::abs(c.green() - expected.green()) <= 2 &&
                         std::abs(c.blue() - expected.blue()) <= 2 && c.alpha() == 255,
                     qPrintable(QStringLiteral("at %1,%2: %3").arg(p.x()).arg(p.y()).arg(c.name())));
        }
    }

    // A hard edge becomes a wide, even ramp: a blur of 28 pixels still shows well 40 pixels out.
    void backdropIsBlurred() {
        // The edge at column 320 of 640 lands on column 160 of the backdrop.
        const auto backdrop = backdropOf(halves(QSize(640, 640), Qt::black, Qt::white));
        QVERIFY(backdrop);
        QCOMPARE(backdrop->size(), QSize(320, 320));
        const int row = 160;
        int previous = -1;
        for (int x = 0; x < 320; ++x) {
            const int v = backdrop->pixelColor(x, row).red();
            QVERIFY2(v >= previous, qPrintable(QString::number(x)));
            previous = v;
        }
        const int top = backdrop->pixelColor(319, row).red(); // white, darkened by 0.08
        QVERIFY(std::abs(top - 235) <= 2);
        QCOMPARE(backdrop->pixelColor(0, row).red(), 0);
        QVERIFY(backdrop->pixelColor(120, row).red() > 8);
        QVERIFY(backdrop->pixelColor(200, row).red() < top - 8);
        // The edge lies between these two columns. Darkening before the blur gives half of 235,
        // about 117; blurring first would give 127 - 20 = 107, outside the 6 allowed.
        const int middle = (backdrop->pixelColor(159, row).red() + backdrop->pixelColor(160, row).red()) / 2;
        QVERIFY(std::abs(middle - top / 2) <= 6);
    }
};

// Painting plain rectangles on a QImage needs no GUI application.
QTEST_GUILESS_MAIN(TestAccent)
#include "test_accent.moc"
