import QtQuick
import QtTest
import Aurelin
import AurelinTest

// The shell driven as a person would: tabs, pages, prompts, confirmations, toasts, splash and
// the keyboard.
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

    Component {
        id: miniStandIn
        Rectangle { objectName: "miniStandIn"; height: 64; color: "#223" }
    }

    TestCase {
        id: test
        name: "Shell"
        when: windowShown

        property AppShell shell: null

        function initTestCase() {
            // Shortcuts act in the active window only.
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
        }

        // A shell over a saved catalog of a few songs, started, splash gone.
        function openShell(properties) {
            Rig.reset(5, 5)
            return openOnRig(properties)
        }

        // started false: the shell before the store starts, which may apply a small saved
        // catalog before start returns.
        function openOnRig(properties, started = true) {
            const props = Object.assign({ store: Rig.store, player: Rig.player, ui: Rig.ui }, properties || {})
            test.shell = createTemporaryObject(shellComponent, root, props)
            verify(test.shell)
            test.shell.forceActiveFocus()
            if (started)
                Rig.start()
            return test.shell
        }

        function find(name) {
            const item = findChild(test.shell, name)
            verify(item, "no item named " + name)
            return item
        }

        function splashGone() {
            tryCompare(find("splash"), "visible", false, 3000)
            waitForRendering(test.shell) // laid out and drawn, as a person sees it before clicking
        }

        function test_tabsKeepTheirStacks() {
            openShell()
            splashGone()
            const home = find("homeStack")
            Rig.ui.push(Routes.era("after hours"))
            tryCompare(home, "depth", 2)
            compare(home.currentPage.route.payload, "after hours")

            mouseClick(find("tab-search"))
            compare(Rig.ui.tab, 1)
            compare(find("searchStack").depth, 1)
            Rig.ui.push(Routes.liked())
            tryCompare(find("searchStack"), "depth", 2)

            mouseClick(find("tab-home"))
            compare(Rig.ui.tab, 0)
            compare(home.depth, 2, "home kept its page")
            compare(home.currentPage.route.payload, "after hours")
            mouseClick(find("tab-search"))
            compare(find("searchStack").depth, 2, "search kept its page")
        }

        function test_pushAndGoBack() {
            openShell()
            splashGone()
            const home = find("homeStack")
            const back = findChild(home, "backButton")
            verify(!back.visible, "no back button on a tab's root")
            Rig.ui.push(Routes.cat("stems"))
            Rig.ui.push(Routes.recent())
            tryCompare(home, "depth", 3)
            verify(back.visible)
            mouseClick(back)
            tryCompare(home, "depth", 2)
            compare(home.currentPage.route.payload, "stems")
            keyClick(Qt.Key_Escape)
            tryCompare(home, "depth", 1)
            keyClick(Qt.Key_Escape) // nothing left to close
            compare(home.depth, 1)

            // The mouse's back button, anywhere over the page.
            Rig.ui.push(Routes.liked())
            tryCompare(home, "depth", 2)
            mouseClick(test.shell, 200, 400, Qt.BackButton)
            tryCompare(home, "depth", 1)
            mouseClick(test.shell, 200, 400, Qt.BackButton)
            compare(home.depth, 1)
            tryVerify(() => !back.visible)
        }

        function test_createPlaylistThroughThePrompt() {
            openShell()
            splashGone()
            Rig.ui.newPlaylistFor = [2, 3]
            const prompt = find("newPlaylistPrompt")
            tryVerify(() => prompt.item !== null)
            const field = findChild(prompt.item, "promptField")
            tryVerify(() => field.activeFocus, 1000, "the field takes the keyboard")
            compare(field.placeholderText, "playlist name")
            compare(field.text, "")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            mouseClick(findChild(prompt.item, "promptAccept"))
            compare(Rig.playlistNames(), ["my playlist #1"])
            compare(Rig.playlistAt(0).songs, [2, 3])
            compare(Rig.ui.newPlaylistFor, null)
            tryVerify(() => prompt.item === null)
            compare(Rig.store.toastText, "created my playlist #1")
            compare(Rig.store.toastKind, "ok")

            // Enter accepts too; the name is trimmed.
            Rig.ui.newPlaylistFor = []
            tryVerify(() => prompt.item !== null)
            const field2 = findChild(prompt.item, "promptField")
            tryVerify(() => field2.activeFocus)
            keyClick(Qt.Key_Space)
            keySequence("m")
            keySequence("x")
            keyClick(Qt.Key_Tab)
            field2.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(Rig.playlistNames(), ["my playlist #1", "mx"])
        }

        function test_renameThroughThePrompt() {
            openShell()
            splashGone()
            Rig.ui.newPlaylistFor = []
            const newPrompt = find("newPlaylistPrompt")
            tryVerify(() => newPrompt.item !== null)
            mouseClick(findChild(newPrompt.item, "promptAccept"))
            compare(Rig.playlistNames(), ["my playlist #1"])

            const prompt = find("renamePlaylistPrompt")
            Rig.ui.renamePlaylist = Rig.playlistAt(0)
            tryVerify(() => prompt.item !== null)
            const field = findChild(prompt.item, "promptField")
            compare(field.text, "", "the field starts empty")
            mouseClick(findChild(prompt.item, "promptAccept"))
            compare(Rig.playlistNames(), ["my playlist #1"], "an empty name changes nothing")
            compare(Rig.ui.renamePlaylist, null)

            Rig.ui.renamePlaylist = Rig.playlistAt(0)
            tryVerify(() => prompt.item !== null)
            const field2 = findChild(prompt.item, "promptField")
            tryVerify(() => field2.activeFocus)
            for (const key of "dusk")
                keySequence(key)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(Rig.playlistNames(), ["dusk"])
            compare(Rig.ui.renamePlaylist, null)

            Rig.ui.renamePlaylist = Rig.playlistAt(0)
            tryVerify(() => prompt.item !== null)
            mouseClick(findChild(prompt.item, "promptCancel"))
            compare(Rig.ui.renamePlaylist, null)
            compare(Rig.playlistNames(), ["dusk"])
        }

        function test_escapeClosesTheTopmost() {
            openShell()
            splashGone()
            Rig.ui.push(Routes.downloads())
            tryCompare(find("homeStack"), "depth", 2)
            Rig.ui.detailsSong = { id: 1, nm: "song 1" }
            Rig.ui.newPlaylistFor = [1]
            const prompt = find("newPlaylistPrompt")
            tryVerify(() => prompt.item !== null)
            tryVerify(() => findChild(prompt.item, "promptField").activeFocus)
            keyClick(Qt.Key_Escape)
            compare(Rig.ui.newPlaylistFor, null, "the prompt first")
            verify(Rig.ui.detailsSong !== null)
            compare(Rig.playlistNames(), [])
            keyClick(Qt.Key_Escape)
            compare(Rig.ui.detailsSong, null, "then the sheet")
            compare(find("homeStack").depth, 2)
            keyClick(Qt.Key_Escape)
            tryCompare(find("homeStack"), "depth", 1, 1000, "then the page")
        }

        function test_confirmations() {
            openShell()
            splashGone()
            Rig.ui.newPlaylistFor = []
            const newPrompt = find("newPlaylistPrompt")
            tryVerify(() => newPrompt.item !== null)
            mouseClick(findChild(newPrompt.item, "promptAccept"))
            Rig.ui.newPlaylistFor = []
            tryVerify(() => newPrompt.item !== null)
            mouseClick(findChild(newPrompt.item, "promptAccept"))
            compare(Rig.playlistNames(), ["my playlist #1", "my playlist #2"])

            const deletion = find("deletePlaylistConfirmation")
            Rig.ui.confirmDeletePlaylist = Rig.playlistAt(0)
            tryVerify(() => deletion.item !== null)
            compare(deletion.item.title, "delete playlist?")
            mouseClick(findChild(deletion.item, "confirmCancel"))
            compare(Rig.ui.confirmDeletePlaylist, null)
            compare(Rig.playlistNames().length, 2)

            Rig.ui.confirmDeletePlaylist = Rig.playlistAt(0)
            tryVerify(() => deletion.item !== null)
            mouseClick(findChild(deletion.item, "confirmAction"))
            compare(Rig.playlistNames(), ["my playlist #2"])
            compare(Rig.ui.confirmDeletePlaylist, null)

            const reset = find("resetConfirmation")
            Rig.ui.confirmReset = true
            tryVerify(() => reset.item !== null)
            compare(reset.item.message, "likes, playlists, history, downloads and settings on this computer will be cleared.")
            mouseClick(findChild(reset.item, "confirmAction"))
            compare(Rig.playlistNames(), [])
            compare(Rig.ui.confirmReset, false)
        }

        function test_toastComesAndGoes() {
            openShell()
            splashGone()
            const toast = find("toast")
            verify(!toast.visible)
            Rig.store.showToast("hello there", "ok")
            tryVerify(() => toast.visible && toast.opacity === 1, 1000)
            compare(toast.text, "hello there")
            const shownAt = Date.now()
            tryVerify(() => Math.abs(toast.y + toast.height - (test.shell.height - 130)) < 0.5, 1000,
                      "130 from the bottom edge")
            tryVerify(() => !toast.visible, 4000)
            const gone = Date.now() - shownAt
            verify(gone > 2000, "stayed " + gone + " ms")
            verify(gone < 3200, "left after " + gone + " ms")
        }

        function test_splashAfterAFailedFirstLoad() {
            Rig.reset(3, 0)
            Rig.setVaultStatus(503)
            Rig.setDelayMs(200)
            openOnRig()
            const splash = find("splash")
            const status = find("splashStatus")
            const retry = find("tryAgain")
            verify(splash.visible)
            compare(status.text, "opening the vault…")
            verify(!retry.visible, "no retry while loading")
            tryCompare(status, "text", "could not reach the vault. check your connection…", 3000)
            tryVerify(() => retry.visible, 3000)

            Rig.setVaultStatus(0)
            mouseClick(retry)
            tryVerify(() => !retry.visible)
            tryCompare(Rig.store, "songCount", 3, 3000)
            verify(splash.visible, "after a wait on the archive the splash fades out")
            tryCompare(splash, "visible", false, 3000)
        }

        function test_savedCatalogHidesTheSplashAtOnce() {
            Rig.reset(5, 4)
            Rig.setVaultStatus(503)
            openOnRig({}, false)
            const splash = find("splash")
            verify(splash.visible)
            Rig.start()
            tryCompare(Rig.store, "songCount", 4, 2000)
            verify(!splash.visible, "no fade over a saved catalog")
        }

        function test_tabBarMinimisesWhileAPageScrollsDown() {
            openShell()
            splashGone()
            const bar = find("tabBar")
            const tall = bar.implicitHeight
            find("homeStack").currentPage.contentY = 200
            verify(bar.minimised)
            tryVerify(() => bar.height < tall)
            mouseClick(find("tab-library"))
            verify(!bar.minimised, "the library page has not scrolled")
            tryCompare(bar, "height", tall)
        }

        function test_keyboardTabsAndSearch() {
            openShell()
            splashGone()
            keyClick(Qt.Key_3, Qt.ControlModifier)
            compare(Rig.ui.tab, 2)
            keyClick(Qt.Key_4, Qt.ControlModifier)
            compare(Rig.ui.tab, 3)
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(Rig.ui.tab, 0)
            keyClick(Qt.Key_F, Qt.ControlModifier)
            compare(Rig.ui.tab, 1)
        }

        function test_miniPlayerSlotFollowsTheCurrentSong() {
            openShell({ miniPlayer: miniStandIn })
            splashGone()
            const slot = find("miniPlayerSlot")
            verify(!slot.active)
            compare(slot.height, 0)
            Rig.playFirstSongs(2)
            tryVerify(() => slot.active && slot.item !== null)
            compare(slot.item.objectName, "miniStandIn")
            verify(slot.height > 0)
        }

        function test_spaceTogglesPlayback() {
            openShell()
            splashGone()
            Rig.playFirstSongs(1)
            Rig.takeAudioCalls()
            keyClick(Qt.Key_Space)
            compare(Rig.takeAudioCalls(), ["play"])

            // Typing a space in a field is typing, not playback.
            Rig.ui.newPlaylistFor = []
            const prompt = find("newPlaylistPrompt")
            tryVerify(() => prompt.item !== null)
            tryVerify(() => findChild(prompt.item, "promptField").activeFocus)
            keyClick(Qt.Key_Space)
            compare(Rig.takeAudioCalls(), [])
            compare(findChild(prompt.item, "promptField").text, " ")
        }
    }
}
