import QtQuick
import QtQuick.Layouts
import Aurelin

// The library tab: liked songs, recently played, downloads, the playlists and a way to make a
// new one, then the catalog's categories.
Flickable {
    id: view

    required property AppStore store
    required property Player player
    required property UIState ui
    property var route
    readonly property bool scrolledDown: view.contentY > 24

    objectName: "libraryView"
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    LibraryModel {
        id: library
        store: view.store
        ui: view.ui
    }

    MenuPanel {
        id: playlistMenu
        objectName: "playlistTileMenu"
        property string playlistId
        entries: [
            { key: "rename", label: "rename", icon: "pencil" },
            { key: "delete", label: "delete", icon: "trash", destructive: true }
        ]
        onChosen: entry => {
            if (entry.key === "rename")
                library.renamePlaylist(playlistMenu.playlistId)
            else if (entry.key === "delete")
                library.deletePlaylist(playlistMenu.playlistId)
        }
    }

    Column {
        id: column
        width: view.width
        topPadding: 56

        Text {
            x: 16
            text: "library"
            color: Theme.ink
            font.pixelSize: 32
            font.family: Typefaces.rounded
            font.weight: Font.Bold
        }

        // What arrived since the home was last looked at; the home shows it.
        Item {
            visible: library.newSongs !== ""
            width: column.width
            height: visible ? 44 : 0

            GlassCapsule {
                objectName: "newSongsCapsule"
                x: 16
                y: 10
                width: newSongsRow.implicitWidth + 24
                height: 32
                Row {
                    id: newSongsRow
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "sparkles"
                        size: 14
                        color: Theme.ink
                    }
                    Text {
                        objectName: "newSongsText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: library.newSongs
                        color: Theme.ink
                        font.pointSize: Theme.points(12.5)
                        font.weight: Font.DemiBold
                    }
                }
                Pressable {
                    anchors.fill: parent
                    name: library.newSongs
                    onTapped: view.ui.pickTab(0)
                }
            }
        }

        Item {
            width: 1
            height: 14
        }

        GridLayout {
            objectName: "libraryGrid"
            x: 16
            // In a wide window a few tiles keep the width they have in a full row of cards
            // instead of stretching across it.
            readonly property real room: column.width - 32
            width: view.ui.wide ? WideLayout.rowWidthFor(room, 10, library.tiles.length) : room
            columns: view.ui.wide ? WideLayout.columnsFor(room, 10) : 3
            columnSpacing: 10
            rowSpacing: 14

            Repeater {
                model: library.tiles

                LibraryTile {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    Layout.alignment: Qt.AlignTop
                    onTapped: {
                        if (modelData.route)
                            view.ui.push(modelData.route)
                        else
                            library.newPlaylist([])
                    }
                    onMenuRequested: at => {
                        if (modelData.key !== "playlist")
                            return
                        playlistMenu.playlistId = modelData.playlistId
                        playlistMenu.openAt(this, at.x, at.y)
                    }
                }
            }
        }

        Item {
            width: 1
            height: 26
        }

        BrowseTiles {
            width: column.width
            wide: view.ui.wide
            onPicked: route => view.ui.push(route)
        }

        // Room to scroll the last tiles above the mini player and the tab bar.
        Item {
            width: 1
            height: view.ui.wide ? 24 : 120
        }
    }
}
