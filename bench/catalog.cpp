// The catalog's hot paths on a 50,000-song archive: a whole sync and a full lyrics refresh
// from the demo vault (optionally with --latency MS before each of its answers) and the
// longest the main thread stalls during each, decoding "catalog.json" beside a plain parse of
// the same bytes, installing the catalog, writing the file, and search latency.
// Prints its figures; run through scripts/bench. --sync-only stops after the syncs; --rounds N
// repeats them (5 by default) and prints the longest stall over all rounds; --stall-stacks MS
// samples the main thread through every stall over MS and prints where it was.

#include "catalogfetch.h"
#include "stallstacks.h"
#include "fakes/countinghttpclient.h"
#include "fakes/demovaultprocess.h"
#include "store/appstore.h"
#include "catalog/catalogcache.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/heaptuning.h"
#include "platform/json.h"
#include "platform/net/qthttpclient.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <optional>
#include <simdjson.h>
#include <sys/resource.h>

namespace {

QByteArray g_catalogBytes;
QList<Song> g_songs;
QTemporaryDir *g_dir = nullptr;

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double currentRssMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Bytes the heap hands out now, small blocks and mapped ones together.
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// The reference: a plain parse of the same bytes. Argument 1 reuses one parser between
// rounds (its buffers stay warm); argument 0 makes a new parser each round, as a one-shot
// reader does when the player reads the file once at start.
void BM_ReferenceParse(benchmark::State &state) {
    const bool reuse = state.range(0) != 0;
    simdjson::dom::parser kept;
    for (auto _ : state) {
        simdjson::dom::parser fresh;
        simdjson::dom::parser &parser = reuse ? kept : fresh;
        simdjson::dom::element root;
        if (parser.parse(g_catalogBytes.constData(), size_t(g_catalogBytes.size())).get(root) !=
            simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_catalogBytes.size());
}

// Applying a catalog starts the search texts on the thread pool; let that finish outside the
// timed region so it neither competes with the next round nor piles up.
void settleBackgroundWork(benchmark::State &state) {
    state.PauseTiming();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_DecodeCatalogCache(benchmark::State &state) {
    for (auto _ : state) {
        auto cache = decodeCatalogCache(g_catalogBytes);
        if (!cache) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(cache);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_catalogBytes.size());
}

void BM_DecodeAndApply(benchmark::State &state) {
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    for (auto _ : state) {
        auto cache = decodeCatalogCache(g_catalogBytes);
        store.applyCatalog(cache->songs, cache->fetched);
        settleBackgroundWork(state);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_catalogBytes.size());
}

void BM_ApplyCatalog(benchmark::State &state) {
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    for (auto _ : state) {
        store.applyCatalog(g_songs, 1'700'000'000.0);
        settleBackgroundWork(state);
    }
}

void BM_WriteCatalogFile(benchmark::State &state) {
    const QString path = g_dir->filePath(QStringLiteral("catalog.json"));
    for (auto _ : state)
        if (!writeCatalogCache(path, CatalogCache{1'700'000'000.0, g_songs}))
            state.SkipWithError("write failed");
}

// Runs one task of the store to its end while a 1 ms timer on the main thread notes the
// longest wait between two of its ticks: the longest a screen would stand still meanwhile.
// Beside it, the processor time the main thread itself spent between two ticks: a stall with
// little of it is the machine not running the process, not work done on the main thread.
struct MainThreadRun {
    double seconds = 0;
    double longestStallMs = 0;
    double longestStallAt = 0;
    double longestStallBusyMs = 0; // the main thread's own time within the longest stall
    double longestBusyMs = 0;      // the most the main thread worked between two ticks
};

double mainThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// With --stall-stacks MS: samples the main thread's stack through every stall over MS.
StallStacks *g_stallStacks = nullptr;

MainThreadRun runWatchingTheMainThread(const std::function<QCoro::Task<>()> &start) {
    MainThreadRun run;
    if (g_stallStacks) g_stallStacks->tick();
    QElapsedTimer sinceTick, total;
    double cpuAtTick = mainThreadCpuMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
        const double cpu = mainThreadCpuMs();
        const double busy = cpu - cpuAtTick;
        if (g_stallStacks) g_stallStacks->tick();
        if (gap > run.longestStallMs) {
            run.longestStallMs = gap;
            run.longestStallAt = double(total.nsecsElapsed()) / 1e9;
            run.longestStallBusyMs = busy;
        }
        run.longestBusyMs = std::max(run.longestBusyMs, busy);
        cpuAtTick = cpu;
        sinceTick.restart();
    });
    total.start();
    sinceTick.start();
    cpuAtTick = mainThreadCpuMs();
    ticker.start();
    auto task = start();
    QCoro::waitFor(task);
    run.seconds = double(total.elapsed()) / 1000.0;
    // The tick after the task's last step measures that step's stall too.
    QEventLoop settle;
    QTimer::singleShot(20, &settle, &QEventLoop::quit);
    settle.exec();
    ticker.stop();
    if (g_stallStacks) g_stallStacks->rest();
    return run;
}

QString goalText(int latencyMs, double atZero, double atHundred) {
    if (latencyMs == 0) return QStringLiteral("goal <= %1 s at 0 ms").arg(atZero);
    if (latencyMs == 100) return QStringLiteral("goal <= %1 s at 100 ms").arg(atHundred);
    return QStringLiteral("goals are set for 0 and 100 ms");
}

QString requestsText(const fakes::CountingHttpClient &http, int answersBefore) {
    QSet<QByteArray> connections;
    bool compressed = true;
    const auto &answers = http.answerHeaders();
    for (qsizetype i = answersBefore; i < answers.size(); ++i) {
        QByteArray connection, encoding;
        for (const auto &[name, value] : answers[i]) {
            if (name.compare("X-Demo-Connection", Qt::CaseInsensitive) == 0) connection = value;
            if (name.compare("Content-Encoding", Qt::CaseInsensitive) == 0) encoding = value;
        }
        connections.insert(connection);
        compressed = compressed && encoding == "gzip";
    }
    return QStringLiteral("%1 requests over %2 connection(s), at most %3 at once, %4")
        .arg(answers.size() - answersBefore)
        .arg(connections.size())
        .arg(http.mostInFlight())
        .arg(compressed ? QStringLiteral("all gzip") : QStringLiteral("not all compressed"));
}

// A whole catalog sync and then a full lyrics refresh through the store against the demo
// vault, as the app runs them, round after round, each into a fresh data folder. A stall is
// what a person sees whenever it happens, so the figure that counts is the longest of all
// rounds, not a typical one.
bool syncsFromTheVault(int tracks, int latencyMs, int rounds) {
    DemoVaultProcess vault({QStringLiteral("--tracks"), QString::number(tracks), QStringLiteral("--latency"),
                            QString::number(latencyMs)},
                           120000);
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return false;
    }
    net::QtHttpClient transport(net::ClientOptions{40, true, {}});
    MainThreadRun worstSync, worstRefresh;
    double busiestSync = 0, busiestRefresh = 0;
    for (int round = 1; round <= rounds; ++round) {
        fakes::CountingHttpClient http(transport);
        VaultProfile profile = vault.profile();
        QTemporaryDir dir;
        // No shipped lyrics: the refresh alone decides what the user folder holds.
        profile.folder = dir.filePath(QStringLiteral("profile"));
        VaultProfile::setActive(profile);
        VaultAPI api(http, VaultAPI::Endpoints::fromProfile(profile));
        AppStore store(api, Clock::system(), dir.filePath(QStringLiteral("data")));

        const MainThreadRun sync = runWatchingTheMainThread([&store] { return store.syncCatalog(true); });
        if (store.songCount() == 0) {
            std::fprintf(stderr, "bench: the sync failed: %s\n", qPrintable(store.loadError()));
            return false;
        }
        std::printf("round %d/%d: sync of %d songs from the demo vault (latency %d ms) through the store: "
                    "%.2f s (%s); "
                    "longest main-thread stall %.1f ms (the main thread working %.1f ms of it), ending %.2f s "
                    "in; longest the main thread worked between two ticks %.1f ms; %s\n",
                    round, rounds, store.songCount(), latencyMs, sync.seconds,
                    qPrintable(goalText(latencyMs, 2.5, 7.5)), sync.longestStallMs, sync.longestStallBusyMs,
                    sync.longestStallAt, sync.longestBusyMs, qPrintable(requestsText(http, 0)));
        QThreadPool::globalInstance()->waitForDone();

        const int answersBefore = int(http.answerHeaders().size());
        const MainThreadRun refresh = runWatchingTheMainThread([&store] { return store.refreshLyrics(); });
        if (store.lyricsError() || store.lyricsStatus().user == 0) {
            std::fprintf(stderr, "bench: the lyrics refresh failed: %s\n",
                         qPrintable(store.lyricsError().value_or(QStringLiteral("nothing written"))));
            return false;
        }
        std::printf("round %d/%d: full lyrics refresh, %lld song files (latency %d ms) through the store: "
                    "%.2f s (%s); "
                    "longest main-thread stall %.1f ms (the main thread working %.1f ms of it), ending %.2f s "
                    "in; longest the main thread worked between two ticks %.1f ms; %s\n",
                    round, rounds, qlonglong(store.lyricsStatus().user), latencyMs, refresh.seconds,
                    qPrintable(goalText(latencyMs, 5, 15)), refresh.longestStallMs, refresh.longestStallBusyMs,
                    refresh.longestStallAt, refresh.longestBusyMs, qPrintable(requestsText(http, answersBefore)));
        QThreadPool::globalInstance()->waitForDone();
        VaultProfile::setActive(VaultProfile::compiled());
        if (sync.longestStallMs > worstSync.longestStallMs) worstSync = sync;
        if (refresh.longestStallMs > worstRefresh.longestStallMs) worstRefresh = refresh;
        busiestSync = std::max(busiestSync, sync.longestBusyMs);
        busiestRefresh = std::max(busiestRefresh, refresh.longestBusyMs);
    }
    std::printf("longest main-thread stall over %d rounds (max): sync %.1f ms, lyrics refresh %.1f ms "
                "(goal <= 16 ms)\n",
                rounds, worstSync.longestStallMs, worstRefresh.longestStallMs);
    std::printf("longest the main thread itself worked between two ticks over %d rounds (max): sync %.1f ms, "
                "lyrics refresh %.1f ms\n",
                rounds, busiestSync, busiestRefresh);
    if (g_stallStacks) std::printf("%s\n", qPrintable(g_stallStacks->report(8, 10)));
    return true;
}

// Decoding and applying the catalog as a ratio to a warm plain parse of the same bytes, the two
// alternating round by round so both meet the same load on the machine.
void decodeAndApplyRatio() {
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    simdjson::dom::parser parser;
    std::vector<double> parse, load;
    QElapsedTimer timer;
    for (int round = 0; round < 11; ++round) {
        timer.start();
        simdjson::dom::element root;
        if (parser.parse(g_catalogBytes.constData(), size_t(g_catalogBytes.size())).get(root) !=
            simdjson::SUCCESS)
            return;
        benchmark::DoNotOptimize(root);
        parse.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        auto cache = decodeCatalogCache(g_catalogBytes);
        store.applyCatalog(cache->songs, cache->fetched);
        load.push_back(double(timer.nsecsElapsed()) / 1e6);
        cache.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    std::sort(parse.begin(), parse.end());
    std::sort(load.begin(), load.end());
    const double p = parse[parse.size() / 2], l = load[load.size() / 2];
    std::printf("decode + apply %.1f ms, warm plain parse %.1f ms (medians of 11 alternating rounds): %.1f x "
                "(goal <= 5 x)\n",
                l, p, l / p);
}

// Median and 99th percentile over many rounds of typical queries: whole words, two- and
// three-word phrases and the two- or three-letter prefixes typed on the way.
void searchLatency() {
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    store.applyCatalog(g_songs, 1'700'000'000.0);

    QStringList queries;
    const qsizetype stride = std::max<qsizetype>(1, g_songs.size() / 97);
    for (qsizetype i = 0; i < g_songs.size(); i += stride) {
        const Song &song = g_songs[i];
        const QStringList words = song.q().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2) continue;
        if (queries.size() < 8)
            queries << words.first();
        else if (queries.size() < 12)
            queries << words.mid(0, 2).join(QLatin1Char(' '));
        else if (queries.size() < 14)
            queries << words.mid(0, 3).join(QLatin1Char(' '));
        else if (queries.size() < 17)
            queries << words.first().left(2);
        else if (queries.size() < 20)
            queries << words.first().left(3);
        else
            break;
    }
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(SearchKeys::of(g_songs));
    std::printf("normalising the search texts (on the thread pool after each catalog change): %.1f ms\n",
                double(timer.nsecsElapsed()) / 1e6);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    timer.start();
    benchmark::DoNotOptimize(store.search(QStringLiteral("warm up")));
    std::printf("first search once they are ready: %.3f ms\n", double(timer.nsecsElapsed()) / 1e6);
    std::vector<double> micros;
    std::vector<std::pair<double, QString>> worst;
    for (int round = 0; round < 25; ++round)
        for (const QString &query : std::as_const(queries)) {
            timer.start();
            const auto found = store.search(query);
            micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
            if (round == 0)
                worst.emplace_back(micros.back(), query + QStringLiteral(" (") +
                                                      QString::number(found.size()) +
                                                      QStringLiteral(" hits)"));
            benchmark::DoNotOptimize(found);
        }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, size_t(double(micros.size()) * 0.99))];
    std::sort(worst.begin(), worst.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (std::size_t i = 0; i < std::min<std::size_t>(3, worst.size()); ++i)
        std::printf("  slow query: \"%s\" %.3f ms\n", qPrintable(worst[i].second), worst[i].first / 1000.0);
    std::printf("search over %lld songs, %lld queries x 25 rounds: median %.3f ms, p99 %.3f ms\n",
                qlonglong(g_songs.size()), qlonglong(queries.size()), median / 1000.0, p99 / 1000.0);
}

} // namespace

int main(int argc, char **argv) {
    // The memory figures below are the player's: its allocator is set up the same way.
    memory::keepLargeBlocksApart();
    QCoreApplication app(argc, argv);
    int tracks = 50000;
    QString fetchTo;
    bool search = true;
    bool sync = true;
    bool syncOnly = false;
    int latencyMs = 0;
    int rounds = 5;
    double stallMs = 0;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tracks") == 0 && i + 1 < argc)
            tracks = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--fetch-to") == 0 && i + 1 < argc)
            fetchTo = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--no-search") == 0)
            search = false;
        else if (qstrcmp(argv[i], "--no-sync") == 0)
            sync = false;
        else if (qstrcmp(argv[i], "--sync-only") == 0)
            syncOnly = true;
        else if (qstrcmp(argv[i], "--latency") == 0 && i + 1 < argc)
            latencyMs = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--stall-stacks") == 0 && i + 1 < argc)
            stallMs = std::max(1.0, QByteArray(argv[++i]).toDouble());
        else
            rest.push_back(argv[i]);
    }
    // In a child process, so the fetch's own memory does not count against the figures below.
    if (!fetchTo.isEmpty()) return fetchCatalogTo(tracks, fetchTo, 1'700'000'000.0);
    std::optional<StallStacks> stallStacks;
    if (stallMs > 0) g_stallStacks = &stallStacks.emplace(stallMs);
    if (syncOnly) return syncsFromTheVault(tracks, latencyMs, rounds) ? 0 : 1;

    QTemporaryDir dir;
    g_dir = &dir;
    const QString file = dir.filePath(QStringLiteral("fetched.json"));
    QElapsedTimer fetchTimer;
    fetchTimer.start();
    const int fetched = QProcess::execute(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--tracks"), QString::number(tracks), QStringLiteral("--fetch-to"), file});
    if (fetched != 0) return 1;
    // Load the catalog the way the player does at start (read, decode, apply) and note the
    // memory; only then keep the file's bytes around for the repeated rounds below.
    // What the process holds before any catalog, so the catalog's own share can be read off.
    const double baseRss = currentRssMiB();
    double loadedRss = 0, loadPeak = 0, songBytes = 0;
    {
        const double heapBefore = heapBytes();
        auto cache = readCatalogCache(file);
        if (!cache) {
            std::fprintf(stderr, "bench: the fetched catalog does not decode\n");
            return 1;
        }
        // Only the decoded songs are left of the read: the file and the parse are let go.
        songBytes = (heapBytes() - heapBefore) / double(cache->songs.size());
        net::QtHttpClient http;
        VaultAPI api(http);
        ManualClock clock;
        AppStore store(api, clock, g_dir->path());
        store.applyCatalog(cache->songs, cache->fetched);
        // The search texts the store prepares in the background count as loaded too.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        g_songs = store.songs();
        cache.reset();
        loadedRss = currentRssMiB();
        loadPeak = peakRssMiB();
    }
    g_catalogBytes = files::read(file).value_or(QByteArray());
    json::reservePadding(g_catalogBytes);
    std::printf("catalog: %lld songs, catalog.json %.1f MB (fetched from the demo vault in %.1f s)\n",
                qlonglong(g_songs.size()), double(g_catalogBytes.size()) / 1e6,
                double(fetchTimer.elapsed()) / 1000.0);
    std::printf("resident memory with the catalog loaded in a store: %.1f MiB (peak while loading %.1f MiB; "
                "%.1f MiB before loading)\n",
                loadedRss, loadPeak, baseRss);
    std::printf(
        "bytes per song in memory, records + texts (heap held by the decoded songs): %.0f (goal <= 400); "
        "with the store's indexes, by resident memory: %.0f\n",
        songBytes, (loadedRss - baseRss) * 1024.0 * 1024.0 / double(g_songs.size()));

    if (sync && !syncsFromTheVault(tracks, latencyMs, rounds)) return 1;

    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RegisterBenchmark("reference_parse_simdjson_reused_parser", BM_ReferenceParse)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reference_parse_simdjson_new_parser", BM_ReferenceParse)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode_catalog_json", BM_DecodeCatalogCache)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("apply_catalog", BM_ApplyCatalog)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode_and_apply", BM_DecodeAndApply)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write_catalog_json", BM_WriteCatalogFile)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    decodeAndApplyRatio();
    if (search) searchLatency();
    std::printf("peak resident memory of the benchmark: %.1f MiB\n", peakRssMiB());
    benchmark::Shutdown();
    return 0;
}
