import QtQuick
import Aurelin

// A row of segments, one chosen; each segment's value is its own text.
Rectangle {
    id: root

    property var segments: []
    property string value

    signal picked(string value)

    implicitWidth: 150
    implicitHeight: 32
    radius: 9
    color: Qt.rgba(1, 1, 1, 0.10)

    Row {
        anchors.fill: parent
        anchors.margins: 2

        Repeater {
            model: root.segments

            Rectangle {
                id: segment
                required property string modelData
                objectName: "segment:" + segment.modelData
                width: (root.width - 4) / root.segments.length
                height: root.height - 4
                radius: 7
                color: segment.modelData === root.value ? Qt.rgba(1, 1, 1, 0.24) : "transparent"
                Accessible.role: Accessible.RadioButton
                Accessible.name: segment.modelData
                Accessible.checked: segment.modelData === root.value
                Accessible.onPressAction: root.picked(segment.modelData)

                Text {
                    anchors.centerIn: parent
                    text: segment.modelData
                    color: Theme.ink
                    font.pointSize: Theme.points(13)
                    font.weight: segment.modelData === root.value ? Font.DemiBold : Font.Normal
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.picked(segment.modelData)
                }
            }
        }
    }
}
