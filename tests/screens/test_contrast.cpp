// The accent kept legible over the backdrop made from the same artwork: a table of artworks.
#include "screens/theme/accentlook.h"
#include "screens/theme/contrast.h"

#include <QImage>
#include <QTest>

namespace {

const QColor offInk(185, 186, 206);

double worst(const QColor &tint, const QList<QColor> &grounds) {
    double lowest = 1e9;
    for (const QColor &ground : grounds)
        lowest = std::min(lowest, contrast::ratio(tint, ground));
    return lowest;
}

// The ratio, or where no colour at all reaches it against every ground (a veil that leaves a
// light picture mid-grey), as close as plain black or white would come.
bool keeps(const QColor &tint, const QList<QColor> &grounds, double minimum) {
    const double reachable = std::max(worst(Qt::black, grounds), worst(Qt::white, grounds));
    return worst(tint, grounds) >= std::min(minimum, reachable) - 1e-9;
}

// Hue kept, where the colour has one to keep.
bool sameHue(const QColor &a, const QColor &b) {
    if (a.hslSaturationF() < 0.05 || a.hslHue() < 0 || b.hslHue() < 0) return true;
    const int gap = std::abs(a.hslHue() - b.hslHue());
    return std::min(gap, 360 - gap) <= 3;
}

} // namespace

class TestContrast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ratios() {
        QCOMPARE(contrast::ratio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrast::ratio(QColor(90, 140, 200), QColor(90, 140, 200)), 1.0);
        QVERIFY(qAbs(contrast::ratio(QColor(118, 118, 118), Qt::white) - 4.54) < 0.01);
        QCOMPARE(contrast::over(QColor(255, 255, 255, 0), Qt::black), QColor(Qt::black));
        QCOMPARE(contrast::over(QColor(255, 255, 255, 255), Qt::black), QColor(Qt::white));
    }

    void everyPlaceStandsOut_data() {
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("tone"); // invalid: no backdrop picture
        QTest::newRow("dark artwork") << QColor(40, 30, 90) << QColor(20, 15, 40);
        QTest::newRow("light artwork") << QColor(250, 230, 200) << QColor(240, 235, 225);
        QTest::newRow("saturated artwork") << QColor(255, 0, 80) << QColor(200, 0, 60);
        QTest::newRow("grey artwork") << QColor(128, 128, 128) << QColor(120, 120, 120);
        QTest::newRow("accent equal to the backdrop") << QColor(90, 140, 200) << QColor(90, 140, 200);
        QTest::newRow("no backdrop") << QColor(140, 150, 255) << QColor();
        QTest::newRow("white artwork") << QColor(255, 255, 255) << QColor(255, 255, 255);
    }
    void everyPlaceStandsOut() {
        QFETCH(QColor, accent);
        QFETCH(QColor, tone);
        AccentLook look;
        look.setAccent(accent);
        look.setTone(tone);
        const QList<QColor> list = AccentLook::listGrounds(tone);
        QVERIFY2(worst(look.listText(), list) >= contrast::forText, qPrintable(look.listText().name()));
        QVERIFY(worst(look.listMark(), list) >= contrast::forMarks);
        QVERIFY(worst(look.tileText(), AccentLook::tileGrounds(tone, accent)) >= contrast::forText);
        QVERIFY(worst(look.sheetText(), AccentLook::sheetGrounds()) >= contrast::forText);
        QVERIFY(worst(look.quietText(), list) >= contrast::forText);
        QVERIFY(keeps(look.paneText(), AccentLook::paneGrounds(tone), contrast::forText));
        // On reads as on: legible, and never fainter than the off ink beside it.
        for (const auto &[lit, grounds] :
             {std::pair{look.playerControl(), AccentLook::playerGrounds(tone, look.accentB())},
              std::pair{look.barControl(), AccentLook::barGrounds(tone)}}) {
            QVERIFY(worst(lit, grounds) >= contrast::forMarks);
            for (const QColor &ground : grounds)
                QVERIFY2(contrast::ratio(lit, ground) >= contrast::ratio(offInk, ground) - 1e-9,
                         qPrintable(lit.name()));
        }
        for (const QColor &shown :
             {look.listText(), look.listMark(), look.playerControl(), look.barControl()})
            QVERIFY2(sameHue(accent, shown),
                     qPrintable(accent.name() + QLatin1String(" became ") + shown.name()));
    }

    // A tint that already stands out is drawn as it is; one that does not moves no further
    // than it must.
    void theLeastChangeThatDoes() {
        const QList<QColor> dark{QColor(10, 10, 20)};
        QCOMPARE(contrast::legible(QColor(250, 200, 120), dark, contrast::forText), QColor(250, 200, 120));
        const QColor dim(60, 40, 120);
        const QColor moved = contrast::legible(dim, dark, contrast::forText);
        QVERIFY(contrast::ratio(moved, dark.first()) >= contrast::forText);
        QVERIFY(contrast::ratio(moved, dark.first()) < contrast::forText + 0.3);
        QVERIFY(moved.lightnessF() > dim.lightnessF());
        QCOMPARE(contrast::legible(QColor(10, 10, 20, 128), dark, contrast::forText).alpha(), 128);
        // Out of reach of both ends: the closest there is.
        const QColor mid(118, 118, 118);
        QCOMPARE(contrast::legible(QColor(120, 60, 60), {mid}, 21.0).lightnessF() > 0.9 ||
                     contrast::legible(QColor(120, 60, 60), {mid}, 21.0).lightnessF() < 0.1,
                 true);
    }

    // A sheet's third-level grey holds over the palest page the veil can lie on, yet stays
    // fainter than the second level, so the sheet keeps its three levels of text.
    void sheetLabelsHoldBelowTheSecondLevel() {
        const AccentLook look;
        const QColor quiet = look.sheetQuietText();
        QVERIFY2(worst(quiet, AccentLook::sheetGrounds()) >= contrast::forText, qPrintable(quiet.name()));
        QVERIFY(contrast::luminance(quiet) < contrast::luminance(offInk));
        QVERIFY(contrast::luminance(quiet) > contrast::luminance(QColor(125, 126, 153)));
    }

    // The backdrop's lighter side: a picture five eighths dark and three eighths orange is orange.
    void toneIsThePicturesLighterSide() {
        QVERIFY(!AccentLook::toneOf(QImage()).isValid());
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (int y = 0; y < 32; ++y)
            for (int x = 20; x < 32; ++x)
                picture.setPixel(x, y, qRgb(200, 100, 0));
        QCOMPARE(AccentLook::toneOf(picture), QColor(200, 100, 0));
        picture.fill(qRgb(30, 60, 90));
        QCOMPARE(AccentLook::toneOf(picture), QColor(30, 60, 90));
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "test_contrast.moc"
