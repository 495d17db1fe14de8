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
    }
}
