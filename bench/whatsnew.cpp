// What is new after a sync of 50,000 songs: the store remembers the catalog as the home last
// saw it, a sync installs one with songs added and removed, and the time from the install's
// notice to the screens holding the new songs is taken: the search for them among the catalog,
// then every screen that follows them (marks on a list of the whole catalog, the home's shelf,
// the library tab's count). Also a look at the home (the memory taken and written), leaving
// it (the screens told the songs are seen) and a start (the memory read). Prints median and
// range over the rounds.

#include "store/whatsnew.h"
#include "catalog/texts.h"
#include "catalog/vaultapi.h"
#include "fakes/fakehttpclient.h"
#include "platform/clock.h"
#include "playback/player.h"
#include "screens/browse/homemodel.h"
#include "screens/browse/songlistmodel.h"
#include "screens/library/librarymodel.h"
#include "store/appstore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int catalogSize = 50'000;
constexpr int rounds = 9;

const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")};

// Newest upload first: the highest ids lead.
QList<Song> catalog(qint64 newest, qint64 count, qint64 skipFrom = 0, qint64 skipTo = -1) {
    QList<Song> songs;
    songs.reserve(count);
    for (qint64 id = newest; id > newest - count; --id) {
        if (id >= skipFrom && id <= skipTo) continue;
        Song song;
        song.setId(id);
        const QString title = QStringLiteral("song ") + QString::number(id);
        song.setTitle(title);
        song.setNm(title);
        song.setQ(searchKey(title));
        song.setCat(QStringLiteral("misc"));
        song.setAuthor(QStringLiteral("someone"));
        songs.append(song);
    }
    return songs;
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

struct Figure {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    void print(const char *what, const char *goal = "") {
        std::sort(values.begin(), values.end());
        std::printf("%-58s %8.2f ms  (%.2f-%.2f)%s\n", what, values[values.size() / 2], values.front(),
                    values.back(), goal);
    }
};

struct Bench {
    fakes::FakeHttpClient http;
    VaultAPI api{http, endpoints};
    ManualClock clock;

    // before: the catalog the home last saw; after: the one the sync brings.
    void sync(const char *what, const QList<Song> &before, const QList<Song> &after) {
        Figure found, install, finding, following, look, leave, start;
        qsizetype added = 0;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir folder;
            AppStore store(api, clock, folder.path());
            store.applyCatalog(before, clock.now());
            WhatsNew &news = store.whatsNew();
            // Around the handlers of the screens, which connect in between.
            QElapsedTimer timer;
            qint64 from = 0, heard = 0, handled = 0, to = 0;
            QObject watch;
            QObject::connect(&news, &WhatsNew::changed, &watch, [&] { heard = timer.nsecsElapsed(); });

            // The screens that follow the new songs: a list of the whole catalog (search
            // results, the "all" page) as it holds them once the sync is in, the home, the
            // library tab.
            SongListModel all(&store, nullptr);
            all.setSongs(after, {QStringLiteral("all"), QStringLiteral("all"), {}});
            HomeModel home;
            home.setStore(&store);
            home.componentComplete();
            LibraryModel library;
            library.setStore(&store);

            QObject::connect(&news, &WhatsNew::changed, &watch, [&] { handled = timer.nsecsElapsed(); });
            // The install moves the catalog's time first and announces the new song list
            // last; between the two the store has found the new songs and every screen that
            // shows them has followed.
            QObject::connect(&store, &AppStore::fetchedAtChanged, &watch,
                             [&] { from = timer.nsecsElapsed(); });
            QObject::connect(&store, &AppStore::songsChanged, &watch, [&] { to = timer.nsecsElapsed(); });
            clock.advance(1);
            timer.start();
            store.applyCatalog(after, clock.now());
            install.add(ms(to - from));
            finding.add(ms(heard - from));
            following.add(ms(handled - heard));
            added = news.songs().size();

            QSet<qint64> seen;
            for (const Song &song : before)
                seen.insert(song.id());
            timer.restart();
            const WhatsNew::Found result = WhatsNew::find(after, seen);
            found.add(ms(timer.nsecsElapsed()));
            if (result.ids.size() != added)
                std::printf("the search found %lld, the store %lld\n", qlonglong(result.ids.size()),
                            qlonglong(added));

            // A look at the home: the timer fires inside the clock's advance.
            news.setHomeInView(true);
            timer.restart();
            clock.advance(WhatsNew::lookSeconds);
            look.add(ms(timer.nsecsElapsed()));
            // Leaving it: the shelf empties and every mark goes.
            timer.restart();
            news.setHomeInView(false);
            leave.add(ms(timer.nsecsElapsed()));
            if (!news.songs().isEmpty()) std::printf("songs still new after a look\n");

            timer.restart();
            WhatsNew again(store, clock, folder.filePath(QStringLiteral("lastlook.json")));
            start.add(ms(timer.nsecsElapsed()));
        }
        std::printf("%s: %lld new songs\n", what, qlonglong(added));
        install.print("  what's new after the sync (found, screens updated)", "  goal <= 20 ms");
        finding.print("  of which the store finding them");
        following.print("  and the screens following");
        found.print("  the search among the catalog alone");
        look.print("  a look at the home (memory taken and written)");
        leave.print("  leaving the home after it (shelf and marks cleared)");
        start.print("  a start (memory read)");
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    Bench bench;
    // A week's uploads: 500 songs added, 300 taken down.
    bench.sync("a sync of 50,000 songs, 500 added and 300 removed", catalog(catalogSize - 500, catalogSize),
               catalog(catalogSize, catalogSize, catalogSize - 20'000, catalogSize - 20'000 + 299));
    // A memory from long ago: almost the whole catalog is new.
    bench.sync("a sync of 50,000 songs over a memory of 1,000", catalog(1'000, 1'000),
               catalog(catalogSize, catalogSize));
    return 0;
}
