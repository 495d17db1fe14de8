// The composition root: builds the long-lived objects and hands them to the screens.
#include "catalog/appstore.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "library/secrets.h"
#include "platform/clock.h"
#include "platform/net/clients.h"
#include "platform/secretstore.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QTimer>
#include <QUrl>
#include <clocale>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Aurelin"));
    QGuiApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_STRING));
    // The audio engine parses numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");

    VaultProfile::compiled(); // a broken profile stops here, naming the field
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QString dataFolder = AppStore::defaultDataFolder();
    SecretServiceStore secretStore;
    Secrets secrets(secretStore, dataFolder);
    VaultAPI api(net::Clients::catalog());
    AppStore store(api, Clock::system(), dataFolder);
    store.setSecrets(&secrets);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Aurelin/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    // The window is visible once loading returns; the saved catalog is read, and the archive
    // asked, as soon as the event loop runs.
    QTimer::singleShot(0, &store, [&store] { store.start(); });
    return app.exec();
}
