import QtQuick
import QtQuick.Controls
import QtTest
import Aurelin
import AurelinTest

// The mini player and the full-screen player, driven through the real shell with the player on
// a fake audio device.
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
        name: "NowPlaying"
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
            let item = null
            tryVerify(() => (item = findChild(root.Window.window.contentItem, name)) !== null, 3000, "no item named " + name)
            return item
        }

        // Playing the first songs, the full screen opened from the mini player.
        function openNowPlaying(songs) {
            openShell()
            Rig.playFirstSongs(songs)
            Rig.setAudioPlaying(true)
            const mini = find("miniPlayer")
            tryVerify(() => mini.visible && mini.height > 0)
            waitForRendering(mini)
            Rig.takeAudioCalls()
            return mini
        }

        function screen() {
            const view = find("nowPlaying")
            tryCompare(find("coverCard"), "y", 0)
            waitForRendering(view)
            return view
        }

        function test_miniPlayerShowsTheSongAndOpensTheScreen() {
            const mini = openNowPlaying(3)
            compare(find("miniTitle").text, Rig.player.current.nm)
            // Playing: the button pauses; next goes on without the screen.
            mouseClick(find("miniPlayPause"))
            compare(Rig.takeAudioCalls(), ["pause"])
            mouseClick(find("miniNext"))
            tryCompare(Rig.player, "qIndex", 1)
            verify(!Rig.ui.nowPlaying)
            mouseClick(mini, 80, mini.height / 2)
            verify(Rig.ui.nowPlaying)
            const view = screen()
            compare(findChild(view, "npTitle").text, Rig.player.current.nm)
        }

        function test_progressFollowsTheSongWithoutDuration() {
            openNowPlaying(2)
            compare(find("miniProgress").width, 0)
            Rig.tickAudio(30, 120)
            const bar = find("miniProgress")
            tryVerify(() => bar.width > 0)
            Rig.ui.nowPlaying = true
            const view = screen()
            compare(findChild(view, "npElapsed").text, "0:30")
            compare(findChild(view, "npDuration").text, "2:00")
            compare(findChild(view, "npSlider").value, 0.25)
        }

        function test_sliderSeeksOnReleaseOnly() {
            openNowPlaying(2)
            Rig.tickAudio(30, 120)
            Rig.ui.nowPlaying = true
            const view = screen()
            const slider = findChild(view, "npSlider")
            const y = slider.height / 2
            mousePress(slider, slider.width / 2, y)
            mouseMove(slider, slider.width * 0.75, y)
            verify(view.dragging)
            // The time shown is the finger's; the song has not moved.
            fuzzyCompare(view.dragValue, 0.75, 0.03)
            verify(findChild(view, "npElapsed").text.startsWith("1:3"))
            compare(Rig.takeAudioCalls().filter(c => c.startsWith("seek")), [])
            mouseRelease(slider, slider.width * 0.75, y)
            verify(!view.dragging)
            const seeks = Rig.takeAudioCalls().filter(c => c.startsWith("seek"))
            compare(seeks.length, 1)
            fuzzyCompare(Number(seeks[0].split(" ")[1]), 90, 3)
        }

        function test_pullingDownCloses() {
            openNowPlaying(2)
            Rig.ui.nowPlaying = true
            const view = screen()
            // Held at the header; the screen itself stays put while the pull moves the header.
            const x = view.width / 2
            const top = findChild(view, "npHeader").y + 20
            // A short, slow pull springs back.
            mousePress(view, x, top)
            for (let d = 10; d <= 120; d += 10)
                mouseMove(view, x, top + d, 40)
            verify(view.pull > 100)
            mouseRelease(view, x, top + 120, Qt.LeftButton, Qt.NoModifier, 300)
            verify(Rig.ui.nowPlaying)
            tryCompare(view, "pull", 0)
            // A long one closes.
            mousePress(view, x, top)
            for (let d = 10; d <= 160; d += 10)
                mouseMove(view, x, top + d, 40)
            mouseRelease(view, x, top + 160, Qt.LeftButton, Qt.NoModifier, 300)
            verify(!Rig.ui.nowPlaying)
        }

        function test_swipingTheArtworkTurnsToTheNextSong() {
            openNowPlaying(3)
            Rig.ui.nowPlaying = true
            const view = screen()
            const pager = findChild(view, "trackPager")
            verify(pager)
            const y = pager.height / 2
            mousePress(pager, pager.width * 0.8, y)
            for (let x = 0.8; x >= 0.3; x -= 0.05)
                mouseMove(pager, pager.width * x, y, 16)
            mouseRelease(pager, pager.width * 0.3, y)
            tryCompare(Rig.player, "qIndex", 1, 2000)
            tryCompare(pager.model, "frozen", false)
            compare(pager.model.current.id, Rig.player.current.id)
        }

        function test_controlsAndKeys() {
            openNowPlaying(3)
            Rig.tickAudio(30, 120)
            Rig.ui.nowPlaying = true
            const view = screen()
            mouseClick(findChild(view, "npShuffle"))
            verify(Rig.player.shuffle)
            compare(Rig.savedSettings().shuffle, true)
            mouseClick(findChild(view, "npRepeat"))
            compare(Rig.player.repeatMode, "all")
            compare(findChild(view, "npRepeat").symbol, "repeat")
            mouseClick(findChild(view, "npRepeat"))
            compare(findChild(view, "npRepeat").symbol, "repeat.1")

            Rig.takeAudioCalls()
            keyClick(Qt.Key_Right)
            compare(Rig.takeAudioCalls().filter(c => c.startsWith("seek")), ["seek 35"])
            keyClick(Qt.Key_L)
            verify(Rig.ui.lyricsMode)
            verify(findChild(view, "npThumb").visible)
            keyClick(Qt.Key_L)
            verify(!Rig.ui.lyricsMode)
            keyClick(Qt.Key_Q)
            verify(Rig.ui.queueSheet)
            const sheet = find("queueSheet")
            tryVerify(() => sheet.visible && sheet.height > 0)
            Rig.ui.queueSheet = false
            view.forceActiveFocus()
            keyClick(Qt.Key_Down)
            verify(!Rig.ui.nowPlaying)
        }

        // A click made while the full screen is still rising is the screen's: it does not
        // reach the mini player (or a row) beneath, where the screen is about to be.
        function test_aClickWhileTheScreenRisesStaysOffThePageBeneath() {
            const mini = openNowPlaying(3)
            const next = findChild(mini, "miniNext")
            Rig.ui.nowPlaying = true
            mouseClick(next)
            compare(Rig.player.qIndex, 0, "the song beneath did not change")
            screen()
            Rig.ui.nowPlaying = false
            tryCompare(find("coverCard"), "y", root.height)
            mouseClick(next)
            compare(Rig.player.qIndex, 1, "with the screen gone, the button works")
        }

        // A sheet raised over the full screen has the keys while it is up: the arrows move in
        // the queue and Delete removes there, where they would have closed the screen or
        // seeked beneath it. Escape closes the sheet, and the screen has the keys again.
        function test_theQueueSheetTakesTheKeysWhileItIsUp() {
            openNowPlaying(5)
            Rig.ui.nowPlaying = true
            const view = screen()
            mouseClick(findChild(view, "npQueue"))
            const sheet = find("queueSheet")
            tryVerify(() => sheet.list.activeFocus, 2000, "the queue has the keys")
            Rig.takeAudioCalls()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(sheet.list.currentIndex, 1)
            keyClick(Qt.Key_Delete)
            tryCompare(Rig.player.queue, "length", 4)
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Down) // past the last row
            keyClick(Qt.Key_Right)
            verify(Rig.ui.nowPlaying, "the screen beneath stays open")
            compare(Rig.takeAudioCalls().filter(c => c.startsWith("seek")), [], "nothing seeked beneath")

            keyClick(Qt.Key_Escape)
            tryCompare(Rig.ui, "queueSheet", false)
            verify(Rig.ui.nowPlaying)
            tryVerify(() => view.activeFocus, 2000, "the screen has the keys again")
            keyClick(Qt.Key_Down)
            verify(!Rig.ui.nowPlaying)
        }

        function test_lyricsModeFollowsSeeksNudgesAndCloses() {
            Rig.reset(3, 3, [1])
            Rig.setDetailAnswer(JSON.stringify([{ id: 1, title: "song 1",
                lyrics: "[00:00.20]first line\n[00:00.80]second line\n[00:30.00]much later" }]))
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            waitForRendering(test.shell) // laid out and drawn, as a person sees it before clicking
            Rig.playFirstSongs(2)
            Rig.setAudioPlaying(true)
            Rig.ui.nowPlaying = true
            const view = screen()
            keyClick(Qt.Key_L)
            const slot = findChild(view, "lyricsSlot")
            tryVerify(() => slot.item !== null)
            const panel = slot.item
            // Timed lines follow the playing device.
            tryCompare(panel.model, "active", 1, 3000)
            verify(findChild(view, "npThumb").visible)

            // "]" moves the lyrics later for this song and says by how much.
            keyClick(Qt.Key_BracketRight)
            tryCompare(findChild(panel, "nudgeNotice"), "visible", true, 1000) // it fades in
            compare(panel.source.nudgeText, "lyrics +0.1 s")

            // A tapped line seeks to its time plus the offset.
            Rig.takeAudioCalls()
            const last = panel.model.count - 1
            mouseClick(panel.flickable.contentItem, 40, panel.model.lineY(last) + panel.model.lineHeight(last) / 2)
            const seeks = Rig.takeAudioCalls().filter(c => c.startsWith("seek"))
            compare(seeks.length, 1)
            fuzzyCompare(Number(seeks[0].split(" ")[1]), 30.1, 0.01)

            // Leaving lyrics mode and coming back shows the lyrics without asking again.
            const asked = Rig.requestCount()
            keyClick(Qt.Key_L)
            tryVerify(() => slot.item === null)
            keyClick(Qt.Key_L)
            tryVerify(() => slot.item !== null)
            tryCompare(slot.item.model, "count", last + 1)
            compare(Rig.requestCount(), asked)
        }

        // "go to era" from the player's own menu, and a page asked for while a sheet is up
        // over the player: the player and the sheet close, and the page shows on the tab.
        function test_navigationFromThePlayerClosesItAndShowsThePage() {
            Rig.reset(12)
            for (let id = 1; id <= 12; ++id)
                Rig.setEra(id, "Glass Orchard")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            Rig.playFirstSongs(2)
            Rig.ui.nowPlaying = true
            let view = screen()
            mouseClick(findChild(view, "npMenu"))
            const menu = findChild(view, "songMenu")
            tryCompare(menu, "opened", true)
            const entry = menu.entryItem("goToEra")
            verify(entry, "the song's era is known")
            compare(entry.modelData.label, "go to era · Glass Orchard")
            mouseClick(entry)

            const stack = find("homeStack")
            tryCompare(stack, "depth", 2)
            compare(stack.currentPage.route.name, "era")
            verify(!Rig.ui.nowPlaying)
            tryVerify(() => !find("coverCard").parent.visible, 2000, "the player has slid away")

            // The same with the queue sheet and the details sheet up over the player.
            Rig.ui.tab = 2
            Rig.ui.nowPlaying = true
            view = screen()
            Rig.ui.queueSheet = true
            Rig.ui.detailsSong = Rig.player.current
            Rig.ui.push(Routes.era("Glass Orchard"))
            verify(!Rig.ui.nowPlaying && !Rig.ui.queueSheet)
            compare(Rig.ui.detailsSong, null)
            tryCompare(find("libraryStack"), "depth", 2)
            tryVerify(() => !find("detailsHost").visible, 2000, "the details sheet has slid away")
        }

        // The sleep timer is set from the player's menu, counts down under the slider, fades
        // the song's last seconds and stops the player at its end, the next song waiting.
        function test_theSleepTimerStopsThePlayer() {
            openNowPlaying(3)
            Rig.ui.nowPlaying = true
            const view = screen()
            const countdown = findChild(view, "npSleepCountdown")
            verify(!countdown.visible)
            Rig.tickAudio(150, 180)

            mouseClick(findChild(view, "npMenu"))
            const menu = findChild(view, "songMenu")
            tryCompare(menu, "opened", true)
            const entry = menu.entryItem("sleepTimer")
            verify(entry, "the playing song's menu offers the sleep timer")
            compare(entry.modelData.label, "sleep timer")
            compare(menu.entries[menu.entries.findIndex(e => e.key === "sleepTimer") - 1].key, "viewQueue")
            mouseClick(entry)
            const choices = findChild(view, "sleepTimerMenu")
            tryCompare(choices, "opened", true)
            compare(choices.entries.map(e => e.label), ["after this song", "in 15 minutes", "in 30 minutes",
                                                        "in 45 minutes", "in 60 minutes", "at the end of the queue"])
            // Polished, not rendered: waiting for a frame while the player animates races the
            // render thread's frame signal against the waiting spy's end.
            waitForItemPolished(choices.contentItem)
            mouseClick(choices.entryItem("song"))
            tryCompare(choices, "opened", false)

            tryCompare(countdown, "visible", true)
            compare(findChild(countdown, "sleepCountdownText").text, "0:30")
            Rig.tickAudio(175, 180)
            compare(findChild(countdown, "sleepCountdownText").text, "0:05")
            compare(Rig.engineVolume(), 0.5)

            Rig.takeAudioCalls()
            Rig.playAudioToEnd()
            const calls = Rig.takeAudioCalls()
            compare(calls[0], "pause")
            verify(calls.indexOf("play") < 0, calls.join(", "))
            Rig.setAudioPlaying(false)
            compare(Rig.player.state, Player.Paused)
            compare(Rig.player.qIndex, 1)
            compare(Rig.player.currentTime, 0)
            compare(Rig.engineVolume(), 1)
            tryCompare(countdown, "visible", false)

            // The menu says a running timer's time and its choices offer turning it off.
            Rig.player.sleepTimer.choose("30")
            mouseClick(findChild(view, "npMenu"))
            tryCompare(menu, "opened", true)
            compare(menu.entryItem("sleepTimer").modelData.label, "sleep timer · 30:00")
            mouseClick(menu.entryItem("sleepTimer"))
            tryCompare(choices, "opened", true)
            verify(choices.entryItem("30").modelData.checked)
            waitForItemPolished(choices.contentItem)
            mouseClick(choices.entryItem("off"))
            verify(!Rig.player.sleepTimer.active)
            tryCompare(countdown, "visible", false)
        }

        // Icon-only buttons say what they do once the pointer rests on them, not at once.
        function test_iconButtonsShowATooltipAfterTheHoverDelay_data() {
            return [
                { tag: "shuffle", name: "npShuffle", text: "shuffle" },
                { tag: "repeat, saying its mode", name: "npRepeat", text: "repeat off" },
                { tag: "like", name: "npLike", text: "like" },
                { tag: "queue", name: "npQueue", text: "queue" },
                { tag: "more, gone once pressed", name: "npMenu", text: "more", press: true },
            ]
        }
        function test_iconButtonsShowATooltipAfterTheHoverDelay(data) {
            openNowPlaying(2)
            Rig.ui.nowPlaying = true
            const view = screen()
            const button = findChild(view, data.name)
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.hovered, 1000)
            verify(!button.ToolTip.toolTip.visible, "not at once")
            tryVerify(() => button.ToolTip.toolTip.visible, 3000)
            compare(button.ToolTip.toolTip.text, data.text)
            if (data.press) {
                mouseClick(button)
                tryVerify(() => !button.ToolTip.toolTip.visible, 3000)
                wait(900)
                verify(!button.ToolTip.toolTip.visible, "not back while the pointer stays")
                keyClick(Qt.Key_Escape)
            }
            mouseMove(view, 10, view.height / 2)
            tryVerify(() => !button.ToolTip.toolTip.visible, 3000)
        }

        // The mini player, the artwork pager and the lyrics thumbnail show the picture the
        // player already holds for the playing song, ready at once, instead of asking the
        // archive for the cover again.
        function test_thePlayersOwnPictureIsShown() {
            Rig.reset(3)
            for (let id = 1; id <= 3; ++id)
                Rig.setEra(id, "Glass Orchard")
            test.shell = createTemporaryObject(shellComponent, root, { store: Rig.store, player: Rig.player, ui: Rig.ui })
            test.shell.forceActiveFocus()
            Rig.start()
            tryCompare(find("splash"), "visible", false, 3000)
            Rig.playFirstSongs(2)
            const fromPlayer = art => {
                const image = findChild(art, "artworkImage")
                return String(image.source).startsWith("image://player/artwork/") && image.status === Image.Ready
                    && image.implicitWidth > 1 && !findChild(art, "artworkPlaceholder").visible
            }
            const mini = find("miniArtwork")
            tryVerify(() => fromPlayer(mini), 5000, "the mini player")

            Rig.ui.nowPlaying = true
            const view = screen()
            const page = findChild(findChild(view, "pageCurrent"), "pageArtwork")
            verify(fromPlayer(page), "the pager's page of the playing song")
            const next = findChild(findChild(view, "pageNext"), "pageArtwork")
            verify(String(findChild(next, "artworkImage").source).startsWith("image://artwork/"), "a neighbour's cover comes from the archive")
            keyClick(Qt.Key_L)
            const thumb = findChild(view, "npThumb")
            tryCompare(thumb, "visible", true)
            verify(fromPlayer(thumb), "the lyrics thumbnail")
            // The details of the playing song, which the catalog may no longer hold.
            mouseClick(findChild(view, "npTitle"))
            const details = find("detailsArtwork")
            tryVerify(() => fromPlayer(details), 5000, "the details sheet")
            Rig.ui.detailsSong = null
        }

        function test_titleOpensDetailsAndLikeToggles() {
            openNowPlaying(2)
            Rig.ui.nowPlaying = true
            const view = screen()
            const like = findChild(view, "npLike")
            compare(like.symbol, "heart")
            mouseClick(like)
            tryCompare(like, "symbol", "heart.fill")
            mouseClick(findChild(view, "npTitle"))
            compare(Rig.ui.detailsSong.id, Rig.player.current.id)
            Rig.ui.detailsSong = null
        }
    }
}
