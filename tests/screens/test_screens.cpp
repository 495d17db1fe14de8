// The screens driven as a person would, on the real QML module with a real store on fakes.
#include "screens/theme/playerpictures.h"
#include "screens/theme/shadowimage.h"
#include "shellrig.h"
#include "screens/theme/typefaces.h"

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QtQml/qqml.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(AurelinPlugin)

namespace {

// Covers as the artwork source answers a song without one, a blank pixel: the screens' tests
// look at rows and menus, and the artwork path has tests of its own. Songs from id 1000 up
// have a small red cover, for the tests of the artwork view itself.
class BlankArtwork : public QQuickImageProvider {
public:
    BlankArtwork() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &) override {
        const bool hasCover = id.section(QLatin1Char('/'), 0, 0).toLongLong() >= 1000;
        QImage image(hasCover ? 4 : 1, hasCover ? 4 : 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(hasCover ? Qt::red : Qt::transparent);
        if (size) *size = image.size();
        return image;
    }
};

} // namespace

class Setup : public QObject {
    Q_OBJECT
    ShellRig m_rig;

public Q_SLOTS:
    void applicationAvailable() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        Typefaces::install();
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(PlayerImageProvider::providerName(), new PlayerImageProvider);
        engine->addImageProvider(QStringLiteral("artwork"), new BlankArtwork);
        engine->addImageProvider(ShadowImageProvider::providerName(), new ShadowImageProvider);
        qmlRegisterSingletonInstance("AurelinTest", 1, 0, "Rig", &m_rig);
    }
    // The objects go while the application and its thread pool are still there.
    void cleanupTestCase() { m_rig.reset(0); }
};

QUICK_TEST_MAIN_WITH_SETUP(screens, Setup)
#include "test_screens.moc"
