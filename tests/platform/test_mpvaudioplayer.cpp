// The libmpv player on real audio, silent output: the demo vault's stream over HTTP and the
// same bytes as a local file.

#include "fakes/demovaultprocess.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/net/qthttpclient.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using Status = AudioPlayer::TimeControlStatus;

namespace {

// Everything a player says, in order, with the wall time of each position report.
struct Recorder {
    // Pairs a reported position with the wall time at which it arrived, so a test can compare how
    // far the audio moved with how much real time passed.
    struct Tick {
        qint64 wallMs;
        double seconds;
    };
    QElapsedTimer wall;
    QList<Status> statuses;
    QList<Tick> ticks;
    QList<AudioPlayer::ItemId> ends;

    // The clock starts before the connections are made, so each tick has a valid wall time. The
    // lambdas capture this Recorder by address, so a copy would stay empty while the original kept
    // filling; create one per player and leave it in place.
    explicit Recorder(AudioPlayer &player) {
        wall.start();
        QObject::connect(&player, &AudioPlayer::timeControlStatusChanged, &player,
                         [this](Status s) { statuses.append(s); });
        QObject::connect(&player, &AudioPlayer::periodicTime, &player, [this](double t) {
            ticks.append({wall.elapsed(), t});
        });
        QObject::connect(&player, &AudioPlayer::itemDidPlayToEnd, &player,
                         [this](AudioPlayer::ItemId id) { ends.append(id); });
    }
};

// Seeks and waits for the completion; gives the position read inside the completion.
std::optional<double> seekAndSettle(AudioPlayer &player, double target) {
    // Shared with the completion, so a completion that arrives after the wait has timed out still
    // writes to live memory.
    auto settledAt = std::make_shared<std::optional<double>>();
    player.seek(target, [&player, settledAt] { *settledAt = player.currentTime(); });
    QElapsedTimer waited;
    waited.start();
    // The loop tests whether a value has been set, not the value itself, so settling at position 0
    // also ends it. qWait keeps the event loop running so the completion can be delivered; after
    // 10 seconds the result is an empty optional.
    while (!*settledAt && waited.elapsed() < 10000)
        QTest::qWait(10);
    return *settledAt;
}

} // namespace

