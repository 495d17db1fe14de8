pragma ComponentBehavior: Bound
import QtQuick
import Aurelin

// The four tabs, on a floating glass capsule.
Item {
    id: root

    required property UIState ui
    property AppStore store: null
    // Songs that arrived since the home was last looked at: a count on the library tab.
    readonly property int newSongs: root.store ? root.store.whatsNew.offeredCount : 0
    // While the page beneath scrolls down, the bar gives the content room: icons only.
    property bool minimised: false

    readonly property var tabs: [
        { label: "home", symbol: "house.fill" },
        { label: "search", symbol: "magnifyingglass" },
        { label: "library", symbol: "square.stack.fill" },
        { label: "settings", symbol: "slider.horizontal.3" }
    ]

    implicitHeight: (root.minimised ? 44 : 62) + 8 + 10
    Behavior on implicitHeight { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    GlassCapsule {
        id: capsule
        // Phone-wide at most: on a wide window the tabs stay together in the middle.
        width: Math.min(root.width - 32, 520)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        anchors.bottomMargin: 10

        Row {
            anchors.fill: parent
            anchors.margins: 4

            Repeater {
                model: root.tabs

                Item {
                    id: tabItem
                    required property var modelData
                    required property int index
                    readonly property bool selected: root.ui.tab === tabItem.index

                    objectName: "tab-" + tabItem.modelData.label
                    width: parent.width / root.tabs.length
                    height: parent.height
                    Accessible.role: Accessible.PageTab
                    readonly property int badge: tabItem.index === 2 ? root.newSongs : 0
                    Accessible.name: tabItem.modelData.label + (tabItem.badge > 0 ? ", " + tabItem.badge + " new" : "")
                    Accessible.selectable: true
                    Accessible.selected: tabItem.selected
                    Accessible.onPressAction: root.ui.pickTab(tabItem.index)

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.1)
                        opacity: tabItem.selected ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 180 } }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            symbol: tabItem.modelData.symbol
                            size: 24
                            color: tabItem.selected ? Theme.ink : Theme.ink3

                            CountBadge {
                                objectName: "tabBadge"
                                count: tabItem.badge
                                anchors.left: parent.right
                                anchors.leftMargin: -8
                                anchors.top: parent.top
                                anchors.topMargin: -5
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: opacity > 0
                            opacity: root.minimised ? 0 : 1
                            height: root.minimised ? 0 : implicitHeight
                            Behavior on opacity { NumberAnimation { duration: 160 } }
                            text: tabItem.modelData.label
                            font.pointSize: Theme.points(10.5)
                            font.weight: Font.DemiBold
                            color: tabItem.selected ? Theme.ink : Theme.ink3
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.ui.pickTab(tabItem.index)
                    }
                }
            }
        }
    }
}
