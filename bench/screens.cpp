// The browsing screens' view models on a 50,000-song catalog: search as you type, from a
// keystroke to the results model updated; opening a category or era page (the page's songs,
// the user's filter and order, the rows model); and working the home screen's selections out
// again for a library with history, play counts and playlists. Then the window itself: one
// relayout as the window crosses from the phone layout to the wide one and back, and the
// frames of the wide home scrolling. Each figure is printed beside its goal; run through
// scripts/bench, in a (virtual) display. The window's figures of the main thread are its own
// processor time and the scene graph syncs it waits on, never the GL draw: with a render
// thread the draw overlaps the main thread's waits, and a figure of wall-clock time would
// take it in.
//
//   bench_screens [--tracks N] [--rounds N] [--window-only]   (--window-only: the window's figures alone)

#include "catalog/catalogcache.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "catalogfetch.h"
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
#include "screens/theme/typefaces.h"
#include "store/appstore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <time.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

namespace {

// What a person types into the search field: title words, a title with its tag, eras by name
// and by a word of it, a producer, a guest, a word typed with its accent, and one that matches
// nothing (the "no results" path, where every song is looked at and none kept).
const QStringList typedQueries = {
    QStringLiteral("amber harbor"),    QStringLiteral("midnight"),      QStringLiteral("silver comet demo"),
    QStringLiteral("saltwater hymns"), QStringLiteral("glass orchard"), QStringLiteral("northbound"),
    QStringLiteral("dara voss"),       QStringLiteral("juno falk"),     QStringLiteral("éclair"),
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
        std::printf("  slow keystroke (first round): \"%s\" %.3f ms, %lld hits\n",
                    qPrintable(slowest[i].text), slowest[i].ms, qlonglong(slowest[i].hits));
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
void openPage(AppStore &store, Player &player, const Route &route, const char *what, int runs,
              const char *goal) {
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
    printFigures("  of which the page's songs (listPage)",
                 timeRuns(runs, [&] { rows = browse::listPage(store, route, profile).songs.size(); }));
    printFigures("  of which the era menu", timeRuns(runs, [&] {
                     rows = browse::eraMenu(page.songs, store.eras(), profile.eraOrder).size();
                 }));
    printFigures("  of which filter + order (visibleSongs)",
                 timeRuns(runs, [&] { rows = browse::visibleSongs(page.songs, filter).size(); }));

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
        lib.history.append({song.id(), at});
        lib.playCounts[songKey(song.id())] += 1;
        at += 200;
    }
    for (int i = 0; i < 250; ++i) {
        const Song &song = songs.at((qsizetype(i) * 104729) % n);
        lib.likes.append(song.id());
        lib.likedAt[songKey(song.id())] = 1'690'000'000.0 + i;
    }
    for (int p = 0; p < 12; ++p) {
        Playlist playlist;
        playlist.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(p, 12, 10, QLatin1Char('0'));
        playlist.name = QStringLiteral("mix %1").arg(p + 1);
        playlist.created = 1'690'000'000.0 + p;
        for (int i = 0; i < 60; ++i)
            playlist.songs.append(songs.at((qsizetype(p) * 1000 + qsizetype(i) * 613) % n).id());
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
    printFigures("  HomeModel::rebuild, shelves unchanged", timeRuns(runs, [&] { home.rebuild(); }),
                 "<= 10 ms");

    // What follows a play: the history and counts move, so "jump back in" and "your most
    // played" draw anew. The library is changed with the store's signals held back so the
    // model does not rebuild before the timed call.
    std::vector<double> afterPlay;
    const QList<Song> &songs = store.songs();
    for (int i = 0; i < runs; ++i) {
        Library lib = store.lib();
        const Song &song = songs.at((qsizetype(i) * 15485863) % songs.size());
        lib.history.append({song.id(), 1'700'000'000.0 + i});
        if (lib.history.size() > Library::historyLimit) lib.history.removeFirst();
        lib.playCounts[songKey(song.id())] += 50;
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

// Counts the frames synced and shown.
struct Frames {
    explicit Frames(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window, [this] { ++synced; }, Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++swapped; }, Qt::DirectConnection);
    }
    std::atomic<int> synced{0}, swapped{0};
};

qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What the main thread waits on besides its own work: the scene graph's sync, where a render
// thread makes it (the main thread is held for it); and, where the main thread draws itself
// (the basic render loop), the processor time of its draws, to be left out.
class SceneGraphTimes {
public:
    explicit SceneGraphTimes(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window, [this] { m_syncStart = nowNs(); },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] {
                if (QThread::currentThread() != qApp->thread()) syncNs += nowNs() - m_syncStart;
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window,
            [this] {
                onMainThread = QThread::currentThread() == qApp->thread();
                if (onMainThread) m_drawStart = threadCpuNs();
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                if (QThread::currentThread() == qApp->thread() && m_drawStart > 0) {
                    mainDrawCpuNs += threadCpuNs() - m_drawStart;
                    m_drawStart = 0;
                }
            },
            Qt::DirectConnection);
    }
    std::atomic<qint64> syncNs{0};
    qint64 mainDrawCpuNs = 0;
    std::atomic<bool> onMainThread{false};

private:
    std::atomic<qint64> m_syncStart{0};
    qint64 m_drawStart = 0;
};

// The main thread's work as the processor time it spends handling events, those inside
// another counted once with it, and those to one object left out (the bench's own timer);
// with the syncs it waited on and without its own draws. Everything a window does in response
// to a resize (the bindings, the frame's polish, a deferred deletion, a queued call) is done
// in the delivery of an event.
class TimedApp : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        if (!timing || m_depth > 0 || QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        ++m_depth;
        const qint64 start = threadCpuNs();
        const bool done = QGuiApplication::notify(receiver, event);
        if (receiver != ignored) m_cpuNs += threadCpuNs() - start;
        --m_depth;
        return done;
    }
    void startTiming(const SceneGraphTimes &times) {
        m_times = &times;
        m_cpuNs = 0;
        m_syncNs = times.syncNs;
        m_drawNs = times.mainDrawCpuNs;
        timing = true;
    }
    double stopTiming() {
        timing = false;
        return double(m_cpuNs + (m_times->syncNs - m_syncNs) - (m_times->mainDrawCpuNs - m_drawNs)) / 1e6;
    }
    const QObject *ignored = nullptr;

private:
    bool timing = false;
    int m_depth = 0;
    const SceneGraphTimes *m_times = nullptr;
    qint64 m_cpuNs = 0, m_syncNs = 0, m_drawNs = 0;
};

// Runs the event loop until the condition holds or the time is up. The loop sleeps while
// nothing is due, as the player's does, so the time it waits is told from the time it works.
template <typename Condition> bool spinUntil(Condition condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    if (auto *app = dynamic_cast<TimedApp *>(qApp)) app->ignored = &wake;
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (auto *app = dynamic_cast<TimedApp *>(qApp)) app->ignored = nullptr;
    return condition();
}

// Delivers the window's resize events itself, timing the handling: the bindings, anchors and
// the layouts' own views made or let go as the width changes. And times the events in which
// the window makes its frames, an update request or an expose: the polish of the items and
// the sync with the scene graph, the main thread waiting on the latter.
class WindowEvents : public QObject {
public:
    WindowEvents(const SceneGraphTimes &times, const Frames &frames) : m_times(times), m_frames(frames) {}
    std::vector<double> resizeMs, frameMs;
    // The frames synced when the last resize event had been handled.
    int syncedAtResize = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        const auto type = event->type();
        if (m_inside || (type != QEvent::Resize && type != QEvent::UpdateRequest && type != QEvent::Expose))
            return false;
        m_inside = true;
        const qint64 start = threadCpuNs(), synced = m_times.syncNs, drawn = m_times.mainDrawCpuNs;
        watched->event(event);
        const double ms =
            double(threadCpuNs() - start + (m_times.syncNs - synced) - (m_times.mainDrawCpuNs - drawn)) / 1e6;
        (type == QEvent::Resize ? resizeMs : frameMs).push_back(ms);
        if (type == QEvent::Resize) syncedAtResize = m_frames.synced;
        m_inside = false;
        return true;
    }

private:
    const SceneGraphTimes &m_times;
    const Frames &m_frames;
    bool m_inside = false;
};

// A view scrolled by a steady 24 px a frame from the top down to its end and back: the time
// between frames on the screen (the draw's, where it is the slowest part), the main thread's
// share of each frame (polish and sync), and all its work spread over the frames.
void scrollFigures(QQuickWindow &window, QQuickItem &view, WindowEvents &events, SceneGraphTimes &times,
                   int total, const char *what) {
    auto *app = dynamic_cast<TimedApp *>(qApp);
    const double bottom = std::max(0.0, view.property("contentHeight").toDouble() - view.height());
    std::vector<double> intervals;
    double y = 0, step = 24;
    qint64 last = 0;
    const QMetaObject::Connection each = QObject::connect(&window, &QQuickWindow::frameSwapped, &view, [&] {
        const qint64 now = nowNs();
        if (last > 0 && int(intervals.size()) < total) intervals.push_back(double(now - last) / 1e6);
        last = now;
        if (y + step > bottom || y + step < 0) step = -step;
        y += step;
        view.setProperty("contentY", y);
    });
    view.setProperty("contentY", 0.0);
    window.installEventFilter(&events);
    events.frameMs.clear();
    app->startTiming(times);
    window.requestUpdate();
    spinUntil([&] { return int(intervals.size()) >= total; }, 60000);
    const double scrollMs = app->stopTiming();
    window.removeEventFilter(&events);
    QObject::disconnect(each);
    const double busyPerFrame = scrollMs / double(std::max<std::size_t>(1, intervals.size()));
    std::printf("%s: %.0f px of content, %zu frames\n", what, bottom + view.height(), intervals.size());
    printFigures("  scrolling: time between frames", intervals, "<= 16.7 ms");
    printFigures("  scrolling: main thread per frame", events.frameMs);
    std::printf("  scrolling: all main thread work, mean per frame %.3f ms\n", busyPerFrame);
    view.setProperty("contentY", 0.0);
}

void windowFigures(AppStore &store, Player &player, int rounds) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Typefaces::install();
    UIState ui;
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadShellWindow(engine, store, player, ui);
    if (!window) {
        std::fprintf(stderr, "bench: the window did not load\n");
        return;
    }
    const QSize wide(1280, 800), phone(700, 800);
    Frames frames(*window);
    SceneGraphTimes times(*window);
    auto *app = dynamic_cast<TimedApp *>(qApp);
    // Up to count frames, or half a second of a window with nothing left to draw.
    const auto settleFrames = [&](int count) {
        const int until = frames.swapped + count;
        spinUntil([&] { return frames.swapped >= until; }, 500);
    };
    // The shell may be made after the window's first frame.
    spinUntil([&] { return itemNamed(window->contentItem(), QStringLiteral("homeView")) != nullptr; }, 5000);
    settleFrames(20);

