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

    // The first card in view, kept through a resize: the strip lays its cards out anew at the
    // new width, and would otherwise keep neither its start nor the card a person scrolled to.
    property int firstInView: 0
    function restorePosition() {
        if (shelf.firstInView <= 0)
            strip.positionViewAtBeginning()
        else
            strip.positionViewAtIndex(Math.min(shelf.firstInView, strip.count - 1), ListView.Beginning)
    }
    onCardWidthChanged: if (shelf.visible) Qt.callLater(shelf.restorePosition)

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
        // The room before the first card and after the last, as a header and a footer: a strip
        // snapping to its cards keeps those where it would put margins at its edge (after a
        // resize or a flick back to the start), and the first card's shadow off the edge.
        header: Item { width: 16; height: 1 }
        footer: Item { width: 16; height: 1 }
        snapMode: ListView.SnapToItem
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: Math.round(shelf.cardWidth)
        model: shelf.songs
        onMovementEnded: shelf.firstInView = Math.max(0, strip.indexAt(strip.contentX + 8, 8))

        delegate: SongCard {
            width: shelf.cardWidth
            list: shelf.songs
            player: shelf.player
            badge: shelf.badge
            onMenuRequested: (row, item, x, y) => shelf.menuRequested(shelf.songs, row, item, x, y)
        }
    }
}
