// The soft shadow's picture: as wide as its blur reaches, solid inside the shape, half
// strength at the shape's edge and fading to nothing at the picture's edge.
#include "screens/theme/shadowimage.h"

#include <QTest>

class TestShadowImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shape_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<double>("blur");
        QTest::newRow("card") << 10 << 8.0;
        QTest::newRow("playing card, no drop") << 10 << 14.0;
        QTest::newRow("now-playing artwork") << 18 << 30.0;
        QTest::newRow("square corners") << 0 << 6.0;
    }
    void shape() {
        QFETCH(int, corner);
        QFETCH(double, blur);
        const QColor colour(0, 0, 0, 128);
        const QImage image = shadowimage::draw(corner, blur, colour);
        const int margin = shadowimage::reach(blur);
        const int side = shadowimage::shapeSide(corner, blur) + 2 * margin;
        QCOMPARE(image.size(), QSize(side, side));
        const auto alphaAt = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
        const int mid = side / 2;
        // Nothing at the picture's edge, so the stretched sides meet no seam.
        QVERIFY(alphaAt(0, mid) <= 1);
        QVERIFY(alphaAt(0, 0) <= 1);
        // About half the strength where the shape's straight edge was.
        QVERIFY(std::abs(alphaAt(mid, margin) - 64) <= 12);
        // Fading steadily from inside the shape to outside it, and at full strength in the
        // middle, where the picture stretches.
        for (int y = 1; y <= 2 * margin; ++y)
            QVERIFY(alphaAt(mid, y) >= alphaAt(mid, y - 1));
        QVERIFY(std::abs(alphaAt(mid, mid) - 128) <= 1);
        QVERIFY(std::abs(alphaAt(mid, 2 * margin + corner) - 128) <= 2);
        // What a border image keeps on both sides leaves the middle to stretch.
        QCOMPARE(side - 2 * (2 * margin + corner), 2);
        // The colour kept, premultiplied.
        const QImage red = shadowimage::draw(corner, blur, QColor(255, 0, 0, 255));
        const QRgb c = red.pixel(mid, margin);
        QCOMPARE(qRed(c), qAlpha(c));
        QCOMPARE(qGreen(c), 0);
    }

    void blurlessShadowHasAHardEdge() {
        const QImage image = shadowimage::draw(4, 0, QColor(0, 0, 0, 255));
        const int margin = shadowimage::reach(0);
        QCOMPARE(qAlpha(image.pixel(margin + 5, margin - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(margin + 5, margin + 1)), 255);
    }

    void addressesItCannotReadGiveNothing_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("no colour") << QStringLiteral("10/8");
        QTest::newRow("bad colour") << QStringLiteral("10/8/zz");
        QTest::newRow("words") << QStringLiteral("round/soft/59000000");
        QTest::newRow("too many parts") << QStringLiteral("10/8/59000000/1");
    }
    void addressesItCannotReadGiveNothing() {
        QFETCH(QString, id);
        ShadowImageProvider provider;
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize());
        QCOMPARE(size, QSize(1, 1));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void hugeRequestsStayBounded() {
        ShadowImageProvider provider;
        QSize size;
        provider.requestImage(QStringLiteral("100000/100000/ff000000"), &size, QSize());
        QVERIFY(size.width() <= shadowimage::shapeSide(256, 128) + 2 * shadowimage::reach(128));
    }
};

QTEST_APPLESS_MAIN(TestShadowImage)
#include "test_shadowimage.moc"
