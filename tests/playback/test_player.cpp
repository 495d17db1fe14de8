#include "library/library.h"
#include "playerfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace fixture;
using Status = AudioPlayer::TimeControlStatus;

namespace {

// NaN is unequal even to itself, so a row that uses it as an expected result has to be detected
// with std::isnan.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// value() yields 0 for a song without an entry, so an uncounted song compares equal to 0 and the
// lookup adds nothing to the store.
qint64 playsOf(const AppStore &store, qint64 id) {
    return store.lib().playCounts.value(songKey(id));
}

} // namespace

class TestPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadPicksTheSource_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<QString>("url"); // empty: no URL, the audio player stays untouched
        QTest::newRow("stream") << "5.mp3" << false << "https://media.test/songs/5.mp3";
        QTest::newRow("download preferred") << "5.mp3" << true << "downloads/5.mp3";
        QTest::newRow("download without a usable stream") << "http://[x" << true << "downloads/5.mp3";
        QTest::newRow("no source") << "http://[x" << false << "";
    }
    void loadPicksTheSource() {
        QFETCH(QString, path);
        QFETCH(bool, downloaded);
        QFETCH(QString, url);
        Song s = song(5, 200, QStringLiteral("Glass Years"));
        s.setPath(path);
        Rig rig({s});
        if (downloaded) {
            QFile file(rig.dir.filePath(QStringLiteral("downloads/5.mp3")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            rig.store->downloadFinished(5, QStringLiteral("downloads/5.mp3"), 0);
        }
        rig.clock.advance(10);

        rig.player->loadTrack(5, true);

        QCOMPARE(rig.player->current()->id(), qint64(5));
        QCOMPARE(rig.player->duration(), 200.0);
        QCOMPARE(rig.player->currentTime(), 0.0);
        if (url.isEmpty()) {
            QCOMPARE(rig.player->state(), Player::State::Idle);
            QVERIFY(rig.av.calls().isEmpty());
            QVERIFY(!rig.controls.nowPlaying());
            return;
        }
        QCOMPARE(rig.player->state(), Player::State::Loading);
        const QUrl expected =
            url.startsWith(QLatin1String("https:")) ? QUrl(url) : QUrl::fromLocalFile(rig.dir.filePath(url));
        QCOMPARE(rig.av.itemUrl(), expected);
        QCOMPARE(rig.av.calls().last(), QStringLiteral("play"));
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        QCOMPARE(rig.player->scrob()->id, qint64(5));
        QCOMPARE(rig.player->scrob()->started, qint64(rig.clock.now()));
    }

    void anUnplayableSongStopsThePreviousAndCountsNothing() {
        Song bad = song(2);
        bad.setPath(QStringLiteral("http://[x"));
        Rig rig({song(1), bad, song(3)});
        rig.start(1, 3, 0);
        rig.av.setStatus(Status::Playing);
        rig.av.tick(1);
        rig.av.clearCalls();

        rig.player->jumpTo(1);

        QCOMPARE(rig.player->current()->id(), qint64(2));
        QCOMPARE(rig.av.calls(), QStringList{QStringLiteral("pause")});
        rig.av.setStatus(Status::Paused);
        QCOMPARE(rig.player->state(), Player::State::Idle);
        QCOMPARE(rig.store->toastText(), QStringLiteral("can't play this track"));
        QCOMPARE(rig.store->toastKind(), QStringLiteral("err"));
        QVERIFY(!rig.player->scrob());
        QVERIFY(!rig.controls.nowPlaying());

        // Late reports of the old item neither move nor count the shown song, and no command
        // brings the old item back.
        rig.av.tick(30);
        rig.av.endItem();
        rig.player->togglePlayPause();
        rig.player->play();
        rig.player->seek(10);
        rig.av.setStatus(Status::Playing);
        QCOMPARE(rig.player->currentTime(), 0.0);
        QCOMPARE(playsOf(*rig.store, 2), qint64(0));
        QCOMPARE(playsOf(*rig.store, 1), qint64(0));
        QCOMPARE(rig.player->current()->id(), qint64(2));
        QCOMPARE(rig.player->state(), Player::State::Idle);
        QCOMPARE(rig.av.calls(), QStringList{QStringLiteral("pause")});

        // The next song plays as usual.
        rig.player->next(false);
        QCOMPARE(rig.av.calls().last(), QStringLiteral("play"));
        rig.av.tick(6);
        QCOMPARE(playsOf(*rig.store, 3), qint64(1));
    }

    void loadOfAnUnknownSongChangesNothing() {
        Rig rig;
        rig.player->loadTrack(3, false);
        rig.av.setStatus(Status::Playing);
        rig.av.clearCalls();
        QSignalSpy spy(rig.player.get(), &Player::currentChanged);

        rig.player->loadTrack(999, true);
        rig.player->setStore(nullptr);
        rig.player->loadTrack(4, true);

        QCOMPARE(rig.player->current()->id(), qint64(3));
        QCOMPARE(rig.player->state(), Player::State::Playing);
        QVERIFY(rig.av.calls().isEmpty());
        QCOMPARE(spy.count(), 0);
    }

    // Targets are clamped to 0..duration. A length of 0 means unknown and sets no upper limit, so
    // 42 stays 42, but infinity then has nothing to be clamped to and is refused, as NaN is.
    void seekClamps_data() {
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("landed"); // NaN: the seek is refused
        QTest::newRow("past the end") << qint64(180) << 500.0 << 180.0;
        QTest::newRow("before the start") << qint64(180) << -3.0 << 0.0;
        QTest::newRow("inside") << qint64(180) << 42.5 << 42.5;
        QTest::newRow("length unknown") << qint64(0) << 42.0 << 42.0;
        QTest::newRow("not a number") << qint64(180) << notANumber << notANumber;
        QTest::newRow("infinite, length unknown")
            << qint64(0) << std::numeric_limits<double>::infinity() << notANumber;
    }
    void seekClamps() {
        QFETCH(qint64, dur);
        QFETCH(double, target);
        QFETCH(double, landed);
        Rig rig({song(1, dur)});
        rig.player->loadTrack(1, true);
        rig.av.clearCalls();
        // Time has to pass between load and seek, or the stamp check below would also hold for the
        // stamp left by the load.
        rig.clock.advance(2);

        rig.player->seek(target);

        // A refused seek leaves no trace: no backend call, no seeking state and an unchanged
        // position.
        if (std::isnan(landed)) {
            QVERIFY(rig.av.calls().isEmpty());
            QVERIFY(!rig.player->isSeeking());
            QCOMPARE(rig.player->currentTime(), 0.0);
            return;
        }
        QCOMPARE(rig.player->currentTime(), landed);
        QVERIFY(rig.player->isSeeking());
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        // The backend receives the clamped value, not the requested one: a target of 500 in a 180
        // second song is recorded as "seek 180".
        QCOMPARE(rig.av.calls(), QStringList{QStringLiteral("seek ") + QString::number(landed)});
    }

    // Seeks complete in the order they were issued, so the first completion belongs to the target
    // 10, which has been superseded. Only the second may end the seeking state and re-anchor the
    // clock. The 0.4 seconds spent here stay below the guard's 1.5, so the guard can't end the
    // seek instead.
    void onlyTheLatestSeekSettles() {
        Rig rig;
        rig.player->loadTrack(1, true);
        rig.player->seek(10);
        rig.player->seek(20);
        QCOMPARE(rig.av.pendingSeeks(), 2);

        rig.clock.advance(0.2);
        rig.av.completeSeek();
        QVERIFY(rig.player->isSeeking());
        rig.av.tick(10); // the first target, far from the second: the display holds
        QCOMPARE(rig.player->currentTime(), 20.0);

        rig.clock.advance(0.2);
        rig.av.completeSeek();
        QVERIFY(!rig.player->isSeeking());
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
    }

    // No completion is delivered here. A tick 0.7 seconds from the target is enough to end the
    // seek, and the display then takes the reported 59.3 in place of 60. Elsewhere a tick 10
    // seconds off is held back, so the tolerance lies between the two.
    void aTickNearTheTargetEndsTheSeek() {
        Rig rig;
        rig.player->loadTrack(1, true);
        rig.player->seek(60);
        rig.av.tick(59.3);
        QVERIFY(!rig.player->isSeeking());
        QCOMPARE(rig.player->currentTime(), 59.3);
    }

    void guardEndsASeekThatNeverCompletes() {
        Rig rig;
        rig.player->loadTrack(1, true);
        rig.player->seek(10);
        rig.clock.advance(1.0);
        rig.player->seek(30); // the first seek's guard must not end this one
        // The guard lasts 1.5 seconds from its own seek. Counted from the first seek, the clock
        // now reaches 2.375: past the first guard at 1.5, just short of the second at 2.5. The
        // next 0.125 lands exactly on it; these fractions are exact in binary, so no rounding
        // blurs the limit.
        rig.clock.advance(1.375);
        QVERIFY(rig.player->isSeeking());
        rig.clock.advance(0.125);
        QVERIFY(!rig.player->isSeeking());
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        QCOMPARE(rig.player->currentTime(), 30.0);

        // Late completions: the stale one does nothing, the latest one re-anchors the clock.
        rig.clock.advance(1);
        rig.av.completeSeek();
        // One second back is the moment the guard fired, so the stale completion has not moved the
        // stamp.
        QCOMPARE(rig.player->clockStamp(), rig.clock.now() - 1);
        rig.av.completeSeek();
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        QVERIFY(!rig.player->isSeeking());
    }

    void aPlayIsCountedOnceAfterFiveSeconds() {
        Rig rig;
        rig.player->setRepeatMode(QStringLiteral("one"));
        rig.start(1, 3, 1);
        // Quarters add up exactly in binary, so the loop really includes 5.0 and fixes the limit:
        // a position of exactly 5 seconds does not count, 5.25 does.
        for (double t = 0; t <= 5.0; t += 0.25)
            rig.av.tick(t);
        QCOMPARE(playsOf(*rig.store, 2), 0);
        rig.av.tick(5.25);
        QCOMPARE(playsOf(*rig.store, 2), 1);
        QCOMPARE(rig.store->lib().history.size(), 1);
        rig.av.tick(30);

        // Repeat one replays by seeking: the same load, not counted again.
        rig.av.endItem();
        rig.av.completeSeek();
        rig.av.tick(0);
        rig.av.tick(6);
        QCOMPARE(playsOf(*rig.store, 2), 1);

        // A jump reloads, even to the same entry, and counts again.
        rig.player->jumpTo(1);
        // The last position before the jump was 6. A count at 0.25 would mean that the old
        // position had leaked into the new load.
        rig.av.tick(0.25);
        QCOMPARE(playsOf(*rig.store, 2), 1);
        rig.av.tick(5.5);
        QCOMPARE(playsOf(*rig.store, 2), 2);
    }

    // Counting happens on ticks, so the seek alone adds nothing. The tick at 0.5 is far from the
    // target and does not end the seek; the shown position stays 90, which is past the limit and
    // counts the song.
    void aSeekPastFiveSecondsCountsAtTheNextTick() {
        Rig rig;
        rig.player->loadTrack(4, true);
        rig.player->seek(90);
        QCOMPARE(playsOf(*rig.store, 4), 0);
        rig.av.tick(0.5); // still seeking: the position shown is the target
        QCOMPARE(playsOf(*rig.store, 4), 1);
    }

    // Each end of item carries the id of the item it belongs to. After next(), neither the
    // replaced item's id nor 0 matches the current one, so the queue must stay at index 1. Without
    // that check a late report would skip a song. Called without an id, endItem() reports the
    // current item and moves the queue to 2.
    void staleEndOfItemIsIgnored() {
        Rig rig;
        rig.start(1, 4, 0);
        const AudioPlayer::ItemId first = rig.av.currentItem();
        rig.player->next(false);
        QCOMPARE(rig.player->qIndex(), 1);

        rig.av.endItem(first);
        rig.av.endItem(0);
        QCOMPARE(rig.player->qIndex(), 1);
        rig.av.endItem();
        QCOMPARE(rig.player->qIndex(), 2);
    }

    void stampMovesEverySixteenthTick() {
        Rig rig;
        rig.player->loadTrack(1, true);
        const double loadedAt = rig.clock.now();
        QSignalSpy spy(rig.player.get(), &Player::clockStampChanged);
        rig.clock.advance(1);
        // Fifteen ticks leave the stamp alone; the tick at 4 below is the sixteenth and moves it.
        for (int i = 1; i < 16; ++i)
            rig.av.tick(i * 0.25);
        QCOMPARE(rig.player->clockStamp(), loadedAt);
        QCOMPARE(spy.count(), 0);
        rig.av.tick(4);
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        QCOMPARE(spy.count(), 1);

        // Ticks during a seek still count towards the next stamp.
        rig.player->seek(100);
        const double seekAt = rig.clock.now();
        // Half a second is less than the guard's 1.5, and ticks at 4 are far from the target 100,
        // so the seek stays open for all sixteen ticks.
        rig.clock.advance(0.5);
        for (int i = 0; i < 15; ++i)
            rig.av.tick(4);
        QVERIFY(rig.player->isSeeking());
        QCOMPARE(rig.player->clockStamp(), seekAt);
        rig.av.tick(4);
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        // 16 ticks before the seek and 16 during it: seeking stamps the clock but does not restart
        // the count.
        QCOMPARE(rig.player->syncTick(), 32);
    }

    void ticksMirrorThePlatform_data() {
        QTest::addColumn<double>("tick");
        QTest::addColumn<double>("itemDuration");
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("duration");
        QTest::newRow("plain") << 12.5 << 181.4 << 12.5 << 181.4;
        QTest::newRow("negative time") << -1.0 << 181.4 << 0.0 << 181.4;
        QTest::newRow("time not a number") << notANumber << 181.4 << 0.0 << 181.4;
        QTest::newRow("length unknown keeps the catalog's") << 3.0 << notANumber << 3.0 << 180.0;
    }
    void ticksMirrorThePlatform() {
        QFETCH(double, tick);
        QFETCH(double, itemDuration);
        QFETCH(double, time);
        QFETCH(double, duration);
        Rig rig;
        rig.player->loadTrack(1, true);
        // Puts the position at 1 first, so the rows expecting 0 prove that a negative or NaN time
        // is written as 0 and not merely ignored.
        rig.av.tick(1);
        rig.av.setItemDuration(itemDuration);
        rig.av.tick(tick);
        QCOMPARE(rig.player->currentTime(), time);
        QCOMPARE(rig.player->duration(), duration);
    }

    // A waiting backend shows as Loading, and a status that arrives with nothing loaded has no
    // effect. The clock moves before each step, so each status must take a fresh stamp. The
    // published rate is 1 only while playing, so the desktop does not run its progress on during
    // loading or pause.
    void statusBecomesState() {
        Rig rig;
        rig.av.setStatus(Status::Playing); // nothing loaded: ignored
        QCOMPARE(rig.player->state(), Player::State::Idle);
        rig.player->loadTrack(1, true);
        const QList<QPair<Status, Player::State>> steps{{Status::WaitingToPlay, Player::State::Loading},
                                                        {Status::Paused, Player::State::Paused},
                                                        {Status::Playing, Player::State::Playing}};
        for (const auto &[status, state] : steps) {
            rig.clock.advance(1);
            rig.av.setStatus(status);
            QCOMPARE(rig.player->state(), state);
            QCOMPARE(rig.player->clockStamp(), rig.clock.now());
            QCOMPARE(rig.controls.nowPlaying()->rate, state == Player::State::Playing ? 1.0 : 0.0);
        }
    }

    void togglePlayPause() {
        Rig rig;
        rig.player->togglePlayPause();
        QVERIFY(rig.av.calls().isEmpty());
        rig.player->loadTrack(1, false);
        rig.av.clearCalls();
        rig.player->togglePlayPause();
        // The playing status is reported by hand between the toggles: the first must send play
        // while the loaded song stands still, the second pause once it runs.
        rig.av.setStatus(Status::Playing);
        rig.player->togglePlayPause();
        QCOMPARE(rig.av.calls(), (QStringList{QStringLiteral("play"), QStringLiteral("pause")}));
    }

    void nowPlayingRecord() {
        Rig rig({song(1, 200, QStringLiteral("Glass Years")), song(2, 90)});
        QVERIFY(!rig.controls.nowPlaying());
        rig.av.tick(1); // nothing published yet: nothing is created
        QVERIFY(!rig.controls.nowPlaying());

        rig.player->loadTrack(1, true);
        // Elapsed time and rate are 0 although the load asked for playback, because the backend
        // has not reported Playing yet.
        NowPlayingInfo expected{
            1, QStringLiteral("song 1"), QStringLiteral("someone"), QStringLiteral("Glass Years"), 200, 0, 0,
            {}};
        QCOMPARE(*rig.controls.nowPlaying(), expected);

        // The backend's length replaces the catalog's 200 in the record once a tick has come in.
        rig.av.setItemDuration(201.5);
        rig.av.setStatus(Status::Playing);
        rig.av.tick(7.25);
        expected.elapsed = 7.25;
        expected.duration = 201.5;
        expected.rate = 1;
        QCOMPARE(*rig.controls.nowPlaying(), expected);

        rig.player->loadTrack(2, true);
        // Song 1's record stood at 7.25 seconds with another album, so these values show that
        // nothing of it is carried over.
        QCOMPARE(rig.controls.nowPlaying()->album, QStringLiteral("Aurelin"));
        QCOMPARE(rig.controls.nowPlaying()->elapsed, 0.0);

        // A record someone cleared is not recreated by progress updates.
        rig.controls.setNowPlaying(std::nullopt);
        rig.av.tick(8);
        QVERIFY(!rig.controls.nowPlaying());
    }

    // With nothing loaded, play and toggle send nothing, while pause is passed on to the backend
    // regardless. Previous on the first entry goes back to its start and keeps index 0. The scrub
    // asks for 95 in a 90 second song and is clamped to 90.
    void mediaCommands_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("qIndex");
        const QStringList none;
        QTest::newRow("play, nothing loaded") << false << "play" << none << -1;
        QTest::newRow("pause, nothing loaded")
            << false << "pause" << QStringList{QStringLiteral("pause")} << -1;
        QTest::newRow("toggle, nothing loaded") << false << "toggle" << none << -1;
        QTest::newRow("play") << true << "play" << QStringList{QStringLiteral("play")} << 0;
        QTest::newRow("toggle while playing")
            << true << "toggle" << QStringList{QStringLiteral("pause")} << 0;
        QTest::newRow("next") << true << "next" << QStringList{replaceOf(2), QStringLiteral("play")} << 1;
        QTest::newRow("previous") << true << "previous" << QStringList{QStringLiteral("seek 0")} << 0;
        QTest::newRow("scrub past the end")
            << true << "position" << QStringList{QStringLiteral("seek 90")} << 0;
    }
    void mediaCommands() {
        QFETCH(bool, loaded);
        QFETCH(QString, command);
        QFETCH(QStringList, calls);
        QFETCH(int, qIndex);
        Rig rig({song(1, 90), song(2, 90)});
        if (loaded) {
            // The comparison below covers the full call list, so start() has to leave it empty;
            // otherwise the calls of the initial load would show up in each loaded row.
            rig.start(1, 2, 0);
            rig.av.setStatus(Status::Playing);
        }
        // The signals are emitted on the controls, as a desktop command would arrive, so the
        // player's connections are tested too. Results are compared right after, so delivery must
        // be synchronous. An unlisted command name ends up in the position branch.
        auto &c = rig.controls;
        if (command == QLatin1String("play"))
            Q_EMIT c.playCommand();
        else if (command == QLatin1String("pause"))
            Q_EMIT c.pauseCommand();
        else if (command == QLatin1String("toggle"))
            Q_EMIT c.togglePlayPauseCommand();
        else if (command == QLatin1String("next"))
            Q_EMIT c.nextTrackCommand();
        else if (command == QLatin1String("previous"))
            Q_EMIT c.previousTrackCommand();
        else
            Q_EMIT c.changePlaybackPositionCommand(95);
        QCOMPARE(rig.av.calls(), calls);
        QCOMPARE(rig.player->qIndex(), qIndex);
    }

    // The second argument builds the player without media controls. Status, tick and end of item
    // each lead to a record update in other tests; here they must cope with having nowhere to
    // publish, and the queue must still advance.
    void worksWithoutMediaControls() {
        Rig rig(songs(1, 3), false);
        rig.start(1, 3, 0);
        rig.av.setStatus(Status::Playing);
        rig.av.tick(6);
        rig.av.endItem();
        QCOMPARE(rig.player->qIndex(), 1);
        QVERIFY(!rig.controls.nowPlaying());
    }

    void unchangedWritesNotifyNobody() {
        Rig rig;
        rig.start(1, 3, 0);
        // Sets the position to 2 before the spies are attached, so the same tick below is a
        // repeat. Moving entry 0 to 0 and choosing the mode already in force are likewise no
        // change, and none may emit a signal.
        rig.av.tick(2);
        QSignalSpy time(rig.player.get(), &Player::currentTimeChanged);
        QSignalSpy queue(rig.player.get(), &Player::queueChanged);
        QSignalSpy repeat(rig.player.get(), &Player::repeatModeChanged);
        rig.av.tick(2);
        rig.player->moveInQueue({0}, 0);
        rig.player->setRepeatMode(QStringLiteral("off"));
        QCOMPARE(time.count(), 0);
        QCOMPARE(queue.count(), 0);
        QCOMPARE(repeat.count(), 0);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlayer)
#include "test_player.moc"
