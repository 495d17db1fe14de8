import QtQuick
import Aurelin

// The glass that buttons, toasts and bars sit on: a light veil over a faint darkening with a
// rim that catches the light from above. Round-ended unless given another radius.
Rectangle {
    id: root

    radius: height / 2
    color: Theme.glassTint

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.glassFill
    }

    GlassEdge {
        anchors.fill: parent
        radius: root.radius
    }
}
