#pragma once

// The name the desktop knows the player by: its desktop entry's file name (without
// ".desktop"), the icon's name, the window's desktop file name, the single-instance bus name
// and what MPRIS's DesktopEntry names. desktop/CMakeLists.txt installs the files under it.

#include <QString>

inline QString desktopId() {
    return QStringLiteral("org.aurelin.Aurelin");
}