    // Crossing the breakpoint: the resize event's handling, then the polish and sync of the
    // first frame at the new width. And the whole of the main thread's work for the crossing:
    // every event it handles from the resize until 50 ms after that frame's sync, which takes
    // in what the two miss (posted work, such as deleting the items let go). Each is the main
    // thread's processor time with the syncs it was held for, without any draw.
    WindowEvents events(times, frames);
    window->installEventFilter(&events);
    struct Crossed {
        double event, frame, whole;
    };
    const auto cross = [&](QSize to, bool goWide) -> std::optional<Crossed> {
        const qsizetype before = qsizetype(events.resizeMs.size());
        events.frameMs.clear();
        app->startTiming(times);
        window->resize(to);
        if (!spinUntil([&] { return ui.wide() == goWide && qsizetype(events.resizeMs.size()) > before; },
                       3000))
            return std::nullopt;
        // The first frame that syncs once the resize has been handled.
        if (!spinUntil([&] { return frames.synced > events.syncedAtResize; }, 3000)) return std::nullopt;
        const double frameMs = std::accumulate(events.frameMs.begin(), events.frameMs.end(), 0.0);
        spinUntil([] { return false; }, 50);
        const double whole = app->stopTiming();
        Crossed crossed{};
        for (qsizetype k = before; k < qsizetype(events.resizeMs.size()); ++k)
            crossed.event += events.resizeMs.at(k);
        crossed.frame = frameMs;
        crossed.whole = whole;
        settleFrames(5);
        return crossed;
    };

