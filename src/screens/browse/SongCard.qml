import QtQuick
import Aurelin

// One song of a shelf: a square cover with its badge and, while it plays, a sheen and bars,
// the title beneath.
Item {
    id: card

    required property int index
    required property real songId
    required property string nm
    required property bool current

    required property SongListModel list
    required property Player player
    property string badge

    readonly property color accent: card.player.accent.a

    signal menuRequested(int row, Item item, real x, real y)

    implicitHeight: column.implicitHeight
    objectName: "songCard:" + card.index

    Column {
        id: column
        width: card.width
        spacing: 7

        Item {
            width: card.width
            height: card.width

            // Glowing in the accent colour while the song plays, dark and dropped otherwise.
            SoftShadow {
                radius: 10
                blur: card.current ? 14 : 8
                drop: card.current ? 0 : 6
                tint: card.current ? card.accent : "black"
                strength: card.current ? 0.45 : 0.35
            }

            ArtworkView {
                anchors.fill: parent
                songId: card.songId
                // A phone's cards are small: a picture of their own size, not the wide layout's.
                size: WideLayout.cardCoverSizeFor(card.width, Screen.devicePixelRatio)
                cornerRatio: 10 / 120
            }

            Rectangle {
                visible: card.badge !== ""
                x: 8
                y: 8
                width: badgeText.implicitWidth + 16
                height: badgeText.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.6)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: card.badge
                    color: Theme.ink
                    font.pointSize: Theme.points(10.5)
                    font.bold: true
                }
            }

            Loader {
                anchors.fill: parent
                active: card.current
                sourceComponent: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        gradient: Gradient {
                            orientation: Gradient.Vertical
                            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.2) }
                            GradientStop { position: 0.5; color: "transparent" }
                        }
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 7
                        width: bars.width + 14
                        height: bars.height + 14
                        radius: 9
                        color: Qt.rgba(0, 0, 0, 0.62)
                        EqBars {
                            id: bars
                            anchors.centerIn: parent
                            color: card.accent
                            // A card's bars rest while the next song loads.
                            paused: card.player.state !== Player.Playing
                        }
                    }
                }
            }
        }

        Text {
            x: 2
            width: card.width - 4
            text: card.nm
            elide: Text.ElideRight
            maximumLineCount: 1
            color: card.current ? AccentLook.listText : Theme.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Pressable {
        anchors.fill: parent
        name: card.nm
        onTapped: card.list.play(card.index)
        onMenuRequested: at => card.menuRequested(card.index, card, at.x, at.y)
    }
}
