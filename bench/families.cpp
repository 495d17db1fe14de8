// Song families of the demo vault's catalog (150 songs by default) and of a 50,000-song one:
// how long the grouping takes on one thread of the pool, what the families hold in memory, and
// how many there are. Prints its figures; run through scripts/bench.
//   --tracks N[,N...]  catalog sizes (default 150,50000); --rounds N (default 15)

#include "catalog/families.h"
#include "catalog/catalogcache.h"
#include "catalogfetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h> // malloc_usable_size
#include <new>
#include <vector>

// Every allocation through operator new is counted, so the most a round holds at once (its input,
// its working tables and its result) can be read off, not only what stays after it. The grouping's
// tables and result are standard containers and Qt hashes, which allocate that way; Qt's strings and
// lists go to malloc directly and are not counted, but the input's texts share the songs' own
// blocks; the lists of alternative titles are added below by their size, and the only
// strings a round makes are the folded copies of non-ASCII titles, one at a time.
namespace {
std::atomic<std::size_t> g_live{0}, g_peak{0};
void counted(void *p) {
    if (!p) throw std::bad_alloc();
    const std::size_t now = g_live += malloc_usable_size(p);
    std::size_t peak = g_peak;
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
} // namespace

void *operator new(std::size_t size) {
    void *p = std::malloc(size ? size : 1);
    counted(p);
    return p;
}
void *operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void *p) noexcept {
    if (p) g_live -= malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void *p) noexcept {
    operator delete(p);
}
void operator delete(void *p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool measure(int tracks, int rounds, const QTemporaryDir &dir) {
    const QString file = dir.filePath(QStringLiteral("catalog-%1.json").arg(tracks));
    if (fetchCatalogTo(tracks, file, 1'700'000'000.0) != 0) return false;
    const auto cache = readCatalogCache(file);
    if (!cache) {
        std::fprintf(stderr, "bench: the fetched catalog does not decode\n");
        return false;
    }
    const QList<Song> &songs = cache->songs;

    std::vector<double> reading, grouping, total;
    std::size_t peakGrowth = 0;
    SongFamilies families;
    for (int round = 0; round < rounds; ++round) {
        families = SongFamilies(); // each round starts without a result
        const std::size_t before = g_live;
        g_peak = before;
        QElapsedTimer timer;
        timer.start();
        const auto entries = SongFamilies::entriesOf(songs);
        const qint64 read = timer.nsecsElapsed();
        families = SongFamilies::of(entries);
        const qint64 done = timer.nsecsElapsed();
        // The input's lists of alternative titles are Qt lists, allocated past the count: added
        // by their header and capacity, the texts in them being shares of the songs' blocks.
        std::size_t altLists = 0;
        for (const SongFamilies::Entry &entry : entries)
            if (!entry.alt.isEmpty())
                altLists += sizeof(QArrayData) + std::size_t(entry.alt.capacity()) * sizeof(QString);
        peakGrowth = std::max(peakGrowth, g_peak - before + altLists);
        reading.push_back(double(read) / 1e6);
        grouping.push_back(double(done - read) / 1e6);
        total.push_back(double(done) / 1e6);
    }

    qsizetype inFamilies = 0, largest = 0;
    for (qsizetype f = 0; f < families.count(); ++f) {
        inFamilies += qsizetype(families.family(f).size());
        largest = std::max(largest, qsizetype(families.family(f).size()));
    }
    std::printf("%lld songs: %lld families holding %lld songs (largest %lld), %lld songs alone\n",
                qlonglong(songs.size()), qlonglong(families.count()), qlonglong(inFamilies),
                qlonglong(largest), qlonglong(songs.size() - inFamilies));
    std::printf(
        "  time over %d rounds: median %.2f ms (reading the songs %.2f ms, grouping %.2f ms), max %.2f ms\n",
        rounds, medianOf(total), medianOf(reading), medianOf(grouping),
        *std::max_element(total.begin(), total.end()));
    std::printf("  memory: the families hold %.3f MB; a round holds at most %.3f MB at once (input, working "
                "tables and result)\n",
                double(families.bytes()) / 1e6, double(peakGrowth) / 1e6);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes{150, 50000};
    int rounds = 15;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--tracks") == 0) {
            sizes.clear();
            for (const QByteArray &part : QByteArray(argv[++i]).split(','))
                sizes.append(part.toInt());
        } else if (qstrcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        }
    }
    QTemporaryDir dir;
    for (int tracks : sizes)
        if (!measure(tracks, rounds, dir)) return 1;
    return 0;
}
