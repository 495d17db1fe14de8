import QtQuick
import Qt5Compat.GraphicalEffects
import Aurelin

// A list's cover: four covers in a square from four songs on, the first song's cover below
// that, and a note when the list is empty.
Item {
    id: root

    // Song ids, in list order.
    property var songs: []
    property int requestSize: 128

    readonly property int count: root.songs ? root.songs.length : 0

    readonly property real radius: root.width * 14 / 86

    // One cover, or the note alone while the list is empty.
    ArtworkView {
        anchors.fill: parent
        visible: root.count < 4
        songId: root.count > 0 ? root.songs[0] : 0
        size: root.requestSize
        cornerRatio: 14 / 86
    }

    // One square of four covers, its outer corners round as a single cover's are: the quarters
    // are drawn square and the whole is cut by one rounded mask, inside one rim.
    Rectangle {
        anchors.fill: parent
        visible: grid.visible
        radius: root.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.glassEdgeTop }
            GradientStop { position: 1; color: Theme.glassEdgeBottom }
        }
    }
    Grid {
        id: grid
        anchors.fill: parent
        anchors.margins: 1
        visible: root.count >= 4
        columns: 2
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: grid.width
                height: grid.height
                radius: root.radius - 1
            }
        }

        Repeater {
            model: root.count >= 4 ? 4 : 0
            ArtworkView {
                required property int index
                width: grid.width / 2
                height: grid.height / 2
                rim: false
                songId: root.songs[index]
                size: Math.round(root.requestSize / 2)
            }
        }
    }
}