    // The window opens in the phone layout. What the wide layout adds may be made ahead while
    // the window idles; the first crossing makes whatever is not.
    const auto wideParts = [&] {
        return itemNamed(window->contentItem(), QStringLiteral("sidebar")) != nullptr &&
               itemNamed(window->contentItem(), QStringLiteral("transportBar")) != nullptr;
    };
    const bool madeAhead = spinUntil(wideParts, 6000);
    const QSize opened = window->size();
    const std::optional<Crossed> first = cross(wide, true);
    settleFrames(20);
    if (!first || !ui.wide()) {
        std::fprintf(stderr, "bench: the window did not take the wide layout\n");
        return;
    }
    std::printf("window: %s, scene graph drawn on %s; crossing between %dx%d and %dx%d\n",
                qPrintable(QGuiApplication::platformName()),
                times.onMainThread ? "the main thread" : "a render thread", phone.width(), phone.height(),
                wide.width(), wide.height());
    std::printf(
        "  first crossing to wide, from %dx%d, %s: resize event %.3f, its frame %.3f, all main thread work "
        "%.3f ms\n",
        opened.width(), opened.height(), madeAhead ? "its parts made ahead" : "its parts not made within 6 s",
        first->event, first->frame, first->whole);

    // Crossings back and forth, each handed to take with the way it went; false when one did
    // not end in a frame.
    const auto crossRounds = [&](const std::function<void(bool goWide, const Crossed &)> &take) {
        for (int i = 0; i < rounds * 2; ++i) {
            const bool goWide = !ui.wide();
            const std::optional<Crossed> crossed = cross(goWide ? wide : phone, goWide);
            if (!crossed) {
                std::fprintf(stderr, "bench: a crossing did not end in a frame\n");
                return false;
            }
            take(goWide, *crossed);
        }
        return true;
    };
    std::vector<double> toPhone, toWide, handled, polished;
    if (!crossRounds([&](bool goWide, const Crossed &crossed) {
            handled.push_back(crossed.event);
            polished.push_back(crossed.frame);
            (goWide ? toWide : toPhone).push_back(crossed.whole);
        }))
        return;
    printFigures("  relayout, phone to wide (main thread)", toWide, "<= 16 ms");
    printFigures("  relayout, wide to phone (main thread)", toPhone, "<= 16 ms");
    printFigures("  of which the resize event", handled);
    printFigures("  of which polish + sync of its frame", polished);

