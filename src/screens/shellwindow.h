#pragma once

// Loads the application's window into an engine: the module's import path, the image
// providers the screens draw with, and the three long-lived objects as the root's properties.
// The player, the screenshot tour and the start-up benchmark all open it this way.

#include <QSize>
#include <QVariantMap>
#include <chrono>
#include <functional>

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
// A window not drawn by then gets its shell without waiting for its first frame.
inline constexpr std::chrono::milliseconds shellAtTheLatest{1500};
} // namespace shellwindow

// The window with the scene, shown as an ordinary top-level window, or null when the QML did
// not load. The scene draws its own splash until the catalog is in; the shell under it (tabs,
// pages, the player's screens) is made right after the first frame.
QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui);

// Whether the shell under the first frame's splash has been made.
bool shellReady(const QQuickWindow &window);

// Runs then (in context's thread, unless context is gone) once a frame showing the shell has
// been swapped: work that would slow the first pictures waits until they are on the screen.
void afterShellShown(QQuickWindow &window, QObject *context, std::function<void()> then);

// Shows the window in front and asks for the keyboard, as a later start or a panel applet
// asked. platformData is what org.freedesktop.Application passes: the launcher's activation
// token (Wayland) and startup id (X11), which let the window manager give this window the
// focus it would refuse a window raising itself.
void bringForward(QWindow &window, const QVariantMap &platformData);
