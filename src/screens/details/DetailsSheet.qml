import QtQuick
import QtQuick.Layouts
import Aurelin

// One song's details: artwork, names, three actions and the archive's panels. The catalog's
// record shows at once; the fuller detail record fills in when it arrives.
Flickable {
    id: sheet

    required property AppStore store
    required property Player player
    required property UIState ui
    // The song map the sheet was opened with; set once, so the sheet keeps it while it slides away.
    property var song: null

    objectName: "detailsSheet"
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    DetailsModel {
        id: details
        store: sheet.store
        player: sheet.player
        ui: sheet.ui
        song: sheet.song
    }

    PlayerPictures {
        id: pictures
        player: sheet.player
    }

    Column {
        id: column
        x: 20
        width: sheet.width - 40
        topPadding: 20
        spacing: 14

        ArtworkView {
            objectName: "detailsArtwork"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            height: 200
            songId: details.songId
            // The playing song's picture is the player's own, also once the catalog has let
            // the song go.
            picture: sheet.player.hasCurrent && sheet.player.current.id === details.songId ? pictures.artwork : ""
            size: 640
            cornerRatio: 16 / 200
        }

        Text {
            objectName: "detailsTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: details.title
            color: Theme.ink
            font.pointSize: Theme.points(20)
            font.family: Typefaces.rounded
            font.weight: Font.Bold
        }

        Text {
            objectName: "detailsSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: details.subtitle
            color: Theme.ink2
            font.pointSize: Theme.points(13)
        }

        Text {
            objectName: "alsoKnownAs"
            visible: details.alsoKnownAs !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            // The titles are archive text: escaped so a "<" in one cannot turn into markup.
            text: "<b>also known as</b> " + details.alsoKnownAs.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            color: Theme.ink2
            font.pointSize: Theme.points(13)
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            GlassButton {
                objectName: "detailsPlay"
                symbol: "play.fill"
                text: "play"
                prominent: true
                font.pixelSize: 13
                onClicked: details.play()
            }
            GlassButton {
                objectName: "detailsLike"
                symbol: details.liked ? "heart.fill" : "heart"
                text: details.liked ? "liked" : "like"
                font.pixelSize: 13
                onClicked: details.toggleLike()
            }
            GlassButton {
                objectName: "detailsPlaylist"
                symbol: "plus"
                text: "playlist"
                font.pixelSize: 13
                onClicked: details.addToPlaylist()
            }
        }

        // The other versions of the song, the playing one in the accent colour with its bars.
        Rectangle {
            objectName: "otherVersions"
            visible: details.versions.length > 0
            width: column.width
            height: versionRows.implicitHeight + 28
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.06)

            Column {
                id: versionRows
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 2

                Text {
                    bottomPadding: 4
                    text: "other versions"
                    color: AccentLook.sheetQuietText
                    font.pointSize: Theme.points(11.5)
                    font.bold: true
                    font.letterSpacing: 0.5
                }
                Repeater {
                    model: details.versions
                    Pressable {
                        id: version
                        required property var modelData
                        objectName: "version:" + version.modelData.id
                        width: versionRows.width
                        height: 44
                        name: version.modelData.title
                        onTapped: details.playVersion(version.modelData.id)

                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 64
                            spacing: 2
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: version.modelData.title
                                color: version.modelData.playing ? AccentLook.sheetText : Theme.ink
                                font.pointSize: Theme.points(13.5)
                                font.weight: Font.DemiBold
                            }
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: version.modelData.detail
                                color: AccentLook.sheetQuietText
                                font.pointSize: Theme.points(11.5)
                            }
                        }
                        EqBars {
                            visible: version.modelData.playing
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: duration.left
                            anchors.rightMargin: 10
                            color: AccentLook.sheetText
                            paused: sheet.player.state !== Player.Playing && sheet.player.state !== Player.Loading
                        }
                        FiguresText {
                            id: duration
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: parent.right
                            text: version.modelData.duration
                            color: AccentLook.sheetQuietText
                            font.pointSize: Theme.points(12)
                        }
                    }
                }
            }
        }

        Repeater {
            model: details.panels

            Rectangle {
                id: panel
                required property var modelData
                objectName: "panel:" + panel.modelData.title
                width: column.width
                height: rows.implicitHeight + 28
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.06)

                Column {
                    id: rows
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 6

                    Text {
                        text: panel.modelData.title
                        color: AccentLook.sheetQuietText
                        font.pointSize: Theme.points(11.5)
                        font.bold: true
                        font.letterSpacing: 0.5
                    }
                    Repeater {
                        model: panel.modelData.rows
                        RowLayout {
                            required property var modelData
                            objectName: "detailRow:" + modelData.label
                            width: rows.width
                            spacing: 0
                            Text {
                                Layout.preferredWidth: 110
                                Layout.alignment: Qt.AlignTop
                                text: parent.modelData.label
                                color: AccentLook.sheetQuietText
                                font.pointSize: Theme.points(13)
                            }
                            Text {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                text: parent.modelData.value
                                wrapMode: Text.Wrap
                                color: Theme.ink
                                font.pointSize: Theme.points(13)
                            }
                        }
                    }
                }
            }
        }

        Item {
            width: 1
            height: 30
        }
    }
}
