// Start-up of the player's window: from process start to the first frame, to the first frame
// with a saved 50,000-song catalog applied, to the first frame once the splash has gone (with
// the resident memory then), and to the first frame of the home tab filled with its shelves,
// drawn at all (under the splash as it fades) and then with the splash faded out. Each round is
// a new process composed like the player (the real store, player on libmpv, QML module and
// window) over a data folder holding the catalog. Each round also starts, the same way, a bare
// Qt Quick Controls window (one ApplicationWindow with a label): the player's first frame is
// given as a ratio to that window's, which holds from one machine to the next where the
// milliseconds do not.
//
//   bench_startup [--tracks N] [--rounds N]
#include "catalogfetch.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/clock.h"
#include "platform/heaptuning.h"
#include "platform/net/clients.h"
#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/shell/uistate.h"
#include "screens/driverwarmup.h"
#include "screens/shellwindow.h"
#include "screens/theme/typefaces.h"
#include "store/appstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

namespace {

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A line of /proc/self/status in MiB: VmRSS (all resident pages), RssAnon (the process's own
// memory) or RssFile (pages of mapped files: libraries, the GL driver, fonts).
double statusMiB(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

QQuickItem *findItem(QQuickItem *item, const QString &name, const std::function<bool(QQuickItem *)> &wanted) {
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name && wanted(child)) return child;
        if (QQuickItem *found = findItem(child, name, wanted)) return found;
    }
    return nullptr;
}

// The home tab filled: the "recently uploaded" shelf holds cards and is on the tab shown.
class FilledHome {
public:
    explicit FilledHome(QQuickWindow *window) : m_window(window) {}

    bool shown() {
        if (!m_strip) {
            QQuickItem *home =
                findItem(m_window->contentItem(), QStringLiteral("homeView"), [](QQuickItem *) { return true; });
            if (!home) return false;
            m_strip = findItem(home, QStringLiteral("shelfStrip"), [](QQuickItem *strip) {
                return strip->parentItem() &&
                       strip->parentItem()->property("title").toString() == QLatin1String("recently uploaded");
            });
            if (!m_strip) return false;
        }
        return m_strip->isVisible() && m_strip->width() > 0 && m_strip->property("count").toInt() > 0;
    }

private:
    QQuickWindow *m_window;
    QPointer<QQuickItem> m_strip;
};

// The time of the first frame swapped showing a state. The state is read on the main thread
// once the frame's items are polished; the render thread syncs that state (the main thread
// waits meanwhile) and takes the time as it swaps, so an earlier frame swapped late can not be
// mistaken for it, whichever thread renders.
struct FrameMark {
    std::atomic<bool> seen{false}, synced{false};
    std::atomic<qint64> swappedNs{0};
};

// The time the first frame was swapped, taken on the thread that swaps it: a report queued to
// the main thread waits behind whatever runs there next (the player makes its shell right after
// its first frame), so its own time would be late.
class FirstSwap {
public:
    explicit FirstSwap(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                qint64 none = 0;
                m_ns.compare_exchange_strong(none, monotonicNs());
            },
            Qt::DirectConnection);
    }
    qint64 ns(qint64 fallback) const {
        const qint64 swapped = m_ns.load();
        return swapped != 0 ? swapped : fallback;
    }

private:
    std::atomic<qint64> m_ns{0};
};

