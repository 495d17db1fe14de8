import QtQuick

// One slowly turning, drifting copy of a blurred backdrop. The motion runs on animators, so
// it keeps going on the render thread while the GUI thread is busy, and stops when hidden.
Item {
    id: root

    property url source
    // Side of the square the image fills.
    property real size: 0
    // Seconds per full turn; the drift takes as long.
    property real duration: 60
    property bool clockwise: true
    // How far the centre drifts along each axis.
    property real wander: 0
    readonly property alias status: picture.status

    width: size
    height: size
    anchors.centerIn: parent

    Item {
        id: drift
        width: root.size
        height: root.size
        x: -root.wander
        y: 0.7 * root.wander

        Image {
            id: picture
            anchors.fill: parent
            source: root.source
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            // The provider's addresses change with every picture; nothing to gain from caching.
            cache: false
            // Backdrops arrive small and blurred; scaling up on the GPU costs nothing, and a
            // source size that followed the window would reload the image on every resize.
            sourceSize: Qt.size(320, 320)
        }
    }

    ParallelAnimation {
        running: root.visible
        loops: Animation.Infinite

        RotationAnimator {
            target: picture
            from: 0
            to: root.clockwise ? 360 : -360
            duration: root.duration * 1000
        }
        XAnimator {
            target: drift
            from: -root.wander
            to: root.wander
            duration: root.duration * 1000
        }
        YAnimator {
            target: drift
            from: 0.7 * root.wander
            to: -0.7 * root.wander
            duration: root.duration * 1000
        }
    }
}
