import QtQuick
import QtQuick.Layouts
import Aurelin

// One setting: its title over a line of explanation, and the control at the trailing edge.
RowLayout {
    id: row

    required property string title
    property string subtitle
    default property alias control: slot.data

    width: parent ? parent.width : implicitWidth
    spacing: 12

    Column {
        Layout.fillWidth: true
        spacing: 3
        Text {
            width: parent.width
            text: row.title
            wrapMode: Text.Wrap
            color: Theme.ink
            font.pointSize: Theme.points(15)
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "rowSubtitle"
            width: parent.width
            visible: text !== ""
            text: row.subtitle
            wrapMode: Text.Wrap
            color: Theme.ink2
            font.pointSize: Theme.points(12)
        }
    }

    Item {
        id: slot
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
