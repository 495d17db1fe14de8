import QtQuick

// The shadow under a rounded shape: its outline, moved down by `drop` and blurred over `blur`
// points. Lay it under the shape, filling it. The blurred corner is drawn once for each kind
// of shadow ("image://shadow") and stretched along the sides, so every card's shadow shares one
// small picture.
BorderImage {
    id: root

    // The shape's corner radius.
    property real radius: 0
    property real blur: 8
    property real drop: 0
    property color tint: "black"
    property real strength: 0.35

    // As far as the blur reaches past the shape (the picture's own margin, see shadowimage.h).
    readonly property int reach: Math.ceil(1.5 * Math.max(0, root.blur)) + 1
    readonly property int corner: Math.round(root.radius)
    readonly property int edge: 2 * root.reach + root.corner

    x: -root.reach
    y: root.drop - root.reach
    width: (parent ? parent.width : 0) + 2 * root.reach
    height: (parent ? parent.height : 0) + 2 * root.reach
    border.left: root.edge
    border.right: root.edge
    border.top: root.edge
    border.bottom: root.edge
    horizontalTileMode: BorderImage.Stretch
    verticalTileMode: BorderImage.Stretch
    cache: true
    smooth: true
    source: "image://shadow/" + root.corner + "/" + root.blur + "/"
            + Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.strength).toString().substring(1)
}
