import QtQuick
import Aurelin

// What a screen shows in place of a list that has nothing in it yet.
Item {
    id: root

    // A symbolic icon name.
    property string icon
    property string title
    // Empty: the title alone.
    property string text

    width: parent ? parent.width : implicitWidth
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 80

    Column {
        id: column
        x: 24
        y: 40
        width: root.width - 48
        spacing: 8

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: root.icon
            size: 30
            color: Theme.ink3
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            color: Theme.ink
            font.pixelSize: 18
            font.bold: true
            font.family: Typefaces.rounded
        }

        Text {
            width: parent.width
            visible: root.text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
            color: Theme.ink3
            font.pixelSize: 13
        }
    }
}
