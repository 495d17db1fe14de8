/*
 * Checks what happens when one version of a song is swapped for another: where the other version
 * begins, how timed lyric lines are read, and what the player does with its queue, audio and play
 * counts. The positions are a table of plain calculations, with lyrics written as short texts that
 * linesFrom() turns into lines. The player tests each lead a fresh Rig by hand through status
 * changes, clock ticks and finished seeks, so the order of those calls is part of the test.
 */
#include "playback/versionswitch.h"
#include "playerfixture.h"

#include <QTest>

using namespace fixture;
using Status = AudioPlayer::TimeControlStatus;

namespace {

// "12:hold on; 20:let go" -> timed lines; "" -> none.
QList<versions::TimedLine> linesFrom(const QString &text) {
    QList<versions::TimedLine> lines;
    for (const QString &part : text.split(QLatin1String("; "), Qt::SkipEmptyParts)) {
        // Splits at the first colon, so "10:" gives time 10 with an empty key, which the table
        // uses for an instrumental break. An entry needs its colon: without one, both halves would
        // be the whole text.
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        lines.append({part.left(colon).toDouble(), part.mid(colon + 1)});
    }
    return lines;
}

qint64 playsOf(const AppStore &store, qint64 id) {
    // A song with no entry reads as 0, the same as one never played.
    return store.lib().playCounts.value(songKey(id));
}

} // namespace

class TestVersionSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchPosition_data() {
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("fromDuration");
        QTest::addColumn<QString>("fromLines");
        QTest::addColumn<double>("toDuration");
        QTest::addColumn<QString>("toLines");
        QTest::addColumn<double>("expected");
        // "hold on" comes twice, at 20 and 40, so the rows can tell which repeat was matched. In
        // the first row 22 is 2 s into the line at 20; the other version has it at 15, which gives
        // 17.
        const QString song = QStringLiteral("10:verse one; 20:hold on; 30:verse two; 40:hold on; 50:outro");
        QTest::newRow("both timed: the same line, as far into it")
            << 22.0 << 200.0 << song << 90.0
            << QStringLiteral("4:verse one; 15:hold on; 24:verse two; 33:hold on") << 17.0;
        QTest::newRow("a repeated line lands on the same repeat")
            << 41.0 << 200.0 << song << 200.0
            << QStringLiteral("12:verse one; 25:hold on; 38:verse two; 51:hold on") << 52.0;
        QTest::newRow("a repeat the other lacks lands on its nearest")
            << 41.0 << 200.0 << song << 60.0 << QStringLiteral("2:hold on; 9:verse two") << 3.0;
        // 29 is 9 s into its line, but 30 + 9 would pass the next line at 33, so the result stops
        // a quarter second short of it.
        QTest::newRow("never into the next line")
            << 29.0 << 200.0 << song << 200.0 << QStringLiteral("30:hold on; 33:verse two") << 32.75;
        // 31 / 200 of the way through, times 220, is 34.1.
        QTest::newRow("a line the other lacks: the same fraction")
            << 31.0 << 200.0 << song << 220.0 << QStringLiteral("12:hold on") << 34.1;
        QTest::newRow("before the first line: the same fraction")
            << 5.0 << 200.0 << song << 220.0 << QStringLiteral("12:verse one") << 5.5;
        QTest::newRow("an instrumental break: the same fraction")
            << 12.0 << 200.0 << QStringLiteral("10:") << 220.0 << QStringLiteral("10:") << 13.2;
        QTest::newRow("one timed, similar lengths: the same fraction")
            << 100.0 << 200.0 << song << 180.0 << QString() << 90.0;
        QTest::newRow("one timed, lengths far apart: the start")
            << 100.0 << 200.0 << song << 60.0 << QString() << 0.0;
        // From a length of 100, 120 still counts as similar and 60 / 100 carries over to 72; with
        // 121 in the next row the song starts at 0.
        QTest::newRow("neither timed, just inside similar")
            << 60.0 << 100.0 << QString() << 120.0 << QString() << 72.0;
        QTest::newRow("neither timed, just past similar")
            << 60.0 << 100.0 << QString() << 121.0 << QString() << 0.0;
        QTest::newRow("a length unknown: the start") << 60.0 << 0.0 << QString() << 100.0 << QString() << 0.0;
        QTest::newRow("at the start") << 0.0 << 200.0 << song << 200.0 << song << 0.0;
        QTest::newRow("a line beyond the other's end: the fraction")
            << 41.0 << 200.0 << song << 210.0 << QStringLiteral("40:verse two; 300:hold on") << 43.05;
    }
    void switchPosition() {
        QFETCH(double, time);
        QFETCH(double, fromDuration);
        QFETCH(QString, fromLines);
        QFETCH(double, toDuration);
        QFETCH(QString, toLines);
        QFETCH(double, expected);
        const double at = versions::switchPosition(time, {fromDuration, linesFrom(fromLines)},
                                                   {toDuration, linesFrom(toLines)});
        // The fractions are not exact in binary, so a tiny difference passes.
        QVERIFY2(std::abs(at - expected) < 1e-9, qPrintable(QString::number(at)));
    }

    void timedLinesFollowTheOffsetAndSkipUntimedText() {
        Detail timed;
        // The line at 12.50 has a time but no words and gives no entry, which leaves two. The keys
        // come back in lower case and without the "!".
        timed.lyrics = QStringLiteral("[offset:+500]\n[00:10.00]Hold On!\n[00:12.50]\n[00:14.00]let go");
        timed.offsetMs = 250;
        const QList<versions::TimedLine> lines = versions::timedLines(timed);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).key, QStringLiteral("hold on"));
        QCOMPARE(lines.at(1).key, QStringLiteral("let go"));
        // The lyric clock is the audio's less the offset, so a line sounds that much later.
        QCOMPARE(lines.at(1).at - 14.0, lines.at(0).at - 10.0);
        // The comparison above would also hold with no shift at all; this rules that out.
        QVERIFY(lines.at(0).at != 10.0);
        Detail untimed;
        untimed.lyrics = QStringLiteral("hold on\nlet go");
        QVERIFY(versions::timedLines(untimed).isEmpty());
    }

    // The queue keeps its place with the other version in it, which plays from the position,
    // playing as before; it counts only once heard for the usual time from there.
    void switchingKeepsTheQueueAndCountsOnlyAfterListening() {
        Rig rig;
        rig.start(1, 4, 1);
        rig.av.setStatus(Status::Playing);
        rig.av.tick(2);
        rig.player->switchVersion(9, 60);
        QCOMPARE(rig.player->current()->id(), 9);
        QCOMPARE(rig.player->queue(), (QList<qint64>{1, 9, 3, 4}));
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.av.calls(),
                 (QStringList{replaceOf(9), QStringLiteral("play"), QStringLiteral("seek 60")}));
        rig.av.completeSeek();
        // Only 2 s past the position of 60. Measured from the song's start it would be 62 s; at
        // 65.5 there are 5.5 s heard since the switch, and the play counts.
        rig.av.tick(62);
        QCOMPARE(playsOf(*rig.store, 9), 0); // the position alone is no play
        rig.av.tick(65.5);
        QCOMPARE(playsOf(*rig.store, 9), 1);
        QCOMPARE(playsOf(*rig.store, 2), 0);
        rig.player->next();
        QCOMPARE(rig.player->current()->id(), 3);
    }

    void aPausedSwitchStaysPaused() {
        Rig rig;
        rig.start(1, 3, 0);
        rig.av.setStatus(Status::Playing);
        rig.av.setStatus(Status::Paused);
        rig.player->switchVersion(7, 0);
        QCOMPARE(rig.player->current()->id(), 7);
        // No "play", because the player was paused, and no seek, because the position is 0.
        QCOMPARE(rig.av.calls(), QStringList{replaceOf(7)});
        rig.player->switchVersion(99, 10); // no such song: nothing changes
        QCOMPARE(rig.player->current()->id(), 7);
    }
};

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVersionSwitch)
#include "test_versionswitch.moc"
