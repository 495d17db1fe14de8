#pragma once

// Loads the application's window into an engine: the module's import path, the image
// providers the screens draw with, and the three long-lived objects as the root's properties.
// The player, the screenshot tour and the start-up benchmark all open it this way.

#include <QSize>
#include <QVariantMap>

class AppStore;
class Player;
class UIState;
class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;

namespace shellwindow {
// Phone-shaped at first; any size from a narrow column to full screen stays usable.
inline constexpr QSize initialSize{430, 932};
inline constexpr QSize minimumSize{340, 560};
} // namespace shellwindow

// The window with the scene, shown as an ordinary top-level window, or null when the QML did
// not load. The scene draws its own splash until the catalog is in.
QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui);

// Shows the window in front and asks for the keyboard, as a later start or a panel applet
// asked. platformData is what org.freedesktop.Application passes: the launcher's activation
// token (Wayland) and startup id (X11), which let the window manager give this window the
// focus it would refuse a window raising itself.
void bringForward(QWindow &window, const QVariantMap &platformData);