// One start of the window over dataFolder; prints "<event> <monotonic ns>" lines.
int child(const QString &dataFolder, int argc, char **argv) {
    memory::keepLargeBlocksApart(); // as the player does
    QGuiApplication app(argc, argv);
    std::printf("application %lld\n", static_cast<long long>(monotonicNs()));
    VaultProfile::compiled();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Typefaces::install(); // as the player does
    const GraphicsDriverWarmUp driverWarmUp; // as the player does
    VaultAPI api(net::Clients::catalog());
    AppStore store(api, Clock::system(), dataFolder);
    MpvAudioPlayer audio;
    Player player(audio, nullptr, Clock::system());
    player.setImageLoader(&ImageLoader::shared());
    UIState ui;

    std::printf("objects %lld\n", static_cast<long long>(monotonicNs()));
    // As the player does: the catalog is read on the pool while the QML loads.
    player.setStore(&store);
    store.start();
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadShellWindow(engine, store, player, ui);
    if (!window) return 1;
    afterShellShown(*window, &audio, [&audio] { audio.prepare(); });
    std::printf("window-loaded %lld\n", static_cast<long long>(monotonicNs()));
    // The first frame is the splash alone; the shell, with a splash of its own for as long as
    // the catalog is empty, is made after it.
    QPointer<QQuickItem> splash;
    const auto splashShown = [&] {
        if (!splash) splash = window->findChild<QQuickItem *>(QStringLiteral("splash"));
        return !shellReady(*window) || !splash || splash->isVisible();
    };

    FilledHome filledHome(window);
    FrameMark filled, filledClear; // the shelves drawn; and no splash over them
    QObject::connect(window, &QQuickWindow::afterAnimating, &app, [&] {
        if (filledClear.seen) return;
        if (!filledHome.shown()) return;
        filled.seen = true;
        if (!splashShown()) filledClear.seen = true;
    });
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            for (FrameMark *mark : {&filled, &filledClear})
                if (mark->seen) mark->synced = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 now = monotonicNs();
            for (FrameMark *mark : {&filled, &filledClear})
                if (mark->synced && mark->swappedNs == 0) mark->swappedNs = now;
        },
        Qt::DirectConnection);

    const FirstSwap firstSwap(*window);
    enum { First, Catalog, SplashGone, FilledHomeFrame, Done } next = First;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        const qint64 now = monotonicNs();
        switch (next) {
        case First:
            std::printf("first-frame %lld\n", static_cast<long long>(firstSwap.ns(now)));
            next = Catalog;
            [[fallthrough]];
        case Catalog:
            if (store.songCount() == 0) break;
            std::printf("catalog-frame %lld %d\n", static_cast<long long>(now), store.songCount());
            next = SplashGone;
            [[fallthrough]];
        case SplashGone:
            if (splashShown()) break;
            std::printf("splash-gone-frame %lld %.1f %.1f %.1f\n", static_cast<long long>(now), statusMiB("VmRSS"),
                        statusMiB("RssAnon"), statusMiB("RssFile"));
            next = FilledHomeFrame;
            [[fallthrough]];
        case FilledHomeFrame:
            if (filled.swappedNs == 0 || filledClear.swappedNs == 0) break;
            std::printf("filled-home-frame %lld %.1f %.1f %.1f\n",
                        static_cast<long long>(filled.swappedNs.load()), statusMiB("VmRSS"),
                        statusMiB("RssAnon"), statusMiB("RssFile"));
            std::printf("filled-home-clear-frame %lld\n", static_cast<long long>(filledClear.swappedNs.load()));
            std::fflush(stdout);
            next = Done;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
            break;
        case Done: break;
        }
        window->update(); // keep frames coming until the home is filled
    });
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}

// One start of the bare window the player's first frame is measured against.
int bareChild(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls.Basic\n"
                    "ApplicationWindow { width: 430; height: 932; visible: true\n"
                    "    Label { text: \"Aurelin\" } }\n");
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) return 1;
    const FirstSwap firstSwap(*window);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&app, &firstSwap] {
        std::printf("first-frame %lld\n", static_cast<long long>(firstSwap.ns(monotonicNs())));
        std::printf("bare-memory 0 %.1f %.1f\n", statusMiB("VmRSS"), statusMiB("RssAnon"));
        std::fflush(stdout);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}

// The bare window's first frame in a new process of this program, in ms from its start, and
// its resident and own memory then.
struct BareStart {
    double firstFrameMs = 0, rssMiB = 0, anonMiB = 0;
};

std::optional<BareStart> bareFirstFrame(const QString &self) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNs();
    process.start(self, {QStringLiteral("--bare-child")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    std::optional<BareStart> bare;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 2 && parts.first() == "first-frame")
            bare.emplace().firstFrameMs = double(parts.at(1).toLongLong() - started) / 1e6;
        else if (bare && parts.size() >= 4 && parts.first() == "bare-memory") {
            bare->rssMiB = parts.at(2).toDouble();
            bare->anonMiB = parts.at(3).toDouble();
        }
    }
    return bare;
}

struct Figures {
    QList<double> application, objects, loaded, first, bareFirst, ratio, catalog, splashGone;
    QList<double> rss, rssAnon, rssFile, filledHome, filledHomeRss, filledHomeClear;
    QList<double> catalogRatio, filledHomeRatio, filledHomeAnon, filledHomeFile, bareRss, bareAnon;
};

