import QtQuick
import QtTest
import Aurelin
import AurelinTest

// Searching inside the lyrics on this computer from the search tab, through the real shell: a
// remembered line finds its song under "in lyrics", and a tap plays the song from that line
// with the lyrics open at it.
Item {
    id: root
    width: 390
    height: 844

    Component {
        id: shellComponent
        AppShell {
            anchors.fill: parent
        }
    }

    TestCase {
        id: test
        name: "LyricSearch"
        when: windowShown

        property AppShell shell: null

        function init() { failOnWarning(/.?/) }

        function find(name) { return findChild(test.shell, name) }

        function typeText(text) {
            for (const c of text)
                keyClick(c === " " ? Qt.Key_Space : c)
        }

        // The karaoke panel on the screen: the item whose model tells the active line.
        function lyricsPanelIn(item) {
            if (item.flickable !== undefined && item.model && item.model.active !== undefined && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = lyricsPanelIn(item.children[i])
                if (found)
                    return found
            }
            return null
        }

        readonly property string timedLyrics: "[00:01.00]Lanterns over the river\n[00:02.50]Cold hands, café light\n"
                                              + "[00:04.00]We never said goodbye"

        function openSearchWithLyrics() {
            Rig.reset(12, 12, [3, 7])
            Rig.setDetailAnswer(JSON.stringify([{ id: 7, title: "song 7", lyrics: test.timedLyrics }]))
            Rig.storeLyrics(7, test.timedLyrics)
            Rig.storeLyrics(3, "Paper boats and cafe lights\nsomewhere far")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            Rig.start()
            tryCompare(Rig.store, "songCount", 12)
            mouseClick(find("tab-search"))
            // The tab's page is made when it is first shown.
            tryVerify(() => find("searchView") !== null && findChild(find("searchView"), "searchField") !== null)
            const view = find("searchView")
            mouseClick(findChild(view, "searchField"))
            return view
        }

        function test_aRememberedLineShowsItsSongUnderInLyrics() {
            const view = openSearchWithLyrics()
            typeText("Cafe light")
            tryCompare(view, "query", "Cafe light")
            tryCompare(findChild(view, "inLyrics"), "visible", true)
            tryVerify(() => findChild(view, "lyricHit:1") !== null)
            verify(findChild(view, "lyricHit:2") === null)
            // The whole words first, then the line where the typed words start "lights".
            const first = findChild(view, "lyricHit:0")
            compare(Number(first.songId), 7)
            verify(first.line.indexOf("<b>café light</b>") > 0, first.line)
            verify(first.timed)
            const second = findChild(view, "lyricHit:1")
            compare(Number(second.songId), 3)
            verify(second.line.indexOf("<b>cafe light</b></font>s") > 0, second.line)
            verify(!second.timed)
            // No song title holds it, and still no "no results" over the lyric hits.
            verify(!findChild(view, "noResults").visible)

            typeText("x")
            tryVerify(() => !findChild(view, "inLyrics").visible)
            tryCompare(findChild(view, "noResults"), "visible", true)
        }

        function test_aTapPlaysFromTheLineWithTheLyricsOpenAtIt() {
            const view = openSearchWithLyrics()
            typeText("cold hands")
            tryVerify(() => findChild(view, "lyricHit:0") !== null)
            Rig.takeAudioCalls()
            mouseClick(findChild(view, "lyricHit:0"))
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), 7)
            compare(Rig.player.ctxLabel, "search")
            const calls = Rig.takeAudioCalls()
            const seek = calls.filter(c => c.startsWith("seek "))
            compare(seek.length, 1, calls.join(", "))
            fuzzyCompare(Number(seek[0].slice(5)), 2.55, 0.001)
            verify(Rig.ui.nowPlaying)
            verify(Rig.ui.lyricsMode)

            // The audio lands where it was sent and plays on from there.
            Rig.tickAudio(2.55, 180)
            Rig.setAudioPlaying(true)
            let panel = null
            tryVerify(() => (panel = lyricsPanelIn(test.shell)) !== null && panel.model.count === 3, 3000)
            tryCompare(panel.model, "active", 1)
        }

        function test_enterWithoutSongResultsPlaysTheBestLyricHit() {
            const view = openSearchWithLyrics()
            typeText("never said")
            tryVerify(() => findChild(view, "lyricHit:0") !== null)
            compare(findChild(view, "searchResults").count, 0)
            keyClick(Qt.Key_Return)
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), 7)
            verify(Rig.takeAudioCalls().indexOf("seek 4.05") >= 0)
            verify(Rig.ui.lyricsMode)
        }

        function test_anUntimedLinePlaysFromTheStart() {
            const view = openSearchWithLyrics()
            typeText("paper boats")
            tryVerify(() => findChild(view, "lyricHit:0") !== null)
            compare(Number(findChild(view, "lyricHit:0").songId), 3)
            Rig.takeAudioCalls()
            mouseClick(findChild(view, "lyricHit:0"))
            tryCompare(Rig.player, "hasCurrent", true)
            compare(Number(Rig.player.current.id), 3)
            verify(Rig.takeAudioCalls().filter(c => c.startsWith("seek ")).length === 0)
            verify(Rig.ui.lyricsMode)
        }
    }
}
