// The browsing screens' view models on a 50,000-song catalog: search as you type, from a
// keystroke to the results model updated; opening a category or era page (the page's songs,
// the user's filter and order, the rows model); and working the home screen's selections out
// again for a library with history, play counts and playlists. Each figure is printed beside
// its goal; run through scripts/bench.
//
//   bench_screens [--tracks N] [--rounds N]

#include "catalogfetch.h"
#include "catalog/catalogcache.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "fakes/fakeaudioplayer.h"
#include "platform/clock.h"
#include "platform/net/qthttpclient.h"
#include "playback/player.h"
#include "screens/browse/browserules.h"
#include "screens/browse/homemodel.h"
#include "screens/browse/searchmodel.h"
#include "screens/browse/songlistmodel.h"
#include "screens/browse/tracklistmodel.h"
#include "store/appstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// What a person types into the search field: title words, a title with its tag, eras by name
// and by a word of it, a producer, a guest, a word typed with its accent, and one that matches
// nothing (the "no results" path, where every song is looked at and none kept).
const QStringList typedQueries = {
    QStringLiteral("amber harbor"),    QStringLiteral("midnight"),     QStringLiteral("silver comet demo"),
    QStringLiteral("saltwater hymns"), QStringLiteral("glass orchard"), QStringLiteral("northbound"),
    QStringLiteral("dara voss"),       QStringLiteral("juno falk"),    QStringLiteral("éclair"),
    QStringLiteral("quixotic yodel"),
};

double elapsedMs(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Nearest rank: the smallest sample that at least the fraction q of all samples do not exceed.
double percentile(const std::vector<double> &sorted, double q) {
    const auto rank = std::size_t(std::ceil(q * double(sorted.size())));
    return sorted.at(std::clamp<std::size_t>(rank, 1, sorted.size()) - 1);
}

// goal is left out for the figures that only break another one down.
void printFigures(const char *what, std::vector<double> ms, const char *goal = nullptr) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-46s n %4zu   median %7.3f   p90 %7.3f   p99 %7.3f   max %7.3f ms", what, ms.size(),
                ms.at(ms.size() / 2), percentile(ms, 0.90), percentile(ms, 0.99), ms.back());
    if (goal) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

std::vector<double> timeRuns(int runs, const std::function<void()> &run) {
    std::vector<double> ms;
    ms.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(elapsedMs(timer));
    }
    return ms;
}

// The store's background work (the search texts after a catalog change) must not run beside
// the timed rounds.
void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

void searchAsYouType(AppStore &store, Player &player, int rounds) {
    SearchModel search;
    search.setStore(&store);
    search.setPlayer(&player);
    search.componentComplete();

    std::vector<double> ms;
    struct Slow {
        double ms;
        QString text;
        qsizetype hits;
    };
    std::vector<Slow> slowest;
    int keystrokes = 0;
    for (int round = 0; round < rounds; ++round)
        for (const QString &query : typedQueries) {
            for (qsizetype n = 1; n <= query.size(); ++n) {
                const QString typed = query.left(n);
                QElapsedTimer timer;
                timer.start();
                search.setQ(typed);
                ms.push_back(elapsedMs(timer));
                if (round == 0) {
                    ++keystrokes;
                    slowest.push_back({ms.back(), typed, search.results()->total()});
                }
            }
            // The clear button, not a keystroke: left out of the figures.
            search.setQ(QString());
        }
    std::sort(slowest.begin(), slowest.end(), [](const Slow &a, const Slow &b) { return a.ms > b.ms; });
    std::printf("search as you type: %lld queries, %d keystrokes each round, %d rounds\n",
                qlonglong(typedQueries.size()), keystrokes, rounds);
    for (std::size_t i = 0; i < std::min<std::size_t>(3, slowest.size()); ++i)
        std::printf("  slow keystroke (first round): \"%s\" %.3f ms, %lld hits\n", qPrintable(slowest[i].text),
                    slowest[i].ms, qlonglong(slowest[i].hits));
    printFigures("  keystroke to results model updated", ms, "p99 <= 4 ms");

    // The same keystrokes through the store's ranked search alone, to tell the ranking's share
    // from the model's.
    std::vector<double> ranking;
    for (int round = 0; round < rounds; ++round)
        for (const QString &query : typedQueries)
            for (qsizetype n = 1; n <= query.size(); ++n) {
                const QString typed = query.left(n);
                QElapsedTimer timer;
                timer.start();
                const SongSlice found = store.search(typed);
                ranking.push_back(elapsedMs(timer));
                Q_UNUSED(found);
            }
    printFigures("  of which the store's ranked search alone", ranking);
}

