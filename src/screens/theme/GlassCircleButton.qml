import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A round glass button carrying just an icon. Give it a text too: it is what assistive
// technology reads out.
Button {
    id: root

    // A symbolic icon name.
    property string symbol
    // Diameter.
    property real size: 44
    property real iconSize: Math.round(root.size * 0.42)
    property color tint: Theme.ink
    // What scrolls beneath the button, shown blurred through its glass.
    property Item behind: null

    implicitWidth: size
    implicitHeight: size
    padding: 0
    // Without a text of its own it is read out by what its icon shows.
    Accessible.name: root.text !== "" ? root.text : Icons.spokenName(root.symbol)
    // The bridge does not click a button by itself; a screen reader's press is a click.
    Accessible.onPressAction: root.clicked()
    // An icon alone does not say what it does: the pointer resting on it does.
    hoverEnabled: true
    readonly property PressQuietsTip tip: PressQuietsTip { button: root }
    ToolTip.visible: root.tip.shown && ToolTip.text !== ""
    ToolTip.text: root.Accessible.name
    ToolTip.delay: 700
    opacity: !enabled ? 0.4 : down ? 0.7 : 1

    Behavior on opacity {
        NumberAnimation {
            duration: 120
        }
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            symbol: root.symbol
            size: root.iconSize
            color: root.tint
        }
    }

    background: GlassCapsule {
        radius: width / 2
        behind: root.behind

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: width / 2
            visible: root.visualFocus
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
        }
    }
}
