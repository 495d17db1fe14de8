import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// One of a list's three control capsules (era, lyrics, order): lit while it narrows or
// reorders the list.
AbstractButton {
    id: root

    property string symbol
    property bool active: false

    implicitHeight: 34
    implicitWidth: row.implicitWidth + 24
    focusPolicy: Qt.StrongFocus
    Accessible.onPressAction: root.clicked()
    // The capsule's icon (and the value it shows) does not say what it sets.
    hoverEnabled: true
    readonly property PressQuietsTip tip: PressQuietsTip { button: root }
    ToolTip.visible: root.tip.shown && ToolTip.text !== ""
    ToolTip.text: root.Accessible.name
    ToolTip.delay: 700

    background: Rectangle {
        radius: height / 2
        color: root.active ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.visualFocus ? Theme.focusRing : Theme.hairline
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.symbol
                size: 15
                color: root.active ? Theme.ink : Theme.ink2
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.text !== ""
                text: root.text
                color: root.active ? Theme.ink : Theme.ink2
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
