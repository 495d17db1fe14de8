import QtQuick

// A turning arc: something is on its way.
Canvas {
    id: root

    property color color: "black"
    property real lineWidth: 3

    implicitWidth: 28
    implicitHeight: 28

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.strokeStyle = root.color;
        ctx.lineWidth = root.lineWidth;
        ctx.lineCap = "round";
        ctx.beginPath();
        const r = Math.min(width, height) / 2 - root.lineWidth;
        ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5);
        ctx.stroke();
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
