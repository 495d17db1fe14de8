import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// An on/off switch. It shows what it is given and asks for changes through toggled(), so the
// stored value stays the one truth.
Switch {
    id: root

    implicitWidth: 51
    implicitHeight: 31
    padding: 0
    spacing: 0
    focusPolicy: Qt.StrongFocus

    // A screen reader's toggle or press: left to Qt, the switch would flip on screen alone,
    // without toggled(), and show a setting the store never took.
    Accessible.onToggleAction: root.flip()
    Accessible.onPressAction: root.flip()
    function flip() {
        root.toggle()
        root.toggled()
    }

    indicator: Rectangle {
        width: root.width
        height: root.height
        radius: height / 2
        // On takes the playing song's accent, as every switched-on control does.
        color: root.checked ? AccentLook.listMark : Qt.rgba(1, 1, 1, 0.16)
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.focusRing

        Behavior on color {
            ColorAnimation {
                duration: 160
            }
        }

        Rectangle {
            x: root.checked ? parent.width - width - 2 : 2
            y: 2
            width: 27
            height: 27
            radius: height / 2
            color: "white"
            Behavior on x {
                NumberAnimation {
                    duration: 160
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
    contentItem: Item {}
}
