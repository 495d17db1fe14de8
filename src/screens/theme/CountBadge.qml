import QtQuick
import Aurelin

// A small count beside an icon or a label: how many new things wait behind it. Light on dark,
// so it reads the same over any backdrop; hidden at zero.
Rectangle {
    id: root

    property int count: 0

    visible: root.count > 0
    height: 16
    width: Math.max(height, label.implicitWidth + 9)
    radius: height / 2
    color: Theme.ink

    Text {
        id: label
        objectName: "countBadgeText"
        anchors.centerIn: parent
        text: root.count > 99 ? "99+" : String(root.count)
        color: Theme.bg
        font.pixelSize: 10
        font.weight: Font.Bold
    }
}
