import QtQuick
import QtQuick.Controls.Basic
import Aurelin

ApplicationWindow {
    id: window

    // The catalog store, handed over by the composition root.
    required property QtObject store
    // The one playback controller.
    required property QtObject player

    width: 430
    height: 932
    visible: true
    title: "aurelin"
    color: Theme.bg
}
