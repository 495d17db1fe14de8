import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A capsule of glass with a label, and an icon before it when given one.
Button {
    id: root

    // A symbolic icon name; empty for the label alone.
    property string symbol
    // The main action of its row: the glass is lit from inside.
    property bool prominent: false
    // An action that removes something: its label and icon turn red.
    property bool destructive: false
    readonly property color inkColor: root.destructive ? Theme.bad : Theme.ink

    Accessible.name: root.text !== "" ? root.text : Icons.spokenName(root.symbol)
    // The bridge does not click a button by itself; a screen reader's press is a click.
    Accessible.onPressAction: root.clicked()
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    spacing: 8
    font.pixelSize: 14
    font.weight: Font.DemiBold
    opacity: !enabled ? 0.4 : down ? 0.7 : 1

    Behavior on opacity {
        NumberAnimation {
            duration: 120
        }
    }

    // Icon and label centred as one piece, however wide the button is made. The row is
    // reached without an id, so the content item can still be created lazily.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: root.spacing

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.symbol !== ""
                symbol: root.symbol
                size: 16
                color: root.inkColor
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: root.inkColor
            }
        }
    }

    background: GlassCapsule {
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: root.prominent
            color: Qt.rgba(1, 1, 1, 0.16)
        }
        // Keyboard focus: a ring a little outside the glass, so it does not hide the rim.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            visible: root.visualFocus
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
        }
    }
}
