#include "platform/applifecycle.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

// Desktop platforms never report the application hidden; the windows tell instead.
class TestAppLifecycle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsDecideTheBackground() {
        GuiAppLifecycle lifecycle;
        QSignalSpy background(&lifecycle, &AppLifecycle::enteredBackground);
        QWindow window;
        window.resize(200, 100);
        // No window shown yet: the start-up is not the background.
        QCoreApplication::processEvents();
        QVERIFY(!lifecycle.inBackground());

        window.show();
        QTRY_VERIFY(window.isExposed() || window.isVisible());
        QCoreApplication::processEvents();
        QVERIFY(!lifecycle.inBackground());

        window.showMinimized();
        QTRY_VERIFY(lifecycle.inBackground());
        QCOMPARE(background.count(), 1);

        window.showNormal();
        QTRY_VERIFY(!lifecycle.inBackground());

        window.hide();
        QTRY_VERIFY(lifecycle.inBackground());
        QCOMPARE(background.count(), 2);

        // A second window shown brings the application forward.
        QWindow other;
        other.resize(100, 100);
        other.show();
        QTRY_VERIFY(!lifecycle.inBackground());
    }
};

QTEST_MAIN(TestAppLifecycle)
#include "test_applifecycle.moc"
