import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A bare icon that acts when pressed: the transport's controls and the mini player's.
Button {
    id: root

    property string symbol
    property real iconSize: 18
    property color tint: Theme.ink
    property real side: 40

    implicitWidth: root.side
    implicitHeight: root.side
    padding: 0
    focusPolicy: Qt.TabFocus
    // Read out by what its icon shows, unless it is given a text.
    Accessible.name: root.text !== "" ? root.text : Icons.spokenName(root.symbol)
    // The bridge does not click a button by itself; a screen reader's press is a click.
    Accessible.onPressAction: root.clicked()
    // An icon alone does not say what it does: the pointer resting on it does.
    hoverEnabled: true
    readonly property PressQuietsTip tip: PressQuietsTip { button: root }
    ToolTip.visible: root.tip.shown && ToolTip.text !== ""
    ToolTip.text: root.Accessible.name
    ToolTip.delay: 700
    opacity: root.down ? 0.6 : 1

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            symbol: root.symbol
            size: root.iconSize
            color: root.tint
        }
    }
    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
