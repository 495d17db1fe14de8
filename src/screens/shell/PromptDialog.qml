import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// An alert with one text field: "new playlist" and "rename playlist". Enter accepts, Escape
// (through the shell) cancels.
Item {
    id: root

    property string title
    property string acceptText
    property alias placeholder: field.placeholderText
    readonly property alias fieldText: field.text

    signal accepted(string text)
    signal cancelled()

    Component.onCompleted: field.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(300, root.width - 48)
        height: content.implicitHeight
        radius: 22
        // Opaque: without a blur behind it, a see-through card shows the page beneath as a ghost.
        color: Qt.rgba(30 / 255, 30 / 255, 42 / 255, 1)
        border.color: Theme.hairline
        border.width: 1

        Column {
            id: content
            width: parent.width

            Text {
                width: parent.width
                topPadding: 20
                bottomPadding: 14
                horizontalAlignment: Text.AlignHCenter
                text: root.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            TextField {
                id: field
                objectName: "promptField"
                x: 16
                width: parent.width - 32
                placeholderText: "playlist name"
                placeholderTextColor: Theme.ink3
                color: Theme.ink
                font.pixelSize: 15
                selectByMouse: true
                leftPadding: 10
                rightPadding: 10
                background: Rectangle {
                    radius: 8
                    color: Qt.rgba(0, 0, 0, 0.35)
                    border.color: field.activeFocus ? Qt.rgba(1, 1, 1, 0.3) : Theme.hairline
                    border.width: 1
                }
                onAccepted: root.accepted(field.text)
            }
            Item { width: 1; height: 18 }
            Rectangle { width: parent.width; height: 1; color: Theme.hairline }
            Row {
                width: parent.width
                height: 46

                DialogButton {
                    objectName: "promptCancel"
                    width: parent.width / 2
                    height: parent.height
                    text: "cancel"
                    ink: Theme.ink2
                    onClicked: root.cancelled()
                }
                Rectangle { width: 1; height: parent.height; color: Theme.hairline }
                DialogButton {
                    objectName: "promptAccept"
                    width: parent.width / 2 - 1
                    height: parent.height
                    text: root.acceptText
                    weight: Font.DemiBold
                    onClicked: root.accepted(field.text)
                }
            }
        }
    }
}
