// Start-up of the player's window: from process start to the first frame, to the first frame
// with a saved 50,000-song catalog applied, and to the first frame once the splash has gone;
// the resident memory then. Each round is a new process composed like the player (the real
// store, player on libmpv, QML module and window) over a data folder holding the catalog.
//
//   bench_startup [--tracks N] [--rounds N]
#include "catalog/catalogcache.h"
#include "catalog/vaultapi.h"
#include "fakes/demovaultprocess.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/clock.h"
#include "platform/net/clients.h"
#include "platform/net/qthttpclient.h"
#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/artworkimageprovider.h"
#include "screens/shell/uistate.h"
#include "screens/theme/playerpictures.h"
#include "store/appstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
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
#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

namespace {

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double rssMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A catalog fetched from the demo vault, saved as the player saves it, fresh enough that the
// start does not sync.
int fetchCatalogTo(int tracks, const QString &path) {
    DemoVaultProcess vault({QStringLiteral("--tracks"), QString::number(tracks)}, 120000);
    if (!vault.isRunning()) {
        std::fprintf(stderr, "bench: demo vault did not start: %s\n", qPrintable(vault.error()));
        return 1;
    }
    net::QtHttpClient http;
    VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
    auto task = api.fetchAll();
    auto result = QCoro::waitFor(task);
    if (!result) {
        std::fprintf(stderr, "bench: fetch failed: %s\n", qPrintable(result.error().description));
        return 1;
    }
    const double now = double(QDateTime::currentSecsSinceEpoch());
    return writeCatalogCache(path, CatalogCache{now, result.value()}) ? 0 : 1;
}

// One start of the window over dataFolder; prints "<event> <monotonic ns>" lines.
int child(const QString &dataFolder, int argc, char **argv) {
    QGuiApplication app(argc, argv);
    VaultProfile::compiled();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    VaultAPI api(net::Clients::catalog());
    AppStore store(api, Clock::system(), dataFolder);
    MpvAudioPlayer audio;
    Player player(audio, nullptr, Clock::system());
    player.setImageLoader(&ImageLoader::shared());
    UIState ui;

    QQmlApplicationEngine engine;
    // The module's files live in the resources; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(store, ImageLoader::shared()));
    engine.addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)},
                                 {QStringLiteral("player"), QVariant::fromValue(&player)},
                                 {QStringLiteral("ui"), QVariant::fromValue(&ui)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Aurelin/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *splash = window->findChild<QQuickItem *>(QStringLiteral("splash"));
    if (!splash) return 1;

    enum { First, Catalog, SplashGone, Done } next = First;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        const qint64 now = monotonicNs();
        switch (next) {
        case First:
            std::printf("first-frame %lld\n", static_cast<long long>(now));
            next = Catalog;
            [[fallthrough]];
        case Catalog:
            if (store.songCount() == 0) break;
            std::printf("catalog-frame %lld %d\n", static_cast<long long>(now), store.songCount());
            next = SplashGone;
            [[fallthrough]];
        case SplashGone:
            if (splash->isVisible()) break;
            std::printf("splash-gone-frame %lld %.1f\n", static_cast<long long>(now), rssMiB());
            std::fflush(stdout);
            next = Done;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
            break;
        case Done: break;
        }
        window->update(); // keep frames coming until the splash is gone
    });
    QTimer::singleShot(0, &store, [&] {
        player.setStore(&store);
        store.start();
    });
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}

struct Figures {
    QList<double> first, catalog, splashGone, rss;
};

void printRow(const char *what, QList<double> values, const char *unit) {
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) return;
    std::printf("%-34s median %8.1f %s   min %8.1f   max %8.1f   (%lld rounds)\n", what, values.at(values.size() / 2),
                unit, values.first(), values.last(), static_cast<long long>(values.size()));
}

} // namespace

int main(int argc, char **argv) {
    int tracks = 50000, rounds = 7;
    QString childData, fetchTo;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--tracks") == 0 && i + 1 < argc) tracks = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--child") == 0 && i + 1 < argc) childData = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--fetch-to") == 0 && i + 1 < argc) fetchTo = QString::fromLocal8Bit(argv[++i]);
    }
    if (!childData.isEmpty()) return child(childData, argc, argv);
    if (!fetchTo.isEmpty()) {
        QCoreApplication app(argc, argv);
        return fetchCatalogTo(tracks, fetchTo);
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    const QString self = QCoreApplication::applicationFilePath();
    if (QProcess::execute(self, {QStringLiteral("--tracks"), QString::number(tracks), QStringLiteral("--fetch-to"),
                                 data.filePath(QStringLiteral("catalog.json"))}) != 0)
        return 1;

    Figures figures;
    for (int round = 0; round < rounds; ++round) {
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
            if (parts.first() == "first-frame") figures.first.append(ms);
            else if (parts.first() == "catalog-frame") figures.catalog.append(ms);
            else if (parts.first() == "splash-gone-frame") {
                figures.splashGone.append(ms);
                figures.rss.append(parts.value(2).toDouble());
            }
        }
    }
    std::printf("start-up of the window, %d songs saved, %s\n", tracks, qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    printRow("process start to first frame", figures.first, "ms");
    printRow("to first frame with the catalog", figures.catalog, "ms");
    printRow("to first frame without the splash", figures.splashGone, "ms");
    printRow("resident memory then", figures.rss, "MiB");
    return 0;
}
