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

    Rectangle {
        anchors.fill: parent
        visible: root.count === 0
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.08)
        Icon {
            anchors.centerIn: parent
            symbol: "music.note"
            size: Math.round(root.width * 0.36)
            color: Theme.ink3
        }
    }

    ArtworkView {
        anchors.fill: parent
        visible: root.count > 0 && root.count < 4
        songId: root.count > 0 ? root.songs[0] : 0
        size: root.requestSize
        cornerRatio: 14 / 86
    }

    // One square of four covers, its outer corners round as a single cover's are: the quarters
    // are drawn square and the whole is cut by one rounded mask.
    Grid {
        id: grid
        anchors.fill: parent
        visible: root.count >= 4
        columns: 2
        layer.enabled: visible
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: grid.width
                height: grid.height
                radius: root.width * 14 / 86
            }
        }

        Repeater {
            model: root.count >= 4 ? 4 : 0
            ArtworkView {
                required property int index
                width: root.width / 2
                height: root.height / 2
                songId: root.songs[index]
                size: Math.round(root.requestSize / 2)
            }
        }
    }
}
