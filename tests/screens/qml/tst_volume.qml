import QtQuick
import QtTest
import Aurelin
import AurelinTest

// The volume as a listener meets it: the transport bar's slider and speaker, the wheel over
// them, the keys, the desktop's media controls, and the level the next run starts at. Every
// way ends at the player's level and at the audio engine, which must agree.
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
        name: "Volume"
        when: windowShown

        property AppShell shell: null
        // The shell of the run that is ending, until it has gone.
        property Item leaving: null

        function initTestCase() {
            root.Window.window.requestActivate()
            tryVerify(() => root.Window.window.active, 3000)
        }

        function init() {
            // The last test's window goes before the objects it shows are replaced.
            tryVerify(() => test.leaving === null, 3000, "the last test's window closed")
            // Any warning fails, but Qt's own note that its animation timer stopped twice,
            // which it prints when a new window's animations start after a test's shell went.
            failOnWarning(/^(?!QUnifiedTimer::stopAnimationDriver: driver is not running$)/)
            root.width = 1280
            root.height = 800
        }

        function cleanup() {
            test.leaving = test.shell
            test.shell = null
        }

        function openShell(fresh = true) {
            if (fresh) {
                Rig.reset(8, 8)
                Rig.start()
            }
            test.shell = createTemporaryObject(shellComponent, root,
                                               { store: Rig.store, player: Rig.player, ui: Rig.ui })
            verify(test.shell)
            test.shell.forceActiveFocus()
            tryCompare(find("splash"), "visible", false, 3000)
            Rig.playFirstSongs(3)
            waitForRendering(test.shell)
            return test.shell
        }

        function find(name) {
            let item = null
            tryVerify(() => (item = findChild(test.shell, name)) !== null, 3000, "no item named " + name)
            return item
        }

        // playerctl against the rig's media controls, waited for with events turning: -1 when
        // it cannot run.
        function playerctl(args) {
            if (!Rig.startPlayerctl(args))
                return -1
            tryVerify(() => !Rig.playerctlRunning(), 10000, "playerctl " + args.join(" ") + " ended")
            return Rig.playerctlExitCode()
        }

        // Clicks the groove where the slider's position is p.
        function clickAt(slider, p) {
            const handle = slider.handle.width
            mouseClick(slider, slider.leftPadding + handle / 2 + p * (slider.availableWidth - handle), slider.height / 2)
        }

        // The player's level, the engine's and the slider's all say the same.
        function expectLevel(level, slider, why) {
            fuzzyCompare(Rig.player.volume, level, 0.001, why + ": player")
            fuzzyCompare(Rig.engineVolume(), Rig.player.muted ? 0 : level, 0.001, why + ": engine")
            if (slider)
                fuzzyCompare(slider.value, level, 0.001, why + ": slider")
        }

        function test_sliderSpeakerAndWheel() {
            openShell()
            const slider = find("transportVolumeSlider")
            verify(slider.visible && slider.width > 40)
            expectLevel(1.0, slider, "a first run plays at full level")

            // A click a quarter of the way along the groove sets a quarter, on the step grid.
            clickAt(slider, 0.25)
            expectLevel(0.25, slider, "clicked")
            compare(slider.Accessible.name, "volume 25%")

            // A notch down over the slider, two up over the speaker: a step each.
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, -120)
            expectLevel(0.2, slider, "wheel down")
            const speaker = find("transportVolumeMute")
            mouseWheel(speaker, speaker.width / 2, speaker.height / 2, 0, 120)
            mouseWheel(speaker, speaker.width / 2, speaker.height / 2, 0, 120)
            expectLevel(0.3, slider, "wheel up")
            // A touchpad's small deltas add up to a notch before anything moves.
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 60)
            expectLevel(0.3, slider, "half a notch")
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 60)
            expectLevel(0.35, slider, "the second half")

            // The speaker mutes and keeps the level; the engine goes silent.
            mouseClick(speaker)
            verify(Rig.player.muted)
            expectLevel(0.35, slider, "muted")
            compare(speaker.Accessible.name, "unmute")
            compare(slider.Accessible.name, "muted")
            // Moving the slider is asking to hear.
            clickAt(slider, 0.5)
            verify(!Rig.player.muted)
            expectLevel(0.5, slider, "moved while muted")
        }

        function test_keysAndNotWhileTyping() {
            openShell()
            Rig.player.volume = 0.5
            keyClick(Qt.Key_Up, Qt.ControlModifier)
            expectLevel(0.55, null, "ctrl+up")
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            expectLevel(0.45, null, "ctrl+down twice")
            keyClick(Qt.Key_M)
            verify(Rig.player.muted, "m mutes")
            compare(Rig.engineVolume(), 0)
            keyClick(Qt.Key_M)
            verify(!Rig.player.muted, "m again brings the level back")
            expectLevel(0.45, null, "unmuted")

            // In the search field the same keys are the field's.
            mouseClick(findChild(test.shell, "sidebar-search"))
            const field = find("searchField")
            tryVerify(() => field.visible, 3000, "the search field shows")
            waitForRendering(field)
            mouseClick(field)
            tryVerify(() => field.activeFocus, 3000, "the search field has the keys")
            keyClick(Qt.Key_M)
            keyClick(Qt.Key_Up, Qt.ControlModifier)
            verify(!Rig.player.muted, "a letter typed is not a mute")
            expectLevel(0.45, null, "typing")
            verify(String(field.text).indexOf("m") >= 0, "the field got the letter")
        }

        function test_mediaControlsAndTheNextRun() {
            openShell()
            if (playerctl(["volume"]) < 0)
                skip("playerctl is not installed or the session bus is missing")
            // The desktop sets the level; the screens and the engine follow.
            compare(playerctl(["volume", "0.3"]), 0)
            tryVerify(() => Math.abs(Rig.player.volume - 0.3) < 0.001, 3000)
            const slider = find("transportVolumeSlider")
            expectLevel(0.3, slider, "set by the desktop")
            // The desktop reads back what the keys set.
            keyClick(Qt.Key_Up, Qt.ControlModifier)
            compare(playerctl(["volume"]), 0)
            fuzzyCompare(Number(Rig.playerctlOutput()), 0.35, 0.001)
            // A mute is heard by the desktop as silence; the level it sets is one to hear.
            keyClick(Qt.Key_M)
            compare(playerctl(["volume"]), 0)
            fuzzyCompare(Number(Rig.playerctlOutput()), 0, 0.001)
            keyClick(Qt.Key_M)

            // The next run starts at the level this one ended at, in the saved settings and at
            // the engine, before any window shows it.
            test.leaving = test.shell
            test.shell = null
            test.leaving.destroy()
            tryVerify(() => test.leaving === null, 3000, "the last run's window closed")
            Rig.restart()
            fuzzyCompare(Rig.savedSettings().volume, 0.35, 0.001)
            expectLevel(0.35, null, "after a restart")
            verify(!Rig.player.muted)
        }

        // The phone layout's now-playing screen has the same control.
        function test_phoneNowPlaying() {
            root.width = 430
            root.height = 932
            openShell()
            verify(!Rig.ui.wide)
            Rig.ui.nowPlaying = true
            const slider = find("npVolumeSlider")
            tryVerify(() => slider.visible && slider.width >= 80)
            waitForRendering(slider)
            clickAt(slider, 0.6)
            expectLevel(0.6, slider, "phone slider")
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, -240)
            expectLevel(0.5, slider, "two notches down")
            mouseClick(find("npVolumeMute"))
            verify(Rig.player.muted)
            compare(Rig.engineVolume(), 0)
        }
    }
}
