import QtQuick
import Aurelin

// The sleep timer's choices, the running one checked, and a way to turn it off.
MenuPanel {
    id: root
    objectName: "sleepTimerMenu"

    required property SleepTimer timer

    function show(item, x, y) {
        root.entries = root.timer.choices
        root.openAt(item, x, y)
    }
    // Over the item, for a control at the window's bottom edge.
    function showAbove(item) {
        root.entries = root.timer.choices
        root.openAt(item, 0, -root.height - 6)
    }

    showChecks: true
    onChosen: entry => root.timer.choose(entry.key)
}