// The vault process, the temporary directory and the two tracks are set up once and shared by the
// tests, while each test run builds its own player and so starts with no item or play state from
// another.
class TestMpvAudioPlayer : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoVaultProcess> m_vault;
    QTemporaryDir m_dir;
    // One recording reachable in two ways: as a stream from the vault and as a downloaded copy. A
    // seconds value of 0 marks a slot for which no track has been chosen yet.
    struct Track {
        QUrl stream;
        QUrl file;
        int seconds = 0;
    };
    Track m_short; // a few seconds
    Track m_long;  // long enough to watch it play

    // Blocks on the coroutine with QCoro::waitFor, which keeps events running meanwhile. Anything
    // but a response with status 200 gives nullopt, so callers need a single check. The key header
    // goes out only when asked for: the table query sends it, the media downloads do not.
    std::optional<QByteArray> fetch(net::HttpClient &http, const QString &url, bool withKey) {
        net::Request request;
        request.url = QUrl(url);
        if (withKey) request.header("apikey", m_vault->profile().archiveKey.toUtf8());
        const net::Result result = QCoro::waitFor(http.send(request));
        const auto *response = std::get_if<net::Response>(&result);
        if (!response || response->status != 200) return std::nullopt;
        return response->body;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them if it fails, so they can rely
    // on both tracks having a stream, a local file and a duration.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_vault = std::make_unique<DemoVaultProcess>();
        QVERIFY2(m_vault->isRunning(), qPrintable(m_vault->error()));
        net::QtHttpClient http(net::ClientOptions{30, true, {}});
        const auto table = fetch(
            http, m_vault->restBase() + QStringLiteral("select=id,duration_seconds&order=id.asc&limit=60"),
            true);
        QVERIFY(table);
        const auto doc = json::parse(*table);
        QVERIFY(doc);
        json::Array rows;
        QCOMPARE(doc->root.get_array().get(rows), simdjson::SUCCESS);
        for (const json::Element row : rows) {
            json::Object object;
            if (row.get_object().get(object) != simdjson::SUCCESS) continue;
            const auto id = json::int64Field(object, "id");
            const auto seconds = json::int64Field(object, "duration_seconds");
            if (!id || !seconds) continue;
            // Tracks of 3 to 8 seconds compete for the short slot and those of 20 or more for the
            // long one; the rest are passed over. A 5 second track goes to m_short, a 12 second
            // one nowhere.
            Track *slot = *seconds >= 3 && *seconds <= 8 ? &m_short : *seconds >= 20 ? &m_long : nullptr;
            // Keeps the shortest candidate per slot, and on a tie the earlier row, which has the
            // lower id because the query sorts by id. With long tracks of 40, 25 and 25 seconds,
            // the first 25 replaces the 40 and the second is skipped.
            if (!slot || (slot->seconds && slot->seconds <= *seconds)) continue;
            slot->seconds = int(*seconds);
            slot->stream = QUrl(m_vault->mediaBase() + QStringLiteral("songs/tracks/%1.wav").arg(*id));
        }
        QVERIFY(m_short.seconds && m_long.seconds);
        for (Track *track : {&m_short, &m_long}) {
            const auto bytes = fetch(http, track->stream.toString(), false);
            // The RIFF check makes sure the body starts like a WAV file before it is saved as the
            // local copy.
            QVERIFY(bytes && bytes->startsWith("RIFF"));
            const QString path = m_dir.filePath(track->stream.fileName());
            QVERIFY(files::writeAtomically(path, *bytes));
            track->file = QUrl::fromLocalFile(path);
        }
    }

    void playsSeeksPausesAndEnds_data() {
        QTest::addColumn<bool>("stream");
        QTest::addColumn<bool>("prepared"); // the engine started on the pool ahead of the first call
        QTest::newRow("local file") << false << false;
        QTest::newRow("stream over http") << true << false;
        QTest::newRow("local file, engine prepared") << false << true;
    }

    void playsSeeksPausesAndEnds() {
        QFETCH(bool, stream);
        QFETCH(bool, prepared);
        const QUrl url = stream ? m_long.stream : m_long.file;
        // With mpv's null output nothing is heard, yet playback still advances in real time, which
        // the timing checks below depend on.
        MpvAudioPlayer player(QStringLiteral("null"));
        if (prepared) {
            player.prepare();
            player.prepare(); // a second call starts nothing more
            QTest::qWait(50);
        }
        QVERIFY(player.isValid());
        Recorder seen(player);

        const AudioPlayer::ItemId item = player.replaceCurrentItem(url);
        QCOMPARE(player.currentItem(), item);
        QCOMPARE(player.timeControlStatus(), Status::Paused);
        player.play();
        // No events are processed between play() and this check, so the waiting status has to be
        // reported from within the call itself. The exact list also shows that loading the item
        // reported no status change.
        QCOMPARE(seen.statuses, QList<Status>{Status::WaitingToPlay});
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 10000);
        QCOMPARE(seen.statuses, (QList<Status>{Status::WaitingToPlay, Status::Playing}));
        QVERIFY2(std::abs(player.itemDuration() - m_long.seconds) < 0.1,
                 qPrintable(QString::number(player.itemDuration())));

        // Four reports a second, moving with the wall clock.
        seen.ticks.clear();
        // Seven reports span six intervals, about 1.5 seconds at four a second, which clears the
        // 1.2 second minimum checked below.
        QTRY_VERIFY_WITH_TIMEOUT(seen.ticks.size() >= 7, 5000);
        // These references stay valid only while nothing is appended to the list, so no event
        // processing may come between here and their last use.
        const auto &first = seen.ticks.first();
        const auto &last = seen.ticks.last();
        const double wall = (last.wallMs - first.wallMs) / 1000.0;
        const double media = last.seconds - first.seconds;
        const double interval = wall / (seen.ticks.size() - 1);
        QVERIFY2(wall > 1.2 && std::abs(media - wall) < 0.25,
                 qPrintable(QStringLiteral("media %1 s over %2 s").arg(media).arg(wall)));
        QVERIFY2(interval > 0.2 && interval < 0.32, qPrintable(QString::number(interval)));

        // An exact seek lands on its target, and the jump is reported at once.
        const double target = m_long.seconds / 2.0 + 0.337;
        seen.ticks.clear();
        const auto settled = seekAndSettle(player, target);
        QVERIFY(settled);
        QVERIFY2(std::abs(*settled - target) < 0.05, qPrintable(QString::number(*settled)));
        // Looks through all reports since the clear, because an ordinary one from before the jump
        // may come first.
        QVERIFY(std::any_of(seen.ticks.cbegin(), seen.ticks.cend(), [&](const Recorder::Tick &tick) {
            return std::abs(tick.seconds - target) < 0.05;
        }));
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > target + 0.3, 5000);

        // Pausing is immediate and holds the position; no reports while paused.
        player.pause();
        QCOMPARE(player.timeControlStatus(), Status::Paused);
        QCOMPARE(seen.statuses.last(), Status::Paused);
        seen.ticks.clear();
        // The first wait lets the position come to rest before it is sampled; the second shows
        // that it stays there. Each is longer than the usual quarter second between reports, so a
        // timer left running would show up in ticks.
        QTest::qWait(300);
        const double held = player.currentTime();
        QTest::qWait(300);
        QCOMPARE(player.currentTime(), held);
        QVERIFY(seen.ticks.isEmpty());

        // Played to its end: reported once for this item, paused, the item still in place.
        const double duration = player.itemDuration();
        QVERIFY(seekAndSettle(player, duration - 0.5));
        // Seeking while paused must not start playback; the last half second plays only after the
        // explicit play() below.
        QCOMPARE(player.timeControlStatus(), Status::Paused);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(seen.ends.size(), 1, 5000);
        QCOMPARE(seen.ends.first(), item);
        QCOMPARE(player.timeControlStatus(), Status::Paused);
        QVERIFY2(std::abs(player.currentTime() - duration) < 0.1,
                 qPrintable(QString::number(player.currentTime())));

        // A repeat seeks back to the start and plays the same item again, to its end again.
        const auto restart = seekAndSettle(player, 0);
        QVERIFY(restart && *restart < 0.05);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 0.3, 5000);
        // The player is still playing here, so the remaining 0.3 seconds run out without another
        // play().
        QVERIFY(seekAndSettle(player, duration - 0.3));
        QTRY_COMPARE_WITH_TIMEOUT(seen.ends.size(), 2, 5000);
        QCOMPARE(seen.ends.last(), item);
    }

    // The first item is replaced right at its end; only the item that replaced it may report an end.
    void replacedItemsEndIsNotReported() {
        MpvAudioPlayer player(QStringLiteral("null"));
        Recorder seen(player);
        const AudioPlayer::ItemId first = player.replaceCurrentItem(m_short.file);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 10000);

        // 0 stands for "not replaced yet", which works because the id handed out by the
        // replacement is expected to be nonzero.
        AudioPlayer::ItemId second = 0;
        // Replacing the item from inside the completion, with about 20 ms left to play, puts the
        // swap as close as possible to the first item's natural end.
        player.seek(player.itemDuration() - 0.02, [&] {
            second = player.replaceCurrentItem(m_short.stream);
            player.play();
        });
        QTRY_VERIFY_WITH_TIMEOUT(second != 0, 5000);
        QVERIFY(second != first);
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 10000);
        QVERIFY(seen.ends.isEmpty());
        // The first item was at least 3 seconds long and nearly finished, so a position below 1
        // second can only belong to the replacement.
        QVERIFY(player.currentTime() < 1.0);

        QVERIFY(seekAndSettle(player, player.itemDuration() - 0.3));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.ends.isEmpty(), 5000);
        // Leaves time for a stray or repeated end report to arrive before the list is compared
        // exactly.
        QTest::qWait(100);
        QCOMPARE(seen.ends, QList<AudioPlayer::ItemId>{second});
    }

    // A seek asked for before the item has loaded waits for it and still lands exactly; only the
    // latest of several such seeks counts, and every completion runs.
    void seekBeforeTheItemHasLoaded() {
        MpvAudioPlayer player(QStringLiteral("null"));
        player.replaceCurrentItem(m_long.stream);
        int earlier = 0;
        player.seek(1.0, [&] { ++earlier; });
        const auto settled = seekAndSettle(player, 2.345);
        QVERIFY(settled);
        // The superseded seek's completion must have run exactly once by the time the later seek
        // has settled.
        QCOMPARE(earlier, 1);
        QVERIFY2(std::abs(*settled - 2.345) < 0.05, qPrintable(QString::number(*settled)));
        QCOMPARE(player.timeControlStatus(), Status::Paused);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 10000);
        // Playback has to continue from the seek target; starting from 0 would fail here.
        QVERIFY(player.currentTime() >= 2.3);
    }

    void badSourcesNeverPlay_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing on the server") << QStringLiteral("http");
        QTest::newRow("missing file") << QStringLiteral("file");
        QTest::newRow("file that is not audio") << QStringLiteral("text");
    }

    void badSourcesNeverPlay() {
        QFETCH(QString, source);
        QUrl url;
        if (source == QLatin1String("http")) {
            url = QUrl(m_vault->mediaBase() + QStringLiteral("songs/tracks/1.wav"));
        } else if (source == QLatin1String("file")) {
            // Downloaded tracks are named after their ids, so this name does not clash with a file
            // written during setup.
            url = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("absent.wav")));
        } else {
            const QString path = m_dir.filePath(QStringLiteral("notes.wav"));
            // Plain text under a .wav name, 1100 bytes in all, so the file has to be rejected by
            // its content and not by its extension.
            QVERIFY(files::writeAtomically(path, QByteArray("these are not samples\n").repeated(50)));
            url = QUrl::fromLocalFile(path);
        }
        MpvAudioPlayer player(QStringLiteral("null"));
        Recorder seen(player);
        player.replaceCurrentItem(url);
        player.play();
        // A seek held for an item that never loads still settles once the item has failed.
        QVERIFY(seekAndSettle(player, 1.0));
        QTest::qWait(200);
        QVERIFY(!seen.statuses.contains(Status::Playing));
        // The request to play outlives the failed load: the status stays at waiting and does not
        // drop back to paused.
        QCOMPARE(player.timeControlStatus(), Status::WaitingToPlay);
        QVERIFY(!std::isfinite(player.itemDuration()));
        QVERIFY(seen.ends.isEmpty());

        // The player is not stuck: the next good item plays.
        player.replaceCurrentItem(m_short.file);
        // There is no new play() call; the one made for the bad source carries over to the next
        // item.
        QTRY_COMPARE_WITH_TIMEOUT(player.timeControlStatus(), Status::Playing, 10000);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed but the event loop is there for
// signals, timers and network replies. The .moc include below is required because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMpvAudioPlayer)
#include "test_mpvaudioplayer.moc"
