// The sleep timer on the player over the fake audio player: every choice stopping playback at
// its moment and place, the fade of its last seconds, cancelling, and songs ending meanwhile.
// The audio player is played out by hand, a quarter second at a time, on the manual clock.

#include "playback/sleeptimer.h"
#include "playerfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace fixture;
using Status = AudioPlayer::TimeControlStatus;

namespace {

constexpr double step = 0.25;
constexpr double listenerLevel = 0.8;

// Plays the fake audio player as a real one would: it follows the player's play, pause, load
// and seek calls, moves its position while playing and plays each item out at its end.
struct Playback {
    Rig &rig;
    double position = 0;
    qsizetype seen = 0;

    void follow() {
        const QStringList &calls = rig.av.calls();
        for (; seen < calls.size(); ++seen) {
            const QString &call = calls.at(seen);
            if (call == QLatin1String("pause")) {
                rig.av.setStatus(Status::Paused);
            } else if (call == QLatin1String("play")) {
                rig.av.setStatus(Status::Playing);
            } else if (call.startsWith(QLatin1String("replace "))) {
                position = 0;
            } else if (call.startsWith(QLatin1String("seek "))) {
                rig.av.completeSeek();
                position = rig.av.currentTime();
            }
        }
    }
    // A quarter second of listening: the audio first, then the wall clock.
    void advance() {
        QCoreApplication::processEvents(); // the hand-over of the next song
        follow();
        if (rig.av.timeControlStatus() == Status::Playing) {
            position += step;
            if (position >= rig.player->duration()) {
                position = 0;
                rig.av.playToEnd();
            } else {
                rig.av.tick(position);
            }
        }
        rig.clock.advance(step);
        follow();
    }
    void advance(double seconds) {
        for (int i = 0; i < int(std::lround(seconds / step)); ++i)
            advance();
    }
    bool playing() const { return rig.av.timeControlStatus() == Status::Playing; }
};

// Songs 1..n playing from the first, at `from` seconds into it, at the listener's level.
void startPlaying(Rig &rig, Playback &playback, int songs, double from, const QString &repeat) {
    rig.player->setVolume(listenerLevel);
    rig.player->setRepeatMode(repeat);
    rig.player->play(fixture::songs(1, songs), 0, QStringLiteral("list"));
    playback.follow();
    rig.av.setStatus(Status::Playing);
    playback.position = from;
    rig.av.tick(from);
    QCoreApplication::processEvents();
}

} // namespace

class TestSleepTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choicesStopPlaybackAfterAFade_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("from");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("songs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stopsAfter");
        QTest::addColumn<int>("waitsAt");
        QTest::addColumn<double>("waitsAtSecond");

        // Three-minute songs; at the end of a song the next one waits at its start.
        QTest::newRow("after this song") << "song" << 100.0 << "off" << 10 << "1:20" << 80.0 << 1 << 0.0;
        QTest::newRow("after this song, repeating it")
            << "song" << 100.0 << "one" << 10 << "1:20" << 80.0 << 0 << 0.0;
        QTest::newRow("after the last song") << "song" << 100.0 << "off" << 1 << "1:20" << 80.0 << 0 << 0.0;
        QTest::newRow("in 15 minutes") << "15" << 100.0 << "off" << 10 << "15:00" << 900.0 << 5 << 100.0;
        QTest::newRow("in 30 minutes") << "30" << 100.0 << "off" << 20 << "30:00" << 1800.0 << 10 << 100.0;
        QTest::newRow("in 45 minutes") << "45" << 100.0 << "off" << 20 << "45:00" << 2700.0 << 15 << 100.0;
        QTest::newRow("in 60 minutes") << "60" << 100.0 << "off" << 30 << "1:00:00" << 3600.0 << 20 << 100.0;
        // Song 5 ends five seconds before the stop: song 6 goes on fading where song 5 was.
        QTest::newRow("a song ends during the fade")
            << "15" << 5.0 << "off" << 10 << "15:00" << 900.0 << 5 << 5.0;
        QTest::newRow("at the end of the queue")
            << "queue" << 100.0 << "off" << 4 << "10:20" << 620.0 << 3 << 0.0;
        QTest::newRow("at the end of the queue, repeating all")
            << "queue" << 100.0 << "all" << 4 << "10:20" << 620.0 << 3 << 0.0;
        QTest::newRow("at the end of the queue, repeating one")
            << "queue" << 100.0 << "one" << 4 << "1:20" << 80.0 << 0 << 0.0;
    }
    void choicesStopPlaybackAfterAFade() {
        QFETCH(QString, choice);
        QFETCH(double, from);
        QFETCH(QString, repeat);
        QFETCH(int, songs);
        QFETCH(QString, shown);
        QFETCH(double, stopsAfter);
        QFETCH(int, waitsAt);
        QFETCH(double, waitsAtSecond);

        Rig rig(fixture::songs(1, 30));
        Playback playback{rig};
        startPlaying(rig, playback, songs, from, repeat);
        SleepTimer &timer = *rig.player->sleepTimer();
        QSignalSpy ranOut(&timer, &SleepTimer::ranOut);

        timer.choose(choice);
        QVERIFY(timer.active());
        QCOMPARE(timer.choice(), choice);
        QCOMPARE(timer.remainingText(), shown);

        // Full until ten seconds before the stop, then evenly quieter, never louder again.
        double elapsed = 0;
        double last = listenerLevel;
        while (playback.playing() && elapsed < stopsAfter + 60) {
            playback.advance();
            elapsed += step;
            const double heard = rig.av.volume();
            if (!playback.playing()) break;
            if (elapsed <= stopsAfter - sleeptimer::fadeSeconds) QCOMPARE(heard, listenerLevel);
            QVERIFY2(heard <= last + 1e-9, qPrintable(QStringLiteral("louder at %1 s").arg(elapsed)));
            last = heard;
            if (qFuzzyCompare(elapsed, stopsAfter - 5)) QVERIFY(std::abs(heard - listenerLevel * 0.5) < 0.03);
            if (qFuzzyCompare(elapsed, stopsAfter - 1)) QVERIFY(std::abs(heard - listenerLevel * 0.1) < 0.03);
        }
        QCOMPARE(elapsed, stopsAfter);
        QCOMPARE(ranOut.size(), 1);
        QVERIFY(!timer.active());
        QCOMPARE(timer.remainingText(), QString());

        // Paused where it stopped, the queue kept, and the next play at the listener's level,
        // which neither the settings nor the desktop ever saw change.
        QCOMPARE(rig.player->state(), Player::State::Paused);
        QCOMPARE(rig.player->queue().size(), songs);
        QCOMPARE(rig.player->qIndex(), waitsAt);
        QCOMPARE(rig.player->currentTime(), waitsAtSecond);
        QCOMPARE(rig.av.volume(), listenerLevel);
        QCOMPARE(rig.player->volume(), listenerLevel);
        QCOMPARE(rig.controls.volume(), listenerLevel);
        playback.advance(60);
        QCOMPARE(rig.player->qIndex(), waitsAt);
        QCOMPARE(rig.player->currentTime(), waitsAtSecond);
        QVERIFY(!rig.av.calls()
                     .mid(int(rig.av.calls().lastIndexOf(QStringLiteral("pause"))))
                     .contains(QStringLiteral("play")));
    }

    void cancellingGivesTheSoundBackAndPlaysOn() {
        Rig rig;
        Playback playback{rig};
        startPlaying(rig, playback, 10, 100, QStringLiteral("off"));
        SleepTimer &timer = *rig.player->sleepTimer();
        QSignalSpy ranOut(&timer, &SleepTimer::ranOut);

        timer.choose(QStringLiteral("15"));
        playback.advance(895);
        QVERIFY(std::abs(rig.av.volume() - listenerLevel * 0.5) < 0.03);
        timer.choose(QStringLiteral("off"));
        QCOMPARE(rig.av.volume(), listenerLevel);
        QVERIFY(!timer.active());
        playback.advance(60);
        QVERIFY(playback.playing());
        QCOMPARE(rig.player->qIndex(), 5);
        QCOMPARE(rig.av.volume(), listenerLevel);
        QCOMPARE(ranOut.size(), 0);

        // Stopping after this song takes the next one back from the audio player; cancelling
        // hands it over again, so the two still meet without a gap.
        timer.choose(QStringLiteral("song"));
        QCoreApplication::processEvents();
        QVERIFY(rig.av.nextUrl().isEmpty());
        timer.cancel();
        QCoreApplication::processEvents();
        QCOMPARE(rig.av.nextUrl(), QUrl(QStringLiteral("https://media.test/songs/7.mp3")));

        // A new choice replaces the running one: the hour is gone, the song's end stops.
        timer.choose(QStringLiteral("60"));
        timer.choose(QStringLiteral("song"));
        QCOMPARE(timer.choice(), QStringLiteral("song"));
        // An unknown choice changes nothing.
        timer.choose(QStringLiteral("90"));
        QCOMPARE(timer.choice(), QStringLiteral("song"));
        const double toEnd = rig.player->duration() - rig.player->currentTime();
        playback.advance(toEnd);
        QVERIFY(!playback.playing());
        QCOMPARE(rig.player->qIndex(), 6);
        QCOMPARE(ranOut.size(), 1);
    }

    // The end of the queue moves as the queue changes under the timer.
    void theQueuesEndFollowsTheQueue() {
        Rig rig;
        Playback playback{rig};
        startPlaying(rig, playback, 4, 100, QStringLiteral("off"));
        SleepTimer &timer = *rig.player->sleepTimer();
        timer.choose(QStringLiteral("queue"));
        QCOMPARE(timer.remainingText(), QStringLiteral("10:20"));
        rig.player->addToQueue(5);
        QCOMPARE(timer.remainingText(), QStringLiteral("13:20"));
        rig.player->removeFromQueue(1);
        QCOMPARE(timer.remainingText(), QStringLiteral("10:20"));
        QVERIFY(!rig.player->holdsAtEnd());
        rig.player->jumpTo(3);
        QCOMPARE(timer.remainingText(), QStringLiteral("3:00"));
        QVERIFY(rig.player->holdsAtEnd());
    }

    // The next song may already have taken over in the audio player when the choice is made.
    void aChoiceAsTheSongEndsStillStopsAfterIt() {
        Rig rig;
        Playback playback{rig};
        startPlaying(rig, playback, 10, 179.75, QStringLiteral("off"));
        QVERIFY(!rig.av.nextUrl().isEmpty());
        rig.av.clearCalls();
        playback.seen = 0;

        rig.player->sleepTimer()->choose(QStringLiteral("song"));
        rig.av.playToEnd();
        playback.follow();
        QCOMPARE(rig.av.calls(), QStringList({QStringLiteral("pause"), replaceOf(2)}));
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.player->state(), Player::State::Paused);
        QVERIFY(!rig.player->sleepTimer()->active());
    }

    // Without a length there is no end to fade toward: the sound stays until one is known.
    void aSongOfUnknownLengthIsNotSilenced() {
        Rig rig({fixture::song(1, 0), fixture::song(2)});
        rig.player->play(QList<Song>{fixture::song(1, 0), fixture::song(2)}, 0, QStringLiteral("list"));
        rig.av.setStatus(Status::Playing);
        SleepTimer &timer = *rig.player->sleepTimer();

        timer.choose(QStringLiteral("song"));
        QCOMPARE(rig.av.volume(), 1.0);
        QCOMPARE(timer.remainingText(), QString());
        QCOMPARE(timer.menuLabel(), QStringLiteral("sleep timer · on"));
        QCOMPARE(timer.spokenText(), QStringLiteral("sleep timer on"));

        rig.av.setItemDuration(200);
        rig.av.tick(195);
        QCOMPARE(rig.av.volume(), 0.5);
        QCOMPARE(timer.remainingText(), QStringLiteral("0:05"));
        QCOMPARE(timer.menuLabel(), QStringLiteral("sleep timer · 0:05"));
        QCOMPARE(timer.spokenText(), QStringLiteral("sleep timer, stops in 0:05"));
    }
};

QTEST_GUILESS_MAIN(TestSleepTimer)
#include "test_sleeptimer.moc"
