// The screens driven as a person would, on the real QML module with a real store on fakes.
#include "screens/theme/playerpictures.h"
#include "shellrig.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QtQml/qqml.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

class Setup : public QObject {
    Q_OBJECT
    ShellRig m_rig;

public Q_SLOTS:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
        qmlRegisterSingletonInstance("AurelinTest", 1, 0, "Rig", &m_rig);
    }
    // The objects go while the application and its thread pool are still there.
    void cleanupTestCase() { m_rig.reset(0); }
};

QUICK_TEST_MAIN_WITH_SETUP(screens, Setup)
#include "test_screens.moc"
