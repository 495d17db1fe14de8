#pragma once

// Loads the application's window into an engine: the module's import path, the image
// providers the screens draw with, and the three long-lived objects as the root's properties.
// The player, the screenshot tour and the start-up benchmark all open it this way.

class AppStore;
class Player;
class UIState;
class QQmlApplicationEngine;
class QQuickWindow;

// The window, or null when the QML did not load.
QQuickWindow *loadShellWindow(QQmlApplicationEngine &engine, AppStore &store, Player &player, UIState &ui);
