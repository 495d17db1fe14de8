import QtQuick
import QtQuick.Controls.Basic
import Aurelin

ApplicationWindow {
    id: window

    // The three long-lived objects, handed over by the composition root.
    required property AppStore store
    required property Player player
    required property UIState ui

    // Shown by the code that loads it, which sets its title, size and limits first.
    color: Theme.bg

    AppShell {
        anchors.fill: parent
        store: window.store
        player: window.player
        ui: window.ui
        focus: true
    }
}
