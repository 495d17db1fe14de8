import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// The speaker that mutes and the slider of the level, for the transport bar and the phone
// layout's now-playing screen. The player keeps the level and its rules (steps, clamping, the
// wheel's notches); this only shows them and passes the listener's hand on.
Item {
    id: control

    required property Player player
    property color accent: "white"
    property real sliderWidth: 110
    property string namePrefix: "volume"

    readonly property string spoken: NowPlaying.volumeText(control.player.volume, control.player.muted)

    implicitWidth: speaker.implicitWidth + 4 + control.sliderWidth
    implicitHeight: Math.max(speaker.implicitHeight, 32)

    // A wheel anywhere over the control turns the level; the player counts the notches, so a
    // touchpad's small deltas add up the same way as a mouse's clicks. Beneath the speaker and
    // the slider, which leave the wheel alone, and taking no button, so their clicks stay theirs.
    MouseArea {
        objectName: control.namePrefix + "Wheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const delta = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : -wheel.angleDelta.x
            control.player.wheelVolume(wheel.inverted ? -delta : delta)
            wheel.accepted = true
        }
    }

    IconButton {
        id: speaker
        objectName: control.namePrefix + "Mute"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        side: 32
        iconSize: 18
        symbol: NowPlaying.volumeSymbol(control.player.volume, control.player.muted)
        tint: control.player.muted ? Theme.ink3 : Theme.ink2
        text: control.player.muted ? "unmute" : "mute"
        Accessible.checkable: true
        Accessible.checked: control.player.muted
        // The button's own tooltip, saying the level rather than the action.
        ToolTip.text: control.spoken
        onClicked: control.player.toggleMute()
    }

    Slider {
        id: slider
        objectName: control.namePrefix + "Slider"
        anchors.left: speaker.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: control.sliderWidth
        implicitHeight: 20
        from: 0
        to: 1
        stepSize: NowPlaying.volumeStep
        value: control.player.volume
        live: true
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        Accessible.name: control.spoken
        // The names the accessibility bridge reads a slider's range by.
        readonly property real minimumValue: slider.from
        readonly property real maximumValue: slider.to
        ToolTip.visible: slider.hovered || slider.pressed
        ToolTip.text: control.spoken
        ToolTip.delay: slider.pressed ? 0 : 400
        onMoved: {
            // Moving the level is asking to hear it.
            control.player.volume = slider.value
            control.player.muted = false
        }
        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: slider.pressed || slider.hovered ? 5 : 4
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.22)
            }
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: height / 2
                // A muted level stays where it was, drawn as not heard.
                color: control.player.muted ? Qt.rgba(1, 1, 1, 0.35)
                                            : slider.hovered || slider.pressed ? control.accent : "white"
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 12
            height: 12
            radius: 6
            color: "white"
            border.width: slider.visualFocus ? 2 : 0
            border.color: control.accent
            opacity: slider.pressed || slider.hovered || slider.visualFocus ? 1 : 0
        }
    }
}
