import QtQuick
import QtQuick.Controls
import QtTest
import Aurelin
import AurelinTest

// The home screen as a person meets it: a card plays its shelf, a jump tile plays what was
// played lately, "show all" opens the whole list, and offline it offers only what is here.
Item {
    id: root
    width: 430
    height: 932

    Component {
        id: shellComponent
        AppShell {
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        id: test
        name: "Home"
        when: windowShown

        property AppShell shell: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
        }

        // Twelve songs, the first three played (the third most often).
        function openHome() {
            Rig.reset(12)
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            verify(test.shell)
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            Rig.countPlaysOfFirstSongs(3)
            const home = find("homeView")
            tryVerify(() => findChild(home, "jumpTile:2") !== null)
            waitForRendering(home)
            return home
        }

        function find(name) {
            let item = null
            tryVerify(() => (item = findChild(root.Window.window.contentItem, name)) !== null, 3000, "no item named " + name)
            return item
        }

        function queueIds() {
            return Rig.player.queue.map(id => Number(id))
        }

        function test_aCardPlaysItsShelfFromThatCard() {
            const home = openHome()
            const card = findChild(home, "songCard:1")
            verify(card)
            mouseClick(card, card.width / 2, card.width / 2)
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), card.list.songIdAt(1))
            const shelf = []
            for (let i = 0; i < card.list.count; ++i)
                shelf.push(card.list.songIdAt(i))
            compare(queueIds(), shelf)
            compare(Rig.player.ctxLabel, "recently uploaded")
            tryCompare(card, "current", true)
        }

        function test_aJumpTilePlaysWhatWasPlayedLately() {
            const home = openHome()
            const tile = findChild(home, "jumpTile:1")
            mouseClick(tile)
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), tile.list.songIdAt(1))
            compare(queueIds().length, 3)
            tryCompare(tile, "current", true)
        }

        function test_showAllOpensTheWholeList() {
            const home = openHome()
            const showAll = findChild(home, "showAll")
            verify(showAll.visible)
            mouseClick(showAll)
            const stack = find("homeStack")
            tryCompare(stack, "depth", 2)
            compare(stack.currentPage.route.name, "recent")
            tryVerify(() => stack.currentPage.rows.count === 3)
        }

        // Offline: a capsule leads to the downloads, and "jump back in" offers only songs on
        // this computer.
        function test_offlineShowsTheCapsuleAndOnlyWhatIsHere() {
            const home = openHome()
            const capsule = find("offlineCapsule")
            verify(!capsule.visible)
            const played = findChild(home, "jumpTile:0").list.songIdAt(0)
            Rig.store.setOfflineOnly(true)
            tryCompare(capsule, "visible", true)
            tryVerify(() => findChild(home, "jumpTile:0") === null, 2000, "nothing played is here")

            Rig.markDownloaded(played)
            tryVerify(() => findChild(home, "jumpTile:0") !== null)
            compare(findChild(home, "jumpTile:0").list.songIdAt(0), played)
            compare(findChild(home, "jumpTile:1"), null)

            waitForRendering(home)
            mouseClick(capsule)
            const stack = find("homeStack")
            tryCompare(stack, "depth", 2)
            compare(stack.currentPage.route.name, "downloads")
        }

        // Songs a sync brought while the home was away: the library tab counts them, lists mark
        // them and the home shows them on a shelf of their own, newest first; once the home has
        // been looked at with the shelf in sight and then left, they are seen.
        function test_theHomeShowsTheSongsASyncAdded() {
            Rig.reset(12, 10)
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            verify(test.shell)
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            // Enough on the home to scroll past the top.
            Rig.countPlaysOfFirstSongs(6)
            const shelf = find("arrivalsShelf")
            tryVerify(() => findChild(find("homeView"), "songCard:0") !== null)
            verify(!shelf.visible, "nothing is new at the first start")

            Rig.ui.pickTab(2)
            const count = find("newSongsText")
            compare(count.text, "")
            Rig.store.requestSync(true)
            tryCompare(count, "text", "2 new songs", 3000)
            verify(find("newSongsCapsule").visible)
            // The library tab carries the count too, seen from any tab.
            const libraryTab = find("tab-library")
            const badge = findChild(libraryTab, "tabBadge")
            verify(badge.visible)
            compare(findChild(badge, "countBadgeText").text, "2")
            compare(libraryTab.Accessible.name, "library, 2 new")
            verify(!findChild(find("tab-home"), "tabBadge").visible)

            Rig.ui.push(Routes.cat("all"))
            const stack = find("libraryStack")
            tryCompare(stack, "depth", 2)
            const marks = {}
            tryVerify(() => {
                for (let i = 0; i < 12; ++i) {
                    const row = findChild(stack.currentPage, "songRow:" + i)
                    if (row)
                        marks[Number(row.songId)] = findChild(row, "rowNewMark").visible
                }
                return marks[11] !== undefined && marks[1] !== undefined
            })
            verify(marks[11], "a new song is marked")
            verify(!marks[1], "a song held before is not")
            Rig.ui.back()
            tryCompare(stack, "depth", 1)

            Rig.ui.pickTab(0)
            tryCompare(shelf, "visible", true)
            const shown = []
            for (let i = 0; i < shelf.songs.count; ++i)
                shown.push(shelf.songs.songIdAt(i))
            compare(shown, [11, 12])
            compare(shelf.songs.label, "new in the vault")
            waitForRendering(shelf)

            // A home scrolled past the shelf is no look at its songs.
            const home = find("homeView")
            tryVerify(() => {
                home.contentY = Math.max(0, home.contentHeight - home.height)
                return shelf.y + shelf.height < home.contentY
            }, 3000, "the shelf is scrolled out of sight")
            wait(2500)
            Rig.ui.pickTab(2)
            compare(count.text, "2 new songs")
            Rig.ui.pickTab(0)
            home.contentY = 0

            // Looked at for a moment, then left.
            wait(2500)
            verify(shelf.visible, "the shelf stays while the home is in view")
            Rig.ui.pickTab(2)
            tryCompare(count, "text", "")
            verify(!badge.visible, "seen songs leave the tab's count")
            Rig.ui.pickTab(0)
            tryCompare(shelf, "visible", false)
        }
    }
}
