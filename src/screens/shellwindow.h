#pragma once

// Loads the application's window into an engine: the module's import path, the image
// providers the screens draw with, and the three long-lived objects as the root's properties.
// The player, the screenshot tour and the start-up benchmark all open it this way.

#include <QSize>
#include <memory>

class AppStore;
class Player;
class UIState;
class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;
class ShellFrame;

namespace shellwindow {
// Phone-shaped at first; any size from a narrow column to full screen stays usable.
inline constexpr QSize initialSize{430, 932};
inline constexpr QSize minimumSize{340, 560};
// The title, size and limits of the window a person moves around: the frame, or the scene.
void shape(QWindow &window);
} // namespace shellwindow

// Where the scene goes inside a frame (X11): the frame, shaped and showing the splash. Null
// elsewhere.
std::unique_ptr<ShellFrame> openShellFrame();

// The window with the scene, or null when the QML did not load. With a frame, the scene is
// shown inside it; without one, as a top-level window of its own.
QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui,
                              ShellFrame *frame = nullptr);
