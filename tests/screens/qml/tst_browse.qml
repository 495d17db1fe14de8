import QtQuick
import QtQuick.Controls
import QtTest
import Aurelin
import AurelinTest

// The browsing screens driven as a person would: rows, the song menu, swipes, a list's filter,
// search and its keyboard.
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
        name: "Browse"
        when: windowShown

        property AppShell shell: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
        }

        // A shell over an archive of twelve songs ("song 1" ... "song 12"), synced, splash gone.
        function openShell() {
            Rig.reset(12)
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            verify(test.shell)
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            waitForRendering(test.shell) // laid out and drawn, as a person sees it before clicking
            return test.shell
        }

        // Anything in the window, menus included (they live in the window's overlay).
        function find(name) {
            const item = findChild(root.Window.window.contentItem, name)
            verify(item, "no item named " + name)
            return item
        }

        // An entry of the open song menu; null when the menu has none with that key.
        function menuEntry(key) {
            const menu = findChild(test.shell.currentStack.currentPage, "songMenu")
            verify(menu)
            tryCompare(menu, "opened", true)
            return menu.entryItem(key)
        }

        function openList(route) {
            Rig.ui.push(route)
            tryVerify(() => test.shell.currentStack.currentPage && test.shell.currentStack.currentPage.objectName === "trackListPage")
            const page = test.shell.currentStack.currentPage
            // The page takes input once it has slid in.
            tryVerify(() => page.StackView.status === StackView.Active && !page.StackView.view.busy)
            tryVerify(() => page.rows.count > 0 || findChild(page, "listEmpty").visible)
            waitForRendering(page)
            return page
        }

        function rowOf(page, index) {
            let row = null
            tryVerify(() => (row = findChild(page, "songRow:" + index)) !== null)
            return row
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c === " " ? Qt.Key_Space : c)
        }

        function queueIds() {
            return Rig.player.queue.map(id => Number(id))
        }

        function test_aTappedRowPlaysTheListFromThatRow() {
            openShell()
            const page = openList(Routes.cat("misc"))
            compare(page.rows.count, 12)
            mouseClick(rowOf(page, 3))
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), page.rows.songIdAt(3))
            const expected = []
            for (let i = 0; i < page.rows.count; ++i)
                expected.push(page.rows.songIdAt(i))
            compare(queueIds(), expected)
            compare(Rig.player.ctxLabel, "miscellaneous")
            tryCompare(rowOf(page, 3), "current", true)
        }

        function test_theCurrentRowPausesAndResumesWithoutTouchingTheQueue() {
            openShell()
            const page = openList(Routes.cat("misc"))
            mouseClick(rowOf(page, 2))
            tryCompare(Rig.player, "hasCurrent", true)
            Rig.setAudioPlaying(true)
            const queue = queueIds()
            const index = Rig.player.qIndex
            Rig.takeAudioCalls()

            mouseClick(rowOf(page, 2))
            compare(Rig.takeAudioCalls(), ["pause"])
            Rig.setAudioPlaying(false)
            mouseClick(rowOf(page, 2))
            compare(Rig.takeAudioCalls(), ["play"])
            compare(queueIds(), queue)
            compare(Rig.player.qIndex, index)
        }

        function test_theMenuFollowsTheSongsDownloadState_data() {
            return [
                { tag: "plain", prepare: id => {}, present: "download", label: "download", absent: "removeDownload" },
                { tag: "downloading", prepare: id => Rig.setDownloadProgress(id, 0.4), present: "download", label: "downloading…", absent: "removeDownload" },
                { tag: "downloaded", prepare: id => Rig.markDownloaded(id), present: "removeDownload", label: "remove download", absent: "download" },
            ]
        }
        function test_theMenuFollowsTheSongsDownloadState(data) {
            openShell()
            const page = openList(Routes.cat("misc"))
            data.prepare(page.rows.songIdAt(0))
            mouseClick(rowOf(page, 0), 100, 20, Qt.RightButton)
            const entry = menuEntry(data.present)
            verify(entry)
            compare(entry.modelData.label, data.label)
            verify(!menuEntry(data.absent))
            // The row shows the same state.
            compare(rowOf(page, 0).downloaded, data.tag === "downloaded")
            compare(rowOf(page, 0).progress >= 0, data.tag === "downloading")
            keyClick(Qt.Key_Escape)
        }

        function test_theMenuButtonOpensTheSameMenuAndItsEntriesAct() {
            openShell()
            const page = openList(Routes.cat("misc"))
            const id = page.rows.songIdAt(1)
            mouseClick(findChild(rowOf(page, 1), "menuButton"))
            const like = menuEntry("like")
            compare(like.modelData.label, "save to liked songs")
            mouseClick(like)
            tryCompare(rowOf(page, 1), "liked", true)
            // "view queue" belongs to the playing song only.
            mouseClick(findChild(rowOf(page, 1), "menuButton"))
            verify(!menuEntry("viewQueue"))
            keyClick(Qt.Key_Escape)
            mouseClick(rowOf(page, 1))
            tryCompare(Rig.player, "hasCurrent", true)
            mouseClick(findChild(rowOf(page, 1), "menuButton"))
            mouseClick(menuEntry("viewQueue"))
            compare(Rig.ui.nowPlaying, true)
            compare(Rig.ui.queueSheet, true)
            compare(Number(Rig.player.current.id), id)
        }

        function test_swipesQueueAndLike() {
            openShell()
            const page = openList(Routes.cat("misc"))
            mouseClick(rowOf(page, 0))
            tryCompare(Rig.player, "hasCurrent", true)
            const row = rowOf(page, 5)
            const id = page.rows.songIdAt(5)

            mouseDrag(row, 40, 30, row.width - 20, 0, Qt.LeftButton, Qt.NoModifier, 30)
            tryVerify(() => queueIds().filter(q => q === id).length === 2, 2000, "the swiped song is queued after the current one")
            tryCompare(row.face, "x", 0)

            compare(Rig.player.current.id, page.rows.songIdAt(0), "a swipe is not a tap")

            // The same row again, the other way: a press right after a swipe has closed.
            mouseDrag(row, row.width - 80, 30, -(row.width - 20), 0, Qt.LeftButton, Qt.NoModifier, 30)
            tryCompare(row, "liked", true)
            tryCompare(row.face, "x", 0)

            // A short drag springs back and does nothing.
            const queued = queueIds().length
            mouseDrag(row, 40, 30, 60, 0, Qt.LeftButton, Qt.NoModifier, 30)
            tryCompare(row.face, "x", 0)
            compare(queueIds().length, queued)
            compare(row.liked, true)
        }

        function test_aListsFilterNarrowsItAndIsKeptForTheRun() {
            openShell()
            let page = openList(Routes.cat("misc"))
            const field = findChild(page, "filterField")
            mouseClick(field)
            typeText("song 1")
            tryCompare(page.rows, "count", 4) // song 1, 10, 11, 12
            Rig.ui.back()
            tryCompare(test.shell.currentStack, "depth", 1)

            page = openList(Routes.cat("misc"))
            compare(findChild(page, "filterField").text, "song 1")
            compare(page.rows.count, 4)
            Rig.ui.back()
            tryCompare(test.shell.currentStack, "depth", 1)

            page = openList(Routes.cat("all"))
            compare(findChild(page, "filterField").text, "")
            compare(page.rows.count, 12)
        }

        function test_searchKeepsItsPathAndClearingReturnsToTheGrid() {
            openShell()
            mouseClick(find("tab-search"))
            const view = find("searchView")
            const field = findChild(view, "searchField")
            mouseClick(field)
            typeText("song")
            tryCompare(view, "query", "song")
            tryVerify(() => findChild(view, "searchResults").count === 12)
            verify(!findChild(view, "browseTile:all").visible)

            Rig.ui.push(Routes.cat("misc"))
            tryCompare(find("searchStack"), "depth", 2)
            Rig.ui.back()
            tryCompare(find("searchStack"), "depth", 1)
            tryVerify(() => !view.StackView.view.busy)
            compare(view.query, "song")

            mouseClick(findChild(field, "clearButton"))
            compare(view.query, "")
            tryCompare(findChild(view, "browseTile:all"), "visible", true)
            compare(find("searchStack").depth, 1)
        }

        function test_downFromTheSearchFieldAndEnterPlays() {
            openShell()
            mouseClick(find("tab-search"))
            const view = find("searchView")
            mouseClick(findChild(view, "searchField"))
            typeText("song 1")
            const results = findChild(view, "searchResults")
            tryVerify(() => results.count > 1)
            keyClick(Qt.Key_Down)
            compare(results.currentIndex, 0)
            keyClick(Qt.Key_Down)
            compare(results.currentIndex, 1)
            keyClick(Qt.Key_Return)
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), results.model.songIdAt(1))
            compare(Rig.player.ctxLabel, "search")

            // Up from the first result returns to the field; Shift+F10 opens a row's menu (the
            // results' own key handling and the list's shared one both apply).
            keyClick(Qt.Key_Up)
            compare(results.currentIndex, 0)
            keyClick(Qt.Key_Up)
            compare(results.currentIndex, -1)
            verify(findChild(view, "searchField").input.activeFocus)
            keyClick(Qt.Key_Down)
            compare(results.currentIndex, 0)
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            verify(menuEntry("play"))
        }

        // A track list page: Down selects, Enter plays the selected row, the menu key opens
        // its menu.
        function test_trackListTakesTheKeyboard() {
            openShell()
            const list = findChild(openList(Routes.cat("misc")), "trackList")
            tryVerify(() => list.count > 2)
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Enter)
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), list.model.songIdAt(1))
            keyClick(Qt.Key_Menu)
            verify(menuEntry("play"))
        }

        // The home's most played rows are a list for the keyboard too: Tab reaches it, Down
        // selects, Enter plays the selected row, Shift+F10 opens its menu.
        function test_mostPlayedRowsTakeTheKeyboard() {
            openShell()
            Rig.countPlaysOfFirstSongs(3)
            const list = find("mostPlayedList")
            tryCompare(list, "count", 3)
            for (let i = 0; i < 60 && !list.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(list.activeFocus)
            compare(list.currentIndex, 0)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Return)
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), list.model.songIdAt(1))
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            verify(menuEntry("play"))
        }

        function test_theBrowseGridOpensACategory() {
            openShell()
            mouseClick(find("tab-search"))
            mouseClick(find("browseTile:sessions"))
            tryCompare(find("searchStack"), "depth", 2)
            const page = find("searchStack").currentPage
            compare(findChild(page, "pageTitle").text, "studio sessions")
            tryVerify(() => findChild(page, "listEmpty").visible)
        }
    }
}
