import QtQuick
import Aurelin

// Three bars that move while a song plays and settle low while it is paused.
Row {
    id: root

    property bool paused: false
    property color color: Theme.ink

    // Set once the bars are shown: it starts the endless movement between the two heights.
    property bool on: false
    readonly property var onHeights: [14, 8, 12]
    readonly property var offHeights: [6, 14, 7]

    height: 14
    spacing: 3
    Component.onCompleted: root.on = true

    Repeater {
        model: 3

        Rectangle {
            id: bar

            required property int index

            anchors.bottom: parent.bottom
            width: 3
            radius: 1.5
            color: root.color
            height: root.paused ? 6 : root.offHeights[bar.index]

            Behavior on height {
                enabled: root.paused
                NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
            }

            SequentialAnimation {
                running: root.on && !root.paused && root.visible
                alwaysRunToEnd: false
                PauseAnimation { duration: bar.index * 120 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    NumberAnimation {
                        target: bar; property: "height"
                        to: root.onHeights[bar.index]; duration: 500; easing.type: Easing.InOutQuad
                    }
                    NumberAnimation {
                        target: bar; property: "height"
                        to: root.offHeights[bar.index]; duration: 500; easing.type: Easing.InOutQuad
                    }
                }
            }
        }
    }
}
