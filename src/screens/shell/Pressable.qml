import QtQuick

// The one press behaviour of rows, cards and tiles: a tap or a click acts, a long press or a
// right click asks for the item's menu.
MouseArea {
    id: root

    signal tapped()
    signal menuRequested(point at)

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    cursorShape: Qt.PointingHandCursor
    pressAndHoldInterval: 450

    onClicked: mouse => {
        if (mouse.button === Qt.RightButton)
            root.menuRequested(Qt.point(mouse.x, mouse.y))
        else
            root.tapped()
    }
    // A held press opens the menu; the release after it is not a tap.
    onPressAndHold: mouse => {
        if (mouse.button === Qt.LeftButton)
            root.menuRequested(Qt.point(mouse.x, mouse.y))
    }
}
