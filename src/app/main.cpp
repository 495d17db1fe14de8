// The composition root: builds the long-lived objects and hands them to the screens.
#include "app/launchoptions.h"
#include "store/appstore.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "integrations/discord/discordpresence.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "platform/appinstance.h"
#include "platform/applifecycle.h"
#include "platform/audio/mpvaudioplayer.h"
#include "platform/clock.h"
#include "platform/desktopid.h"
#include "platform/heaptuning.h"
#include "platform/mpris/mprismediacontrols.h"
#include "platform/net/clients.h"
#include "platform/secretstore.h"
#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "playback/queuekeeper.h"
#include "playback/volumekeeper.h"
#include "screens/shell/uistate.h"
#include "screens/driverwarmup.h"
#include "screens/shellwindow.h"
#include "screens/theme/typefaces.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>
#include <cstdio>

#include <QCoro/QCoroTask>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

namespace {

// Approving the player in the browser and coming back finishes the Last.fm sign-in without a tap.
QCoro::Task<> finishPendingLastFM(QPointer<AppStore> store) {
    if (!store || !store->lastfm() || store->lastfm()->pendingToken().isEmpty()) co_return;
    auto finishing = store->lastfm()->finishAuth(true);
    co_await finishing;
    if (store) store->syncLastFMUser();
}

QCoro::Task<> launch(QPointer<AppStore> store, QPointer<Player> player) {
    if (!store || !player) co_return;
    player->setStore(store);
    // Plain assignments: the saved modes apply to the next queue, nothing is rebuilt.
    player->assignShuffle(store->settings().shuffle);
    player->setRepeatMode(store->settings().repeatMode);
    auto starting = store->start();
    co_await starting;
}

// The desktop entry's actions, from a later start or from this one's own command line.
void runAction(Player &player, const QString &action) {
    if (action == QLatin1String("play-pause")) player.togglePlayPause();
    else if (action == QLatin1String("next")) player.next();
    else if (action == QLatin1String("previous")) player.previous();
}

} // namespace

int main(int argc, char *argv[]) {
    memory::keepLargeBlocksApart();
    // Read before the window system is reached, so --help and --version work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const LaunchOptions options = parseLaunchOptions(arguments, QStringLiteral(PROJECT_VERSION_STRING));
    std::fputs(qPrintable(options.output), stdout);
    std::fputs(qPrintable(options.error), stderr);
    if (!options.run) return options.exitCode;
    if (options.profile) VaultProfile::setActive(*options.profile);
    else VaultProfile::compiled(); // a broken profile stops here, naming the field

    // Taken before the application object, whose X11 platform takes the startup id for itself.
    const QVariantMap launchData = AppInstance::platformDataFromEnvironment();

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Aurelin"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_STRING));
    QGuiApplication::setDesktopFileName(desktopId());

    // One player per session: a later start hands its request to the running one and exits.
    AppInstance instance(VaultProfile::active().folder, options.profile.has_value(), desktopId());
    switch (instance.claim(options.action, launchData)) {
    case AppInstance::Claim::Primary: break;
    case AppInstance::Claim::HandedOver: return 0;
    case AppInstance::Claim::OtherProfile:
    case AppInstance::Claim::Failed:
        std::fprintf(stderr, "aurelin: %s\n", qPrintable(instance.error()));
        return 1;
    }
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Typefaces::install();
    const GraphicsDriverWarmUp driverWarmUp;

    const QString dataFolder = AppStore::defaultDataFolder();
    SecretServiceStore secretStore;
    Secrets secrets(secretStore, dataFolder);
    GuiAppLifecycle lifecycle;
    VaultAPI api(net::Clients::catalog());
    AppStore store(api, Clock::system(), dataFolder);
    store.setSecrets(&secrets);
    LastFMClient lastfm(net::Clients::shared(), secrets, LastFMEndpoints::of(VaultProfile::active()));
    store.setLastFM(&lastfm);
    // The artwork upload goes through the shared client; the gateway keeps nothing on disk.
    DiscordPresence discord(net::Clients::presenceSockets(), net::Clients::shared(), Clock::system(),
                            &lifecycle);
    store.setDiscord(&discord);

    MpvAudioPlayer audio;
    MprisMediaControls mediaControls;
    Player player(audio, &mediaControls, Clock::system());
    player.setImageLoader(&ImageLoader::shared());
    player.setLifecycle(&lifecycle);
    // Puts the last run's queue back once the catalog is in, and keeps the new one.
    QueueKeeper queueKeeper(player, store, Clock::system());
    QObject::connect(&lifecycle, &AppLifecycle::aboutToTerminate, &queueKeeper, &QueueKeeper::flush);
    // The saved volume is on the player before the audio engine starts, which takes it from there.
    VolumeKeeper volumeKeeper(player, store, Clock::system());
    QObject::connect(&lifecycle, &AppLifecycle::aboutToTerminate, &volumeKeeper, &VolumeKeeper::flush);
    UIState ui;

    QObject::connect(&lifecycle, &AppLifecycle::becameActive, &store, [&store] {
        if (store.discord()) store.discord()->nudge();
        finishPendingLastFM(&store);
        // Back from a tunnel, perhaps: what could not be scrobbled then may go now.
        if (store.lastfm()) store.lastfm()->sendWaiting();
    });

    // The saved catalog is read and decoded on the thread pool while the window's QML loads on
    // this thread; the archive is asked as soon as events are handled.
    launch(&store, &player);

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    QQuickWindow *window = loadShellWindow(engine, store, player, ui);
    if (!window) return 1;
    QObject::connect(&instance, &AppInstance::activated, window,
                     [window](const QVariantMap &platformData) { bringForward(*window, platformData); });
    QObject::connect(&instance, &AppInstance::actionRequested, &player,
                     [&player](const QString &action) { runAction(player, action); });
    QObject::connect(&mediaControls, &MprisMediaControls::raiseRequested, window,
                     [window] { bringForward(*window, {}); });
    if (!options.action.isEmpty()) runAction(player, options.action);
    // The audio engine's libraries load once the window has shown its shell, not before it:
    // loading them takes the library loader's lock the shell's own plugins wait for.
    afterShellShown(*window, &audio, [&audio] { audio.prepare(); });
    return app.exec();
}
