import QtQuick
import QtTest
import Aurelin
import AurelinTest

// The window of a computer: the sidebar, the transport bar, the docked pane, grids that use
// the width, and the way back and forth across the breakpoint to the phone layout.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: shellComponent
        AppShell {
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        id: test
        name: "Wide"
        when: windowShown

        property AppShell shell: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
            root.width = 1280
            root.height = 800
        }

        // A shell over a saved catalog, started, splash gone. fresh false keeps the rig's data
        // folder: the next run of the player over the same files.
        function openShell(fresh = true) {
            if (fresh)
                Rig.reset(8, 8)
            else if (test.shell)
                test.shell.destroy()
            test.shell = createTemporaryObject(shellComponent, root,
                                               { store: Rig.store, player: Rig.player, ui: Rig.ui })
            verify(test.shell)
            test.shell.forceActiveFocus()
            if (fresh)
                Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            waitForRendering(test.shell)
            return test.shell
        }

        function find(name, within) {
            const item = findChild(within || test.shell, name)
            verify(item, "no item named " + name)
            return item
        }

        // The first item named so that shows and holds something, depth first.
        function findShown(item, name) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible)
                    continue
                if (child.objectName === name && child.count > 0)
                    return child
                const inner = findShown(child, name)
                if (inner)
                    return inner
            }
            return null
        }

        // Which part of the window an item belongs to.
        function regionOf(item) {
            for (let it = item; it; it = it.parent) {
                if (it.objectName === "sidebar" || it.objectName === "transportBar")
                    return it.objectName
                if (it.objectName === "homeStack")
                    return "content"
            }
            return ""
        }

        function makePlaylist(name, ids) {
            Rig.ui.newPlaylistFor = ids
            Shell.createPlaylist(Rig.store, Rig.ui, name)
            return Rig.playlistAt(Rig.playlistNames().indexOf(name))
        }

        // Songs a sync brought since the home was last looked at are counted on the library line.
        function test_sidebarCountsTheNewSongs() {
            Rig.reset(10, 8)
            test.shell = createTemporaryObject(shellComponent, root,
                                               { store: Rig.store, player: Rig.player, ui: Rig.ui })
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            const line = find("sidebar-library")
            const badge = find("sidebarBadge", line)
            verify(!badge.visible, "nothing is new at the first start")
            Rig.store.requestSync(true)
            tryCompare(badge, "visible", true, 3000)
            compare(find("countBadgeText", badge).text, "2")
            compare(line.Accessible.name, "library, 2 new")
            verify(!find("sidebarBadge", find("sidebar-home")).visible)
        }

        function test_sidebarOpensEachDestination() {
            openShell()
            const list = makePlaylist("night drive", [2, 3])
            verify(Rig.ui.wide)
            verify(!find("tabBar").visible, "the sidebar, not the tab bar")
            verify(!find("miniPlayerSlot").visible)

            const destinations = [["home", "homeStack"], ["search", "searchStack"],
                                  ["library", "libraryStack"], ["settings", "settingsStack"]]
            for (let i = 0; i < destinations.length; ++i) {
                const item = find("sidebar-" + destinations[i][0])
                mouseClick(item)
                compare(Rig.ui.tab, i, destinations[i][0])
                verify(item.selected)
                tryVerify(() => find(destinations[i][1]).currentPage !== null)
                compare(item.Accessible.name, destinations[i][0])
            }

            // A library shortcut opens its page on the library tab, lit in the sidebar.
            mouseClick(find("sidebar-home"))
            const liked = find("sidebar-liked songs")
            mouseClick(liked)
            compare(Rig.ui.tab, 2)
            const library = find("libraryStack")
            tryCompare(library, "depth", 2)
            compare(library.currentPage.route.name, "liked")
            verify(liked.selected)
            verify(!find("sidebar-library").selected, "the shortcut is lit, not the tab")

            // A playlist replaces it rather than piling up.
            mouseClick(find("sidebarPlaylist:night drive"))
            tryCompare(library, "depth", 2)
            compare(library.currentPage.route.name, "playlist")
            compare(library.currentPage.route.payload, list.id)
            verify(find("sidebarPlaylist:night drive").selected)
            verify(!liked.selected)

            // The keys pick the same destinations.
            for (let key = 0; key < 4; ++key) {
                keyClick(Qt.Key_1 + key, Qt.ControlModifier)
                compare(Rig.ui.tab, key)
            }
        }

        function test_sidebarFoldsAndRemembers() {
            openShell()
            const sidebar = find("sidebar")
            const home = find("sidebar-home")
            compare(sidebar.collapsed, false)
            const foldButton = find("sidebarCollapse")
            compare(foldButton.Accessible.name, "collapse sidebar")
            mouseClick(foldButton)
            verify(sidebar.collapsed)
            tryCompare(sidebar, "width", WideLayout.sidebarCollapsedWidth)
            // Icons only: the content takes the room.
            compare(find("homeStack").parent.x, WideLayout.sidebarCollapsedWidth)
            compare(home.Accessible.name, "home", "still named for assistive technology")

            // The next run finds it folded.
            openShell(false)
            verify(find("sidebar").collapsed)
            mouseClick(find("sidebarCollapse"))
            openShell(false)
            verify(!find("sidebar").collapsed)
        }

        function test_crossingTheBreakpointKeepsEverything() {
            openShell()
            Rig.playFirstSongs(3)
            Rig.setAudioPlaying(true)
            Rig.takeAudioCalls()
            const home = find("homeStack")
            Rig.ui.push(Routes.era("after hours"))
            tryCompare(home, "depth", 2)
            mouseClick(find("sidebar-library"))
            Rig.ui.push(Routes.liked())
            tryCompare(find("libraryStack"), "depth", 2)
            Rig.ui.playlistPicker = [1, 2]
            tryCompare(find("pickerHost"), "visible", true)

            // Into the wide layout at 900, out of it below 860. The sidebar and the transport
            // bar are kept while hidden, not made again.
            const sidebar = find("sidebar")
            const transportBar = find("transportBar")
            const widths = [600, 1280, 899, 860, 859, 880, 899, 900, 1280]
            const wideAfter = [false, true, true, true, false, false, false, true, true]
            for (let i = 0; i < widths.length; ++i) {
                root.width = widths[i]
                compare(Rig.ui.wide, wideAfter[i], widths[i] + " px")
                compare(find("tabBar").visible, !wideAfter[i])
                compare(find("sidebarSlot").visible, wideAfter[i])
                compare(find("transportSlot").visible, wideAfter[i])
                compare(find("transportSlot").height, wideAfter[i] ? transportBar.implicitHeight : 0)
                compare(find("sidebar"), sidebar)
                compare(find("transportBar"), transportBar)
                compare(home.depth, 2, "home keeps its page")
                compare(home.currentPage.route.payload, "after hours")
                compare(find("libraryStack").depth, 2)
                compare(Rig.ui.tab, 2)
                verify(find("pickerHost").open, "the sheet stays open")
                verify(find("pickerHost").visible)
                compare(Rig.player.qIndex, 0)
                compare(Rig.player.state, Player.Playing)
            }
            compare(Rig.takeAudioCalls(), [], "the audio was never touched")
        }

        // A window opened phone-shaped makes the wide layout's parts while it idles, hidden,
        // so its first crossing only shows them.
        function test_widePartsMadeAheadInAPhoneWindow() {
            root.width = 430
            openShell()
            verify(!Rig.ui.wide)
            const slot = find("sidebarSlot")
            tryCompare(slot, "status", Loader.Ready, 8000)
            tryCompare(find("transportSlot"), "status", Loader.Ready, 3000)
            const sidebar = find("sidebar")
            verify(!slot.visible)
            compare(find("transportSlot").height, 0)
            compare(find("homeStack").parent.x, 0, "the content keeps the whole width")
            root.width = 1280
            verify(slot.visible)
            compare(find("sidebar"), sidebar)
            compare(find("homeStack").parent.x, sidebar.width)
        }

        function test_searchTextSurvivesTheCrossing() {
            openShell()
            keySequence(StandardKey.Find)
            for (const key of "song")
                keyClick(key)
            compare(find("searchField").text, "song")
            const view = find("searchView")
            tryCompare(view, "query", "song")
            const found = find("searchResults").count
            root.width = 500
            verify(!Rig.ui.wide)
            compare(find("searchField").text, "song")
            compare(view.query, "song")
            compare(find("searchResults").count, found)
            root.width = 1280
            compare(find("searchField").text, "song")
            compare(find("searchView"), view, "the same page, not a new one")
        }

        function test_transportBarDrivesThePlayer() {
            openShell()
            verify(!find("transportTitle").visible, "nothing playing, nothing named")
            Rig.playFirstSongs(3)
            Rig.setAudioPlaying(true)
            Rig.tickAudio(30, 120)
            Rig.takeAudioCalls()
            tryCompare(find("transportTitle"), "text", Rig.player.current.nm)
            compare(find("transportElapsed").text, "0:30")
            compare(find("transportRemaining").text, "-1:30")

            // A click at three quarters of the seek bar seeks there.
            const seek = find("transportSeek")
            const at = seek.leftPadding + seek.availableWidth * 0.75
            mousePress(seek, at - 20, seek.height / 2)
            mouseMove(seek, at - 10, seek.height / 2)
            mouseMove(seek, at, seek.height / 2)
            verify(["1:29", "1:30", "1:31"].includes(find("transportElapsed").text), "the drag shows where it would go")
            mouseRelease(seek, at, seek.height / 2)
            tryVerify(() => Math.abs(Rig.player.currentTime - 90) < 4, 2000, "seeked to " + Rig.player.currentTime)

            Rig.takeAudioCalls()

            mouseClick(find("transportPlayPause"))
            compare(Rig.takeAudioCalls(), ["pause"])
            mouseClick(find("transportNext"))
            compare(Rig.player.qIndex, 1)
            mouseClick(find("transportPrevious"))
            compare(Rig.player.qIndex, 0)

            mouseClick(find("transportShuffle"))
            verify(Rig.player.shuffle)
            compare(Rig.savedSettings().shuffle, true)
            mouseClick(find("transportRepeat"))
            compare(Rig.player.repeatMode, "all")

            const like = find("transportLike")
            mouseClick(like)
            compare(like.text, "unlike")

            mouseClick(find("transportOpen"))
            verify(Rig.ui.nowPlaying)
        }

        // A running sleep timer counts down in the transport bar too, which offers its
        // choices, turning it off among them.
        function test_transportBarShowsTheSleepTimer() {
            openShell()
            Rig.playFirstSongs(3)
            Rig.setAudioPlaying(true)
            const countdown = find("transportSleepCountdown")
            verify(!countdown.visible)
            Rig.player.sleepTimer.choose("15")
            tryCompare(countdown, "visible", true)
            compare(find("sleepCountdownText", countdown).text, "15:00")
            // Polished, not rendered: waiting for a frame while the player animates races the
            // render thread's frame signal against the waiting spy's end.
            waitForItemPolished(countdown.parent) // the bar's row places it once it shows

            mouseClick(countdown)
            const choices = find("sleepTimerMenu", find("transportBar"))
            tryCompare(choices, "opened", true)
            verify(choices.y + choices.height <= countdown.mapToItem(null, 0, 0).y, "the choices open above the bar")
            waitForItemPolished(choices.contentItem)
            mouseClick(choices.entryItem("off"))
            verify(!Rig.player.sleepTimer.active)
            tryCompare(countdown, "visible", false)
        }

        // The bar's cover is the picture the player already holds, ready at once; the
        // archive is not asked for it again.
        function test_transportCoverIsThePlayersOwnPicture() {
            Rig.reset(3)
            for (let id = 1; id <= 3; ++id)
                Rig.setEra(id, "Glass Orchard")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            Rig.playFirstSongs(2)
            const cover = find("transportArtwork")
            tryVerify(() => {
                const image = findChild(cover, "artworkImage")
                return String(image.source).startsWith("image://player/artwork/") && image.status === Image.Ready
                    && image.implicitWidth > 1 && !findChild(cover, "artworkPlaceholder").visible
            }, 5000, "the transport bar's cover")
        }

        function test_dockedPaneShowsQueueOrLyricsAndKeepsItsWidth() {
            openShell()
            Rig.playFirstSongs(4)
            const slot = find("paneSlot")
            verify(!slot.active)
            mouseClick(find("transportQueue"))
            tryCompare(slot, "active", true)
            const pane = find("dockedPane")
            compare(pane.showing, "queue")
            const queue = find("queueList", pane)
            tryCompare(queue, "count", 4)
            // The content gives the pane its room.
            const content = find("homeStack").parent
            compare(content.x + content.width, slot.x)

            mouseClick(find("transportLyrics"))
            compare(pane.showing, "lyrics")
            verify(findChild(pane, "nudgeEarlier"), "the lyrics panel, with its nudges")
            mouseClick(find("paneShow-queue"))
            compare(pane.showing, "queue")

            // Drag the splitter 100 px to the left: 100 px wider, kept once let go.
            const before = pane.width
            const edge = slot.x
            mousePress(root, edge, 300)
            for (let step = 1; step <= 10; ++step)
                mouseMove(root, edge - step * 10, 300)
            compare(pane.width, before + 100, "follows the pointer while held")
            mouseRelease(root, edge - 100, 300)
            compare(pane.width, before + 100)
            compare(find("windowPrefs").paneWidth, before + 100)

            // Too narrow for the pane: it steps aside, the switches open the full screen's own.
            root.width = 1100
            verify(!slot.active)
            mouseClick(find("transportQueue"))
            verify(Rig.ui.nowPlaying)
            verify(Rig.ui.queueSheet)
            Rig.ui.queueSheet = false
            Rig.ui.nowPlaying = false
            root.width = 1280
            tryCompare(slot, "active", true)

            // The next run docks the same pane at the same width; closing it is kept too.
            openShell(false)
            tryCompare(find("paneSlot"), "active", true)
            compare(find("dockedPane").width, before + 100)
            mouseClick(find("paneClose"))
            verify(!find("paneSlot").active)
            openShell(false)
            verify(!find("paneSlot").active)
        }

        function test_gridsAddColumnsWithinTheCardRange() {
            openShell()
            const strip = findShown(find("homeView"), "shelfStrip")
            verify(strip, "a shelf with cards")
            for (const width of [1280, 1920, 900]) {
                root.width = width
                const card = strip.itemAtIndex(0)
                verify(card, "a card at " + width)
                verify(card.width >= 150 && card.width <= 220, width + " px: card " + card.width)
                const across = Math.floor((strip.width - 32 + 16) / (card.width + 16))
                verify(across >= 3, width + " px: " + across + " cards across")
            }
            const acrossAt = width => {
                root.width = width
                return Math.round((strip.width - 32 + 16) / (strip.itemAtIndex(0).width + 16))
            }
            verify(acrossAt(1920) > acrossAt(1280), "a wider window, more columns")

            // The phone layout keeps its three cards a width.
            root.width = 430
            compare(strip.itemAtIndex(0).width, (430 - 64) / 3)
        }

        // Two playlists in a row that holds five keep a tile's width, side by side from the
        // left; the phone layout keeps them two to a row.
        function test_fewTilesKeepATilesWidth() {
            openShell()
            makePlaylist("late drives", [1])
            makePlaylist("night drive", [2, 3])
            for (const width of [1920, 1280]) {
                root.width = width
                waitForRendering(test.shell)
                const first = find("playlistTile:late drives")
                const second = find("playlistTile:night drive")
                verify(first.width >= 240 && first.width <= 400, width + " px: " + first.width)
                compare(second.width, first.width)
                compare(second.x, first.x + first.width + 10)
            }
            root.width = 430
            waitForRendering(test.shell)
            compare(find("playlistTile:late drives").width, (430 - 32 - 10) / 2)
        }

        // The library's few tiles are cards: never wider than a card, whatever the window.
        function test_libraryTilesStayCardSized() {
            openShell()
            makePlaylist("late drives", [1])
            Rig.ui.tab = 2
            for (const width of [1920, 1280, 1000]) {
                root.width = width
                waitForRendering(test.shell)
                const liked = find("libraryTile:liked")
                verify(liked.width >= 150 && liked.width <= 220, width + " px: " + liked.width)
                // The grid shares whole pixels out, so neighbours may differ by one.
                verify(Math.abs(find("libraryTile:recent").width - liked.width) <= 1)
            }
        }

        // A strip lays its cards out anew as the window is resized: its first card stays clear
        // of the edge, shadow and all, in either layout, and a strip scrolled to a card keeps it.
        function test_shelvesKeepTheirPlaceAcrossTheBreakpoint() {
            openShell()
            const home = find("homeView")
            const strip = findShown(home, "shelfStrip")
            verify(strip, "a shelf with cards")
            for (const width of [1280, 700, 1920, 430, 1280]) {
                root.width = width
                waitForRendering(test.shell)
                compare(strip.itemAtIndex(0).mapToItem(home, 0, 0).x, 16, width + " px")
            }

            const firstInView = () => strip.indexAt(strip.contentX + 8, 8)
            const step = strip.itemAtIndex(0).width + strip.spacing
            mouseDrag(strip, strip.width - 20, strip.height / 2, -2 * step, 0)
            tryCompare(strip, "moving", false)
            const shown = firstInView()
            verify(shown >= 1, "scrolled to card " + shown)
            for (const width of [700, 1280]) {
                root.width = width
                waitForRendering(test.shell)
                compare(firstInView(), shown, width + " px")
            }
        }

        function test_songListsKeepAReadableWidth() {
            openShell()
            root.width = 1920
            Rig.ui.push(Routes.cat("all"))
            const list = find("trackList")
            tryCompare(list, "width", WideLayout.readableWidth)
            const page = find("trackListPage")
            compare(list.x, (page.width - list.width) / 2)
            root.width = 430
            compare(find("trackList").width, 430)
        }

        function test_nowPlayingShowsArtworkAndLyricsSideBySide() {
            openShell()
            Rig.playFirstSongs(2)
            Rig.ui.nowPlaying = true
            const screen = find("nowPlaying")
            const lyrics = find("sideLyricsSlot", screen)
            tryCompare(lyrics, "active", true)
            const pager = find("pagerSlot", screen)
            tryCompare(pager, "opacity", 1)
            verify(pager.visible)
            verify(!find("npLyrics", screen).visible, "nothing to switch between")
            const pagerRight = pager.mapToItem(screen, pager.width, 0).x
            verify(pagerRight <= lyrics.x, "side by side, not overlapping")
            verify(lyrics.x + lyrics.width <= screen.width)

            // In a phone-shaped window the same screen switches again.
            root.width = 430
            verify(!lyrics.active)
            verify(find("npLyrics", screen).visible)
        }

        function test_tabMovesThroughSidebarContentAndTransport() {
            openShell()
            Rig.countPlaysOfFirstSongs(3)
            Rig.playFirstSongs(2)
            find("sidebarCollapse").forceActiveFocus()
            // The regions in the order Tab first reaches them, and the items met.
            const order = []
            const names = []
            for (let i = 0; i < 80 && names.indexOf("transportPlayPause") < 0; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                names.push(item ? item.objectName : "?")
                const region = item ? regionOf(item) : ""
                if (region !== "" && order.indexOf(region) < 0)
                    order.push(region)
            }
            compare(order, ["sidebar", "content", "transportBar"], names.join(", "))
            verify(names.indexOf("sidebar-settings") >= 0, names.join(", "))
            verify(names.indexOf("transportPlayPause") > 0, names.join(", "))
        }
    }
}
