#include "platform/applifecycle.h"

#include <QGuiApplication>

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
    if (!app) return;
    m_state = stateOf(QGuiApplication::applicationState());
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState qtState) {
        const State next = stateOf(qtState);
        if (next == m_state) return;
        m_state = next;
        if (next == State::Background)
            Q_EMIT enteredBackground();
        else if (next == State::Active)
            Q_EMIT becameActive();
    });
    connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::aboutToTerminate);
}
