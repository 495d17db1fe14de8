import QtQuick
import Aurelin

// One tile of the library grid: a square picture (a symbol on a tinted square, or a
// playlist's mosaic), the title and a line below it.
Item {
    id: tile

    // { key, icon, title, subtitle, playlistId, mosaic, route }
    required property var modelData

    signal tapped()
    signal menuRequested(point at)

    objectName: "libraryTile:" + (tile.modelData.playlistId !== "" ? tile.modelData.playlistId : tile.modelData.key)
    implicitHeight: art.height + 6 + texts.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: tile.modelData.title
    Accessible.onPressAction: tile.tapped()

    Item {
        id: art
        width: tile.width
        height: tile.width

        Rectangle {
            anchors.fill: parent
            visible: tile.modelData.key !== "playlist"
            radius: 14
            color: tile.modelData.key === "new" ? "transparent" : Qt.rgba(1, 1, 1, 0.08)
            border.width: tile.modelData.key === "new" ? 1.5 : 0
            border.color: Theme.hairline
            Icon {
                anchors.centerIn: parent
                symbol: tile.modelData.icon
                size: 26
                color: tile.modelData.key === "liked" ? Theme.love : Theme.ink
                font.weight: Font.Medium
            }
        }
        MosaicArt {
            anchors.fill: parent
            visible: tile.modelData.key === "playlist"
            songs: tile.modelData.mosaic
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.06)
            visible: press.pressed
        }
    }

    Column {
        id: texts
        y: art.height + 6
        width: tile.width
        spacing: 2
        Text {
            width: parent.width
            text: tile.modelData.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.ink
            font.pointSize: Theme.points(12.5)
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "tileSubtitle"
            width: parent.width
            text: tile.modelData.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.ink2
            font.pointSize: Theme.points(11)
        }
    }

    Pressable {
        id: press
        anchors.fill: parent
        onTapped: tile.tapped()
        onMenuRequested: at => tile.menuRequested(at)
    }
}
