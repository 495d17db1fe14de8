import QtQuick
import Aurelin

// A named group of the settings page: its heading and its rows on one glass panel.
Column {
    id: section

    required property string title
    default property alias rows: panel.data

    spacing: 8

    Text {
        x: 4
        text: section.title
        color: Theme.ink
        font.pointSize: Theme.points(17)
        font.bold: true
    }

    Rectangle {
        width: section.width
        height: panel.implicitHeight + 28
        radius: 16
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)

        Column {
            id: panel
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 14
        }
    }
}
