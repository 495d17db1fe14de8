import QtQuick
import Aurelin

// The song menu of every row, card and tile: entries as they stand when it opens.
MenuPanel {
    id: root
    objectName: "songMenu"

    required property AppStore store
    required property Player player
    required property UIState ui
    // Given on the now-playing screen: the playing song's menu then offers the sleep timer.
    property SleepTimer sleepTimer: null

    signal sleepTimerRequested()

    // A song shown in a list, at a row of it.
    function openForRow(list, row, item, x, y) {
        menu.list = list
        menu.row = row
        menu.songId = 0
        root.show(item, x, y)
    }
    // A song by itself ("play" plays it alone).
    function openForSong(songId, item, x, y) {
        menu.list = null
        menu.row = -1
        menu.songId = songId
        root.show(item, x, y)
    }
    function show(item, x, y) {
        menu.refresh()
        root.entries = menu.entries
        root.openAt(item, x, y)
        root.openedAt = Qt.point(root.x, root.y)
    }

    onChosen: entry => menu.trigger(entry.key)

    // Where the menu was opened, for the versions menu that follows it.
    property point openedAt: Qt.point(0, 0)

    SongMenu {
        id: menu
        store: root.store
        player: root.player
        ui: root.ui
        sleepTimer: root.sleepTimer
        onSleepTimerRequested: root.sleepTimerRequested()
        // Opened once the song menu has gone, at the same place.
        onVersionsRequested: {
            versionsMenu.entries = menu.versionEntries
            versionsMenu.openAt(root.parent, root.openedAt.x, root.openedAt.y)
        }
    }

    MenuPanel {
        id: versionsMenu
        objectName: "versionsMenu"
        // Wider than the song menu: titles of versions differ at their ends.
        width: Math.min(340, root.parent ? root.parent.width - 16 : 340)
        showChecks: true
        onChosen: entry => menu.triggerVersion(entry.key)
    }
}
