import QtQuick
import Aurelin

// A sheet rising over the tabs: the large detent, or a medium one first where offered. Its
// content is made when the sheet opens and let go once it has slid away. Dragging the grabber
// down dismisses it (or drops it from large to medium), dragging up raises it.
Item {
    id: host

    property bool open
    property Component content
    property bool offersMedium: false
    property bool large: true

    // The screen the sheet rises over, seen blurred through the card; a picture of it is
    // taken each time the sheet opens, while the card is still below the edge.
    property Item scene: null

    signal dismissed()

    readonly property real sheetHeight: host.large ? host.height - 44 : Math.max(320, host.height * 0.5)
    // Closed and slid away: nothing of it shows or takes input.
    readonly property bool settled: !host.open && card.y >= host.height - 0.5
    // False until the host has been made and placed: a sheet asked for together with the
    // screen that holds it ("view queue" from a list) still rises from the bottom edge.
    property bool risen: false
    readonly property bool raised: host.open && host.risen

    visible: !host.settled
    onOpenChanged: {
        if (!host.open)
            return
        host.large = !host.offersMedium
        glass.refresh()
    }

    // Up, the sheet has the keys, as a dialog has: the arrows and letters of the screen
    // beneath (which close or seek the full screen) wait until it has gone, and then the item
    // that had them before has them again.
    property Item keysBefore: null
    onRaisedChanged: {
        if (host.raised) {
            host.keysBefore = host.Window.activeFocusItem
            if (loader.item) loader.item.forceActiveFocus()
        } else {
            // The loader is a focus scope: left focused, the scope around the sheet would hand
            // the keys back to it while it slides away.
            loader.focus = false
            const back = host.keysBefore
            host.keysBefore = null
            if (back !== null && back.visible) back.forceActiveFocus()
        }
    }
    Component.onCompleted: if (host.open) host.large = !host.offersMedium
    Timer {
        running: true
        interval: 0
        onTriggered: host.risen = true
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        opacity: host.raised ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 260 } }
        MouseArea {
            anchors.fill: parent
            enabled: host.open
            onClicked: host.dismissed()
        }
    }

    Rectangle {
        id: card
        objectName: "sheetCard"

        property real dragOffset: 0

        width: Math.min(host.width, 640)
        height: host.sheetHeight + 24
        x: (host.width - width) / 2
        y: host.raised ? host.height - host.sheetHeight + Math.max(-40, card.dragOffset) : host.height
        radius: 24
        color: "transparent"

        // Thin enough to show the colours of the screen beneath, too thick to read its text.
        GlassMaterial {
            id: glass
            anchors.fill: parent
            behind: host.scene
            live: false
            moves: Qt.point(card.x, card.y)
            radius: card.radius
            veil: Qt.rgba(20 / 255, 20 / 255, 28 / 255, 1)
            veilStrength: 0.84
            blur: 64
        }

        Behavior on y {
            enabled: !grab.active
            NumberAnimation { duration: 320; easing.type: Easing.OutCubic }
        }

        // Taps on the sheet stay on the sheet, and so do the keys its content leaves: Tab
        // moves on, Escape and the window's shortcuts still reach the shell.
        MouseArea { anchors.fill: parent }
        Keys.onPressed: event => {
            const passOn = [Qt.Key_Tab, Qt.Key_Backtab, Qt.Key_Escape]
            if (!passOn.includes(event.key) && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
                event.accepted = true
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 7
            width: 36
            height: 5
            radius: 2.5
            color: Qt.rgba(1, 1, 1, 0.3)
        }

        Item {
            id: grabArea
            width: parent.width
            height: 28
            DragHandler {
                id: grab
                target: null
                xAxis.enabled: false
                onTranslationChanged: card.dragOffset = grab.translation.y
                onActiveChanged: {
                    if (grab.active)
                        return
                    const moved = card.dragOffset
                    card.dragOffset = 0
                    if (moved > 120) {
                        if (host.large && host.offersMedium)
                            host.large = false
                        else
                            host.dismissed()
                    } else if (moved < -60 && host.offersMedium) {
                        host.large = true
                    }
                }
            }
        }

        Loader {
            id: loader
            anchors.fill: parent
            anchors.topMargin: 24
            anchors.bottomMargin: 24
            active: !host.settled
            sourceComponent: host.content
            onLoaded: if (host.raised) loader.item.forceActiveFocus()
        }
    }
}
