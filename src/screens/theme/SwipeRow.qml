import QtQuick
import Aurelin

// A row whose face slides sideways to uncover one action on either edge; a tap, a long press and
// a right click are told apart here too. Let go past 40 % of
// the width (or flung past 20 %) and the action runs once while the face slides home; short of
// that it springs back. Built on a drag handler rather than the stock swipe delegate, whose
// press handling recursed when a row was pressed again as its swipe closed.
Item {
    id: root

    default property alias content: face.data
    readonly property alias face: face
    readonly property bool swiping: drag.active || home.running

    property bool leadingEnabled: false
    property color leadingColor: Theme.love
    property string leadingIcon: ""
    property string leadingText: ""

    property bool trailingEnabled: false
    property color trailingColor: Theme.love
    property string trailingIcon: ""
    property string trailingText: ""

    readonly property bool pressed: tap.pressed

    signal leadingTriggered()
    signal trailingTriggered()
    // A tap or click; a long press or right click (where, in the row's coordinates).
    signal tapped()
    signal menuAsked(point at)

    clip: true

    // The uncovered strip on each side, as wide as the face has moved.
    Rectangle {
        visible: face.x > 0
        width: face.x
        height: root.height
        color: root.leadingColor
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 20
            spacing: 8
            Icon {
                symbol: root.leadingIcon
                size: 18
                color: "white"
            }
            Text { text: root.leadingText; color: "white"; font.pixelSize: 13; font.weight: Font.DemiBold }
        }
    }
    Rectangle {
        visible: face.x < 0
        x: root.width + face.x
        width: -face.x
        height: root.height
        color: root.trailingColor
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 20
            spacing: 8
            Icon {
                symbol: root.trailingIcon
                size: 18
                color: "white"
            }
            Text { text: root.trailingText; color: "white"; font.pixelSize: 13; font.weight: Font.DemiBold }
        }
    }

    Item {
        id: face
        width: root.width
        height: root.height
    }

    DragHandler {
        id: drag
        target: null
        yAxis.enabled: false
        enabled: root.leadingEnabled || root.trailingEnabled
        onTranslationChanged: {
            if (!active)
                return
            const most = root.width
            face.x = Math.max(root.trailingEnabled ? -most : 0, Math.min(root.leadingEnabled ? most : 0, translation.x))
        }
        onActiveChanged: {
            if (active) {
                home.stop()
                return
            }
            const flung = Math.abs(centroid.velocity.x) > 800 && Math.abs(face.x) > root.width * 0.2
                && Math.sign(centroid.velocity.x) === Math.sign(face.x)
            if (face.x > 0 && (face.x > root.width * 0.4 || flung))
                root.leadingTriggered()
            else if (face.x < 0 && (-face.x > root.width * 0.4 || flung))
                root.trailingTriggered()
            home.start()
        }
    }

    // On the row, not on the sliding face, so a swipe measures from a still point.
    // A press that closed an open menu is not a tap on the row beneath it.
    TapHandler {
        id: tap
        property int press: 0
        acceptedButtons: Qt.LeftButton
        longPressThreshold: 0.45
        onPressedChanged: if (pressed) tap.press = MenuGuard.press
        onTapped: if (!MenuGuard.closedMenu(tap.press)) root.tapped()
        onLongPressed: if (!MenuGuard.closedMenu(tap.press)) root.menuAsked(tap.point.position)
    }
    TapHandler {
        id: rightTap
        property int press: 0
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) rightTap.press = MenuGuard.press
        onTapped: eventPoint => {
            if (!MenuGuard.closedMenu(rightTap.press))
                root.menuAsked(eventPoint.position)
        }
    }

    NumberAnimation {
        id: home
        target: face
        property: "x"
        to: 0
        duration: 260
        easing.type: Easing.OutCubic
    }
}
