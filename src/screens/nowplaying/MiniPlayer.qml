import QtQuick
import QtQuick.Layouts
import Aurelin

// The compact player above the tabs while a song is loaded: what plays, play/pause and next,
// and a thin line of how far the song has come. Anywhere else opens the full screen.
Item {
    id: mini
    objectName: "miniPlayer"

    required property Player player
    required property UIState ui

    readonly property var song: mini.player.current

    implicitHeight: 56 + 8

    PlayerPictures {
        id: pictures
        player: mini.player
    }

    GlassCapsule {
        id: bar
        // As wide as the tab bar beneath it.
        width: Math.min(mini.width - 32, 520)
        height: 56
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: 22

        MouseArea {
            objectName: "miniOpen"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            Accessible.role: Accessible.Button
            Accessible.name: "now playing"
            Accessible.onPressAction: mini.ui.nowPlaying = true
            onClicked: mini.ui.nowPlaying = true
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 10

            // The player's own picture of the song once it holds one, the archive's cover
            // until then; both rounded by their image providers, without a mask the software
            // renderer cannot draw.
            ArtworkView {
                objectName: "miniArtwork"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                songId: mini.song.id ?? 0
                picture: pictures.artwork
                size: 128
                cornerRatio: 8 / 40
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1

                Text {
                    objectName: "miniTitle"
                    Layout.fillWidth: true
                    text: mini.song.nm ?? ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink
                    font.pointSize: Theme.points(13.5)
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: NowPlaying.subtitle(mini.song)
                    visible: text !== ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink3
                    font.pointSize: Theme.points(11.5)
                }
            }

            IconButton {
                objectName: "miniPlayPause"
                symbol: NowPlaying.playSymbol(mini.player.state, true)
                iconSize: 18
                Accessible.name: symbol === "pause.fill" ? "pause" : "play"
                onClicked: mini.player.togglePlayPause()
            }
            IconButton {
                objectName: "miniNext"
                symbol: "forward.fill"
                iconSize: 16
                Accessible.name: "next"
                onClicked: mini.player.next(false)
            }
        }

        Rectangle {
            objectName: "miniProgress"
            x: 14
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 1
            height: 2
            radius: 1
            width: (bar.width - 28) * NowPlaying.progress(mini.player.currentTime, mini.player.duration)
            color: mini.player.accent.a
            opacity: 0.9
        }
    }
}
