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
            compare(findChild(tile(library, "liked"), "tileSubtitle").text, "1 tracks")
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
