import QtQuick
import Aurelin

// A song's cover at a fixed request size, rounded by the image loader itself, with a note on
// faint glass beneath while it loads or when the song has none.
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
    readonly property bool showsPicture: root.picture.toString() !== ""

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRatio * Math.min(root.width, root.height)
        color: Qt.rgba(1, 1, 1, 0.08)

        Icon {
            objectName: "artworkPlaceholder"
            anchors.centerIn: parent
            // The artwork source answers a song without a cover with one empty pixel.
            visible: image.status !== Image.Ready || image.implicitWidth <= 1
            symbol: "music.note"
            size: Math.max(10, Math.round(Math.min(root.width, root.height) * 0.38))
            color: Theme.ink3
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
