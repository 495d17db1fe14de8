import QtQuick
import Aurelin

// "add to playlist": a new playlist for the songs, or one of the library's playlists.
Item {
    id: picker

    required property AppStore store
    required property UIState ui
    // The song ids the picker was opened for; set once, so it keeps them while it slides away.
    property var songs: []

    objectName: "playlistPicker"

    LibraryModel {
        id: library
        store: picker.store
        ui: picker.ui
    }

    Text {
        id: heading
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        text: "add to playlist"
        color: Theme.ink
        font.pointSize: Theme.points(17)
        font.weight: Font.DemiBold
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: heading.height + 18
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: library.playlists

        header: Item {
            objectName: "pickerNewPlaylist"
            width: list.width
            height: 56
            Accessible.role: Accessible.Button
            Accessible.name: "new playlist"
            Accessible.onPressAction: newPlaylistPress.tapped()
            Row {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "plus"
                    size: 18
                    color: Theme.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "new playlist"
                    color: Theme.ink
                    font.pointSize: Theme.points(15)
                }
            }
            Pressable {
                id: newPlaylistPress
                anchors.fill: parent
                onTapped: {
                    const songs = picker.songs
                    picker.ui.playlistPicker = null
                    library.newPlaylist(songs)
                }
            }
        }

        delegate: Item {
            id: row
            required property var modelData
            objectName: "pickerRow:" + row.modelData.playlistId
            width: list.width
            height: 60
            Accessible.role: Accessible.Button
            Accessible.name: row.modelData.name
            Accessible.onPressAction: rowPress.tapped()

            Row {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                MosaicArt {
                    width: 40
                    height: 40
                    requestSize: 80
                    songs: row.modelData.mosaic
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: row.modelData.name
                        color: Theme.ink
                        font.pointSize: Theme.points(15)
                    }
                    Text {
                        text: row.modelData.count
                        color: AccentLook.sheetQuietText
                        font.pointSize: Theme.points(12)
                    }
                }
            }
            Pressable {
                id: rowPress
                anchors.fill: parent
                // Closed first: adding rebuilds the rows, this one included.
                onTapped: {
                    const lists = library
                    const id = row.modelData.playlistId
                    const songs = picker.songs
                    picker.ui.playlistPicker = null
                    lists.addToPlaylist(id, songs)
                }
            }
        }
    }
}
