#pragma once

// The application's life-cycle as the rest of the system sees it: going to the background,
// coming back, and the end of the run. Tests drive a subclass by hand.

#include <QObject>

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };

    using QObject::QObject;

    virtual State state() const = 0;
    bool inBackground() const { return state() == State::Background; }

Q_SIGNALS:
    void enteredBackground();
    void becameActive();
    // Emitted once, while the event loop still runs.
    void aboutToTerminate();
};

// Follows the running QGuiApplication. Desktop platforms report only active and inactive, so
// the windows decide there: once one has been shown, every window minimised or hidden is the
// background, and a shown one brings the application back to the foreground.
class GuiAppLifecycle : public AppLifecycle {
    Q_OBJECT
public:
    explicit GuiAppLifecycle(QObject *parent = nullptr);

    State state() const override { return m_state; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    State currentState();
    void update();

    State m_state = State::Active;
    bool m_windowShown = false;
    bool m_updatePosted = false;
};
