import QtQuick
import QtQuick.Layouts
import Aurelin

// The first tab: recently played, the shelves, the user's playlists and most played songs, in
// one vertical scroll over the backdrop.
Flickable {
    id: home

    required property AppStore store
    required property Player player
    required property UIState ui
    property var route
    readonly property bool scrolledDown: home.contentY > 24

    function openMenu(list, row, item, x, y) {
        songMenu.openForRow(list, row, item, x, y)
    }

    // Scrolls just enough to show item whole, above the room kept for the mini player and the
    // tab bar at the bottom.
    function bringIntoView(item) {
        const top = item.mapToItem(column, 0, 0).y
        const bottomRoom = home.ui.wide ? 24 : 110
        if (top < home.contentY)
            home.contentY = Math.max(0, top)
        else if (top + item.height > home.contentY + home.height - bottomRoom)
            home.contentY = Math.min(top + item.height - home.height + bottomRoom,
                                     Math.max(0, home.contentHeight - home.height))
    }

    objectName: "homeView"
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    HomeModel {
        id: selections
        store: home.store
        player: home.player
    }

    // The home is looked at only while a person can see it, its new songs included: not under
    // a pushed page or the player, not on a tab left behind, not in a minimised window, not
    // scrolled past the new songs' shelf.
    Binding {
        target: home.store.whatsNew
        property: "homeInView"
        value: home.visible && !home.ui.nowPlaying && home.Window.visibility !== Window.Minimized
               && home.Window.visibility !== Window.Hidden
               && (!arrivals.visible || (arrivals.y < home.contentY + home.height
                                         && arrivals.y + arrivals.height > home.contentY))
    }
    Component.onDestruction: if (home.store) home.store.whatsNew.homeInView = false

    // Tiles two to a row, or as many as fit in a wide window; there, a few keep the width
    // they would have among many rather than stretching across the row.
    component TileGrid: GridLayout {
        id: grid
        required property int count
        required property real room
        required property bool wide
        x: 16
        width: grid.wide ? WideLayout.tileRowWidthFor(grid.room, 10, grid.count) : grid.room
        columns: grid.wide ? WideLayout.tileColumnsFor(grid.room, 10) : 2
        columnSpacing: 10
        rowSpacing: 10
    }

    SongMenuPopup {
        id: songMenu
        store: home.store
        player: home.player
        ui: home.ui
    }

    Column {
        id: column
        width: home.width
        topPadding: 56

        // Offline mode: the way to what is on this computer.
        Item {
            visible: selections.offline
            width: column.width
            height: visible ? 48 : 0

            GlassCapsule {
                id: offlineCapsule
                objectName: "offlineCapsule"
                x: 16
                width: offlineRow.implicitWidth + 24
                height: 32
                Row {
                    id: offlineRow
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "eye.slash"
                        size: 14
                        color: Theme.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "offline"
                        color: Theme.ink
                        font.pointSize: Theme.points(12.5)
                        font.weight: Font.DemiBold
                    }
                }
                Pressable {
                    anchors.fill: parent
                    name: "offline"
                    onTapped: home.ui.push(Routes.downloads())
                }
            }
        }

        // Jump back in.
        Column {
            visible: selections.recent.count > 0
            width: column.width
            bottomPadding: 22

            SectionHead {
                width: parent.width
                title: "jump back in"
                route: Routes.recent()
                ui: home.ui
            }
            TileGrid {
                count: selections.recent.count
                room: column.width - 32
                wide: home.ui.wide
                Repeater {
                    model: selections.recent
                    JumpTile {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 10
                        list: selections.recent
                        player: home.player
                        onMenuRequested: (row, item, x, y) => home.openMenu(selections.recent, row, item, x, y)
                    }
                }
            }
        }

        Shelf {
            id: arrivals
            objectName: "arrivalsShelf"
            width: column.width
            title: "new in the vault"
            badge: "new"
            songs: selections.arrivals
            player: home.player
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }

        Shelf {
            width: column.width
            title: "recently uploaded"
            route: Routes.cat("all")
            songs: selections.uploads
            player: home.player
            ui: home.ui
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }
        Shelf {
            width: column.width
            title: "popular right now"
            songs: selections.popular
            player: home.player
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }

        // The user's playlists.
        Column {
            visible: selections.playlists.length > 0
            width: column.width
            bottomPadding: 22

            SectionHead {
                width: parent.width
                title: "your playlists"
            }
            TileGrid {
                count: selections.playlists.length
                room: column.width - 32
                wide: home.ui.wide
                Repeater {
                    model: selections.playlists
                    Item {
                        id: playlistTile
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 10
                        Layout.preferredHeight: 58
                        objectName: "playlistTile:" + playlistTile.modelData.name

                        GlassCapsule {
                            anchors.fill: parent
                            radius: 12
                        }
                        Row {
                            anchors.fill: parent
                            anchors.rightMargin: 10
                            spacing: 10
                            MosaicArt {
                                width: 58
                                height: 58
                                songs: playlistTile.modelData.mosaic
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 68
                                text: playlistTile.modelData.name
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.ink
                                font.pointSize: Theme.points(13.5)
                                font.weight: Font.DemiBold
                            }
                        }
                        Pressable {
                            anchors.fill: parent
                            name: playlistTile.modelData.name
                            onTapped: home.ui.push(Routes.playlist(playlistTile.modelData.id))
                        }
                    }
                }
            }
        }

        Shelf {
            width: column.width
            title: "sing along"
            badge: "lyrics"
            songs: selections.singAlong
            player: home.player
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }
        Shelf {
            width: column.width
            title: "studio sessions"
            route: Routes.cat("sessions")
            songs: selections.sessions
            player: home.player
            ui: home.ui
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }
        Shelf {
            width: column.width
            title: "snippets"
            songs: selections.snippets
            player: home.player
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }
        Shelf {
            width: column.width
            title: "something different"
            songs: selections.random
            player: home.player
            wide: home.ui.wide
            onMenuRequested: (list, row, item, x, y) => home.openMenu(list, row, item, x, y)
        }

        // Your most played.
        Column {
            visible: selections.showTop
            width: column.width
            bottomPadding: 22

            SectionHead {
                width: parent.width
                title: "your most played"
            }
            // A list the keyboard reaches with Tab: Up/Down select, Enter plays, the menu key or
            // Shift+F10 opens the row's menu. The home scrolls, not the list.
            SongListView {
                id: topList
                objectName: "mostPlayedList"
                width: column.width
                height: topList.contentHeight
                interactive: false
                activeFocusOnTab: true
                model: selections.top

                onPlayRequested: row => selections.top.play(row)
                onCurrentMenuRequested: topList.openCurrentMenu()
                onActiveFocusChanged: if (topList.activeFocus && topList.currentIndex < 0 && topList.count > 0) topList.currentIndex = 0
                onCurrentItemChanged: if (topList.activeFocus && topList.currentItem) home.bringIntoView(topList.currentItem)

                function openCurrentMenu() {
                    if (topList.currentIndex < 0 || !topList.currentItem)
                        return
                    home.openMenu(selections.top, topList.currentIndex, topList.currentItem,
                                  topList.currentItem.width - 46, topList.currentItem.height / 2)
                }

                delegate: SongRow {
                    width: column.width
                    list: selections.top
                    player: home.player
                    store: home.store
                    onMenuRequested: (row, item, x, y) => home.openMenu(selections.top, row, item, x, y)
                }
            }
        }

        EmptyState {
            visible: selections.empty
            width: column.width
            icon: "music.note"
            title: selections.offline ? "nothing downloaded yet" : "the vault is empty"
            text: selections.offline ? "turn offline mode off in settings to browse the vault." : ""
        }

        // Room to scroll the last section above the mini player and the tab bar.
        Item {
            width: 1
            height: home.ui.wide ? 24 : 110
        }
    }
}
