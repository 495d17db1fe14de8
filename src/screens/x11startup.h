#pragma once

// The X11 half of being brought forward by a launcher: the startup id names the launch, ends
// its busy cursor and carries the time of the click that asked for it. Window managers that
// prevent focus stealing compare that time, not the moment the window asks, with the person's
// last input elsewhere.

#include <QString>

class QWindow;

namespace x11 {
// Marks window as the outcome of the launch startupId, ends the launch feedback and asks for
// activation at the launch's time. Does nothing off X11.
void completeStartup(QWindow &window, const QString &startupId);
} // namespace x11
