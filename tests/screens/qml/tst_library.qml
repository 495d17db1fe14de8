import QtQuick
import QtQuick.Controls
import QtTest
import Aurelin
import AurelinTest

// The library and settings tabs, the details sheet and the playlist picker, driven as a person
// would through the real shell.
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

    SignalSpy {
        id: failedSpy
        signalName: "failed"
    }

    TestCase {
        id: test
        name: "Library"
        when: windowShown

        property AppShell shell: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
        }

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

        function find(name) {
            const item = findChild(root.Window.window.contentItem, name)
            verify(item, "no item named " + name)
            return item
        }

        // A tab's root page once it has settled.
        function openTab(index, name) {
            Rig.ui.tab = index
            const stack = test.shell.stacks[index]
            tryVerify(() => stack.currentPage && stack.currentPage.objectName === name)
            waitForRendering(stack.currentPage)
            return stack.currentPage
        }

        function tile(page, name) {
            let item = null
            tryVerify(() => (item = findChild(page, "libraryTile:" + name)) !== null)
            return item
        }

        function test_aTileOpensItsPage() {
            openShell()
            Rig.store.toggleLike(3)
            const library = openTab(2, "libraryView")
            compare(findChild(tile(library, "liked"), "tileSubtitle").text, "1 track")
            compare(findChild(tile(library, "recent"), "tileSubtitle").text, "nothing yet")
            mouseClick(tile(library, "liked"))
            const stack = test.shell.stacks[2]
            tryCompare(stack, "depth", 2)
            compare(stack.currentPage.route.name, "liked")

            Rig.ui.back()
            tryCompare(stack, "depth", 1)
            tryVerify(() => !library.StackView.view.busy)
            mouseClick(tile(library, "new"))
            tryVerify(() => find("newPlaylistPrompt").item !== null)
            compare(Rig.ui.newPlaylistFor, [])
        }

        function test_renameAndDeleteFromATilesMenu() {
            openShell()
            Rig.ui.newPlaylistFor = [1, 2]
            tryVerify(() => find("newPlaylistPrompt").item !== null)
            mouseClick(findChild(find("newPlaylistPrompt").item, "promptAccept"))
            const id = Rig.playlistAt(0).id
            const library = openTab(2, "libraryView")
            const playlist = tile(library, id)
            compare(findChild(playlist, "tileSubtitle").text, "2 tracks")

            mouseClick(playlist, 20, 20, Qt.RightButton)
            const menu = find("playlistTileMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.entryItem("rename"))
            const prompt = find("renamePlaylistPrompt")
            tryVerify(() => prompt.item !== null)
            const field = findChild(prompt.item, "promptField")
            tryVerify(() => field.activeFocus)
            for (const key of "dusk")
                keySequence(key)
            keyClick(Qt.Key_Return)
            compare(Rig.playlistNames(), ["dusk"])

            mouseClick(tile(library, id), 20, 20, Qt.RightButton)
            tryCompare(menu, "opened", true)
            mouseClick(menu.entryItem("delete"))
            const confirmation = find("deletePlaylistConfirmation")
            tryVerify(() => confirmation.item !== null)
            mouseClick(findChild(confirmation.item, "confirmAction"))
            compare(Rig.playlistNames(), [])
            tryVerify(() => findChild(library, "libraryTile:" + id) === null)
        }

        // Deleting a playlist from its own page: after the confirmation the page closes and
        // a toast says the playlist was deleted.
        function test_deletingAPlaylistFromItsPageClosesThePage() {
            openShell()
            Rig.ui.newPlaylistFor = [1, 2]
            tryVerify(() => find("newPlaylistPrompt").item !== null)
            mouseClick(findChild(find("newPlaylistPrompt").item, "promptAccept"))
            const id = Rig.playlistAt(0).id
            openTab(2, "libraryView")
            const stack = test.shell.stacks[2]
            Rig.ui.push(Routes.playlist(id))
            tryCompare(stack, "depth", 2)
            const page = stack.currentPage
            tryVerify(() => !stack.currentPage.StackView.view.busy)
            waitForRendering(page)

            mouseClick(findChild(page, "playlistMenuButton"))
            const menu = findChild(page, "playlistMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.entryItem("delete"))
            const confirmation = find("deletePlaylistConfirmation")
            tryVerify(() => confirmation.item !== null)
            mouseClick(findChild(confirmation.item, "confirmAction"))

            compare(Rig.playlistNames(), [])
            tryCompare(stack, "depth", 1)
            compare(Rig.store.toastText, "deleted my playlist #1")
            const toast = find("toast")
            tryCompare(toast, "text", "deleted my playlist #1")
            verify(toast.visible)
        }

        function test_settingsSwitchesAndButtons() {
            openShell()
            const settings = openTab(3, "settingsView")

            mouseClick(findChild(settings, "offlineSwitch"))
            tryCompare(findChild(settings, "offlineSwitch"), "checked", true)
            mouseClick(findChild(settings, "shuffleSwitch"))
            tryCompare(Rig.player, "shuffle", true)
            mouseClick(findChild(settings, "segment:one"))
            tryCompare(Rig.player, "repeatMode", "one")
            compare(Rig.savedSettings().offlineOnly, true)
            compare(Rig.savedSettings().shuffle, true)
            compare(Rig.savedSettings().repeatMode, "one")

            // Reset goes through the confirmation and clears what the switches stored.
            const reset = findChild(settings, "resetButton")
            settings.contentY = Math.max(0, reset.mapToItem(settings.contentItem, 0, 0).y - 200)
            mouseClick(reset)
            const confirmation = find("resetConfirmation")
            tryVerify(() => confirmation.item !== null)
            mouseClick(findChild(confirmation.item, "confirmAction"))
            tryCompare(findChild(settings, "offlineSwitch"), "checked", false)
            compare(Rig.savedSettings().offlineOnly, false)
            // Everything on screen follows the reset, the player's modes too.
            compare(Rig.savedSettings().repeatMode, "off")
            compare(Rig.player.repeatMode, "off")
            compare(findChild(settings, "repeatPicker").value, "off")
            compare(findChild(settings, "shuffleSwitch").checked, false)
            compare(Rig.player.shuffle, false)

            // Sync asks the archive again; the lyrics refresh runs and reports.
            const requests = Rig.requestCount()
            mouseClick(findChild(settings, "syncButton"))
            tryVerify(() => Rig.requestCount() > requests)
            tryCompare(Rig.store, "loading", false)
            const lyrics = findChild(settings, "lyricsButton")
            settings.contentY = Math.max(0, lyrics.mapToItem(settings.contentItem, 0, 0).y - 200)
            mouseClick(lyrics)
            tryCompare(Rig.store, "lyricsBusy", false)
            verify(Rig.store.lyricsStatus.synced > 0, "the refresh finished")
        }

        // An outside link that no browser opened says so; one that opened says nothing.
        function test_aLinkThatCannotOpenSaysSo() {
            openShell()
            const settings = openTab(3, "settingsView")
            const opener = findChild(settings, "linkOpener")
            const button = findChild(settings, "sourceButton")
            settings.contentY = Math.max(0, button.mapToItem(settings.contentItem, 0, 0).y - 200)
            waitForRendering(settings)

            failedSpy.target = opener
            failedSpy.clear()

            opener.program = "true"
            mouseClick(button)
            wait(500) // the opener has answered
            compare(failedSpy.count, 0)
            verify(Rig.store.toastText !== "no browser could open the link")

            opener.program = "false"
            mouseClick(button)
            tryCompare(Rig.store, "toastText", "no browser could open the link", 3000)
            compare(Rig.store.toastKind, "err")
            compare(failedSpy.count, 1)

            opener.program = "/nonexistent/opener"
            mouseClick(button)
            tryCompare(failedSpy, "count", 2, 3000)
            compare(Rig.store.toastText, "no browser could open the link")
        }

        function test_detailsFillInWhenTheArchiveAnswers() {
            openShell()
            Rig.setDetailAnswer('[{"id":3,"producers":"Lowtide","source_metadata":{"bitrate":"320 kbps"}}]')
            Rig.setDelayMs(400)
            Rig.ui.detailsSong = { id: 3 }
            let sheet = null
            tryVerify(() => (sheet = findChild(find("detailsHost"), "detailsSheet")) !== null)
            compare(findChild(sheet, "detailsTitle").text, "song 3")
            compare(findChild(sheet, "detailRow:producers"), null)
            tryVerify(() => findChild(sheet, "detailRow:producers") !== null, 3000)
            verify(findChild(sheet, "detailRow:bitrate") !== null)

            mouseClick(findChild(sheet, "detailsPlaylist"))
            compare(Rig.ui.detailsSong, null)
            compare(Rig.ui.playlistPicker, [3])
        }

        // Archive text in "also known as" stays text: its markup characters are escaped.
        function test_alsoKnownAsTitlesAreEscaped() {
            openShell()
            Rig.setDetailAnswer('[{"id":3,"source_metadata":{"alternateTitles":["<b>loud</b> & co"]}}]')
            Rig.ui.detailsSong = { id: 3 }
            let sheet = null
            tryVerify(() => (sheet = findChild(find("detailsHost"), "detailsSheet")) !== null)
            const aka = findChild(sheet, "alsoKnownAs")
            tryCompare(aka, "visible", true, 3000)
            verify(aka.text.endsWith("&lt;b&gt;loud&lt;/b&gt; &amp; co"), aka.text)
            verify(aka.text.startsWith("<b>also known as</b> "))
        }

        // The picker's sheet: it rises to the medium detent, a drag up on its grabber raises it
        // to large, a drag down drops it back to medium, and a drag down from there dismisses.
        function test_sheetDetentsAndDragToDismiss() {
            openShell()
            Rig.ui.playlistPicker = [4]
            const host = find("pickerHost")
            const card = findChild(host, "sheetCard")
            compare(host.large, false)
            tryCompare(card, "y", host.height - host.sheetHeight, 2000)
            const medium = card.y

            // Held at the grabber; the points are the window's, as the card moves under them.
            const drag = dy => {
                const at = card.mapToItem(root, card.width / 2, 12)
                mousePress(root, at.x, at.y)
                for (let step = 1; step <= 12; ++step)
                    mouseMove(root, at.x, at.y + dy * step / 12, 16)
                mouseRelease(root, at.x, at.y + dy)
            }
            drag(-100)
            tryCompare(host, "large", true)
            tryVerify(() => card.y < medium - 100, 2000)
            drag(160)
            tryCompare(host, "large", false)
            compare(Rig.ui.playlistPicker, [4], "still open, at medium")
            tryCompare(card, "y", medium, 2000)
            // A short drag springs back.
            drag(60)
            compare(Rig.ui.playlistPicker, [4])
            tryCompare(card, "y", medium, 2000)
            drag(160)
            compare(Rig.ui.playlistPicker, null)
            tryVerify(() => !host.visible, 2000)
        }

        function test_thePickerAddsOrStartsANewPlaylist() {
            openShell()
            Rig.ui.newPlaylistFor = [1]
            tryVerify(() => find("newPlaylistPrompt").item !== null)
            mouseClick(findChild(find("newPlaylistPrompt").item, "promptAccept"))
            const id = Rig.playlistAt(0).id

            Rig.ui.playlistPicker = [4, 5]
            let row = null
            tryVerify(() => (row = findChild(find("pickerHost"), "pickerRow:" + id)) !== null)
            waitForRendering(row)
            tryVerify(() => row.mapToItem(null, 0, 0).y < root.height - 80, 2000, "the picker has slid up")
            mouseClick(row)
            compare(Rig.playlistAt(0).songs, [1, 4, 5])
            compare(Rig.ui.playlistPicker, null)

            Rig.ui.playlistPicker = [6]
            let fresh = null
            tryVerify(() => (fresh = findChild(find("pickerHost"), "pickerNewPlaylist")) !== null)
            tryVerify(() => fresh.mapToItem(null, 0, 0).y < root.height - 80)
            mouseClick(fresh)
            compare(Rig.ui.playlistPicker, null)
            compare(Rig.ui.newPlaylistFor, [6])
        }
    }
}
