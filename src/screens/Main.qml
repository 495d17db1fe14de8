import QtQuick
import QtQuick.Controls.Basic
import Aurelin

ApplicationWindow {
    id: window

    // The three long-lived objects, handed over by the composition root.
    required property AppStore store
    required property Player player
    required property UIState ui

    // Shown by the code that loads it: as a window of its own, or inside the frame that drew
    // the splash meanwhile. Its title, size and limits are set there.
    color: Theme.bg

    AppShell {
        anchors.fill: parent
        store: window.store
        player: window.player
        ui: window.ui
        focus: true
    }
}