void printRow(const char *what, QList<double> values, const char *unit, const char *goal = nullptr) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return;
    std::printf("%-34s median %8.1f %s   min %8.1f   max %8.1f   (%lld rounds)", what, values.at(values.size() / 2),
                unit, values.first(), values.last(), static_cast<long long>(values.size()));
    if (goal) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    int tracks = 50000, rounds = 7;
    QString childData, fetchTo;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tracks") == 0 && i + 1 < argc) tracks = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--child") == 0 && i + 1 < argc) childData = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--bare-child") == 0) return bareChild(argc, argv);
        else if (qstrcmp(argv[i], "--fetch-to") == 0 && i + 1 < argc) fetchTo = QString::fromLocal8Bit(argv[++i]);
    }
    if (!childData.isEmpty()) return child(childData, argc, argv);
    if (!fetchTo.isEmpty()) {
        QCoreApplication app(argc, argv);
        // Fresh, so the start does not sync over it.
        return fetchCatalogTo(tracks, fetchTo, double(QDateTime::currentSecsSinceEpoch()));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    const QString self = QCoreApplication::applicationFilePath();
    if (QProcess::execute(self, {QStringLiteral("--tracks"), QString::number(tracks), QStringLiteral("--fetch-to"),
                                 data.filePath(QStringLiteral("catalog.json"))}) != 0)
        return 1;

    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        // Alternating, so both meet the same load on the machine.
        const std::optional<BareStart> bareStart = bareFirstFrame(self);
        if (!bareStart) {
            std::fprintf(stderr, "bench: the bare window failed in round %d\n", round);
            return 1;
        }
        const double *bare = &bareStart->firstFrameMs;
        figures.bareFirst.append(*bare);
        figures.bareRss.append(bareStart->rssMiB);
        figures.bareAnon.append(bareStart->anonMiB);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 started = monotonicNs();
        process.start(self, {QStringLiteral("--child"), data.path()});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            std::fprintf(stderr, "bench: round %d failed (exit %d)\n", round, process.exitCode());
            return 1;
        }
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 2) continue;
            const double ms = double(parts.at(1).toLongLong() - started) / 1e6;
            if (parts.first() == "application") figures.application.append(ms);
            else if (parts.first() == "objects") figures.objects.append(ms);
            else if (parts.first() == "window-loaded") figures.loaded.append(ms);
            else if (parts.first() == "first-frame") {
                figures.first.append(ms);
                figures.ratio.append(ms / *bare);
            } else if (parts.first() == "catalog-frame") {
                figures.catalog.append(ms);
                figures.catalogRatio.append(ms / *bare);
            } else if (parts.first() == "splash-gone-frame") {
                figures.splashGone.append(ms);
                figures.rss.append(parts.value(2).toDouble());
                figures.rssAnon.append(parts.value(3).toDouble());
                figures.rssFile.append(parts.value(4).toDouble());
            } else if (parts.first() == "filled-home-frame") {
                figures.filledHome.append(ms);
                figures.filledHomeRatio.append(ms / *bare);
                figures.filledHomeRss.append(parts.value(2).toDouble());
                figures.filledHomeAnon.append(parts.value(3).toDouble());
                figures.filledHomeFile.append(parts.value(4).toDouble());
            } else if (parts.first() == "filled-home-clear-frame") {
                figures.filledHomeClear.append(ms);
            }
        }
    }
    std::printf("start-up of the window, %d songs saved, %s\n", tracks, qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    printRow("process start to the application", figures.application, "ms");
    printRow("to the store and player made", figures.objects, "ms");
    printRow("to the window's QML loaded", figures.loaded, "ms");
    printRow("to the first frame", figures.first, "ms");
    printRow("a bare Controls window's first frame", figures.bareFirst, "ms");
    printRow("first frame, the player's to the bare", figures.ratio, "x", "<= 1.3 x");
    printRow("to first frame with the catalog", figures.catalog, "ms", "<= 800 ms");
    printRow("  as a ratio to the bare window's", figures.catalogRatio, "x", "<= 2.5 x");
    printRow("to first frame without the splash", figures.splashGone, "ms");
    printRow("resident memory then", figures.rss, "MiB", "<= 150 MB");
    printRow("  of it the process's own", figures.rssAnon, "MiB");
    printRow("  of it mapped files", figures.rssFile, "MiB");
    printRow("to first frame of the filled home", figures.filledHome, "ms", "<= 900 ms");
    printRow("  as a ratio to the bare window's", figures.filledHomeRatio, "x", "<= 3 x");
    printRow("  and with the splash faded out", figures.filledHomeClear, "ms");
    printRow("resident memory then", figures.filledHomeRss, "MiB", "<= 190 MiB");
    printRow("  of it the process's own", figures.filledHomeAnon, "MiB", "<= 64 MiB");
    printRow("  of it mapped files", figures.filledHomeFile, "MiB");
    printRow("a bare Controls window's resident memory", figures.bareRss, "MiB");
    printRow("  of it its own", figures.bareAnon, "MiB");
    return 0;
}
