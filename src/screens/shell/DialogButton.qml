import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// A prompt's or a confirmation's button. Its words are its spoken name, and the screen reader's
// press clicks it: Qt's own buttons leave that press unanswered.
AbstractButton {
    id: root

    property color ink: Theme.ink
    property int pixelSize: 16
    property int weight: Font.Normal
    property color restColor: "transparent"
    property color downColor: Qt.rgba(1, 1, 1, 0.06)
    property real radius: 22

    Accessible.onPressAction: root.clicked()

    contentItem: Text {
        text: root.text
        font.pixelSize: root.pixelSize
        font.weight: root.weight
        color: root.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: root.down ? root.downColor : root.restColor
        radius: root.radius
    }
}