// A page opened afresh each time: a new model, as the shell makes one per pushed page. Nothing
// here edits a filter, so the store keeps no preferences for the list and every opening starts
// from the list's default order, as a first visit does.
void openPage(AppStore &store, Player &player, const Route &route, const char *what, int runs, const char *goal) {
    std::vector<double> ms;
    std::unique_ptr<TrackListModel> opened;
    for (int i = 0; i < runs; ++i) {
        opened.reset(); // leaving the last page is no part of opening this one
        QElapsedTimer timer;
        timer.start();
        opened = std::make_unique<TrackListModel>();
        opened->setStore(&store);
        opened->setPlayer(&player);
        opened->setRoute(route);
        opened->componentComplete();
        ms.push_back(elapsedMs(timer));
    }
    qsizetype rows = opened->rows()->rowCount();
    std::printf("%s: %lld rows (%s)\n", what, qlonglong(rows), qPrintable(opened->subtitle()));
    printFigures("  open: filter + sort + rows model", ms, goal);

    // The steps of an opening on their own, to tell where the time goes.
    const VaultProfile &profile = VaultProfile::active();
    const browse::ListPage page = browse::listPage(store, route, profile);
    const browse::ListFilter filter{{}, std::nullopt, false, page.defaultSort};
    printFigures("  of which the page's songs (listPage)", timeRuns(runs, [&] {
                     rows = browse::listPage(store, route, profile).songs.size();
                 }));
    printFigures("  of which the era menu", timeRuns(runs, [&] {
                     rows = browse::eraMenu(page.songs, store.eras(), profile.eraOrder).size();
                 }));
    printFigures("  of which filter + order (visibleSongs)", timeRuns(runs, [&] {
                     rows = browse::visibleSongs(page.songs, filter).size();
                 }));

    // A tap on a row: the page's visible list becomes the queue, from that row. Two rows in
    // turn, since a tap on the playing song only pauses it.
    if (opened->rows()->rowCount() >= 2) {
        int tapped = 0;
        printFigures("  tap a row: the list becomes the queue", timeRuns(runs, [&] {
                         tapped = 1 - tapped;
                         opened->rows()->play(tapped);
                     }));
    }
}

// A listener with some months behind them: a full history, play counts on a few hundred songs,
// likes and playlists.
Library lived(const QList<Song> &songs) {
    Library lib;
    const qsizetype n = songs.size();
    double at = 1'690'000'000.0;
    for (int i = 0; i < Library::historyLimit; ++i) {
        // Favourites come back often: plays cluster on a few hundred songs.
        const Song &song = songs.at((qsizetype(i) * 7919 % 400) * std::max<qsizetype>(1, n / 400) % n);
        lib.history.append({song.id, at});
        lib.playCounts[songKey(song.id)] += 1;
        at += 200;
    }
    for (int i = 0; i < 250; ++i) {
        const Song &song = songs.at((qsizetype(i) * 104729) % n);
        lib.likes.append(song.id);
        lib.likedAt[songKey(song.id)] = 1'690'000'000.0 + i;
    }
    for (int p = 0; p < 12; ++p) {
        Playlist playlist;
        playlist.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(p, 12, 10, QLatin1Char('0'));
        playlist.name = QStringLiteral("mix %1").arg(p + 1);
        playlist.created = 1'690'000'000.0 + p;
        for (int i = 0; i < 60; ++i)
            playlist.songs.append(songs.at((qsizetype(p) * 1000 + qsizetype(i) * 613) % n).id);
        lib.playlists.append(playlist);
    }
    return lib;
}

