import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// The time left on a running sleep timer, beside a moon; pressing it offers the choices
// again, turning the timer off among them.
Button {
    id: root

    required property SleepTimer timer
    property color tint: Theme.ink2
    property real textSize: 11.5

    visible: root.timer.active
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    implicitHeight: 26
    leftPadding: 9
    rightPadding: 11
    topPadding: 0
    bottomPadding: 0
    text: root.timer.spokenText
    Accessible.name: root.text
    Accessible.onPressAction: root.clicked()
    readonly property PressQuietsTip tip: PressQuietsTip { button: root }
    ToolTip.visible: root.tip.shown
    ToolTip.text: root.text
    ToolTip.delay: 700
    opacity: root.down ? 0.6 : 1

    contentItem: Row {
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "moon.zzz"
            size: root.textSize + 3
            color: root.tint
        }
        FiguresText {
            objectName: "sleepCountdownText"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.timer.remainingText !== ""
            text: root.timer.remainingText
            color: root.tint
            font.pointSize: Theme.points(root.textSize)
            font.weight: Font.DemiBold
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.hovered ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.08)
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
