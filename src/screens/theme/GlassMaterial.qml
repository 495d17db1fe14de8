import QtQuick
import Qt5Compat.GraphicalEffects
import Aurelin

// Frosted glass: a blurred picture of what lies behind, under a veil dark enough for the ink
// on it, cut to the glass's rounded shape and rimmed. The picture is taken of `behind` (an item
// that does not hold this glass, or, with `live` off, one taken while the glass is away) at
// half its size, so the blur costs little; without shader effects the veil alone shows.
Item {
    id: root

    // What lies behind the glass; null: the veil alone.
    property Item behind: null
    property real radius: height / 2
    // The veil: its colour at full strength, how much of it covers the picture.
    property color veil: Theme.bg
    property real veilStrength: 0.55
    // The blur's reach, in points of the picture behind.
    property real blur: 48
    // On: the picture follows what is behind at every frame. Off: it is taken once when shown
    // and again on refresh(), for glass over a screen that holds still while it is up.
    property bool live: true
    // Any value that changes when the glass moves over `behind` (its y while it slides).
    property var moves
    // Off where the glass is rimmed by what it lies under.
    property bool rim: true

    readonly property real quality: 0.5
    readonly property bool frosted: root.behind !== null && root.visible

    function refresh() {
        if (frost.item)
            frost.item.refresh()
    }

    // Where `behind` lies in the glass's own coordinates.
    readonly property point origin: {
        void root.moves
        void root.x
        void root.y
        return root.behind ? root.behind.mapToItem(root, 0, 0) : Qt.point(0, 0)
    }

    // The part of `behind` taken: live, the glass's own rectangle and a blur's reach around it;
    // otherwise all of it, since the glass may move over it before the next picture.
    readonly property rect region: {
        if (!root.behind)
            return Qt.rect(0, 0, 0, 0)
        const bw = root.behind.width
        const bh = root.behind.height
        if (!root.live)
            return Qt.rect(0, 0, bw, bh)
        const left = Math.max(0, Math.floor(-root.origin.x - root.blur))
        const top = Math.max(0, Math.floor(-root.origin.y - root.blur))
        const right = Math.min(bw, Math.ceil(-root.origin.x + root.width + root.blur))
        const bottom = Math.min(bh, Math.ceil(-root.origin.y + root.height + root.blur))
        return Qt.rect(left, top, Math.max(1, right - left), Math.max(1, bottom - top))
    }

    // The picture and its blur exist only while the glass is frosted: most glass at rest is
    // hidden or has nothing behind it, and each blur is a score of items and textures.
    Loader {
        id: frost
        anchors.fill: parent
        active: root.frosted
        sourceComponent: Item {
            function refresh() {
                grab.scheduleUpdate()
            }

            ShaderEffectSource {
                id: grab
                visible: false
                sourceItem: root.frosted ? root.behind : null
                sourceRect: root.region
                live: root.live
                // A picture of the screen that holds the glass, taken while the glass is away.
                recursive: !root.live
                width: root.region.width * root.quality
                height: root.region.height * root.quality
                textureSize: Qt.size(Math.max(1, Math.ceil(grab.width)), Math.max(1, Math.ceil(grab.height)))
                smooth: true
            }

            // The blurred picture, cut to the glass's shape.
            Item {
                id: pane
                anchors.fill: parent
                visible: root.frosted
                layer.enabled: root.frosted
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: pane.width
                        height: pane.height
                        radius: root.radius
                    }
                }

                // Blurred at the picture's small size, then drawn at the glass's.
                FastBlur {
                    x: root.origin.x + root.region.x
                    y: root.origin.y + root.region.y
                    width: grab.width
                    height: grab.height
                    transformOrigin: Item.TopLeft
                    scale: 1 / root.quality
                    source: grab
                    radius: Math.min(64, root.blur * root.quality)
                    cached: !root.live
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.veilStrength > 0
        radius: root.radius
        color: Qt.rgba(root.veil.r, root.veil.g, root.veil.b, root.veilStrength)
    }

    GlassEdge {
        anchors.fill: parent
        visible: root.rim
        radius: root.radius
    }
}
