// Gapless transitions on real audio: libmpv writing every sample it plays to a file, the demo
// vault's square-wave tones as songs, streamed and as downloaded files. The songs must pass
// from one to the next through the hand-over (not a new load at the end), with at most 5 ms of
// silence at the seam and no sample lost or added. The file output writes samples back to back
// however long the switch takes in time, so how long it takes is a figure of bench/player.

#include "store/appstore.h"
#include "fakes/demovaultprocess.h"
#include "fakes/pcmcapture.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/files.h"
#include "platform/net/qthttpclient.h"
#include "playback/player.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <memory>

namespace {

constexpr qint64 maxGapSamples = pcm::rate * 5 / 1000;

// Tones of different lengths, so the total tells which songs played.
Song tone(qint64 id, int ms, bool negative = false) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("tone %1").arg(id));
    s.setNm(s.title());
    s.setCat(QStringLiteral("misc"));
    s.setPath(QStringLiteral("tones/%1hz-%2ms%3.wav")
                  .arg(200 + 100 * id)
                  .arg(ms)
                  .arg(negative ? QStringLiteral("-neg") : QString()));
    s.setDur((ms + 999) / 1000);
    return s;
}

qint64 samples(int ms) {
    return qint64(ms) * pcm::rate / 1000;
}

} // namespace

