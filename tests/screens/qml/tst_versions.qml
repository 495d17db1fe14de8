import QtQuick
import QtQuick.Controls
import QtTest
import Aurelin
import AurelinTest

// Versions of one song: listed in the details sheet and the now-playing menu, played from
// there, and switched in place at the same lyric line.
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
        name: "Versions"
        when: windowShown

        property AppShell shell: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
        }

        // Songs 1, 4 and 5 are versions of "Harbor"; the others stand alone.
        function openShell(lyricIds) {
            Rig.reset(8, 0, lyricIds || [])
            Rig.setTitle(1, "Harbor")
            Rig.setTitle(4, "Harbor (v2)")
            Rig.setTitle(5, "Harbor [Demo]")
            Rig.setEra(4, "Glass Orchard")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            verify(test.shell)
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            waitForRendering(test.shell)
        }

        function find(name) {
            let item = null
            tryVerify(() => (item = findChild(root.Window.window.contentItem, name)) !== null, 3000, "no item named " + name)
            return item
        }

        function detailsSheet() {
            let sheet = null
            tryVerify(() => (sheet = findChild(find("detailsHost"), "detailsSheet")) !== null)
            return sheet
        }

        function openList(route) {
            Rig.ui.push(route)
            tryVerify(() => test.shell.currentStack.currentPage && test.shell.currentStack.currentPage.objectName === "trackListPage")
            const page = test.shell.currentStack.currentPage
            tryVerify(() => page.StackView.status === StackView.Active && !page.StackView.view.busy)
            tryVerify(() => page.rows.count > 0)
            waitForRendering(page)
            return page
        }

        // The list option: one row for the three versions, with their count; a row's menu
        // offers its versions.
        function test_aCollapsedListShowsOneRowWithItsCount() {
            openShell()
            const page = openList(Routes.cat("all"))
            const button = findChild(page, "versionsButton")
            tryCompare(button, "visible", true)
            compare(page.rows.count, 8)
            mouseClick(button)
            compare(page.rows.count, 6)
            compare(button.active, true)
            let counted = null
            tryVerify(() => {
                for (let i = 0; i < 6; ++i) {
                    const row = findChild(page, "songRow:" + i)
                    const mark = row ? findChild(row, "rowVersions") : null
                    if (mark && mark.visible)
                        counted = row
                }
                return counted !== null
            })
            compare(findChild(counted, "rowVersions").children[0].text, "3 versions")
            compare([1, 4, 5].indexOf(counted.songId) >= 0, true)

            mouseClick(findChild(counted, "menuButton"))
            const menu = findChild(page, "songMenu")
            tryCompare(menu, "opened", true)
            const entry = menu.entryItem("versions")
            verify(entry)
            compare(entry.modelData.label, "versions")
            menu.close()
        }

        function test_otherVersionsInTheDetailsSheetPlayThePickedOne() {
            openShell()
            Rig.ui.detailsSong = { id: 1 }
            const sheet = detailsSheet()
            const versions = findChild(sheet, "otherVersions")
            tryCompare(versions, "visible", true, 3000)
            verify(!findChild(sheet, "version:1"), "the song itself is not another version")
            const demo = findChild(sheet, "version:5")
            const second = findChild(sheet, "version:4")
            verify(demo && second)
            waitForRendering(sheet)
            mouseClick(second)
            compare(Rig.ui.detailsSong, null)
            tryVerify(() => Rig.player.hasCurrent && Rig.player.current.id === 4)
            compare(Rig.player.queue, [4])
            verify(Rig.takeAudioCalls().indexOf("replace https://media.test/songs/4.mp3") >= 0)

            // A song alone has no such list.
            Rig.ui.detailsSong = { id: 2 }
            const other = detailsSheet()
            tryCompare(findChild(other, "detailsTitle"), "text", "song 2")
            compare(findChild(other, "otherVersions").visible, false)
        }

        function test_switchingInNowPlayingLandsOnTheSameLine() {
            openShell([1, 5])
            Rig.storeLyrics(1, "[00:10.00]verse one\n[00:20.00]hold on\n[00:30.00]verse two")
            Rig.storeLyrics(5, "[00:04.00]verse one\n[00:15.00]Hold on!\n[00:24.00]verse two")
            Rig.playFirstSongs(3)
            Rig.setAudioPlaying(true)
            Rig.tickAudio(22, 180)
            Rig.ui.nowPlaying = true
            const view = find("nowPlaying")
            tryCompare(find("coverCard"), "y", 0)
            waitForRendering(view)
            Rig.takeAudioCalls()

            mouseClick(findChild(view, "npMenu"))
            const menu = findChild(view, "songMenu")
            tryCompare(menu, "opened", true)
            const entry = menu.entryItem("versions")
            verify(entry, "the playing song has other versions")
            compare(entry.modelData.label, "other versions")
            mouseClick(entry)

            const versions = findChild(view, "versionsMenu")
            tryCompare(versions, "opened", true)
            compare(versions.entries.map(e => e.key), ["version:1", "version:4", "version:5"])
            compare(versions.entries.map(e => e.checked), [true, false, false])
            compare(versions.entries[1].detail, "miscellaneous · glass orchard · 3:00")
            waitForRendering(versions.contentItem)
            mouseClick(versions.entryItem("version:5"))

            // Two seconds into "hold on", as far into the demo's line; the queue keeps its place.
            tryVerify(() => Rig.player.current.id === 5, 3000)
            compare(Rig.player.queue, [5, 2, 3])
            compare(Rig.player.qIndex, 0)
            const calls = Rig.takeAudioCalls()
            compare(calls.filter(c => c !== "play"), ["replace https://media.test/songs/5.mp3", "seek 17"])
            compare(Rig.player.currentTime, 17)
        }
    }
}
