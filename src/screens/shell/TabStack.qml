import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// One tab's page stack: its root page, the pages pushed over it and their back button. The
// stack is kept while another tab is shown. The root page is made when the tab is first shown
// or first asked for a page, so a start draws the home tab without building the other three.
Item {
    id: root

    required property RouteDestinations destinations
    property Component rootComponent
    // The tab is the one on screen.
    property bool shown: false
    readonly property alias depth: stack.depth
    readonly property alias currentPage: stack.currentItem
    readonly property Item rootPage: stack.depth > 0 ? stack.get(0, StackView.DontLoad) : null

    function ensureRoot() {
        if (stack.depth === 0 && root.rootComponent)
            stack.push(root.rootComponent, {}, StackView.Immediate)
    }
    onShownChanged: if (root.shown) root.ensureRoot()
    Component.onCompleted: if (root.shown) root.ensureRoot()

    function pushRoute(route) {
        root.ensureRoot()
        const page = root.destinations.componentFor(route)
        if (page)
            stack.push(page, { route: route })
    }
    // The route's page directly over the root; nothing changes when it is already there alone.
    function showOnly(route) {
        root.ensureRoot()
        if (stack.depth === 2 && stack.currentItem.route && Routes.equal(stack.currentItem.route, route))
            return
        const page = root.destinations.componentFor(route)
        if (!page)
            return
        if (stack.depth > 1)
            stack.pop(stack.get(0), StackView.Immediate)
        stack.push(page, { route: route })
    }
    // A page that shows what is gone (a deleted playlist) closes, with the pages above it.
    function closeRoute(route) {
        for (let i = 1; i < stack.depth; ++i) {
            const page = stack.get(i, StackView.DontLoad)
            if (page && page.route && Routes.equal(page.route, route)) {
                stack.pop(stack.get(i - 1, StackView.ForceLoad))
                return
            }
        }
    }
    // Back to the root page, as a click on the tab that is already shown asks.
    function popToRoot() {
        if (stack.depth > 1)
            stack.pop(stack.get(0, StackView.ForceLoad))
    }
    // True when there was a pushed page to leave.
    function pop() {
        if (stack.depth < 2)
            return false
        stack.pop()
        return true
    }

    StackView {
        id: stack
        anchors.fill: parent
        background: null
    }

    GlassCircleButton {
        objectName: "backButton"
        symbol: "chevron.left"
        size: 40
        // The page's rows pass beneath it.
        behind: stack
        x: 12
        y: 6
        visible: stack.depth > 1
        Accessible.name: "back"
        onClicked: root.pop()
    }
}
