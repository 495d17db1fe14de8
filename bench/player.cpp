// The player's start-up latency and its steady cost: time from loadTrack to the state
// "playing" on libmpv (silent output) for a downloaded file and for a stream from the demo
// vault, and the CPU an hour of position ticks costs the engine. Prints its figures; run
// through scripts/bench.

#include "playback/player.h"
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
        if (song.dur >= 60 && picked.size() < 2) picked.append(song);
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
    const QString rel = QStringLiteral("downloads/") + QString::number(local.id) + QStringLiteral(".audio");
    if (!response || response->status != 200 || !files::writeAtomically(dir.filePath(rel), response->body)) {
        std::fprintf(stderr, "bench: could not download song %lld\n", local.id);
        return 1;
    }
    store.downloadFinished(local.id, rel, response->body.size());

    MpvAudioPlayer av(QStringLiteral("null"));
    if (!av.isValid()) {
        std::fprintf(stderr, "bench: libmpv did not start\n");
        return 1;
    }
    Player player(av, nullptr, Clock::system());
    player.setStore(&store);

    const auto fromFile = timeToPlaying(player, av, local.id);
    const auto fromStream = timeToPlaying(player, av, streamed.id);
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
    song.id = 1;
    song.nm = QStringLiteral("an hour");
    song.path = QStringLiteral("1.mp3");
    song.dur = 3600;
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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (const int failed = benchTicks()) return failed;
    return benchStartUp();
}
