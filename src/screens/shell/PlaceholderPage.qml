import QtQuick
import Aurelin

// A page whose screen is not built yet: its heading only.
Item {
    id: root

    property string title
    property var route
    property bool scrolledDown: false

    Text {
        x: 20
        y: 64
        text: root.title
        color: Theme.ink
        font.pixelSize: 32
        font.bold: true
    }
}
