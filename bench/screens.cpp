// The browsing screens' view models on a 50,000-song catalog: search as you type, from a
// keystroke to the results model updated; opening a category or era page (the page's songs,
// the user's filter and order, the rows model); and working the home screen's selections out
// again for a library with history, play counts and playlists. Then the window itself: one
// relayout as the window crosses from the phone layout to the wide one and back, and the
// frames of the wide home scrolling. Each figure is printed beside its goal; run through
// scripts/bench, in a (virtual) display.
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
#include "screens/shell/uistate.h"
#include "screens/shellwindow.h"
#include "store/appstore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QProcess>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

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

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QQuickItem *itemNamed(QQuickItem *from, const QString &name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = itemNamed(child, name)) return found;
    return nullptr;
}

// The main thread's share of each frame: from the end of the animations through polishing the
// items to the end of the scene graph's sync (the main thread waits on it), leaving out the
// GL draw. Whichever thread renders, the two marks bracket the same steps.
struct FrameWork {
    explicit FrameWork(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::afterAnimating, &window, [this] { start = nowNs(); },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] {
                if (start > 0) lastNs = nowNs() - start;
                ++synced;
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++swapped; }, Qt::DirectConnection);
    }
    std::atomic<qint64> start{0}, lastNs{0};
    std::atomic<int> synced{0}, swapped{0};
};

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool spinUntil(Condition condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Delivers the window's resize events itself, timing the handling: the bindings, anchors and
// the layouts' own views made or let go as the width changes.
class ResizeTimer : public QObject {
public:
    std::vector<double> handledMs;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Resize || m_inside) return false;
        m_inside = true;
        const qint64 start = nowNs();
        watched->event(event);
        handledMs.push_back(double(nowNs() - start) / 1e6);
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

void windowFigures(AppStore &store, Player &player, int rounds) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    UIState ui;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadShellWindow(engine, store, player, ui);
    if (!window) {
        std::fprintf(stderr, "bench: the window did not load\n");
        return;
    }
    const QSize wide(1280, 800), phone(700, 800);
    FrameWork frames(*window);
    const auto settleFrames = [&](int count) {
        const int until = frames.swapped + count;
        spinUntil([&] { return frames.swapped >= until; }, 3000);
    };
    window->resize(wide);
    spinUntil([&] { return ui.wide(); }, 5000);
    settleFrames(20);
    if (!ui.wide()) {
        std::fprintf(stderr, "bench: the window did not take the wide layout\n");
        return;
    }
    std::printf("window: %s, crossing between %dx%d and %dx%d\n", qPrintable(QGuiApplication::platformName()),
                phone.width(), phone.height(), wide.width(), wide.height());

    // Crossing the breakpoint, both ways: the resize event's handling, then the polish and
    // sync of the first frame at the new width.
    ResizeTimer resize;
    window->installEventFilter(&resize);
    std::vector<double> toPhone, toWide, handled, polished;
    for (int i = 0; i < rounds * 2; ++i) {
        const bool goWide = !ui.wide();
        const qsizetype before = qsizetype(resize.handledMs.size());
        const int syncedBefore = frames.synced;
        window->resize(goWide ? wide : phone);
        spinUntil([&] { return ui.wide() == goWide && qsizetype(resize.handledMs.size()) > before; }, 3000);
        spinUntil([&] { return frames.synced > syncedBefore; }, 3000);
        double event = 0;
        for (qsizetype k = before; k < qsizetype(resize.handledMs.size()); ++k)
            event += resize.handledMs.at(k);
        const double frame = double(frames.lastNs) / 1e6;
        handled.push_back(event);
        polished.push_back(frame);
        (goWide ? toWide : toPhone).push_back(event + frame);
        settleFrames(5);
    }
    window->removeEventFilter(&resize);
    printFigures("  relayout, phone to wide (main thread)", toWide, "<= 16 ms");
    printFigures("  relayout, wide to phone (main thread)", toPhone, "<= 16 ms");
    printFigures("  of which the resize event", handled);
    printFigures("  of which polish + sync of its frame", polished);

    // The wide home scrolled by a steady 24 px a frame from top to bottom and back: the time
    // between frames on the screen, and the main thread's share of each.
    window->resize(QSize(1920, 1080));
    spinUntil([&] { return window->width() == 1920; }, 3000);
    settleFrames(20);
    QQuickItem *home = itemNamed(window->contentItem(), QStringLiteral("homeView"));
    if (!home) {
        std::fprintf(stderr, "bench: no home view\n");
        return;
    }
    const double bottom = std::max(0.0, home->property("contentHeight").toDouble() - home->height());
    std::vector<double> intervals, work;
    double y = 0, step = 24;
    qint64 last = 0;
    const int total = std::max(120, rounds * 60);
    QObject::connect(window, &QQuickWindow::frameSwapped, home, [&] {
        const qint64 now = nowNs();
        if (last > 0 && int(intervals.size()) < total) {
            intervals.push_back(double(now - last) / 1e6);
            work.push_back(double(frames.lastNs) / 1e6);
        }
        last = now;
        if (y + step > bottom || y + step < 0) step = -step;
        y += step;
        home->setProperty("contentY", y);
    });
    home->setProperty("contentY", 0.0);
    window->requestUpdate();
    spinUntil([&] { return int(intervals.size()) >= total; }, 60000);
    std::printf("wide home at 1920x1080: %.0f px of content, %zu frames\n", bottom + home->height(),
                intervals.size());
    printFigures("  scrolling: time between frames", intervals, "<= 16.7 ms");
    printFigures("  scrolling: main thread per frame", work);
    window->close();
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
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

    windowFigures(store, player, rounds * 2);
    return 0;
}
