import QtQuick
import Qt5Compat.GraphicalEffects

// The shadow under a rounded shape: its outline, moved by `drop` and blurred over `blur`
// points, drawn in one pass from the outline alone, so no picture of the shape is made.
// Lay it under the shape, filling it.
RectangularGlow {
    id: root

    // The shape's corner radius.
    property real radius: 0
    property real blur: 8
    property real drop: 0
    property color tint: "black"
    property real strength: 0.35

    x: 0
    y: root.drop
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    glowRadius: root.blur
    spread: 0
    cornerRadius: root.radius + root.blur
    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.strength)
    cached: true
}
