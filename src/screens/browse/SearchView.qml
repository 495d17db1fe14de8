import QtQuick
import QtQuick.Layouts
import Aurelin

// The second tab: a field that searches as one types, the matching eras and playlists as
// chips and the tracks as rows; the browse grid while the field holds nothing to search for.
FocusScope {
    id: view

    required property AppStore store
    required property Player player
    required property UIState ui
    property var route
    readonly property bool scrolledDown: results.contentY - results.originY > 24
    // The query as typed; kept while other tabs are shown.
    property string query

    // Ctrl+F lands here.
    function focusSearchField() {
        if (results.headerItem)
            results.headerItem.searchField.focusField()
    }
    function openCurrentMenu() {
        if (results.currentIndex < 0 || !results.currentItem)
            return
        songMenu.openForRow(search.results, results.currentIndex, results.currentItem,
                            results.currentItem.width - 46, results.currentItem.height / 2)
    }

    objectName: "searchView"

    SearchModel {
        id: search
        store: view.store
        player: view.player
        q: view.query
    }

    LyricHitsModel {
        id: lyricHits
        store: view.store
        player: view.player
        ui: view.ui
        q: view.query
        markColor: Theme.ink
    }

    SongMenuPopup {
        id: songMenu
        store: view.store
        player: view.player
        ui: view.ui
    }

    SongListView {
        id: results
        objectName: "searchResults"
        // Rows stay readable in a wide window: centred, no wider than a comfortable line.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: view.ui.wide ? Math.min(view.width, WideLayout.readableWidth) : view.width
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        // Always the same model (empty while browsing): a new model would build a new header,
        // and the field would lose the text being typed.
        model: search.results
        // Scrolling puts the keyboard away.
        onMovementStarted: if (results.headerItem && results.headerItem.searchField.input.activeFocus) results.forceActiveFocus()

        onPlayRequested: row => search.results.play(row)
        onCurrentMenuRequested: view.openCurrentMenu()
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Up && results.currentIndex <= 0) {
                // Up from the first result returns to the field.
                results.currentIndex = -1
                view.focusSearchField()
                event.accepted = true
            }
        }

        header: Column {
            readonly property FilterField searchField: field
            width: results.width
            spacing: 14
            topPadding: 56
            bottomPadding: 10

            Text {
                x: 16
                text: "search"
                color: Theme.ink
                font.pixelSize: 32
                font.family: Typefaces.rounded
                font.weight: Font.Bold
            }

            FilterField {
                id: field
                objectName: "searchField"
                x: 16
                width: parent.width - 32
                height: 44
                placeholder: "what do you want to play?"
                text: view.query
                onTextChanged: view.query = text
                onDownPressed: {
                    if (search.results.count === 0)
                        return
                    results.currentIndex = 0
                    results.forceActiveFocus()
                }
                onAccepted: {
                    if (search.results.count > 0)
                        search.results.play(Math.max(0, results.currentIndex))
                    else if (lyricHits.count > 0)
                        lyricHits.play(0)
                }
            }

            BrowseTiles {
                visible: search.browsing
                width: parent.width
                wide: view.ui.wide
                onPicked: route => view.ui.push(route)
            }

            // Matching eras, then playlists.
            ListView {
                objectName: "chips"
                visible: !search.browsing && (search.eras.length > 0 || search.playlists.length > 0)
                width: parent.width
                height: 36
                orientation: ListView.Horizontal
                spacing: 8
                leftMargin: 16
                rightMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                model: search.eras.map(e => ({ era: true, route: Routes.era(e.key), name: e.key, count: e.count }))
                       .concat(search.playlists.map(p => ({ era: false, route: Routes.playlist(p.id), name: p.name, count: p.count })))
                delegate: Item {
                    id: chip
                    required property var modelData
                    objectName: "chip:" + chip.modelData.name
                    width: chipRow.implicitWidth + 28
                    height: 36
                    GlassCapsule { anchors.fill: parent }
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 7
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: chip.modelData.era ? "square.3.layers.3d" : "music.note.list"
                            size: 15
                            color: Theme.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.name
                            color: Theme.ink
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.count
                            color: Theme.ink3
                            font.pixelSize: 13
                        }
                    }
                    Pressable {
                        anchors.fill: parent
                        name: chip.modelData.name
                        onTapped: view.ui.push(chip.modelData.route)
                    }
                }
            }

            EmptyState {
                objectName: "noResults"
                visible: search.noResults && lyricHits.count === 0
                width: parent.width
                icon: "magnifyingglass"
                title: "no results"
                text: "try a different spelling or a shorter query."
            }
        }

        delegate: SongRow {
            list: search.results
            player: view.player
            store: view.store
            onMenuRequested: (row, item, x, y) => songMenu.openForRow(search.results, row, item, x, y)
        }

        // Below the songs: those whose lyrics hold what was typed.
        footer: Column {
            width: results.width
            topPadding: lyricHits.count > 0 ? 18 : 0
            bottomPadding: view.ui.wide ? 24 : 110

            Text {
                objectName: "inLyrics"
                visible: lyricHits.count > 0
                x: 16
                bottomPadding: 6
                text: "in lyrics"
                color: Theme.ink
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Repeater {
                model: lyricHits
                delegate: LyricHitRow {
                    width: results.width
                    onTapped: lyricHits.play(index)
                }
            }
        }
    }
}
