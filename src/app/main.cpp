// The composition root: builds the long-lived objects and hands them to the screens.
#include "catalog/vaultprofile.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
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

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Aurelin/qml/Main.qml")));
    return app.exec();
}
