import QtQuick
import QtTest
import Aurelin
import AurelinTest

// The karaoke panel on the real store and player: it follows playback as it runs, seeks on a
// tapped line, closes when pulled down far enough, and shows the timing nudge.
Item {
    id: root
    width: 390
    height: 700

    Component {
        id: screenComponent
        Item {
            anchors.fill: parent
            property alias panel: panel
            property alias source: lyricsSource

            LyricsSource {
                id: lyricsSource
                store: Rig.store
                player: Rig.player
            }
            LyricsPanel {
                id: panel
                anchors.fill: parent
                source: lyricsSource
                player: Rig.player
            }
        }
    }

    SignalSpy {
        id: dismissSpy
        signalName: "dismissRequested"
    }

    TestCase {
        name: "Lyrics"
        when: windowShown

        function init() { failOnWarning(/.?/) }

        // Song 1 with four timed lines (and the pause dots before the last); playing from 0
        // on the fake audio player.
        function openPlaying() {
            Rig.reset(3, 3, [1])
            Rig.setDetailAnswer(JSON.stringify([{ id: 1, title: "song 1",
                lyrics: "[00:00.30]The first line\n[00:01.00]The second line\n[00:01.70]The third line\n[00:40.00]Much later" }]))
            Rig.start()
            tryCompare(Rig.store, "songCount", 3)
            Rig.playFirstSongs(2)
            Rig.setAudioPlaying(true)
            tryCompare(Rig.player, "state", Player.Playing)
            Rig.takeAudioCalls()
            const screen = createTemporaryObject(screenComponent, root)
            const panel = screen.panel
            tryCompare(panel.model, "count", 5)
            verify(panel.model.timed)
            dismissSpy.target = panel
            dismissSpy.clear()
            return panel
        }

        function test_followsPlayback() {
            const panel = openPlaying()
            const model = panel.model
            tryCompare(model, "active", 0, 2000)
            tryCompare(model, "active", 1, 2000)
            tryCompare(model, "active", 2, 2000)
            // The active line is lit and kept at the follow point; the others stay dim.
            compare(model.lineOpacity(2), 1)
            verify(model.lineOpacity(3) < 0.6)
            verify(panel.lineItem(2).brightShown)
            verify(panel.lineItem(1).brightShown)
            verify(!panel.lineItem(3).brightShown)
            tryCompare(panel.lineItem(2), "glowOpacity", 0.55)
            tryCompare(panel.lineItem(1), "glowOpacity", 0)
            // Frames go by without the active line drawing itself again.
            const drawn = panel.lineItem(2).drawCount
            wait(150)
            compare(model.active, 2)
            compare(panel.lineItem(2).drawCount, drawn)
        }

        // A line the archive timed word by word fills word by word as it is sung; the next line,
        // whose words spell something else, fills as a whole.
        function test_wordTimedLineFillsWordByWord() {
            Rig.reset(3, 3, [1])
            Rig.setDetailAnswer(JSON.stringify([{ id: 1, title: "song 1",
                lyrics: "[00:00.30]Amber lantern glow\n[00:02.00]The second line",
                source_metadata: { lyricsWordTiming: { version: 1, words: [
                    { s: 0.3, e: 0.6, text: "Amber" }, { s: 0.7, e: 1.0, text: "lantern," },
                    { s: 1.1, e: 1.4, text: "glow" }, { s: 2.0, e: 2.4, text: "hum" }] } } }]))
            Rig.start()
            tryCompare(Rig.store, "songCount", 3)
            Rig.playFirstSongs(2)
            Rig.setAudioPlaying(true)
            tryCompare(Rig.player, "state", Player.Playing)
            const screen = createTemporaryObject(screenComponent, root)
            const panel = screen.panel
            tryCompare(panel.model, "count", 2)
            const first = panel.lineItem(0)
            tryCompare(first, "byWords", true)
            verify(!panel.lineItem(1).byWords)
            tryCompare(first, "wordsSung", 1, 2000)
            tryCompare(first, "wordsSung", 2, 2000)
            tryCompare(first, "wordsSung", 3, 2000)
        }

        function test_tappedLineSeeks() {
            const panel = openPlaying()
            const model = panel.model
            tryCompare(model, "active", 0, 2000)
            const content = panel.flickable.contentItem
            const y = model.lineY(4) + model.lineHeight(4) / 2
            mouseClick(content, 40, y)
            const calls = Rig.takeAudioCalls()
            verify(calls.indexOf("seek 40") >= 0, JSON.stringify(calls))
        }

        function pull(panel, distance) {
            const flick = panel.flickable
            const x = flick.width / 2
            let y = 60
            mousePress(flick, x, y)
            for (let step = 0; step < 20; ++step) {
                y += distance / 20
                mouseMove(flick, x, y)
                wait(16)
            }
            mouseRelease(flick, x, y)
        }

        function test_pullCloses_data() {
            return [
                { tag: "a long pull closes", distance: 420, closes: true },
                { tag: "a short pull stays", distance: 60, closes: false }
            ]
        }
        function test_pullCloses(data) {
            const panel = openPlaying()
            pull(panel, data.distance)
            compare(dismissSpy.count, data.closes ? 1 : 0)
        }

        function test_nudgeShowsItsValue() {
            const panel = openPlaying()
            const later = findChild(panel, "nudgeLater")
            const notice = findChild(panel, "nudgeNotice")
            verify(!notice.visible)
            mouseClick(later)
            mouseClick(later)
            mouseClick(later)
            compare(panel.source.nudgeText, "lyrics +0.3 s")
            tryVerify(() => notice.visible)
            mouseClick(findChild(panel, "nudgeEarlier"))
            compare(panel.source.nudgeText, "lyrics +0.2 s")
            compare(panel.source.offset, 0.2)
            tryVerify(() => !notice.visible, 3000)
            for (let i = 0; i < 3; ++i)
                mouseClick(findChild(panel, "nudgeEarlier"))
            compare(panel.source.nudgeText, "lyrics -0.1 s")
            tryVerify(() => notice.visible)
        }

        // A wheel turn (or a touchpad's scroll) browses exactly as a drag does: the lines
        // light up, the next line change leaves the list where the person put it, and the
        // list returns to the active line once the browsing time has run out.
        function test_wheelScrollBrowses() {
            const panel = openPlaying()
            const model = panel.model
            const flick = panel.flickable
            tryVerify(() => model.active >= 0 && model.active <= 1, 2000)
            verify(model.lineOpacity(3) < 0.6)
            mouseWheel(flick, flick.width / 2, flick.height / 2, 0, -240)
            tryCompare(model, "browsing", true, 1000)
            verify(model.lineOpacity(3) > 0.9, "every line is lit while browsing")
            tryVerify(() => !flick.moving, 2000)
            const browsedTo = flick.contentY
            // The song moves on a line: the list stays where the person put it.
            const before = model.active
            tryVerify(() => model.active > before, 3000)
            compare(flick.contentY, browsedTo, "a line change does not pull the list back")
            tryCompare(model, "browsing", false, 5000)
        }
    }
}
