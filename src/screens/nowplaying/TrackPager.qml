pragma ComponentBehavior: Bound
import QtQuick
import Aurelin

// The current song's artwork with its neighbours to either side: drag sideways to turn to the
// next or previous song, drag down to pull the screen. The rules live in TrackPagerModel; this
// draws the three pages where it says and feeds it the drag.
Item {
    id: pager
    objectName: "trackPager"

    required property Player player
    property real gap: 24

    // A vertical drag, for the screen's pull-down rule.
    signal verticalMoved(real ty)
    signal verticalEnded(real ty, real predicted)

    readonly property real side: Math.max(0, Math.min(pager.width - 44, pager.height - 20))
    readonly property alias model: model

    clip: true

    PlayerPictures {
        id: pictures
        player: pager.player
    }

    TrackPagerModel {
        id: model
        player: pager.player
        pageStep: pager.width + pager.gap
        onVerticalMoved: ty => pager.verticalMoved(ty)
        onVerticalEnded: (ty, predicted) => pager.verticalEnded(ty, predicted)
    }

    component Page: Item {
        id: page
        required property var song
        readonly property real songId: page.song.id ?? 0
        readonly property bool isCurrent: page.songId > 0 && page.songId === (pager.player.current.id ?? -1)

        width: pager.width
        height: pager.height
        visible: page.songId > 0

        Item {
            id: art
            width: pager.side
            height: pager.side
            anchors.centerIn: parent
            scale: page.isCurrent && pager.player.state === Player.Playing ? 1 : 0.9
            Behavior on scale { NumberAnimation { duration: Springs.ms(Springs.ArtworkScale); easing: Springs.curve(Springs.ArtworkScale) } }

            SoftShadow {
                radius: 18
                blur: 30
                drop: 18
                strength: 0.5
            }
            ArtworkView {
                objectName: "pageArtwork"
                anchors.fill: parent
                songId: page.songId
                // The playing song's page shows the picture the player holds.
                picture: page.isCurrent ? pictures.artwork : ""
                size: 640
                cornerRatio: 18 / 340
            }
        }
    }

    Item {
        id: strip
        width: pager.width
        height: pager.height
        x: model.dx

        Behavior on x {
            enabled: model.motion !== "none"
            // A turn eases out; a page let go springs back.
            NumberAnimation {
                duration: model.motion === "turn" ? 260 : Springs.ms(Springs.PagerReturn)
                easing: model.motion === "turn" ? Springs.eased(Easing.OutQuad) : Springs.curve(Springs.PagerReturn)
            }
        }

        Page { objectName: "pagePrevious"; x: -model.pageStep; song: model.previous }
        Page { objectName: "pageCurrent"; x: 0; song: model.current }
        Page { objectName: "pageNext"; x: model.pageStep; song: model.next }
    }

    DragHandler {
        id: drag
        target: null
        dragThreshold: 10
        // The model ignores a whole drag that begins while a turn settles.
        onActiveChanged: {
            if (drag.active)
                model.press()
            else
                model.release(drag.translation.x, drag.translation.y, drag.centroid.velocity.x, drag.centroid.velocity.y)
        }
        onTranslationChanged: if (drag.active) model.move(drag.translation.x, drag.translation.y)
    }
}
