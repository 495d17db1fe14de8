import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A text field of the settings page on a tinted rounded background. A secret field is masked;
// holding the eye shows it for as long as it is held.
TextField {
    id: field

    property bool secret: false
    property bool monospace: false
    readonly property bool revealed: eye.pressed

    implicitHeight: 42
    leftPadding: 12
    rightPadding: field.secret ? 44 : 12
    echoMode: field.secret && !field.revealed ? TextInput.Password : TextInput.Normal
    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
    color: Theme.ink
    placeholderTextColor: Theme.ink3
    selectionColor: Qt.rgba(1, 1, 1, 0.3)
    font.family: field.monospace ? "monospace" : font.family
    font.pointSize: Theme.points(field.monospace ? 13.5 : 15)

    background: Rectangle {
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: field.activeFocus ? 1.5 : 0
        border.color: Theme.focusRing
    }

    Item {
        id: eyeBox
        visible: field.secret
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        objectName: "revealButton"
        Accessible.role: Accessible.Button
        Accessible.name: "show while held"

        Icon {
            anchors.centerIn: parent
            symbol: field.revealed ? "eye" : "eye.slash"
            size: 16
            color: Theme.ink3
        }
        MouseArea {
            id: eye
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
        }
    }
}
