import QtQuick
import Aurelin

// A full-screen cover sliding up over everything beneath it. Its content is made when it
// opens and let go once it has slid away.
Item {
    id: host

    property bool open
    property Component content

    // Closed and slid away: nothing of it shows or takes input.
    readonly property bool settled: !host.open && cover.y >= host.height - 0.5

    visible: !host.settled

    // From the moment it is asked for, the whole window is the cover's: a click made while it
    // still rises must not land on the page it is about to cover.
    MouseArea {
        anchors.fill: parent
        enabled: host.open
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: cover
        objectName: "coverCard"
        width: host.width
        height: host.height
        y: host.open ? 0 : host.height
        color: Theme.bg

        Behavior on y { NumberAnimation { duration: 360; easing.type: Easing.OutCubic } }

        MouseArea { anchors.fill: parent }

        Loader {
            anchors.fill: parent
            active: !host.settled
            sourceComponent: host.content
        }
    }
}
