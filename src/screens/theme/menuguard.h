#pragma once

// Which press closed a menu. A press outside an open menu closes it and must do nothing else,
// but the window still hands that press on to the pointer handlers of what lies beneath (rows
// that play on a tap). Presses are numbered as the application receives them; a menu that
// closes while a button is held marks the press doing it, and a handler asks whether its own
// press is the marked one.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class MenuGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The number of the press going on, or of the last one.
    Q_PROPERTY(int press READ press NOTIFY pressChanged)

public:
    explicit MenuGuard(QObject *parent = nullptr);

    int press() const { return m_press; }
    // Made when a menu first opens, so the press that closes it is counted.
    Q_INVOKABLE void menuOpening() {}
    // A menu closed: by the press going on when a button is held, else by a key or a choice.
    Q_INVOKABLE void menuClosed();
    // Whether the press with this number closed a menu.
    Q_INVOKABLE bool closedMenu(int press) const { return press == m_closingPress; }

Q_SIGNALS:
    void pressChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_press = 0;
    int m_closingPress = -1;
};
