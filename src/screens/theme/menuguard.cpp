#include "screens/theme/menuguard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

MenuGuard::MenuGuard(QObject *parent) : QObject(parent) {
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

void MenuGuard::menuClosed() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) m_closingPress = m_press;
}

bool MenuGuard::eventFilter(QObject *watched, QEvent *event) {
    // Counted where the press enters a window, before any item or handler sees it.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        qobject_cast<QWindow *>(watched)) {
        ++m_press;
        Q_EMIT pressChanged();
    }
    return false;
}
