import QtQuick
import Aurelin

// Behind the now-playing screen: the playing song's blurred backdrop turning slowly, or, with
// none, a wash of the song's accent colours; darkened toward the bottom either way.
Item {
    id: root

    // Empty: no picture.
    property url image
    required property color accentA
    required property color accentB

    readonly property bool hasImage: String(root.image) !== ""

    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    // The accent wash, from the top-left corner down to the bottom edge.
    Canvas {
        id: wash
        objectName: "accentWash"
        anchors.fill: parent
        opacity: root.hasImage ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 1200; easing.type: Easing.InOutQuad } }

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const shade = ctx.createLinearGradient(0, 0, width / 2, height);
            shade.addColorStop(0, Qt.rgba(root.accentA.r, root.accentA.g, root.accentA.b, 0.35));
            shade.addColorStop(0.5, Qt.rgba(root.accentB.r, root.accentB.g, root.accentB.b, 0.15));
            shade.addColorStop(1, Theme.bg);
            ctx.fillStyle = shade;
            ctx.fillRect(0, 0, width, height);
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: root
            function onAccentAChanged() { wash.requestPaint() }
            function onAccentBChanged() { wash.requestPaint() }
        }
    }

    // Two layers take turns, so a new picture fades in over the old one.
    component Turning: TurningLayer {
        property bool live: false
        size: Math.max(root.width, root.height) * 1.5
        duration: 46
        clockwise: true
        wander: 0
        opacity: live && status === Image.Ready ? 0.8 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 1200; easing.type: Easing.InOutQuad } }
    }
    Turning { id: first; objectName: "backdropA" }
    Turning { id: second; objectName: "backdropB" }

    function show(next) {
        const live = first.live ? first : second.live ? second : null;
        if (live && String(live.source) === String(next))
            return;
        const incoming = live === first ? second : first;
        if (live)
            live.live = false;
        if (String(next) !== "") {
            incoming.source = next;
            incoming.live = true;
        }
    }
    onImageChanged: root.show(root.image)
    Component.onCompleted: root.show(root.image)

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.15) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.45) }
        }
    }
}