void homeSelections(AppStore &store, Player &player, int runs) {
    store.setLib(lived(store.songs()));
    settle();
    std::printf("home: %lld history entries, %lld songs with play counts, %lld likes, %lld playlists\n",
                qlonglong(store.lib().history.size()), qlonglong(store.lib().playCounts.size()),
                qlonglong(store.lib().likes.size()), qlonglong(store.lib().playlists.size()));

    printFigures("  browse::homeSelections alone",
                 timeRuns(runs, [&] { const browse::HomeSelections home = browse::homeSelections(store); }),
                 "<= 10 ms");

    // What a shared list costs the first time it is written to or walked without const: every
    // song copied, then freed.
    printFigures("  a deep copy of the song list, for comparison", timeRuns(10, [&] {
                     QList<Song> copy = store.playableSongs();
                     copy.detach();
                 }));

    HomeModel home;
    home.setStore(&store);
    home.setPlayer(&player);
    home.componentComplete();
    printFigures("  HomeModel::rebuild, shelves unchanged", timeRuns(runs, [&] { home.rebuild(); }), "<= 10 ms");

    // What follows a play: the history and counts move, so "jump back in" and "your most
    // played" draw anew. The library is changed with the store's signals held back so the
    // model does not rebuild before the timed call.
    std::vector<double> afterPlay;
    const QList<Song> &songs = store.songs();
    for (int i = 0; i < runs; ++i) {
        Library lib = store.lib();
        const Song &song = songs.at((qsizetype(i) * 15485863) % songs.size());
        lib.history.append({song.id, 1'700'000'000.0 + i});
        if (lib.history.size() > Library::historyLimit) lib.history.removeFirst();
        lib.playCounts[songKey(song.id)] += 50;
        {
            const QSignalBlocker quiet(&store);
            store.setLib(lib);
        }
        QElapsedTimer timer;
        timer.start();
        home.rebuild();
        afterPlay.push_back(elapsedMs(timer));
    }
    printFigures("  HomeModel::rebuild after a play", afterPlay, "<= 10 ms");

    std::vector<double> firstBuild;
    for (int i = 0; i < std::max(10, runs / 2); ++i) {
        auto fresh = std::make_unique<HomeModel>();
        QElapsedTimer timer;
        timer.start();
        fresh->setStore(&store);
        fresh->setPlayer(&player);
        fresh->componentComplete();
        firstBuild.push_back(elapsedMs(timer));
    }
    printFigures("  a new HomeModel's first build", firstBuild, "<= 10 ms");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int tracks = 50000, rounds = 5;
    QString fetchTo;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tracks") == 0 && i + 1 < argc) tracks = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--fetch-to") == 0 && i + 1 < argc) fetchTo = QString::fromLocal8Bit(argv[++i]);
    }
    // In a child process, so the fetch's sockets and buffers stay out of this one.
    if (!fetchTo.isEmpty()) return fetchCatalogTo(tracks, fetchTo, 1'700'000'000.0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fetched.json"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--tracks"), QString::number(tracks), QStringLiteral("--fetch-to"), file}) != 0)
        return 1;
    auto cache = readCatalogCache(file);
    if (!cache) {
        std::fprintf(stderr, "bench: the fetched catalog does not decode\n");
        return 1;
    }

    net::QtHttpClient http;
    VaultAPI api(http);
    ManualClock clock;
    AppStore store(api, clock, dir.path());
    store.applyCatalog(cache->songs, cache->fetched);
    cache.reset();
    settle();
    fakes::FakeAudioPlayer audio;
    Player player(audio, nullptr, clock);
    player.setStore(&store);

    std::printf("catalog: %d songs, %lld eras\n", store.songCount(), qlonglong(store.eras().size()));

    searchAsYouType(store, player, rounds);

    openPage(store, player, Route::cat(QStringLiteral("all")), "category page \"all\"", 30, "<= 30 ms");
    openPage(store, player, Route::cat(QStringLiteral("unreleased")), "category page \"unreleased\"", 30,
             "<= 30 ms");
    QString era;
    for (const QString &key : VaultProfile::active().eraOrder)
        if (store.eras().contains(key)) {
            era = key;
            break;
        }
    if (!era.isEmpty())
        openPage(store, player, Route::era(era), qPrintable(QStringLiteral("era page \"%1\"").arg(era)), 30,
                 "<= 30 ms");

    homeSelections(store, player, 50);
    return 0;
}
