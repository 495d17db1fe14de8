import QtQuick

// The one press behaviour of rows, cards and tiles: a tap or a click acts, a long press or a
// right click asks for the item's menu.
MouseArea {
    id: root

    // What a screen reader calls the item this covers; it then reads as a button that a tap
    // presses. Without a name the item around it speaks for itself.
    property string name

    signal tapped()
    signal menuRequested(point at)

    Accessible.role: Accessible.Button
    Accessible.name: root.name
    Accessible.ignored: root.name === ""
    Accessible.onPressAction: root.tapped()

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
