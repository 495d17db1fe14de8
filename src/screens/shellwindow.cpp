#include "screens/shellwindow.h"

#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/artworkimageprovider.h"
#include "screens/shellframe.h"
#include "screens/shell/shellrules.h"
#include "screens/shell/uistate.h"
#include "screens/theme/playerpictures.h"
#include "store/appstore.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

void shellwindow::shape(QWindow &window) {
    window.setTitle(QStringLiteral("Aurelin"));
    window.setMinimumSize(minimumSize);
    window.resize(initialSize);
}

std::unique_ptr<ShellFrame> openShellFrame() {
    if (!ShellFrame::supported()) return nullptr;
    auto frame = std::make_unique<ShellFrame>(shell::splashStatus(QString(), 0, 0));
    shellwindow::shape(*frame);
    frame->showSplash();
    return frame;
}

QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui,
                              ShellFrame *frame) {
    // The module's files live in the resources; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("artwork"), new ArtworkImageProvider(store, ImageLoader::shared()));
    engine.addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
    // Sized before its items are made, so nothing is laid out first at no size at all.
    const QSize size = frame ? frame->size() : shellwindow::initialSize;
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)},
                                 {QStringLiteral("player"), QVariant::fromValue(&player)},
                                 {QStringLiteral("ui"), QVariant::fromValue(&ui)},
                                 {QStringLiteral("width"), size.width()},
                                 {QStringLiteral("height"), size.height()}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Aurelin/Main.qml")));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto *scene = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!scene) return nullptr;
    if (frame) {
        frame->hold(scene);
    } else {
        shellwindow::shape(*scene);
        scene->show();
    }
    return scene;
}