class TestGaplessMpv : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoVaultProcess> m_vault;
    std::unique_ptr<net::QtHttpClient> m_http;
    std::unique_ptr<VaultAPI> m_api;
    QTemporaryDir m_dir;
    std::unique_ptr<AppStore> m_store;
    const QList<Song> m_tones{tone(1, 1000), tone(2, 700, true), tone(3, 400)};

    // Plays the queue from its first entry until the player rests paused at the end, all
    // audio captured; change runs once the second song has been handed over, before the first
    // plays (unless change starts it).
    pcm::Capture playThrough(const QList<qint64> &queue, const std::function<void(Player &)> &change = {},
                             const QString &repeat = QStringLiteral("off"),
                             const std::function<void(Player &)> &onFirstSwitch = {}) {
        const QString file = m_dir.filePath(QStringLiteral("capture-%1.raw").arg(++m_captures));
        m_lastCapture = file;
        {
            MpvAudioPlayer av(QStringLiteral("pcm"), pcm::captureTo(file));
            Player player(av, nullptr, Clock::system());
            // Set while the engine has not started, as the saved level is at launch.
            player.setVolume(m_volume);
            if (!av.isValid()) return {};
            player.setStore(m_store.get());
            m_switches = 0;
            connect(&av, &AudioPlayer::advancedToNext, &player, [&] {
                // After the player has taken the switch in.
                if (++m_switches == 1 && onFirstSwitch)
                    QTimer::singleShot(0, &player, [&] { onFirstSwitch(player); });
            });
            // The last song's end, with nothing handed over to follow it.
            bool ended = false;
            connect(&av, &AudioPlayer::itemDidPlayToEnd, &player, [&] { ended = true; });

            SavedQueue saved;
            saved.queue = queue;
            saved.source = queue;
            saved.qIndex = 0;
            saved.repeatMode = repeat;
            // Loaded paused, so the hand-over is in place before a sample plays.
            player.restoreQueue(saved);
            if (!QTest::qWaitFor([&] { return av.nextItem() != 0; }, 5000)) return {};
            QTest::qWait(200);
            if (change) {
                change(player);
                QTest::qWait(200);
            }
            if (!ended) player.play(); // a change may have played everything already
            if (!QTest::qWaitFor([&] { return ended && player.state() == Player::State::Paused; }, 20000))
                return {};
        }
        return pcm::measure(files::read(file).value_or(QByteArray()));
    }
    int m_captures = 0;
    QString m_lastCapture;
    double m_volume = 1.0;
    int m_switches = 0;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_vault = std::make_unique<DemoVaultProcess>();
        QVERIFY2(m_vault->isRunning(), qPrintable(m_vault->error()));
        m_http = std::make_unique<net::QtHttpClient>(net::ClientOptions{30, true, {}});
        m_api = std::make_unique<VaultAPI>(*m_http, VaultAPI::Endpoints::fromProfile(m_vault->profile()));
        m_store = std::make_unique<AppStore>(*m_api, Clock::system(), m_dir.path());
        m_store->applyCatalog(m_tones, Clock::system().now());
    }

    void cleanupTestCase() {
        m_store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void twoSongsRunIntoEachOther_data() {
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("streamed from the vault") << false;
        QTest::newRow("downloaded files") << true;
    }
    void twoSongsRunIntoEachOther() {
        QFETCH(bool, downloaded);
        if (downloaded) {
            for (const Song &song : m_tones) {
                net::Request request;
                request.url = *m_api->audioURL(song);
                const net::Result result = QCoro::waitFor(m_http->send(request));
                const auto *response = std::get_if<net::Response>(&result);
                QVERIFY(response && response->status == 200);
                const QString rel = QStringLiteral("downloads/%1.wav").arg(song.id());
                QVERIFY(files::writeAtomically(m_dir.filePath(rel), response->body));
                m_store->downloadFinished(song.id(), rel, response->body.size());
                QVERIFY(m_store->localFileURL(song));
            }
        }
        const pcm::Capture c = playThrough({1, 2});
        QCOMPARE(m_switches, 1);
        QVERIFY2(c.longestSilence <= maxGapSamples,
                 qPrintable(QStringLiteral("%1 ms of silence").arg(pcm::ms(c.longestSilence))));
        // Every sample of both songs, and nothing else.
        QVERIFY2(std::abs(c.sound - samples(1700)) <= maxGapSamples, qPrintable(QString::number(c.sound)));
    }

    // The queue changed after the hand-over: the song now next is the one that follows.
    void aLateQueueChangePlaysTheNewNextSong() {
        const pcm::Capture c = playThrough({1, 2}, [](Player &p) { p.playNext(3); });
        // 1 into 3 through the hand-over. The file output runs far ahead of the clock the switch
        // is reported on, so the short song 3 may be over before 2 could be handed over.
        QVERIFY(m_switches >= 1);
        QVERIFY(c.longestSilence <= maxGapSamples);
        // 1 then 3 (and then 2, which the end of 3 hands over too).
        QVERIFY2(std::abs(c.sound - samples(1000 + 400 + 700)) <= maxGapSamples,
                 qPrintable(QString::number(c.sound)));
    }

    // A skip replaces the current song: what was handed over for the old one must not follow.
    void aSkipTakesTheHandOverBack() {
        playThrough({1, 2, 3}, [](Player &p) { p.jumpTo(2); });
        QCOMPARE(m_switches, 0);
        const QByteArray raw = files::read(m_lastCapture).value_or(QByteArray());
        QVERIFY(pcm::halfWaves(raw, 500) > 300); // song 3 played (400 ms at 500 Hz: 400 half-waves)
        QCOMPARE(pcm::halfWaves(raw, 400), 0);   // song 2, handed over for song 1, never did
    }

    // Repeat one runs the song into itself; switching repeat off on its second round ends it.
    void repeatOneRunsIntoItself() {
        const pcm::Capture c = playThrough({3}, {}, QStringLiteral("one"),
                                           [](Player &p) { p.setRepeatMode(QStringLiteral("off")); });
        QVERIFY(c.longestSilence <= maxGapSamples);
        QVERIFY(m_switches >= 1);
        QVERIFY2(c.sound >= 2 * samples(400) - maxGapSamples, qPrintable(QString::number(c.sound)));
    }

    // The level reaches an engine that starts after it was set and holds for the song handed
    // over: both songs sound at one reduced amplitude, an eighth of full at half the level,
    // since the engine's scale is cubic.
    void theLevelHoldsFromTheStartAndAcrossTheHandOver() {
        const auto peak = [](const QByteArray &raw) {
            int top = 0;
            for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
                top = std::max(top, std::abs(int(qFromLittleEndian<qint16>(raw.constData() + i))));
            return top;
        };
        const auto samplesAbove = [](const QByteArray &raw, int level) {
            qint64 n = 0;
            for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
                n += std::abs(int(qFromLittleEndian<qint16>(raw.constData() + i))) >= level;
            return n;
        };
        m_volume = 1.0;
        playThrough({1, 2});
        const int full = peak(files::read(m_lastCapture).value_or(QByteArray()));
        QVERIFY(full >= pcm::loud);

        m_volume = 0.5;
        playThrough({1, 2});
        m_volume = 1.0;
        QCOMPARE(m_switches, 1);
        const QByteArray raw = files::read(m_lastCapture).value_or(QByteArray());
        const int half = peak(raw);
        QVERIFY2(std::abs(half - full / 8) <= full / 80,
                 qPrintable(QStringLiteral("%1 of %2").arg(half).arg(full)));
        // Every sample of both songs at that amplitude, none silenced and none louder.
        const qint64 heard = samplesAbove(raw, half / 2);
        QVERIFY2(std::abs(heard - samples(1700)) <= maxGapSamples, qPrintable(QString::number(heard)));
    }

    // Stopping after this song takes back the song the engine already holds to follow it: the
    // player waits on it, paused, and plays it at the listener's level once asked.
    void theSleepTimerTakesTheNextSongBack() {
        const QString file = m_dir.filePath(QStringLiteral("capture-sleep.raw"));
        {
            MpvAudioPlayer av(QStringLiteral("pcm"), pcm::captureTo(file));
            Player player(av, nullptr, Clock::system());
            QVERIFY(av.isValid());
            player.setStore(m_store.get());
            QSignalSpy switches(&av, &AudioPlayer::advancedToNext);
            QSignalSpy ends(&av, &AudioPlayer::itemDidPlayToEnd);
            QSignalSpy ranOut(player.sleepTimer(), &SleepTimer::ranOut);
            SavedQueue saved;
            saved.queue = {1, 2};
            saved.source = saved.queue;
            saved.qIndex = 0;
            player.restoreQueue(saved);
            QVERIFY(QTest::qWaitFor([&] { return av.nextItem() != 0; }, 5000));

            player.sleepTimer()->choose(QStringLiteral("song"));
            QVERIFY(QTest::qWaitFor([&] { return av.nextItem() == 0; }, 2000));
            player.play();
            QVERIFY(QTest::qWaitFor(
                [&] { return ranOut.size() == 1 && player.state() == Player::State::Paused; }, 20000));
            QCOMPARE(player.qIndex(), 1);
            QCOMPARE(switches.size(), 0);

            player.play();
            QVERIFY(QTest::qWaitFor(
                [&] { return ends.size() == 2 && player.state() == Player::State::Paused; }, 20000));
        }
        // Song 2 (700 ms at 400 Hz: 560 half-waves) sounded once, loud.
        const int waves = pcm::halfWaves(files::read(file).value_or(QByteArray()), 400);
        QVERIFY2(waves >= 540 && waves <= 580, qPrintable(QString::number(waves)));
    }
};

QTEST_GUILESS_MAIN(TestGaplessMpv)
#include "test_gapless_mpv.moc"
