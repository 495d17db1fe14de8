import QtQuick
import Aurelin

// The light-catching rim laid over artwork and glass: a 1-px rounded outline inside the
// item's bounds, bright at the top and faint at the bottom. A Rectangle border takes no
// gradient, and a mask needs shader effects the software renderer lacks, so it is painted.
Item {
    id: root

    property real radius: 0

    Canvas {
        id: rim
        anchors.fill: parent

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const w = width;
            const h = height;
            if (w < 2 || h < 2)
                return;
            const shade = ctx.createLinearGradient(0, 0, 0, h);
            shade.addColorStop(0, Theme.glassEdgeTop);
            shade.addColorStop(1, Theme.glassEdgeBottom);
            ctx.strokeStyle = shade;
            ctx.lineWidth = 1;
            // The stroke is centred on the path: half a pixel in keeps the whole line inside.
            const r = Math.max(0, Math.min(root.radius, w / 2, h / 2) - 0.5);
            ctx.beginPath();
            ctx.roundedRect(0.5, 0.5, w - 1, h - 1, r, r);
            ctx.stroke();
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    onRadiusChanged: rim.requestPaint()
}
