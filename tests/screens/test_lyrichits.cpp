#include "screens/browse/lyrichitsmodel.h"

#include "playback/player.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include <QTest>

// How a lyric hit's line is drawn: escaped, the match marked, a long lead before it shortened.
class TestLyricHits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markedLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        const QString mark = QStringLiteral("<font color=\"#ff0000\"><b>");
        const QString end = QStringLiteral("</b></font>");
        QTest::newRow("the match inside a short line")
            << QStringLiteral("cold hands, café light") << 5 << 5
            << QStringLiteral("cold ") + mark + QStringLiteral("hands") + end +
                   QStringLiteral(", café light");
        QTest::newRow("markup in the line is text")
            << QStringLiteral("<3 & you") << 5 << 3
            << QStringLiteral("&lt;3 &amp; ") + mark + QStringLiteral("you") + end;
        QTest::newRow("a long lead begins at a word shortly before the match")
            << QStringLiteral("and the long road home was winding through the valley when lanterns fell")
            << 59 << 8
            << QStringLiteral("…the valley when ") + mark + QStringLiteral("lanterns") + end +
                   QStringLiteral(" fell");
        QTest::newRow("a lead without spaces is cut where it must be")
            << QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghij end") << 37 << 3
            << QStringLiteral("…xyzabcdefghij ") + mark + QStringLiteral("end") + end;
        QTest::newRow("a match that could not be placed marks nothing")
            << QStringLiteral("a & b") << 0 << 0 << QStringLiteral("a &amp; b");
    }
    void markedLine() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, expected);
        LyricsIndex::ShownLine line;
        line.text = text;
        line.matchFrom = from;
        line.matchLength = length;
        QCOMPARE(LyricHitsModel::markedLine(line, QColor(Qt::red)), expected);
    }
};

QTEST_GUILESS_MAIN(TestLyricHits)
#include "test_lyrichits.moc"
