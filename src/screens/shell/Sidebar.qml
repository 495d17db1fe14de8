pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// The wide window's navigation: the four destinations, the library's shortcuts and the
// user's playlists. Folds to icons; the shell keeps which.
FocusScope {
    id: sidebar
    objectName: "sidebar"

    required property AppStore store
    required property UIState ui
    property bool collapsed: false
    // The route the library tab shows on top, or null; its shortcut or playlist is lit.
    property var shownRoute: null

    // A shortcut or a playlist was picked: the shell opens its page.
    signal routePicked(var route)
    signal collapseToggled()

    readonly property var destinations: [
        { label: "home", symbol: "house.fill" },
        { label: "search", symbol: "magnifyingglass" },
        { label: "library", symbol: "square.stack.fill" },
        { label: "settings", symbol: "slider.horizontal.3" }
    ]
    readonly property var shortcuts: [
        { label: "liked songs", symbol: "heart.fill", route: Routes.liked() },
        { label: "recently played", symbol: "clock", route: Routes.recent() },
        { label: "downloads", symbol: "arrow.down.circle", route: Routes.downloads() }
    ]

    function shows(route) {
        return sidebar.shownRoute !== null && sidebar.shownRoute !== undefined
               && Routes.equal(sidebar.shownRoute, route)
    }

    width: sidebar.collapsed ? WideLayout.sidebarCollapsedWidth : WideLayout.sidebarWidth
    Behavior on width { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    LibraryModel {
        id: library
        store: sidebar.store
        ui: sidebar.ui
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.28)
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.hairline
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 12
        anchors.rightMargin: 13
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: scroller.width
            spacing: 2

            IconButton {
                objectName: "sidebarCollapse"
                x: sidebar.collapsed ? (column.width - width) / 2 : 4
                symbol: "line.3.horizontal"
                iconSize: 20
                tint: Theme.ink2
                text: sidebar.collapsed ? "expand sidebar" : "collapse sidebar"
                Accessible.name: text
                activeFocusOnTab: true
                ToolTip.visible: hovered
                ToolTip.text: text
                ToolTip.delay: 400
                onClicked: sidebar.collapseToggled()
            }
            Item { width: 1; height: 8 }

            Repeater {
                model: sidebar.destinations
                SidebarItem {
                    required property var modelData
                    required property int index
                    objectName: "sidebar-" + modelData.label
                    width: column.width
                    text: modelData.label
                    symbol: modelData.symbol
                    collapsed: sidebar.collapsed
                    selected: sidebar.ui.tab === index && !(index === 2 && sidebar.shownRoute)
                    badge: index === 2 ? sidebar.store.whatsNew.offeredCount : 0
                    Accessible.role: Accessible.PageTab
                    onClicked: sidebar.ui.pickTab(index)
                }
            }

            SectionLabel {
                width: column.width
                folded: sidebar.collapsed
                text: "your library"
            }
            Repeater {
                model: sidebar.shortcuts
                SidebarItem {
                    required property var modelData
                    objectName: "sidebar-" + modelData.label
                    width: column.width
                    text: modelData.label
                    symbol: modelData.symbol
                    collapsed: sidebar.collapsed
                    selected: sidebar.ui.tab === 2 && sidebar.shows(modelData.route)
                    Accessible.role: Accessible.Link
                    onClicked: sidebar.routePicked(modelData.route)
                }
            }

            SectionLabel {
                width: column.width
                folded: sidebar.collapsed
                text: "playlists"
                visible: library.playlists.length > 0
            }
            Repeater {
                model: library.playlists
                SidebarItem {
                    required property var modelData
                    readonly property var route: Routes.playlist(modelData.playlistId)
                    objectName: "sidebarPlaylist:" + modelData.name
                    width: column.width
                    text: modelData.name
                    mosaic: modelData.mosaic
                    collapsed: sidebar.collapsed
                    selected: sidebar.ui.tab === 2 && sidebar.shows(route)
                    Accessible.role: Accessible.Link
                    onClicked: sidebar.routePicked(route)
                }
            }
        }
    }

    // A heading between groups; a thin line once folded to icons.
    component SectionLabel: Item {
        property alias text: label.text
        property bool folded: false
        height: visible ? 34 : 0
        Text {
            id: label
            x: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            visible: !parent.folded
            color: Theme.ink3
            font.pointSize: Theme.points(11.5)
            font.weight: Font.DemiBold
        }
        Rectangle {
            visible: parent.folded
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            width: parent.width - 20
            height: 1
            color: Theme.hairline
        }
    }
}
