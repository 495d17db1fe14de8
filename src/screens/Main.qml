import QtQuick
import QtQuick.Controls.Basic
import Aurelin

ApplicationWindow {
    id: window

    // The three long-lived objects, handed over by the composition root.
    required property AppStore store
    required property Player player
    required property UIState ui

    // Phone-shaped at first; any size from a narrow column to full screen stays usable.
    width: 430
    height: 932
    minimumWidth: 340
    minimumHeight: 560
    visible: true
    title: "Aurelin"
    color: Theme.bg

    AppShell {
        anchors.fill: parent
        store: window.store
        player: window.player
        ui: window.ui
        focus: true
    }
}
