// The wide window's measures and the file that remembers its shape.
#include "screens/shell/widelayout.h"
#include "screens/shell/windowprefs.h"

#include <QTest>
#include <limits>

// Holds the wide layout's sums and the window's saved shape to tables of exact numbers, without
// opening a window. Qt Test runs a method ending in _data first, then calls the method of the same
// name once per row, and QFETCH reads that row's columns. The layout checks hand plain widths to
// free functions and look at both sides of each threshold. The last two checks pass bytes through
// the preferences' decoder, one of them after encoding a value first. The rows share no state, so
// they can be added or reordered freely.
class TestWideLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void breakpoint_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wasWide");
        QTest::addColumn<bool>("wide");
        QTest::newRow("phone stays phone") << 430.0 << false << false;
        QTest::newRow("just under the way in") << 899.0 << false << false;
        QTest::newRow("at the way in") << 900.0 << false << true;
        // From 860 up to 900 the answer is whatever it was before, so a window dragged around one
        // edge does not flip back and forth: 880 stays phone when it was phone and wide when it
        // was wide.
        QTest::newRow("inside the gap, from phone") << 880.0 << false << false;
        QTest::newRow("inside the gap, from wide") << 880.0 << true << true;
        QTest::newRow("at the way out") << 860.0 << true << true;
        QTest::newRow("below the way out") << 859.0 << true << false;
        QTest::newRow("a large screen") << 1920.0 << false << true;
        // NaN compares false with every number, so a plain threshold test would drop a wide window
        // to the phone layout here. The earlier answer has to win instead.
        QTest::newRow("no width yet keeps the layout")
            << std::numeric_limits<double>::quiet_NaN() << true << true;
    }
    void breakpoint() {
        QFETCH(double, width);
        QFETCH(bool, wasWide);
        QFETCH(bool, wide);
        QCOMPARE(widelayout::isWide(width, wasWide), wide);
    }

    void columns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // Content widths the wide window gives: 900 less the sidebar, up to a 1920 screen.
        QTest::newRow("nothing") << 0.0 << 1;
        // The count never falls below one, even when the row is narrower than a card should be;
        // later divisions by the count depend on that.
        QTest::newRow("narrower than one card") << 120.0 << 1;
        QTest::newRow("one card at most") << 220.0 << 1;
        // One pixel more splits the row into two cards of (221 - 16) / 2 = 102.5.
        QTest::newRow("just past one card") << 221.0 << 2;
        QTest::newRow("smallest wide content") << 636.0 << 3;
        QTest::newRow("1280 less sidebar") << 1016.0 << 5;
        // Three cards of 214.7 would still stay under 220, yet four of 157 are expected: the count
        // aims at a target width and does not simply take the fewest columns that fit.
        QTest::newRow("1280 with the pane") << 676.0 << 4;
        QTest::newRow("1920 less sidebar") << 1656.0 << 9;
        QTest::newRow("1920 with the pane") << 1316.0 << 7;
    }
    void columns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        const double spacing = 16;
        QCOMPARE(widelayout::columnsFor(width, spacing), columns);
        const double card = widelayout::cellWidthFor(width, spacing);
        QVERIFY2(card <= widelayout::cards.most, qPrintable(QString::number(card)));
        // Cards and the gaps between them must use up the whole row: 1016 gives 5 * 190.4 + 4 * 16
        // = 1016. A row without width has nothing to fill and is let off.
        QVERIFY(qAbs(columns * card + (columns - 1) * spacing - width) < 0.01 || width <= 0);
    }

    // Whatever the width, cells keep to their range once a row holds three or more.
    void cellsStayInRange_data() {
        QTest::addColumn<double>("least");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("most");
        QTest::addColumn<double>("from");
        // The last column is where the sweep begins. Tiles are wider than cards, so they need a
        // wider row before enough of them fit for the range to hold.
        QTest::newRow("cards") << widelayout::cards.least << widelayout::cards.target
                               << widelayout::cards.most << 640.0;
        QTest::newRow("tiles") << widelayout::tiles.least << widelayout::tiles.target
                               << widelayout::tiles.most << 1100.0;
    }
    void cellsStayInRange() {
        QFETCH(double, least);
        QFETCH(double, target);
        QFETCH(double, most);
        QFETCH(double, from);
        const widelayout::CellRange range{least, target, most};
        // Going pixel by pixel catches the widths where a column is added, which is where the cell
        // width jumps.
        for (double width = from; width <= 4000; width += 1) {
            const double cell = widelayout::cellWidthFor(width, 10, range);
            QVERIFY2(cell >= least && cell <= most,
                     qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(cell)));
        }
    }

    // A few tiles keep the width a full row gives them instead of stretching across it.
    void rowWidth_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("rowWidth");
        // 1656 px holds 5 tiles of 323.2 px at 10 px apart.
        QTest::newRow("none") << 1656.0 << 0 << 0.0;
        QTest::newRow("one") << 1656.0 << 1 << 323.2;
        // Two tiles and the gap between them make 2 * 323.2 + 10 = 656.4; four make 4 * 323.2 + 3
        // * 10 = 1322.8.
        QTest::newRow("two") << 1656.0 << 2 << 656.4;
        QTest::newRow("one short of a row") << 1656.0 << 4 << 1322.8;
        QTest::newRow("a full row") << 1656.0 << 5 << 1656.0;
        // Tiles beyond the fifth wrap to further rows, so the width stops growing at the full row.
        QTest::newRow("more than a row") << 1656.0 << 12 << 1656.0;
        QTest::newRow("one column only") << 300.0 << 1 << 300.0;
        QTest::newRow("no width") << 0.0 << 3 << 0.0;
        // The NaN must not pass through into the result; a row without a usable width is 0 wide.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 3 << 0.0;
    }
    void rowWidth() {
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(double, rowWidth);
        const double got = widelayout::rowWidthFor(width, 10, count, widelayout::tiles);
        QVERIFY2(qAbs(got - rowWidth) < 0.01, qPrintable(QString::number(got)));
        // However few, each keeps a full row's width.
        if (count > 0 && got > 0 && count < widelayout::columnsFor(width, 10, widelayout::tiles))
            QVERIFY(qAbs((got - (count - 1) * 10) / count -
                         widelayout::cellWidthFor(width, 10, widelayout::tiles)) < 0.01);
    }

    void paneWidth_data() {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("width");
        QTest::newRow("inside the range") << 400.0 << 400.0;
        QTest::newRow("dragged too narrow") << 40.0 << widelayout::paneLeast;
        QTest::newRow("dragged too wide") << 2000.0 << widelayout::paneMost;
        // Clamping cannot repair NaN, since it is neither below the least nor above the most, so
        // the default width takes its place.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << widelayout::paneDefault;
    }
    void paneWidth() {
        QFETCH(double, requested);
        QFETCH(double, width);
        QCOMPARE(widelayout::paneWidth(requested), width);
        QVERIFY(!widelayout::paneFits(1199));
        QVERIFY(widelayout::paneFits(1200));
    }

    // A card asks for no fewer pixels than it shows, and for no more than the wide layout's.
    void cardCoverSize_data() {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("pixelRatio");
        QTest::addColumn<int>("size");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The side times the pixel ratio is rounded up to the next size on offer; the rows here
        // reach 64, 96, 128 and 256. 122 at ratio 2 needs 244 and gets 256.
        QTest::newRow("phone card") << 122.0 << 1.0 << 128;
        QTest::newRow("exactly a proxy width") << 128.0 << 1.0 << 128;
        QTest::newRow("just past it") << 128.5 << 1.0 << 256;
        QTest::newRow("phone card, dense screen") << 122.0 << 2.0 << 256;
        QTest::newRow("narrowest window's card") << 92.0 << 1.0 << 96;
        QTest::newRow("wide card") << 220.0 << 1.0 << 256;
        QTest::newRow("wider than the most") << 278.0 << 1.0 << 256;
        // 220 * 2 = 440 would need more, but the largest size is the cap.
        QTest::newRow("wide card, dense screen") << 220.0 << 2.0 << 256;
        QTest::newRow("not laid out yet") << 0.0 << 1.0 << 64;
        // An unknown side gets the largest size, whereas a known side of 0 gets the smallest.
        QTest::newRow("no width") << nan << 1.0 << 256;
        // A ratio that is NaN or negative counts as 1, so 122 still asks for 128.
        QTest::newRow("no ratio") << 122.0 << nan << 128;
        QTest::newRow("negative ratio") << 122.0 << -2.0 << 128;
    }
    void cardCoverSize() {
        QFETCH(double, side);
        QFETCH(double, pixelRatio);
        QFETCH(int, size);
        QCOMPARE(widelayout::cardCoverSize(side, pixelRatio), size);
    }

    void decodePrefs_data() {
        using windowprefs::Values;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<double>("paneWidth");
        QTest::newRow("all set") << QByteArray(R"({"sidebarCollapsed":true,"pane":"lyrics","paneWidth":420})")
                                 << true << QStringLiteral("lyrics") << 420.0;
        QTest::newRow("empty file") << QByteArray() << false << QString() << 0.0;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << QString() << 0.0;
        QTest::newRow("cut short") << QByteArray(R"({"sidebarCollapsed":tr)") << false << QString() << 0.0;
        // Each field of the wrong type falls back to its own default.
        QTest::newRow("wrong types") << QByteArray(
                                            R"({"sidebarCollapsed":"yes","pane":3,"paneWidth":"wide"})")
                                     << false << QString() << 0.0;
        QTest::newRow("unknown pane") << QByteArray(R"({"pane":"details"})") << false << QString() << 0.0;
        // A bad width does not cost the rest of the file: the pane is kept and the width is pulled
        // back to the most allowed.
        QTest::newRow("width out of range") << QByteArray(R"({"pane":"queue","paneWidth":9000})") << false
                                            << QStringLiteral("queue") << widelayout::paneMost;
        // A negative width reads as 0, the same as a missing one, and is not raised to the least
        // width.
        QTest::newRow("negative width") << QByteArray(R"({"paneWidth":-5})") << false << QString() << 0.0;
    }
    void decodePrefs() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, collapsed);
        QFETCH(QString, pane);
        QFETCH(double, paneWidth);
        const windowprefs::Values values = windowprefs::decode(bytes);
        QCOMPARE(values.sidebarCollapsed, collapsed);
        QCOMPARE(values.pane, pane);
        QCOMPARE(values.paneWidth, paneWidth);
    }

    // What is written reads back the same, so a restart finds the window as it was left.
    void prefsReadBack() {
        // No field holds its default, so one lost on the way out or in shows up. The width has to
        // lie within the pane's range, or decoding would change it.
        const windowprefs::Values saved{true, QStringLiteral("queue"), 360};
        QCOMPARE(windowprefs::decode(windowprefs::encode(saved)), saved);
    }
};

QTEST_GUILESS_MAIN(TestWideLayout)
#include "test_widelayout.moc"
