// The player's start-up latency and its steady cost: time from loadTrack to the state
// "playing" on libmpv (silent output) for a downloaded file and for a stream from the demo
// vault, and the CPU an hour of position ticks costs the engine; the gap between two songs
// handed over ahead and loaded at the end; and the time from a start with a kept queue to the
// restored song loaded, paused at its place. Prints its figures; run through scripts/bench.

#include "playback/player.h"
#include "playback/queuekeeper.h"
#include "store/appstore.h"
#include "catalog/vaultapi.h"
#include "fakes/demovaultprocess.h"
#include "fakes/fakeaudioplayer.h"
#include "fakes/fakehttpclient.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/net/qthttpclient.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int rounds = 20;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Waits in the event loop until the player's state is the one wanted; false on time-out.
bool waitForState(Player &player, Player::State wanted, int timeoutMs) {
    if (player.state() == wanted) return true;
    QEventLoop loop;
    QObject::connect(&player, &Player::stateChanged, &loop, [&] {
        if (player.state() == wanted) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return player.state() == wanted;
}

struct Figures {
    double median = 0;
    double min = 0;
    double max = 0;
};

Figures summarise(QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    const qsizetype n = ms.size();
    const double median = n % 2 ? ms.at(n / 2) : (ms.at(n / 2 - 1) + ms.at(n / 2)) / 2;
    return {median, ms.first(), ms.last()};
}

// Milliseconds from loadTrack to "playing", once per round; nothing when a round times out.
std::optional<Figures> timeToPlaying(Player &player, AudioPlayer &av, qint64 id) {
    QList<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        player.loadTrack(id, true);
        if (!waitForState(player, Player::State::Playing, 15000)) return std::nullopt;
        ms.append(double(timer.nsecsElapsed()) / 1e6);
        av.pause();
        if (!waitForState(player, Player::State::Paused, 5000)) return std::nullopt;
    }
    return summarise(ms);
}

int benchStartUp() {
    DemoVaultProcess vault;
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return 1;
    }
    QTemporaryDir dir;
    net::QtHttpClient http(net::ClientOptions{30, true, {}});
    VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
    AppStore store(api, Clock::system(), dir.path());
    QCoro::waitFor(store.syncCatalog(true));

    QList<Song> picked;
    for (const Song &song : store.songs())
        if (song.dur() >= 60 && picked.size() < 2) picked.append(song);
    if (picked.size() < 2) {
        std::fprintf(stderr, "bench: the catalog has no two songs of a minute or more\n");
        return 1;
    }
    const Song &local = picked.at(0);
    const Song &streamed = picked.at(1);

    net::Request request;
    request.url = *api.audioURL(local);
    const net::Result result = QCoro::waitFor(http.send(request));
    const auto *response = std::get_if<net::Response>(&result);
    const QString rel = QStringLiteral("downloads/") + QString::number(local.id()) + QStringLiteral(".audio");
    if (!response || response->status != 200 || !files::writeAtomically(dir.filePath(rel), response->body)) {
        std::fprintf(stderr, "bench: could not download song %lld\n", local.id());
        return 1;
    }
    store.downloadFinished(local.id(), rel, response->body.size());

    MpvAudioPlayer av(QStringLiteral("null"));
    if (!av.isValid()) {
        std::fprintf(stderr, "bench: libmpv did not start\n");
        return 1;
    }
    Player player(av, nullptr, Clock::system());
    player.setStore(&store);

    const auto fromFile = timeToPlaying(player, av, local.id());
    const auto fromStream = timeToPlaying(player, av, streamed.id());
    if (!fromFile || !fromStream) {
        std::fprintf(stderr, "bench: a load did not reach the state playing\n");
        return 1;
    }
    std::printf(
        "loadTrack to playing, downloaded file (%.1f MB): median %.1f ms (min %.1f, max %.1f) over %d\n",
        response->body.size() / 1e6, fromFile->median, fromFile->min, fromFile->max, rounds);
    std::printf(
        "loadTrack to playing, stream from the demo vault: median %.1f ms (min %.1f, max %.1f) over %d\n",
        fromStream->median, fromStream->min, fromStream->max, rounds);
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

// Ticks as the platform delivers them while a song plays, through the whole engine path
// (position, duration, play counting, the lyrics stamp, the now-playing record).
int benchTicks() {
    QTemporaryDir dir;
    ManualClock clock;
    fakes::FakeHttpClient http;
    VaultAPI api(http, VaultAPI::Endpoints{QStringLiteral("https://rest.test/rest/v1/songs?"),
                                           QStringLiteral("https://media.test/"),
                                           QStringLiteral("https://site.test/_next/image?url="),
                                           {}});
    AppStore store(api, clock, dir.path());
    Song song;
    song.setId(1);
    song.setNm(QStringLiteral("an hour"));
    song.setPath(QStringLiteral("1.mp3"));
    song.setDur(3600);
    store.applyCatalog({song}, clock.now());

    fakes::FakeAudioPlayer av;
    fakes::FakeMediaControls controls;
    Player player(av, &controls, clock);
    player.setStore(&store);

    constexpr int hours = 20;
    constexpr int ticksPerHour = int(3600 / AudioPlayer::periodicInterval);
    double cpu = 0;
    for (int h = 0; h < hours; ++h) {
        player.loadTrack(1, true);
        av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        av.setItemDuration(3600);
        const double start = cpuSeconds();
        for (int i = 1; i <= ticksPerHour; ++i) {
            clock.advance(AudioPlayer::periodicInterval);
            av.tick(i * AudioPlayer::periodicInterval);
        }
        cpu += cpuSeconds() - start;
        av.setStatus(AudioPlayer::TimeControlStatus::Paused);
        QThreadPool::globalInstance()->waitForDone();
    }
    std::printf("an hour of ticks (%d): %.2f ms of CPU, %.0f ticks per CPU second (mean of %d hours)\n",
                ticksPerHour, cpu / hours * 1000, ticksPerHour * hours / cpu, hours);
    return 0;
}

// Waits in the event loop until done() holds; false on time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

Song tone(qint64 id, int ms) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("tone %1").arg(id));
    s.setNm(s.title());
    s.setCat(QStringLiteral("misc"));
    s.setPath(QStringLiteral("tones/%1hz-%2ms.wav").arg(300 + 100 * id).arg(ms));
    s.setDur((ms + 999) / 1000);
    return s;
}

