import QtQuick
import Aurelin

// The glass that buttons, toasts and bars sit on: a light veil over a faint darkening with a
// rim that catches the light from above. Round-ended unless given another radius.
Rectangle {
    id: root

    // What passes beneath the glass, shown blurred through it; null where only the backdrop,
    // blurred already, lies beneath.
    property Item behind: null

    radius: height / 2
    color: Theme.glassTint

    GlassMaterial {
        anchors.fill: parent
        visible: root.behind !== null
        behind: root.behind
        radius: root.radius
        veilStrength: 0
        rim: false
    }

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
