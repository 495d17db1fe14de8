import QtQuick
import Aurelin

// A heading and a strip of song cards, three to a width (as many as fit, in a wide window),
// snapping to cards. Draws nothing at all when its list is empty.
Column {
    id: shelf

    property string title
    property var route
    property string badge
    required property SongListModel songs
    required property Player player
    property UIState ui: null
    property bool wide: false

    signal menuRequested(SongListModel list, int row, Item item, real x, real y)

    readonly property real cardWidth: shelf.wide ? WideLayout.cardWidthFor(shelf.width - 32, 16)
                                                 : Math.max(40, (shelf.width - 32 - 32) / 3)

    visible: shelf.songs.count > 0
    height: visible ? implicitHeight : 0
    bottomPadding: visible ? 22 : 0

    SectionHead {
        width: shelf.width
        title: shelf.title
        route: shelf.route
        ui: shelf.ui
    }

    ListView {
        id: strip
        objectName: "shelfStrip"
        width: shelf.width
        height: shelf.cardWidth + 30
        orientation: ListView.Horizontal
        spacing: 16
        leftMargin: 16
        rightMargin: 16
        snapMode: ListView.SnapToItem
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: Math.round(shelf.cardWidth)
        model: shelf.songs

        delegate: SongCard {
            width: shelf.cardWidth
            list: shelf.songs
            player: shelf.player
            badge: shelf.badge
            onMenuRequested: (row, item, x, y) => shelf.menuRequested(shelf.songs, row, item, x, y)
        }
    }
}
