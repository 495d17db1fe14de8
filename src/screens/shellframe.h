#pragma once

// The window a person sees first on X11. The Qt Quick scene needs the OpenGL driver, a GL
// context and its shaders before it can draw anything, and with a software renderer that is
// hundreds of milliseconds. This top-level window is drawn by the CPU instead: it paints the
// splash the moment the process is up, then takes the scene in as a child window covering it
// and drops its own picture once the scene has drawn. It stays the top-level for the whole run
// (a second top-level would flash and land elsewhere on the desktop), so it passes its size and
// the keyboard focus on to the scene.

#include <QPointer>
#include <QString>
#include <QWindow>
#include <memory>

class QBackingStore;
class QQuickWindow;

class ShellFrame : public QWindow {
    Q_OBJECT
public:
    // The scene goes inside a frame on X11 only; elsewhere it is a top-level window itself.
    static bool supported();

    // splashStatus: the splash's status line at the moment it is painted.
    explicit ShellFrame(QString splashStatus);
    ~ShellFrame() override;

    // Shows the frame and returns once its splash is on the screen, or after waitMs when the
    // window system has not shown the window by then (the splash is painted once it does).
    void showSplash(int waitMs = 250);
    // Takes the scene in as a child filling the frame and shows it. The scene stays its owner's
    // (the QML engine's), which must delete it before the frame goes.
    void hold(QQuickWindow *scene);

    bool splashPainted() const { return m_splashPainted; }

Q_SIGNALS:
    void splashShown(); // the splash's pixels have been handed to the window system
    void sceneShown();  // the scene drew its first frame; the splash is gone

protected:
    void exposeEvent(QExposeEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void paintSplash();
    void dropSplash();

    QString m_status;
    std::unique_ptr<QBackingStore> m_backing; // only until the scene has drawn
    QPointer<QQuickWindow> m_scene;
    bool m_splashPainted = false;
};

// The splash as the scene's splash screen draws it in its first state, painted into size.
void paintSplashPicture(class QPainter &painter, QSize size, const QString &status, qreal dotsPerInch);
