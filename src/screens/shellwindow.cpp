#include "screens/shellwindow.h"

#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/artworkimageprovider.h"
#include "screens/shell/uistate.h"
#include "screens/theme/playerpictures.h"
#include "screens/x11startup.h"
#include "store/appstore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui) {
    // The module's files live in the resources; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(store, ImageLoader::shared()));
    engine.addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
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
    scene->show();
    return scene;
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
