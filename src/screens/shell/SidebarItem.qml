import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// One line of the sidebar: an icon or a small cover, and its label while the sidebar is open.
// Folded to icons, the label shows as a tooltip instead.
ItemDelegate {
    id: root

    property string symbol
    // Song ids for a playlist's cover, in place of the icon.
    property var mosaic: null
    property bool selected: false
    property bool collapsed: false
    // A count of new things behind the line (the library's new songs); 0 for none.
    property int badge: 0

    implicitHeight: 40
    padding: 0
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    hoverEnabled: true
    Accessible.name: root.text + (root.badge > 0 ? ", " + root.badge + " new" : "")

    ToolTip.visible: root.collapsed && root.hovered
    ToolTip.text: root.text
    ToolTip.delay: 400

    background: Rectangle {
        radius: 10
        color: root.selected ? Qt.rgba(1, 1, 1, 0.12) : root.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }

    contentItem: Item {
        Item {
            id: mark
            x: root.collapsed ? (root.width - width) / 2 : 10
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28

            Icon {
                anchors.centerIn: parent
                visible: root.mosaic === null
                symbol: root.symbol
                size: 22
                color: root.selected ? Theme.ink : Theme.ink2
            }
            MosaicArt {
                anchors.fill: parent
                visible: root.mosaic !== null
                songs: root.mosaic ?? []
                requestSize: 64
            }
            // Folded to icons, the count sits on the icon's corner.
            CountBadge {
                objectName: "sidebarBadgeFolded"
                visible: root.collapsed && count > 0
                count: root.badge
                anchors.left: parent.right
                anchors.leftMargin: -9
                anchors.top: parent.top
                anchors.topMargin: -3
            }
        }
        Text {
            anchors.left: mark.right
            anchors.leftMargin: 12
            anchors.right: badge.visible ? badge.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.collapsed
            text: root.text
            elide: Text.ElideRight
            maximumLineCount: 1
            color: root.selected ? Theme.ink : Theme.ink2
            font.pointSize: Theme.points(13.5)
            font.weight: root.selected ? Font.DemiBold : Font.Medium
        }
        CountBadge {
            id: badge
            objectName: "sidebarBadge"
            visible: !root.collapsed && count > 0
            count: root.badge
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
