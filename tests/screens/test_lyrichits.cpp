/*
 * Checks how a search through stored lyrics reaches the screen: the rich text made of one hit
 * line, and the rows a LyricHitsModel keeps for a typed text. The first test feeds markedLine
 * plain values from a table. The second builds a store in a temporary folder, writes lyrics files,
 * loads the search that belongs to that store, and only then attaches the model. From there the
 * rows are read right after each new text or catalog, with no wait in between.
 */
#include "screens/browse/lyrichitsmodel.h"

#include "playback/player.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include "catalog/vaultprofile.h"
#include "fakes/fakehttpclient.h"
#include "lyrics/lyricssearch.h"
#include "platform/files.h"
#include "store/lyricssearchof.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

Song song(qint64 id) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("Song %1").arg(id));
    s.setNm(s.title());
    return s;
}

// Reads the rows through data() and the role, as a view does, so the order compared is the one a
// list would show.
QList<qint64> ids(const LyricHitsModel &model) {
    QList<qint64> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), LyricHitsModel::SongIdRole).toLongLong());
    return out;
}

} // namespace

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
        // The offsets count in the raw text, before escaping: "you" begins at character 5 there,
        // but at character 12 of the escaped line. Marking after escaping with the same numbers
        // would cut through an entity.
        QTest::newRow("markup in the line is text")
            << QStringLiteral("<3 & you") << 5 << 3
            << QStringLiteral("&lt;3 &amp; ") + mark + QStringLiteral("you") + end;
        // The match begins at character 59; of that lead only the last 16 characters stay, behind
        // an ellipsis.
        QTest::newRow("a long lead begins at a word shortly before the match")
            << QStringLiteral("and the long road home was winding through the valley when lanterns fell")
            << 59 << 8
            << QStringLiteral("…the valley when ") + mark + QStringLiteral("lanterns") + end +
                   QStringLiteral(" fell");
        // The only space sits right before the match at 37, so no earlier word start is there to
        // cut at and 14 characters of the lead stay.
        QTest::newRow("a lead without spaces is cut where it must be")
            << QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghij end") << 37 << 3
            << QStringLiteral("…xyzabcdefghij ") + mark + QStringLiteral("end") + end;
        // A match length of 0 means no match: the line is still escaped, but gets no empty mark.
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

    // Typing on, deleting and a catalog change move the rows as the model tester expects.
    void theRowsFollowTheTextAndTheCatalog() {
        QTemporaryDir dir;
        // The active profile is shared by the whole process, so the last line of the test sets the
        // compiled one again.
        VaultProfile profile = VaultProfile::compiled();
        profile.folder = dir.filePath(QStringLiteral("profile"));
        VaultProfile::setActive(profile);
        fakes::FakeHttpClient http([](const net::Request &) { return fakes::FakeHttpClient::response(404); });
        VaultAPI api(http, {QStringLiteral("https://rest.test/rest/v1/songs?"),
                            QStringLiteral("https://media.test/"),
                            QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")});
        ManualClock clock;
        AppStore store(api, clock, dir.filePath(QStringLiteral("data")));
        const QString user = store.lyricsFolders().user;
        QDir().mkpath(user);
        // Each value is a JSON string with its own quotes, pasted as it is into the object written
        // below. The doubled backslash leaves a JSON newline escape, so song 1 has two timed
        // lines; the others have no times.
        const QList<QPair<qint64, QByteArray>> stored{{1, "\"[00:03.00]amber light\\n[00:07.00]ember glow\""},
                                                     {2, "\"an amber road\""},
                                                     {3, "\"chamber music\""},
                                                     {4, "\"nothing here\""}};
        for (const auto &[id, lyrics] : stored)
            QVERIFY(files::writeAtomically(QDir(user).filePath(QString::number(id) + QStringLiteral(".json")),
                                           "{\"lyrics\":" + lyrics + "}"));
        store.applyCatalog({song(3), song(2), song(1), song(4)}, clock.now());
        LyricsSearch *search = lyricsSearchOf(store);
        // The result of load() arrives through the event loop, which wait() runs until changed is
        // emitted or its time is up.
        QSignalSpy changed(search, &LyricsSearch::changed);
        search->load();
        QVERIFY(changed.wait());

        LyricHitsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.classBegin();
        model.setStore(&store);
        model.componentComplete();
        QSignalSpy counted(&model, &LyricHitsModel::countChanged);

        // The catalog order is 3, 2, 1, 4. Songs 2 and 1 have a word that starts with the text, so
        // they keep that order; song 3 has it only inside "chamber" and drops from first to last.
        model.setQ(QStringLiteral("amb"));
        // Word starts in catalog order, then the part of a word.
        QCOMPARE(ids(model), (QList<qint64>{2, 1, 3}));
        // Row 1 is song 1, whose matching line is stamped 3.00; the start given is 0.05 s after
        // the stamp. Row 0 has no times and answers -1.
        QCOMPARE(model.startAt(1), 3.05);
        QCOMPARE(model.startAt(0), -1.0);
        QVERIFY(model.data(model.index(1), LyricHitsModel::TimedRole).toBool());
        QCOMPARE(model.data(model.index(1), LyricHitsModel::NameRole).toString(), QStringLiteral("Song 1"));
        model.setQ(QStringLiteral("amber"));
        // Whole words now, and "chamber" still holds it.
        QCOMPARE(ids(model), (QList<qint64>{2, 1, 3}));
        model.setQ(QStringLiteral("amber l"));
        QCOMPARE(ids(model), (QList<qint64>{1}));
        // Two letters give no rows, although "amber" begins with them.
        model.setQ(QStringLiteral("am"));
        QCOMPARE(ids(model), QList<qint64>{});
        model.setQ(QStringLiteral("amb"));
        QCOMPARE(ids(model), (QList<qint64>{2, 1, 3}));
        // Five texts but four signals: the rows go 0 to 3, stay 3, then 1, 0 and 3, and an
        // unchanged count is not announced.
        QCOMPARE(counted.count(), 4);

        // Song 2 leaves the catalog: its row goes.
        store.applyCatalog({song(3), song(1), song(4)}, clock.now());
        QCOMPARE(ids(model), (QList<qint64>{1, 3}));
        VaultProfile::setActive(VaultProfile::compiled());
    }
};

QTEST_GUILESS_MAIN(TestLyricHits)
#include "test_lyrichits.moc"
