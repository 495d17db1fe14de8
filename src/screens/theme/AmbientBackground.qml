import QtQuick
import Aurelin

// The slowly turning, blurred picture behind a screen, darkened towards the bottom so text
// stays readable. A new picture cross-fades over the old one instead of cutting to it.
Item {
    id: root

    // Empty: no picture, only the darkening over the window colour.
    property url source

    anchors.fill: parent
    clip: true

    // One picture with its two turning layers. Two of these take turns: the live one shows
    // the current picture, the other fades out whatever was there before.
    component Slot: Item {
        id: slot

        property url image
        property bool live: false
        property Slot partner
        property real span: 0
        // Loading is over, whether the picture came or not.
        readonly property bool settled: base.status !== Image.Loading
        readonly property bool waiting: live && !settled
        readonly property bool showing: String(image) !== ""

        anchors.fill: parent
        z: live ? 1 : 0
        // The old picture holds until the new one has arrived, then both fade together.
        opacity: (live && settled) || (!live && showing && partner !== null && partner.waiting) ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation {
                duration: 1100
                easing.type: Easing.InOutQuad
            }
        }

        // Drop a faded-out picture, so only one stays in memory.
        onOpacityChanged: {
            if (opacity === 0 && !live)
                image = "";
        }

        TurningLayer {
            id: base
            source: slot.image
            visible: slot.showing
            size: slot.span
            duration: 46
            clockwise: true
            wander: 0
            opacity: 0.85
        }
        TurningLayer {
            source: slot.image
            visible: slot.showing
            size: slot.span * 0.85
            duration: 63
            clockwise: false
            wander: 70
            opacity: 0.4
        }
    }

    readonly property real span: Math.max(width, height) * 1.5

    function show(next) {
        const current = first.live ? first : second.live ? second : null;
        const wanted = String(next);
        if (current ? String(current.image) === wanted : wanted === "")
            return;
        const incoming = current === first ? second : first;
        const outgoing = current === first ? first : second;
        if (wanted !== "") {
            incoming.image = next;
            incoming.live = true;
        }
        outgoing.live = false;
    }

    Slot {
        id: first
        partner: second
        span: root.span
    }
    Slot {
        id: second
        partner: first
        span: root.span
    }

    // Over both slots, whichever is live.
    Rectangle {
        anchors.fill: parent
        z: 2
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.1)
            }
            GradientStop {
                position: 0.5
                color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.35)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.65)
            }
        }
    }

    onSourceChanged: show(source)
    Component.onCompleted: show(source)
}
