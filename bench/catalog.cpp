// The catalog's hot paths on a 50,000-song archive: decoding "catalog.json" beside a plain
// parse of the same bytes, installing the catalog, writing the file, and search latency.
// Prints its figures; run through scripts/bench.

#include "catalog/appstore.h"
#include "catalog/catalogcache.h"
#include "catalog/vaultapi.h"
#include "fakes/demovaultprocess.h"
#include "platform/clock.h"
#include "platform/net/qthttpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <simdjson.h>
#include <sys/resource.h>

namespace {

QByteArray g_catalogBytes;
QList<Song> g_songs;
QTemporaryDir *g_dir = nullptr;

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

bool fetchCatalog(int tracks)
{
    DemoVaultProcess vault({QStringLiteral("--tracks"), QString::number(tracks)}, 120000);
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return false;
    }
    net::QtHttpClient http;
    VaultAPI::Endpoints endpoints = VaultAPI::Endpoints::fromProfile(vault.profile());
    VaultAPI api(http, endpoints);
    auto task = api.fetchAll();
    auto result = QCoro::waitFor(task);
    if (!result) {
        std::fprintf(stderr, "bench: fetch failed: %s\n", qPrintable(result.error().description));
        return false;
    }
    g_songs = result.value();
    g_catalogBytes = encodeCatalogCache(CatalogCache{1'700'000'000.0, g_songs});
    return true;
}

void BM_ReferenceParse(benchmark::State &state)
{
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(g_catalogBytes.constData(), size_t(g_catalogBytes.size())).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_catalogBytes.size());
}

void BM_DecodeCatalogCache(benchmark::State &state)
{
    for (auto _ : state) {
        auto cache = decodeCatalogCache(g_catalogBytes);
        if (!cache)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(cache);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_catalogBytes.size());
}

void BM_DecodeAndApply(benchmark::State &state)
{
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    for (auto _ : state) {
        auto cache = decodeCatalogCache(g_catalogBytes);
        store.applyCatalog(cache->songs, cache->fetched);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_catalogBytes.size());
}

void BM_ApplyCatalog(benchmark::State &state)
{
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    for (auto _ : state)
        store.applyCatalog(g_songs, 1'700'000'000.0);
}

void BM_WriteCatalogFile(benchmark::State &state)
{
    const QString path = g_dir->filePath(QStringLiteral("catalog.json"));
    for (auto _ : state)
        if (!writeCatalogCache(path, CatalogCache{1'700'000'000.0, g_songs}))
            state.SkipWithError("write failed");
}

// Median and 99th percentile over many rounds of typical queries: whole words, two- and
// three-word phrases and the two- or three-letter prefixes typed on the way.
void searchLatency()
{
    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, g_dir->path());
    store.applyCatalog(g_songs, 1'700'000'000.0);

    QStringList queries;
    const qsizetype stride = std::max<qsizetype>(1, g_songs.size() / 97);
    for (qsizetype i = 0; i < g_songs.size(); i += stride) {
        const Song &song = g_songs[i];
        const QStringList words = song.q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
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
    std::vector<double> micros;
    QElapsedTimer timer;
    for (int round = 0; round < 25; ++round)
        for (const QString &query : std::as_const(queries)) {
            timer.start();
            const auto found = store.search(query);
            micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
            benchmark::DoNotOptimize(found);
        }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, size_t(double(micros.size()) * 0.99))];
    std::printf("search over %lld songs, %lld queries x 25 rounds: median %.3f ms, p99 %.3f ms\n",
                qlonglong(g_songs.size()), qlonglong(queries.size()), median / 1000.0, p99 / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int tracks = 50000;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--tracks") == 0)
            tracks = QByteArray(argv[i + 1]).toInt();
    QTemporaryDir dir;
    g_dir = &dir;
    QElapsedTimer fetchTimer;
    fetchTimer.start();
    if (!fetchCatalog(tracks))
        return 1;
    std::printf("catalog: %lld songs, catalog.json %.1f MB (fetched from the demo vault in %.1f s)\n",
                qlonglong(g_songs.size()), double(g_catalogBytes.size()) / 1e6, double(fetchTimer.elapsed()) / 1000.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("reference_parse_simdjson", BM_ReferenceParse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode_catalog_json", BM_DecodeCatalogCache)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("apply_catalog", BM_ApplyCatalog)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode_and_apply", BM_DecodeAndApply)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write_catalog_json", BM_WriteCatalogFile)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    searchLatency();
    std::printf("peak RSS with the catalog loaded: %.1f MiB\n", peakRssMiB());
    benchmark::Shutdown();
    return 0;
}
