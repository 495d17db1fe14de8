#include "screens/shellwindow.h"

#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/artworkimageprovider.h"
#include "screens/shell/uistate.h"
#include "screens/theme/playerpictures.h"
#include "screens/theme/shadowimage.h"
#include "screens/x11startup.h"
#include "store/appstore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui) {
    // The module's files live in the resources; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(store, ImageLoader::shared()));
    engine.addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
    engine.addImageProvider(ShadowImageProvider::providerName(), new ShadowImageProvider);
    // Sized before its items are made, so nothing is laid out first at no size at all.
    const QSize size = shellwindow::initialSize;
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)},
                                 {QStringLiteral("player"), QVariant::fromValue(&player)},
                                 {QStringLiteral("ui"), QVariant::fromValue(&ui)},
                                 {QStringLiteral("width"), size.width()},
                                 {QStringLiteral("height"), size.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Aurelin/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto *scene = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!scene) return nullptr;
    scene->setTitle(QStringLiteral("Aurelin"));
    scene->setMinimumSize(shellwindow::minimumSize);
    scene->resize(size);
    // The first frame is the splash alone, drawn as soon as any window could be; the shell's
    // items are made once it is on the screen, or after a while anyway for a window that is not
    // drawn yet (covered, on another desk).
    const auto wantShell = [scene] { scene->setProperty("shellWanted", true); };
    QObject::connect(scene, &QQuickWindow::frameSwapped, scene, wantShell,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(shellwindow::shellAtTheLatest, scene, wantShell);
    scene->show();
    return scene;
}

bool shellReady(const QQuickWindow &window) {
    return window.property("shellReady").toBool();
}

void afterShellShown(QQuickWindow &window, QObject *context, std::function<void()> then) {
    // Reports of swaps are queued behind the shell's making, so the first one to find the shell
    // made may still be the splash's frame: the one after it shows the shell.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto seenReady = std::make_shared<bool>(false);
    *connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, context,
        [&window, connection, seenReady, then = std::move(then)] {
            if (!shellReady(window)) return;
            if (!*seenReady) {
                *seenReady = true;
                return;
            }
            QObject::disconnect(*connection);
            then();
        },
        Qt::QueuedConnection);
}

void bringForward(QWindow &window, const QVariantMap &platformData) {
    // The Wayland platform reads the token from the environment when the window asks to be
    // activated, and drops it once used.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
    const QString startupId = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    if (!startupId.isEmpty()) x11::completeStartup(window, startupId);
}
