import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Aurelin

// Every full-screen list of songs (a category, an era, a playlist, liked, recent, downloads):
// header, filter, era and order menus, the lyrics switch and the rows. The list, its texts and
// the user's filter live in the track list model; the filter is kept per list for the run.
FocusScope {
    id: page

    required property AppStore store
    required property Player player
    required property UIState ui
    property var route

    readonly property bool scrolledDown: list.contentY - list.originY > 24
    readonly property SongListModel rows: tracks.rows

    function openMenu(row, item, x, y) {
        songMenu.openForRow(tracks.rows, row, item, x, y)
    }

    objectName: "trackListPage"

    TrackListModel {
        id: tracks
        store: page.store
        player: page.player
        route: page.route
    }

    SongMenuPopup {
        id: songMenu
        store: page.store
        player: page.player
        ui: page.ui
    }
    MenuPanel {
        id: eraMenu
        showChecks: true
        onChosen: entry => tracks.era = entry.key
    }
    MenuPanel {
        id: sortMenu
        showChecks: true
        onChosen: entry => tracks.sort = entry.raw
    }
    MenuPanel {
        id: playlistMenu
        objectName: "playlistMenu"
        entries: [
            { key: "rename", label: "rename", icon: "pencil" },
            { key: "downloadAll", label: "download all", icon: "arrow.down.circle" },
            { key: "delete", label: "delete playlist", icon: "trash", destructive: true }
        ]
        onChosen: entry => {
            if (entry.key === "rename")
                tracks.renamePlaylist(page.ui)
            else if (entry.key === "downloadAll")
                tracks.downloadAll()
            else
                tracks.deletePlaylist(page.ui)
        }
    }

    EmptyState {
        visible: tracks.missing
        y: 80
        width: page.width
        icon: tracks.missingIcon
        title: tracks.missingTitle
    }

    SongListView {
        id: list
        objectName: "trackList"
        // Rows stay readable in a wide window: centred, no wider than a comfortable line.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: page.ui.wide ? Math.min(page.width, WideLayout.readableWidth) : page.width
        visible: !tracks.missing
        focus: true
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: tracks.rows

        onPlayRequested: row => tracks.rows.play(row)
        onCurrentMenuRequested: page.openCurrentMenu()

        header: Column {
            width: list.width
            spacing: 12
            topPadding: 58
            bottomPadding: 8

            RowLayout {
                x: 16
                width: parent.width - 32
                spacing: 14

                MosaicArt {
                    visible: tracks.mosaic.length > 0
                    Layout.preferredWidth: 86
                    Layout.preferredHeight: 86
                    songs: tracks.mosaic
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    Text {
                        objectName: "pageTitle"
                        Layout.fillWidth: true
                        text: tracks.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.ink
                        font.pixelSize: 25
                        font.family: Typefaces.rounded
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "pageSubtitle"
                        Layout.fillWidth: true
                        text: tracks.subtitle
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: Theme.ink2
                        font.pointSize: Theme.points(12.5)
                    }
                }
                GlassCircleButton {
                    visible: tracks.hasPlaylistMenu
                    objectName: "playlistMenuButton"
                    symbol: "ellipsis"
                    size: 40
                    Accessible.name: "playlist menu"
                    onClicked: playlistMenu.openAt(this, width - playlistMenu.width, height + 4)
                }
            }

            // The whole list at once, in order or shuffled: what the rows show, filters applied.
            Row {
                x: 16
                spacing: 10
                enabled: tracks.rows.count > 0
                GlassButton {
                    objectName: "playAllButton"
                    text: "play"
                    symbol: "play.fill"
                    prominent: true
                    onClicked: tracks.rows.playAll(false)
                }
                GlassButton {
                    objectName: "shuffleAllButton"
                    text: "shuffle"
                    symbol: "shuffle"
                    onClicked: tracks.rows.playAll(true)
                }
            }

            FilterField {
                id: filter
                objectName: "filterField"
                x: 16
                width: parent.width - 32
                placeholder: "filter this list"
                text: tracks.q
                onTextChanged: tracks.q = text
                onDownPressed: {
                    list.currentIndex = 0
                    list.forceActiveFocus()
                }
            }

            Row {
                x: 16
                spacing: 8
                ListControlButton {
                    objectName: "eraButton"
                    symbol: "square.3.layers.3d"
                    text: tracks.era
                    active: tracks.era !== ""
                    Accessible.name: "era"
                    onClicked: {
                        eraMenu.entries = tracks.eraMenu
                        eraMenu.openAt(this, 0, height + 4)
                    }
                }
                ListControlButton {
                    objectName: "lyricsButton"
                    symbol: "mic"
                    active: tracks.lyr
                    Accessible.name: "only songs with lyrics"
                    onClicked: tracks.lyr = !tracks.lyr
                }
                ListControlButton {
                    objectName: "versionsButton"
                    visible: tracks.canCollapse
                    symbol: "square.on.square"
                    active: tracks.collapsed
                    Accessible.name: "versions in one row"
                    onClicked: tracks.collapsed = !tracks.collapsed
                }
                ListControlButton {
                    objectName: "sortButton"
                    symbol: "arrow.up.arrow.down"
                    text: tracks.sortButtonText
                    active: tracks.sortButtonText !== ""
                    Accessible.name: "order"
                    onClicked: {
                        sortMenu.entries = tracks.sortMenu
                        sortMenu.openAt(this, 0, height + 4)
                    }
                }
                // Filters are on: the header counts what they leave, and one click lifts them.
                ListControlButton {
                    objectName: "clearFilters"
                    visible: tracks.filtered
                    symbol: "xmark"
                    text: "clear"
                    active: true
                    Accessible.name: "clear filters"
                    onClicked: tracks.clearFilters()
                }
            }
        }

        delegate: SongRow {
            list: tracks.rows
            player: page.player
            store: page.store
            onMenuRequested: (row, item, x, y) => page.openMenu(row, item, x, y)
        }

        footer: Column {
            width: list.width
            EmptyState {
                objectName: "listEmpty"
                visible: tracks.rows.count === 0
                width: parent.width
                icon: "music.note"
                title: tracks.emptyTitle
                text: tracks.emptyText
            }
            Item {
                width: 1
                height: page.ui.wide ? 24 : 110
            }
        }
    }

    function openCurrentMenu() {
        if (list.currentIndex < 0 || !list.currentItem)
            return
        page.openMenu(list.currentIndex, list.currentItem, list.currentItem.width - 46, list.currentItem.height / 2)
    }
}
