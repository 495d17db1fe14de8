// The glass rim where the scene graph draws in software: painted straight into the window,
// so it must land where the item is, inside its bounds, and follow it when it changes.
#include "screens/theme/rimline.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <memory>

namespace {

int greyAt(const QImage &image, int x, int y) {
    return qRed(image.pixel(x, y));
}

} // namespace

class TestRimLine : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickWindow> m_window;
    RimLine *m_rim = nullptr;

    QImage shown() {
        QImage image = m_window->grabWindow();
        return image.convertToFormat(QImage::Format_RGB32);
    }

private Q_SLOTS:
    void initTestCase() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(Qt::black);
        m_window->resize(200, 120);
        // Inside a moved parent, so a rim drawn at the window's origin would show.
        auto *holder = new QQuickItem(m_window->contentItem());
        holder->setPosition({7, 5});
        m_rim = new RimLine(holder);
        m_rim->setPosition({3, 4});
        m_rim->setSize({100, 40});
        m_rim->setRadius(8);
        m_rim->setTopColor(QColor::fromRgbF(1, 1, 1, 0.35f));
        m_rim->setBottomColor(QColor::fromRgbF(1, 1, 1, 0.08f));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    }

    void paintedInsideItsBounds() {
        const QImage image = shown();
        const int left = 10, top = 9, w = 100, h = 40;
        QVERIFY(std::abs(greyAt(image, left + 50, top) - 89) <= 5);
        QVERIFY(std::abs(greyAt(image, left + 50, top + h - 1) - 20) <= 5);
        QVERIFY(greyAt(image, left, top + 20) > 30);
        QVERIFY(greyAt(image, left + w - 1, top + 20) > 30);
        QCOMPARE(greyAt(image, left + 50, top + 20), 0);
        QCOMPARE(greyAt(image, left + 50, top - 1), 0);
        QCOMPARE(greyAt(image, left - 1, top + 20), 0);
        QCOMPARE(greyAt(image, left, top), 0); // the rounded corner
        QCOMPARE(greyAt(image, 0, 0), 0);
    }

    void followsAResize() {
        m_rim->setSize({60, 70});
        m_rim->setRadius(100);
        QTRY_VERIFY(greyAt(shown(), 10 + 30, 9 + 69) > 0);
        const QImage image = shown();
        QCOMPARE(greyAt(image, 10 + 30, 9 + 39), 0); // the old bottom
        QCOMPARE(greyAt(image, 10 + 80, 9), 0);      // the old top's far end
        QVERIFY(greyAt(image, 10, 9 + 35) > 30);     // the round side's middle
        QCOMPARE(greyAt(image, 10, 9 + 8), 0);       // curved away at a radius of half the width
        m_rim->setSize({1, 70});
        QTRY_COMPARE(greyAt(shown(), 10, 9 + 35), 0); // too narrow for a line
    }
};

QTEST_MAIN(TestRimLine)
#include "test_rimline.moc"
