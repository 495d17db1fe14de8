import QtQuick
import Qt5Compat.GraphicalEffects
import Aurelin

// A recently played song in the home screen's grid: cover and title on glass, tinted while
// it plays.
Item {
    id: tile

    required property int index
    required property real songId
    required property string nm
    required property bool current

    required property SongListModel list
    required property Player player

    readonly property color accent: tile.player.accent.a

    signal menuRequested(int row, Item item, real x, real y)

    height: 58
    objectName: "jumpTile:" + tile.index

    GlassCapsule {
        anchors.fill: parent
        radius: 12
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: tile.accent
        opacity: tile.current ? 0.22 : 0
    }

    Row {
        anchors.fill: parent
        anchors.rightMargin: 10
        spacing: 10

        // A square cover cut by the tile's own shape: round at the tile's left corners only.
        ArtworkView {
            id: art
            width: 58
            height: 58
            songId: tile.songId
            size: 128
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Item {
                    width: art.width
                    height: art.height
                    clip: true
                    Rectangle {
                        width: parent.width + 12
                        height: parent.height
                        radius: 12
                    }
                }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 68
            text: tile.nm
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: tile.current ? AccentLook.tileText : Theme.ink
            font.pointSize: Theme.points(13.5)
            font.weight: Font.DemiBold
        }
    }

    Pressable {
        anchors.fill: parent
        name: tile.nm
        onTapped: tile.list.play(tile.index)
        onMenuRequested: at => tile.menuRequested(tile.index, tile, at.x, at.y)
    }
}
