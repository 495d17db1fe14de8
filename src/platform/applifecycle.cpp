/*
 * Merges Qt's application state with the visibility of the top-level windows into one life-cycle
 * state. Application state changes and window events both end in update(), which works the state
 * out afresh and signals only a difference. Becoming inactive is stored silently, so Background to
 * Inactive to Active emits becameActive once, at the last step.
 */
#include "platform/applifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace {
AppLifecycle::State stateOf(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycle::State::Active;
    case Qt::ApplicationInactive:
        return AppLifecycle::State::Inactive;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return AppLifecycle::State::Background;
    }
    return AppLifecycle::State::Active;
}
} // namespace

GuiAppLifecycle::GuiAppLifecycle(QObject *parent) : AppLifecycle(parent) {
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a GUI application nothing is connected and the state stays Active.
    if (!app) return;
    m_state = currentState();
    connect(app, &QGuiApplication::applicationStateChanged, this, &GuiAppLifecycle::update);
    connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::aboutToTerminate);
    // Window changes reach no signal of the application; they are seen on their way to the windows.
    app->installEventFilter(this);
}

bool GuiAppLifecycle::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) &&
        watched->isWindowType() && !m_updatePosted) {
        // Judged once the change has landed, and once per burst of events.
        m_updatePosted = true;
        QMetaObject::invokeMethod(this, &GuiAppLifecycle::update, Qt::QueuedConnection);
    }
    // The event still has to reach its window.
    return false;
}

AppLifecycle::State GuiAppLifecycle::currentState() {
    const State reported = stateOf(QGuiApplication::applicationState());
    if (reported == State::Background) return reported;
    bool anyShown = false;
    for (const QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->visibility() != QWindow::Minimized) anyShown = true;
    if (anyShown) m_windowShown = true;
    // Before the first window shows, having none visible is no background. Later, with Qt
    // reporting Inactive, one of two windows minimised gives Inactive, both give Background.
    return m_windowShown && !anyShown ? State::Background : reported;
}

void GuiAppLifecycle::update() {
    m_updatePosted = false;
    const State next = currentState();
    if (next == m_state) return;
    // Stored before the signals, so slots that call state() see the new value.
    m_state = next;
    if (next == State::Background)
        Q_EMIT enteredBackground();
    else if (next == State::Active)
        Q_EMIT becameActive();
}
