import QtQuick
import QtQuick.Controls.Basic
import Aurelin

ApplicationWindow {
    id: window

    // The three long-lived objects, handed over by the composition root.
    required property AppStore store
    required property Player player
    required property UIState ui

    // Set by the code that shows the window once its first frame is on the screen: the splash
    // alone is drawn first, as fast as any window appears, and the shell's many items are made
    // after it instead of holding that first picture back.
    property bool shellWanted: false
    readonly property bool shellReady: shell.status === Loader.Ready

    // Shown by the code that loads it, which sets its title, size and limits first.
    color: Theme.bg

    Loader {
        id: shell
        objectName: "shellSlot"
        anchors.fill: parent
        focus: true
    }
    // By its address, not its type: naming the type here would read every screen's document
    // before the first frame, as the type is resolved with all the types it uses.
    onShellWantedChanged: {
        if (window.shellWanted && shell.status === Loader.Null)
            shell.setSource("shell/AppShell.qml", {
                store: window.store,
                player: window.player,
                ui: window.ui,
                focus: true
            })
    }

    // The same splash the shell draws while the catalog is empty, so the hand-over from this
    // one to the shell's (or to the home, when the saved catalog is already in) is not seen.
    Loader {
        objectName: "startSplash"
        anchors.fill: parent
        active: !window.shellReady
        sourceComponent: SplashView {
            store: window.store
        }
    }
}