    // The same once a person has been to every tab: their pages, hidden behind the home, are
    // laid out at the new width too.
    for (int tab = 1; tab <= UIState::tabCount; ++tab) {
        ui.setTab(tab % UIState::tabCount);
        settleFrames(20);
    }
    std::vector<double> allTabs;
    if (!crossRounds([&](bool, const Crossed &crossed) { allTabs.push_back(crossed.whole); })) return;
    printFigures("  relayout, both ways, every tab made", allTabs, "<= 16 ms");

    window->resize(QSize(1920, 1080));
    spinUntil([&] { return window->width() == 1920; }, 3000);
    settleFrames(20);
    QQuickItem *home = itemNamed(window->contentItem(), QStringLiteral("homeView"));
    if (!home) {
        std::fprintf(stderr, "bench: no home view\n");
        return;
    }
    const int total = std::max(120, rounds * 60);
    scrollFigures(*window, *home, events, times, total, "wide home at 1920x1080");

    // A long list: every song of the catalog on one page, scrolled the same way.
    ui.push(Route::cat(QStringLiteral("all")));
    QQuickItem *list = nullptr;
    spinUntil(
        [&] {
            list = itemNamed(window->contentItem(), QStringLiteral("trackList"));
            return list && list->isVisible();
        },
        5000);
    if (!list) {
        std::fprintf(stderr, "bench: no track list\n");
        return;
    }
    settleFrames(60);
    scrollFigures(*window, *list, events, times, total, "the list of all songs at 1920x1080");
    window->close();
}

} // namespace

int main(int argc, char **argv) {
    TimedApp app(argc, argv);
    int tracks = 50000, rounds = 5;
    bool windowOnly = false;
    QString fetchTo;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tracks") == 0 && i + 1 < argc)
            tracks = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--window-only") == 0)
            windowOnly = true;
        else if (qstrcmp(argv[i], "--fetch-to") == 0 && i + 1 < argc)
            fetchTo = QString::fromLocal8Bit(argv[++i]);
    }
    // In a child process, so the fetch's sockets and buffers stay out of this one.
    if (!fetchTo.isEmpty()) return fetchCatalogTo(tracks, fetchTo, 1'700'000'000.0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fetched.json"));
    if (QProcess::execute(
            QCoreApplication::applicationFilePath(),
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

    if (!windowOnly) {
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
            openPage(store, player, Route::era(era), qPrintable(QStringLiteral("era page \"%1\"").arg(era)),
                     30, "<= 30 ms");

        homeSelections(store, player, 50);
    } else {
        store.setLib(lived(store.songs()));
        settle();
    }

    windowFigures(store, player, rounds * 2);
    return 0;
}
