#include "screens/shellwindow.h"

#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/artworkimageprovider.h"
#include "screens/shell/uistate.h"
#include "screens/theme/playerpictures.h"
#include "store/appstore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui) {
    // The module's files live in the resources; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(store, ImageLoader::shared()));
    engine.addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)},
                                 {QStringLiteral("player"), QVariant::fromValue(&player)},
                                 {QStringLiteral("ui"), QVariant::fromValue(&ui)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Aurelin/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}
