import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A destructive confirmation, rising from the bottom: its title, an optional message, the one
// destructive action, and "cancel". A tap beside it dismisses it.
Item {
    id: root

    property string title
    property string message
    property string actionText

    signal confirmed()
    signal dismissed()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea {
            anchors.fill: parent
            onClicked: root.dismissed()
        }
    }

    Column {
        id: sheet
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(420, root.width - 20)
        spacing: 8

        Rectangle {
            width: parent.width
            height: group.implicitHeight
            radius: 16
            // Opaque: without a blur behind it, a see-through card shows the rows beneath as a ghost.
            color: Qt.rgba(30 / 255, 30 / 255, 42 / 255, 1)

            Column {
                id: group
                width: parent.width

                Text {
                    width: parent.width
                    topPadding: 14
                    bottomPadding: root.message === "" ? 14 : 4
                    leftPadding: 16
                    rightPadding: 16
                    horizontalAlignment: Text.AlignHCenter
                    text: root.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.ink3
                }
                Text {
                    visible: root.message !== ""
                    width: parent.width
                    bottomPadding: 14
                    leftPadding: 16
                    rightPadding: 16
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: root.message
                    font.pixelSize: 13
                    color: Theme.ink3
                }
                Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                DialogButton {
                    objectName: "confirmAction"
                    width: parent.width
                    height: 56
                    text: root.actionText
                    pixelSize: 19
                    ink: Theme.bad
                    radius: 16
                    onClicked: root.confirmed()
                }
            }
        }
        DialogButton {
            objectName: "confirmCancel"
            width: parent.width
            height: 56
            text: "cancel"
            pixelSize: 19
            weight: Font.DemiBold
            radius: 16
            restColor: Qt.rgba(30 / 255, 30 / 255, 42 / 255, 1)
            downColor: Qt.rgba(44 / 255, 44 / 255, 58 / 255, 1)
            onClicked: root.dismissed()
        }
    }
}
