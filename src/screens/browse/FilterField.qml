import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A capsule text field with a magnifying glass and, while it holds text, a clear button.
FocusScope {
    id: root

    property alias text: input.text
    property string placeholder
    property alias input: input

    // Down from the field (into the list below it).
    signal downPressed()
    signal accepted()

    implicitHeight: 40

    function focusField() {
        input.forceActiveFocus()
    }

    GlassCapsule {
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            visible: input.activeFocus
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.3)
        }
    }

    Icon {
        id: glass
        anchors.verticalCenter: parent.verticalCenter
        x: 14
        symbol: "magnifyingglass"
        size: 17
        color: Theme.ink3
    }

    TextField {
        id: input
        anchors.left: glass.right
        anchors.leftMargin: 8
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        focus: true
        placeholderText: root.placeholder
        Accessible.name: root.placeholder
        placeholderTextColor: Theme.ink3
        color: Theme.ink
        font.pixelSize: 15
        selectByMouse: true
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        background: null
        leftPadding: 0
        rightPadding: 0
        Keys.onDownPressed: root.downPressed()
        onAccepted: root.accepted()
    }

    Item {
        id: clear
        objectName: "clearButton"
        visible: input.text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        Accessible.role: Accessible.Button
        Accessible.name: "clear"
        Accessible.onPressAction: input.text = ""
        Icon {
            anchors.centerIn: parent
            symbol: "xmark.circle.fill"
            size: 17
            color: Theme.ink3
        }
        TapHandler {
            onTapped: input.text = ""
        }
    }
}
