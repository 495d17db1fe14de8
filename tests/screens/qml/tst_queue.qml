import QtQuick
import QtTest
import Aurelin
import AurelinTest

// The queue sheet as a person meets it: raised over the screen in the shell's sheet, its rows
// tapped, swiped, dragged by their handles and steered from the keyboard.
Item {
    id: root
    width: 390
    height: 844

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component {
        id: hostComponent
        SheetHost {
            anchors.fill: parent
            offersMedium: true
            content: Component {
                QueueSheet {
                    store: Rig.store
                    player: Rig.player
                    ui: Rig.ui
                }
            }
        }
    }

    TestCase {
        id: test
        name: "Queue"
        when: windowShown

        property SheetHost host: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            failOnWarning(/.?/)
            root.width = 390
            root.height = 844
        }

        // The sheet raised over a queue of the catalog's first songs, to its large detent unless
        // told otherwise.
        function openSheet(songs, medium) {
            Rig.reset(0, 12)
            Rig.start()
            tryCompare(Rig.store, "songCount", 12)
            if (songs > 0)
                Rig.playFirstSongs(songs)
            test.host = createTemporaryObject(hostComponent, root)
            verify(test.host)
            test.host.open = true
            test.host.large = !medium
            let sheet = null
            tryVerify(() => (sheet = findChild(test.host, "queueSheet")) !== null)
            tryCompare(findChild(test.host, "sheetCard"), "y", test.host.height - test.host.sheetHeight, 2000)
            waitForRendering(sheet)
            return sheet
        }

        function queue() {
            return Rig.player.queue.map(id => Number(id))
        }

        // The row the list shows at index once it has taken in the model's last change.
        function row(sheet, index) {
            waitForItemPolished(sheet.list)
            let item = null
            tryVerify(() => (item = sheet.list.itemAtIndex(index)) !== null, 2000, "no row " + index)
            return item
        }

        function titleOf(item) {
            return findChild(item, "queueRowTitle")
        }

        function heading(sheet, key) {
            let item = null
            tryVerify(() => (item = findChild(sheet.list, "queueSection:" + key)) !== null && item.visible,
                      2000, "no heading " + key)
            return item
        }

        // A sheet made already open, as when "view queue" opens the player and its queue at
        // once: it still rises from the bottom edge, to the medium detent.
        function test_aSheetMadeOpenRisesToItsMediumDetent() {
            Rig.reset(0, 12)
            Rig.start()
            tryCompare(Rig.store, "songCount", 12)
            Rig.playFirstSongs(3)
            test.host = createTemporaryObject(hostComponent, root, { open: true })
            const card = findChild(test.host, "sheetCard")
            compare(test.host.large, false)
            const rest = test.host.height - test.host.sheetHeight
            verify(card.y > rest + 100, "it starts below its detent")
            tryVerify(() => card.y > rest + 1 && card.y < test.host.height - 1, 1000, "and moves up")
            tryCompare(card, "y", rest, 2000)
        }

        function test_rowsAndHeadings() {
            const sheet = openSheet(10)
            Rig.player.jumpTo(6)
            tryCompare(sheet.rows, "count", 4)
            compare(findChild(sheet, "queueTitle").text, "queue")
            compare(heading(sheet, "now playing").title, "now playing")
            compare(heading(sheet, "next up").title, "next up · 3")
            const expected = [[6, "song 7"], [7, "song 8"], [8, "song 9"], [9, "song 10"]]
            for (let i = 0; i < expected.length; ++i) {
                const item = row(sheet, i)
                compare(item.objectName, "queueRow:" + expected[i][0])
                compare(titleOf(item).text, expected[i][1])
            }
            // The playing song's title takes the player's accent, as legible over the sheet's glass
            // as the contrast rule makes it; the others are plain ink.
            compare(String(titleOf(row(sheet, 0)).color), String(AccentLook.sheetText))
            verify(String(AccentLook.sheetText) !== String(Theme.ink))
            compare(titleOf(row(sheet, 1)).color, Theme.ink)
            verify(!findChild(row(sheet, 0), "queueHandle").visible)
            verify(findChild(row(sheet, 1), "queueHandle").visible)

            Rig.player.jumpTo(9)
            tryCompare(sheet.rows, "count", 1)
            compare(heading(sheet, "emptyNextUp").title, "next up")
        }

        function test_nothingLoadedShowsAnEmptyNextUp() {
            const sheet = openSheet(0)
            compare(sheet.rows.count, 0)
            compare(heading(sheet, "emptyNextUp").title, "next up")
        }

        function test_aDraggedHandleReorders() {
            const sheet = openSheet(6)
            const list = sheet.list
            const item = row(sheet, 1)
            const handle = findChild(item, "queueHandle")
            const start = handle.mapToItem(list, handle.width / 2, handle.height / 2)
            const top = item.mapToItem(list, 0, 0).y

            mousePress(list, start.x, start.y)
            for (let dy = 10; dy <= 110; dy += 10)
                mouseMove(list, start.x, start.y + dy)
            // The row rides with the pointer, the one it passed makes way.
            compare(item.mapToItem(list, 0, 0).y, top + 110)
            compare(list.dragTo, 3)
            tryVerify(() => row(sheet, 2).mapToItem(list, 0, 0).y === top)
            compare(queue(), [1, 2, 3, 4, 5, 6], "nothing moves before the drop")
            mouseRelease(list, start.x, start.y + 110)
            compare(queue(), [1, 3, 4, 2, 5, 6])
            compare(Rig.player.qIndex, 0)
            tryCompare(titleOf(row(sheet, 3)), "text", "song 2")

            // Up from the last row to the first of "next up", and no further.
            const last = findChild(row(sheet, 5), "queueHandle")
            const from = last.mapToItem(list, last.width / 2, last.height / 2)
            mousePress(list, from.x, from.y)
            for (let dy = 20; dy <= 400; dy += 20)
                mouseMove(list, from.x, from.y - dy)
            mouseRelease(list, from.x, from.y - 400)
            compare(queue(), [1, 6, 3, 4, 2, 5])
            compare(Rig.player.current.id, 1)

            // The queue moving on under a carried row drops the drag rather than the wrong row.
            const carried = findChild(row(sheet, 2), "queueHandle")
            const at = carried.mapToItem(list, carried.width / 2, carried.height / 2)
            mousePress(list, at.x, at.y)
            for (let dy = 10; dy <= 60; dy += 10)
                mouseMove(list, at.x, at.y + dy)
            Rig.player.next(false)
            mouseMove(list, at.x, at.y + 120)
            mouseRelease(list, at.x, at.y + 120)
            compare(queue(), [1, 6, 3, 4, 2, 5])
            compare(list.dragFrom, -1)
        }

        // Held near the bottom edge, a carried row scrolls the list on to the rows out of sight.
        function test_aDragNearTheEdgeScrolls() {
            const sheet = openSheet(12, true)
            const list = sheet.list
            verify(list.contentHeight > list.height + 100)
            const handle = findChild(row(sheet, 1), "queueHandle")
            const start = handle.mapToItem(list, handle.width / 2, handle.height / 2)
            const edge = list.height - 10
            mousePress(list, start.x, start.y)
            for (let y = start.y + 10; y < edge; y += 10)
                mouseMove(list, start.x, y)
            mouseMove(list, start.x, edge)
            tryCompare(list, "dragTo", 11, 5000)
            verify(list.contentY > 0)
            mouseRelease(list, start.x, edge)
            compare(queue(), [1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2])
        }

        // Drags across a row by way of the list: the row may be gone before the gesture ends,
        // and events sent to it then would go to a deleted item.
        function swipeAcross(sheet, item) {
            const list = sheet.list
            const from = item.mapToItem(list, 40, item.height / 2)
            const to = item.mapToItem(list, item.width - 20, item.height / 2)
            mousePress(list, from.x, from.y)
            for (let step = 1; step <= 10; ++step)
                mouseMove(list, from.x + (to.x - from.x) * step / 10, from.y, 30)
            mouseRelease(list, to.x, to.y)
        }

        function test_aSwipeRemoves() {
            const sheet = openSheet(5)
            Rig.takeAudioCalls()
            swipeAcross(sheet, row(sheet, 2))
            tryCompare(sheet.rows, "count", 4)
            compare(queue(), [1, 2, 4, 5])
            compare(Rig.player.current.id, 1)
            compare(Rig.takeAudioCalls(), [], "a swipe is not a tap")

            // The playing song's row has nothing to uncover.
            swipeAcross(sheet, row(sheet, 0))
            compare(queue(), [1, 2, 4, 5])
        }

        // With a mouse: a right click opens the row's menu with "remove" (the playing song's
        // menu has none); a remove button shows on the row under the pointer and takes its
        // click without playing the row.
        function test_theMouseRemovesThroughTheMenuAndTheHoverButton() {
            const sheet = openSheet(5)
            Rig.takeAudioCalls()
            mouseClick(row(sheet, 2), 80, 20, Qt.RightButton)
            const menu = findChild(sheet, "queueMenu")
            tryCompare(menu, "opened", true)
            verify(menu.entryItem("remove"))
            mouseClick(menu.entryItem("remove"))
            tryCompare(sheet.rows, "count", 4)
            compare(queue(), [1, 2, 4, 5])

            mouseClick(row(sheet, 0), 80, 20, Qt.RightButton)
            tryCompare(menu, "opened", true)
            compare(menu.entryItem("remove"), null)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)

            const target = row(sheet, 1)
            const button = findChild(target, "queueRemove")
            verify(!button.visible)
            mouseMove(target, 80, target.height / 2)
            tryCompare(button, "visible", true)
            verify(!findChild(row(sheet, 2), "queueRemove").visible, "only the row under the pointer")
            verify(!findChild(row(sheet, 0), "queueRemove").visible)
            mouseClick(button)
            tryCompare(sheet.rows, "count", 3)
            compare(queue(), [1, 4, 5])
            compare(Rig.player.current.id, 1)
            compare(Rig.takeAudioCalls(), [], "the button is not a tap on the row")
        }

        // Offline, the entries that are not on this computer show that they will be skipped;
        // a download landing brings its entry back.
        function test_offlineMarksWhatWillBeSkipped() {
            const sheet = openSheet(4)
            Rig.markDownloaded(3)
            Rig.store.setOfflineOnly(true)
            tryCompare(findChild(row(sheet, 1), "queueRowSub"), "text", "not on this computer · skipped")
            verify(findChild(row(sheet, 2), "queueRowSub").text !== "not on this computer · skipped")
            verify(row(sheet, 2).available)
            verify(!row(sheet, 1).available)
            verify(row(sheet, 0).available, "the playing song is never marked")
            Rig.markDownloaded(2)
            tryCompare(row(sheet, 1), "available", true)
            Rig.store.setOfflineOnly(false)
            tryCompare(row(sheet, 3), "available", true)
        }

        function test_aTapJumps() {
            const sheet = openSheet(5)
            Rig.takeAudioCalls()
            mouseClick(row(sheet, 3))
            compare(Rig.player.qIndex, 3)
            compare(Rig.takeAudioCalls(), ["replace https://media.test/songs/4.mp3", "play"])
            tryCompare(sheet.rows, "count", 2)

            // The playing song's row starts it again.
            mouseClick(row(sheet, 0))
            compare(Rig.player.qIndex, 3)
            compare(Rig.takeAudioCalls(), ["replace https://media.test/songs/4.mp3", "play"])
        }

        function test_keyboard() {
            const sheet = openSheet(5)
            const list = sheet.list
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(list.currentIndex, 1)
            keyClick(Qt.Key_Down, Qt.AltModifier)
            compare(queue(), [1, 3, 2, 4, 5])
            compare(list.currentIndex, 2)
            keyClick(Qt.Key_Up, Qt.AltModifier)
            keyClick(Qt.Key_Up, Qt.AltModifier) // the playing song stays on top
            compare(queue(), [1, 2, 3, 4, 5])
            compare(list.currentIndex, 1)

            keyClick(Qt.Key_Delete)
            compare(queue(), [1, 3, 4, 5])
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Delete) // the playing song cannot be removed
            compare(queue(), [1, 3, 4, 5])

            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            Rig.takeAudioCalls()
            keyClick(Qt.Key_Return)
            compare(Rig.player.qIndex, 2)
            compare(Rig.takeAudioCalls(), ["replace https://media.test/songs/4.mp3", "play"])
        }

        // At a phone's and a desktop's size, a swipe uncovers red.
        function test_pictures_data() {
            return [{ tag: "phone", w: 390, h: 844 }, { tag: "desktop", w: 1280, h: 800 }]
        }
        function test_pictures(data) {
            root.width = data.w
            root.height = data.h
            const sheet = openSheet(10)
            Rig.player.jumpTo(2)
            tryCompare(sheet.rows, "count", 8)
            waitForRendering(sheet)

            const item = row(sheet, 2)
            mousePress(item, 30, item.height / 2)
            for (let dx = 10; dx <= 120; dx += 10)
                mouseMove(item, 30 + dx, item.height / 2)
            waitForRendering(sheet)
            const picture = grabImage(root)
            const strip = item.mapToItem(root, 6, item.height / 2)
            const red = picture.pixel(strip.x, strip.y)
            verify(Qt.colorEqual(red, Theme.bad), "the uncovered strip is " + red)
            mouseRelease(item, 30 + 20, item.height / 2)
        }
    }
}