// The seam between two songs in time, on the timed silent output. While the songs play the
// position is read every millisecond with the wall time; in steady playback wall time minus
// position is a constant per song, so where the first song's last sample falls (its constant
// plus its length) and where the second song's first sample falls (its constant) can be read off
// either side of the switch, whatever the polling missed. how() starts the songs; ends is the
// number of item ends the run reports.
struct Seams {
    Figures seam;
    // For a hand-over: how long after the second song's first sample the switch was reported.
    std::optional<Figures> reportedAfter;
};

std::optional<Seams> seams(const QUrl &first, double firstSeconds, int ends,
                           const std::function<void(MpvAudioPlayer &, AudioPlayer::ItemId)> &how) {
    QList<double> ms, reported;
    for (int i = 0; i < rounds / 2; ++i) {
        MpvAudioPlayer av(QStringLiteral("null"));
        if (!av.isValid()) return std::nullopt;
        QElapsedTimer wall;
        int ended = 0;
        QObject::connect(&av, &AudioPlayer::itemDidPlayToEnd, &av, [&] { ++ended; });
        std::optional<double> switched;
        QObject::connect(&av, &AudioPlayer::advancedToNext, &av,
                         [&] { switched = double(wall.nsecsElapsed()) / 1e6; });
        const AudioPlayer::ItemId a = av.replaceCurrentItem(first);
        how(av, a);
        av.play();
        wall.start();
        QList<double> before, after; // wall minus position, ms, for the first song and the next
        double lastPos = -1;
        AudioPlayer::ItemId lastItem = 0;
        if (!waitUntil(
                [&] {
                    const double pos = av.currentTime();
                    const AudioPlayer::ItemId item = av.currentItem();
                    if (std::isfinite(pos) && pos > 0.05 && (pos != lastPos || item != lastItem) &&
                        av.timeControlStatus() == AudioPlayer::TimeControlStatus::Playing) {
                        const double offset = double(wall.nsecsElapsed()) / 1e6 - pos * 1000;
                        // Only the steady middle of each song: away from its start and its end.
                        if (item == a && pos < firstSeconds - 0.3) before.append(offset);
                        if (item != a && pos < 1.5) after.append(offset);
                    }
                    lastPos = pos;
                    lastItem = item;
                    return ended >= ends;
                },
                30000))
            return std::nullopt;
        if (before.size() < 5 || after.size() < 5) return std::nullopt;
        const double firstEnds = summarise(before).median + firstSeconds * 1000;
        const double secondStarts = summarise(after).median;
        ms.append(secondStarts - firstEnds);
        if (switched) reported.append(*switched - secondStarts);
    }
    Seams result{summarise(ms), std::nullopt};
    if (!reported.isEmpty()) result.reportedAfter = summarise(reported);
    return result;
}

