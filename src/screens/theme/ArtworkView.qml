import QtQuick
import Aurelin

// A song's cover at a fixed request size, rounded by the image loader itself and edged with a
// light rim, with a note on faint glass beneath while it loads or when the song has none.
Item {
    id: root

    // 0: the placeholder alone.
    property real songId: 0
    // The pixel size asked of the archive's image proxy; fixed per place, never bound to a size
    // that changes while the window is resized.
    property int size: 96
    // Corner radius as a share of the side, so the request does not change with the item's size.
    property real cornerRatio: 0
    // The picture the player already holds for the playing song ("image://player/…"): shown
    // as it is, at once, instead of asking the archive for the cover again.
    property url picture
    // Off where covers are put together under one rim (a mosaic).
    property bool rim: true
    readonly property bool showsPicture: root.picture.toString() !== ""
    readonly property real radius: root.cornerRatio * Math.min(root.width, root.height)

    // The rim: bright at the top, faint at the bottom, one point wide inside the bounds. It is
    // the ring of this shape left around the cover drawn one point in, which costs one plain
    // rectangle where a painted outline would cost a picture per cover.
    Rectangle {
        anchors.fill: parent
        visible: root.rim
        radius: root.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.glassEdgeTop }
            GradientStop { position: 1; color: Theme.glassEdgeBottom }
        }
    }

    Item {
        id: face
        anchors.fill: parent
        anchors.margins: root.rim ? 1 : 0
        readonly property real radius: Math.max(0, root.radius - anchors.margins)
        // The artwork source answers a song without a cover with one empty pixel.
        readonly property bool bare: image.status !== Image.Ready || image.implicitWidth <= 1

        // Without a picture: faint glass, lighter at the top-leading corner and fading towards
        // the bottom-trailing one (two crossing fades add up to the diagonal one), and a note.
        Item {
            anchors.fill: parent
            visible: face.bare
            Rectangle {
                anchors.fill: parent
                radius: face.radius
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.083) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.025) }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: face.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.083) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.025) }
                }
            }
            Icon {
                id: placeholderNote
                objectName: "artworkPlaceholder"
                anchors.centerIn: parent
                symbol: "music.note"
                size: Math.min(20, Math.round(Math.min(root.width, root.height) * 0.5))
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }

        Image {
            id: image
            objectName: "artworkImage"
            anchors.fill: parent
            // The player's picture is in memory already: read at once, so no placeholder shows.
            asynchronous: !root.showsPicture
            cache: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(root.size, root.size)
            source: root.showsPicture ? root.picture + "/" + Math.round(root.cornerRatio * 1000)
                  : root.songId > 0
                    ? "image://artwork/" + root.songId + "/" + root.size + "/" + Math.round(root.cornerRatio * 1000)
                    : ""
        }
    }
}
