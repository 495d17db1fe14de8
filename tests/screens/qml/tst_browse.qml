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
            root.width = 430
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

        // A click outside an open menu closes it and does nothing else: the row under the
        // pointer does not play, the tab under it does not switch. The next click acts.
        function test_aClickOutsideAnOpenMenuOnlyClosesIt_data() {
            return [
                { tag: "menu button, then a row", rightClick: false, target: "row" },
                { tag: "right click, then a row", rightClick: true, target: "row" },
                { tag: "menu button, then a tab", rightClick: false, target: "tab" },
            ]
        }
        function test_aClickOutsideAnOpenMenuOnlyClosesIt(data) {
            openShell()
            const page = openList(Routes.cat("misc"))
            if (data.rightClick)
                mouseClick(rowOf(page, 0), 100, 20, Qt.RightButton)
            else
                mouseClick(findChild(rowOf(page, 0), "menuButton"))
            const menu = findChild(page, "songMenu")
            tryCompare(menu, "opened", true)

            // Left of where the menu opens, well outside it.
            const target = data.target === "row" ? rowOf(page, 6) : find("tab-library")
            const at = data.target === "row" ? Qt.point(20, target.height / 2) : Qt.point(target.width / 2, target.height / 2)
            verify(!menu.contentItem.contains(menu.contentItem.mapFromItem(target, at.x, at.y)), "the click is outside the menu")
            mouseClick(target, at.x, at.y)
            tryCompare(menu, "visible", false)
            // Whatever the click could have started has had its chance.
            waitForRendering(test.shell)
            wait(200)
            compare(Rig.player.hasCurrent, false, "the row under the click did not play")
            compare(Rig.ui.tab, 0, "the tab under the click did not switch")

            mouseClick(target, at.x, at.y)
            if (data.target === "row") {
                tryCompare(Rig.player, "hasCurrent", true)
                compare(Number(Rig.player.current.id), page.rows.songIdAt(6))
            } else {
                tryCompare(Rig.ui, "tab", 2)
            }
        }

        // A narrow window and a long sub line with the lyrics mark: the sub text elides, the
        // mark and the menu button stay inside the row, and the button opens the menu.
        function test_aLongSubLineElidesAndTheMenuButtonStays() {
            root.width = 360
            Rig.reset(12, 0, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12])
            for (let id = 1; id <= 12; ++id)
                Rig.setEra(id, "an era whose name runs on far longer than any row is wide")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            const page = openList(Routes.cat("misc"))
            const row = rowOf(page, 2)
            waitForItemPolished(row)
            const button = findChild(row, "menuButton")
            const sub = findChild(row, "rowSub")
            const mark = findChild(row, "rowLyricsMark")
            verify(mark.visible)
            verify(sub.truncated, "the sub line elides")
            const buttonAt = button.mapToItem(row, 0, 0)
            verify(buttonAt.x + button.width <= row.width, "the menu button ends inside the row")
            const markAt = mark.mapToItem(row, 0, 0)
            verify(markAt.x + mark.width <= buttonAt.x, "the lyrics mark ends before the button")

            mouseClick(button)
            tryCompare(findChild(page, "songMenu"), "opened", true)
            compare(Rig.player.hasCurrent, false)
            keyClick(Qt.Key_Escape)
        }

        // A sub line with room to spare is shown whole, the lyrics mark right after it; the
        // era's short spelling is named as the app names it.
        function test_aSubLineThatFitsIsShownWhole_data() {
            return [
                { tag: "phone-shaped", width: 430 },
                { tag: "narrow", width: 360 },
            ]
        }
        function test_aSubLineThatFitsIsShownWhole(data) {
            root.width = data.width
            Rig.reset(12, 0, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12])
            for (let id = 1; id <= 12; ++id)
                Rig.setEra(id, "Go")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            const page = openList(Routes.cat("misc"))
            const row = rowOf(page, 2)
            waitForItemPolished(row)
            const sub = findChild(row, "rowSub")
            const mark = findChild(row, "rowLyricsMark")
            verify(sub.text.endsWith("Glass Orchard"), sub.text)
            verify(mark.visible)
            verify(!sub.truncated, "\"" + sub.text + "\" is cut at " + sub.width + " of " + sub.implicitWidth + " px")
            verify(mark.mapToItem(row, 0, 0).x - (sub.mapToItem(row, 0, 0).x + sub.width) <= 8, "the mark follows the text")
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
            // The queue opens as its own button opens it: rising from the bottom edge to the
            // medium detent.
            const host = find("queueHost")
            compare(host.large, false)
            const card = findChild(host, "sheetCard")
            const rest = host.height - host.sheetHeight
            tryVerify(() => card.y > rest + 1, 1000, "the sheet is on its way up")
            tryCompare(card, "y", rest, 2000)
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

        // Filters on: the header counts what they leave of the list, a filter that leaves
        // nothing says so, and one click lifts them all.
        function test_aFilteredListCountsWhatItShowsAndClearsInOneClick() {
            openShell()
            const page = openList(Routes.cat("misc"))
            const subtitle = findChild(page, "pageSubtitle")
            verify(subtitle.text.startsWith("12 tracks"))
            const clear = findChild(page, "clearFilters")
            verify(!clear.visible)

            mouseClick(findChild(page, "filterField"))
            typeText("song 1")
            tryCompare(page.rows, "count", 4)
            verify(subtitle.text.startsWith("4 of 12 tracks"), subtitle.text)
            verify(clear.visible)

            typeText("9")
            tryCompare(page.rows, "count", 0)
            const empty = findChild(page, "listEmpty")
            tryCompare(empty, "visible", true)
            compare(empty.title, "no matches")
            verify(subtitle.text.startsWith("0 of 12 tracks"), subtitle.text)

            mouseClick(findChild(page, "lyricsButton"))
            verify(page.rows.count === 0)
            mouseClick(clear)
            tryCompare(page.rows, "count", 12)
            compare(findChild(page, "filterField").text, "")
            compare(findChild(page, "lyricsButton").active, false)
            verify(subtitle.text.startsWith("12 tracks"), subtitle.text)
            verify(!clear.visible)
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

        // A click on the tab that is already shown goes back to its root page; a click on
        // another tab keeps that tab's pages.
        // "play" plays what the list shows from its first row, in order; "shuffle" plays it
        // shuffled and leaves shuffle on, kept in the settings.
        function test_playAndShuffleAtTheTopOfAList() {
            openShell()
            const page = openList(Routes.cat("misc"))
            mouseClick(findChild(page, "filterField"))
            typeText("song 1")
            tryCompare(page.rows, "count", 4)
            const shown = [0, 1, 2, 3].map(i => page.rows.songIdAt(i))

            mouseClick(findChild(page, "playAllButton"))
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), shown[0])
            compare(queueIds(), shown)
            compare(Rig.player.shuffle, false)

            mouseClick(findChild(page, "shuffleAllButton"))
            tryCompare(Rig.player, "shuffle", true)
            compare(queueIds().slice().sort(), shown.slice().sort(), "the same songs, shuffled")
            verify(shown.indexOf(Number(Rig.player.current.id)) >= 0)
            compare(Rig.savedSettings().shuffle, true)

            mouseClick(findChild(page, "playAllButton"))
            tryCompare(Rig.player, "shuffle", false)
            compare(queueIds(), shown)
            compare(Rig.savedSettings().shuffle, false)
        }

        function test_clickingTheShownTabReturnsToItsRoot() {
            openShell()
            openList(Routes.cat("misc"))
            const home = find("homeStack")
            compare(home.depth, 2)
            mouseClick(find("tab-search"))
            compare(Rig.ui.tab, 1)
            mouseClick(find("tab-home"))
            compare(Rig.ui.tab, 0)
            compare(home.depth, 2, "coming back to a tab keeps its page")
            mouseClick(find("tab-home"))
            tryCompare(home, "depth", 1)
            compare(Rig.ui.tab, 0)
        }

        // The menu stays inside the window wherever it is asked for, and the keyboard walks it:
        // Down and Up skip the dividers, Enter chooses, Escape closes without choosing.
        function test_theMenuKeepsInsideTheWindowAndTakesTheKeyboard() {
            openShell()
            const page = openList(Routes.cat("misc"))
            const row = rowOf(page, 6)
            const menu = findChild(page, "songMenu")
            const overlay = menu.parent
            mouseClick(row, row.width - 3, row.height - 3, Qt.RightButton)
            tryCompare(menu, "opened", true)
            verify(menu.x + menu.width <= overlay.width - 8, "inside the right edge")
            verify(menu.x >= 8)
            verify(menu.y + menu.height <= overlay.height - 8, "inside the bottom edge")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            compare(Rig.player.hasCurrent, false)

            // The keyboard: the first entry is "play"; two steps down pass "play next" and land on
            // "add to queue"; one more would cross the divider to the next entry.
            mouseClick(row, 30, 30, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(menu.entries[menu.currentIndex].key, "play")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(menu.entries[menu.currentIndex].key, "addToQueue")
            keyClick(Qt.Key_Down)
            compare(menu.entries[menu.currentIndex].key, "like")
            keyClick(Qt.Key_Up)
            compare(menu.entries[menu.currentIndex].key, "addToQueue")
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(menu.entries[menu.currentIndex].key, "play", "the first entry stops Up")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(menu, "visible", false)
            tryCompare(row, "liked", true)
        }

        // One entry is lit at a time, as in a desktop menu: the pointer over an entry makes it
        // the current one, the keys move on from there, and Enter chooses what is lit.
        function test_theMenuLightsOneEntryForPointerAndKeys() {
            openShell()
            const page = openList(Routes.cat("misc"))
            const row = rowOf(page, 1)
            const menu = findChild(page, "songMenu")
            mouseClick(findChild(row, "menuButton"))
            tryCompare(menu, "opened", true)
            const lit = () => menu.entries.map(e => e.key).filter(key => {
                const light = key === "divider" ? null : findChild(menu.entryItem(key), "menuEntryLight")
                return light !== null && light.visible
            })
            compare(lit(), ["play"])
            const queueEntry = menu.entryItem("addToQueue")
            wait(300) // a person's pointer moves after the menu is up
            mouseMove(queueEntry, queueEntry.width / 2, queueEntry.height / 2)
            mouseMove(queueEntry, queueEntry.width / 2 + 4, queueEntry.height / 2)
            tryCompare(menu.entries[menu.currentIndex], "key", "addToQueue")
            compare(lit(), ["addToQueue"])
            keyClick(Qt.Key_Down)
            compare(lit(), ["like"], "the key moves the one light")
            keyClick(Qt.Key_Return)
            tryCompare(menu, "visible", false)
            tryCompare(row, "liked", true)
        }

        // Search: eras and playlists matching the query share one row of chips, each with its
        // count, and a chip opens its page.
        function test_searchChipsMergeErasAndPlaylists() {
            Rig.reset(12)
            for (let id = 1; id <= 3; ++id)
                Rig.setEra(id, "Glass Orchard")
            Rig.setEra(4, "GO")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            Rig.ui.newPlaylistFor = [5, 6]
            tryVerify(() => find("newPlaylistPrompt").item !== null)
            const prompt = find("newPlaylistPrompt").item
            mouseClick(findChild(prompt, "promptField"))
            typeText("glass jams")
            keyClick(Qt.Key_Return)
            compare(Rig.playlistNames(), ["glass jams"])

            mouseClick(find("tab-search"))
            const view = find("searchView")
            mouseClick(findChild(view, "searchField"))
            typeText("glass")
            let era = null, playlist = null
            tryVerify(() => (era = findChild(view, "chip:Glass Orchard")) !== null && era.visible)
            tryVerify(() => (playlist = findChild(view, "chip:glass jams")) !== null && playlist.visible)
            compare(era.modelData.count, 4, "both spellings of the era in one chip")
            compare(playlist.modelData.count, 2)
            verify(era.parent === playlist.parent, "one row of chips")
            mouseClick(era)
            tryCompare(find("searchStack"), "depth", 2)
            compare(find("searchStack").currentPage.route.name, "era")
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