int benchGap() {
    DemoVaultProcess vault;
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return 1;
    }
    net::QtHttpClient http(net::ClientOptions{30, true, {}});
    VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
    const QUrl a = *api.audioURL(tone(1, 2000));
    const QUrl b = *api.audioURL(tone(2, 2000));

    const auto handedOver =
        seams(a, 2, 1, [&](MpvAudioPlayer &av, AudioPlayer::ItemId) { av.setNextItem(b); });
    // What the engine did before: the end of the first song loads the second.
    const auto loadedAtEnd = seams(a, 2, 2, [&](MpvAudioPlayer &av, AudioPlayer::ItemId first) {
        QObject::connect(&av, &AudioPlayer::itemDidPlayToEnd, &av, [&av, first, b](AudioPlayer::ItemId item) {
            if (item != first) return;
            av.replaceCurrentItem(b);
            av.play();
        });
    });
    if (!handedOver || !loadedAtEnd) {
        std::fprintf(stderr, "bench: a tone did not play through\n");
        return 1;
    }
    // Positive: silence between the songs; negative: the end of the first song was cut off.
    const Figures &h = handedOver->seam;
    const Figures &l = loadedAtEnd->seam;
    std::printf(
        "seam between two streamed songs, handed over ahead: median %.1f ms (min %.1f, max %.1f) over %d\n",
        h.median, h.min, h.max, rounds / 2);
    std::printf(
        "seam between two streamed songs, loaded at the end: median %.1f ms (min %.1f, max %.1f) over %d\n",
        l.median, l.min, l.max, rounds / 2);
    if (const auto &r = handedOver->reportedAfter)
        std::printf(
            "hand-over reported %.1f ms after the second song's first sample (min %.1f, max %.1f; negative: "
            "before it)\n",
            r->median, r->min, r->max);
    return 0;
}

// A start over a data folder holding a 5,000-song catalog and a kept queue: from the store's
// construction (with libmpv's) to the restored song loaded and paused at its place.
int benchRestore() {
    DemoVaultProcess vault({QStringLiteral("--tracks"), QStringLiteral("5000")});
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return 1;
    }
    QTemporaryDir dir;
    net::QtHttpClient http(net::ClientOptions{30, true, {}});
    VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
    QList<Song> songs;
    {
        AppStore store(api, Clock::system(), dir.path());
        QCoro::waitFor(store.syncCatalog(true));
        songs = store.songs();
        QThreadPool::globalInstance()->waitForDone(); // the catalog file is written
    }
    QList<Song> queue;
    for (const Song &song : songs)
        if (song.dur() >= 120 && queue.size() < 50) queue.append(song);
    if (queue.size() < 2) {
        std::fprintf(stderr, "bench: the catalog has too few long songs\n");
        return 1;
    }

    // The second entry downloaded, the first streamed.
    net::Request request;
    request.url = *api.audioURL(queue.at(1));
    const net::Result result = QCoro::waitFor(http.send(request));
    const auto *response = std::get_if<net::Response>(&result);
    const QString rel =
        QStringLiteral("downloads/") + QString::number(queue.at(1).id()) + QStringLiteral(".wav");
    if (!response || response->status != 200 || !files::writeAtomically(dir.filePath(rel), response->body)) {
        std::fprintf(stderr, "bench: could not download song %lld\n", queue.at(1).id());
        return 1;
    }
    {
        AppStore store(api, Clock::system(), dir.path());
        store.downloadFinished(queue.at(1).id(), rel, response->body.size());
        QThreadPool::globalInstance()->waitForDone();
    }

    auto restoreOnce = [&](int index) -> std::optional<double> {
        SavedQueue saved;
        for (const Song &song : queue)
            saved.queue.append(song.id());
        saved.source = saved.queue;
        saved.qIndex = index;
        saved.ctxLabel = QStringLiteral("bench");
        saved.position = 61.5;
        SavedQueueFile(dir.filePath(QStringLiteral("queue.json"))).save(saved);

        QElapsedTimer timer;
        timer.start();
        AppStore store(api, Clock::system(), dir.path());
        MpvAudioPlayer av(QStringLiteral("null"));
        Player player(av, nullptr, Clock::system());
        player.setStore(&store);
        QueueKeeper keeper(player, store, Clock::system());
        store.start();
        const bool ready = waitUntil(
            [&] {
                return player.hasCurrent() && !player.isSeeking() && std::isfinite(av.currentTime()) &&
                       std::abs(av.currentTime() - saved.position) < 0.5;
            },
            15000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        keeper.flush();
        QThreadPool::globalInstance()->waitForDone();
        if (!ready || player.state() != Player::State::Paused) return std::nullopt;
        return ms;
    };
    for (const auto &[index, what] :
         {std::pair{1, "downloaded file"}, std::pair{0, "stream from the demo vault"}}) {
        QList<double> ms;
        for (int i = 0; i < rounds / 2; ++i) {
            const auto once = restoreOnce(index);
            if (!once) {
                std::fprintf(stderr, "bench: the kept queue did not come back ready to play\n");
                return 1;
            }
            ms.append(*once);
        }
        const Figures f = summarise(ms);
        std::printf(
            "start with a kept queue (%lld songs in the catalog) to its song ready, paused at 61.5 s, %s: "
            "median %.1f ms (min %.1f, max %.1f) over %d\n",
            qint64(songs.size()), what, f.median, f.min, f.max, rounds / 2);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (const int failed = benchTicks()) return failed;
    if (const int failed = benchStartUp()) return failed;
    if (const int failed = benchGap()) return failed;
    return benchRestore();
}
