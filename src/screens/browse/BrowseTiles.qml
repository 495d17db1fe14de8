import QtQuick
import QtQuick.Layouts
import Aurelin

// The catalog's categories as a grid of glass tiles, two to a row (more in a wide window).
Column {
    id: root

    // Where a tile leads; the library screen and the search screen both open the route on
    // their own stack.
    signal picked(var route)

    property bool wide: false

    spacing: 12

    Text {
        x: 16
        text: "browse"
        color: Theme.ink
        font.pixelSize: 21
        font.bold: true
    }

    GridLayout {
        x: 16
        width: root.width - 32
        columns: root.wide ? WideLayout.tileColumnsFor(width, 10) : 2
        columnSpacing: 10
        rowSpacing: 10

        Repeater {
            model: Browse.cats

            Item {
                id: tile

                required property var modelData

                Layout.fillWidth: true
                Layout.preferredWidth: 10
                Layout.preferredHeight: 96
                objectName: "browseTile:" + tile.modelData.key

                GlassCapsule {
                    anchors.fill: parent
                    radius: 16
                }
                Column {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 14
                    spacing: 6
                    Icon {
                        symbol: tile.modelData.icon
                        size: 22
                        color: Theme.ink
                    }
                    Text {
                        text: tile.modelData.name
                        color: Theme.ink
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                Pressable {
                    anchors.fill: parent
                    name: tile.modelData.name
                    onTapped: root.picked(Routes.cat(tile.modelData.key))
                }
            }
        }
    }
}
