import QtQuick
import Aurelin

// The karaoke lyrics of the playing track: follows the music line by line, lets the user
// browse by hand, seeks on a tapped line and closes when pulled down past the top. The rules
// live in LyricsPanelModel; this file draws and animates what it announces.
Item {
    id: root

    required property LyricsSource source
    required property Player player
    property real topInset: 6

    signal dismissRequested()

    // The rules, for the screen's tests.
    readonly property alias model: karaoke
    readonly property alias flickable: flick

    // The drawn line of item i, or null.
    function lineItem(i) {
        return flick.lineAt(i)
    }

    clip: true

    LyricsPanelModel {
        id: karaoke

        source: root.source
        player: root.player

        onScrollRequested: (y, animated) => flick.scrollTo(y, animated)
        onAdvanced: (target, dy) => flick.advance(target, dy)
        onStatesApplied: animated => flick.applyStates(animated)
        onSeekRequested: seconds => root.player.seek(seconds)
        onDismissRequested: root.dismissRequested()
    }

    // One tick per displayed frame, only while there is a clock to follow.
    FrameAnimation {
        running: karaoke.timed && karaoke.playing && root.visible && karaoke.count > 0
        onTriggered: {
            karaoke.tick()
            flick.timeActiveLine()
        }
    }

    Flickable {
        id: flick

        anchors.fill: parent
        anchors.topMargin: root.topInset
        // The timing nudge has a band of its own below the lines, so no line passes under it.
        anchors.bottomMargin: nudgeControls.visible ? nudgeControls.height + 2 * nudgeControls.anchors.margins : 0
        clip: nudgeControls.visible
        contentWidth: width
        contentHeight: karaoke.contentHeight
        topMargin: karaoke.topInset
        bottomMargin: karaoke.bottomInset
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick

        readonly property var curve: [0.2, 0.85, 0.25, 1.0, 1, 1]

        function lineAt(i) {
            const slot = lines.itemAt(i)
            return slot ? slot.line : null
        }
        function timeActiveLine() {
            const line = lineAt(karaoke.active)
            if (line)
                line.time = karaoke.lyricTime()
        }
        function scrollTo(y, animated) {
            scroller.stop()
            if (!animated) {
                contentY = y
                return
            }
            scroller.to = y
            scroller.start()
        }
        function advance(target, dy) {
            cancelFlick()
            scroller.stop()
            contentY = target
            for (let i = 0; i < lines.count; ++i)
                lines.itemAt(i).apply(true, true, dy)
        }
        function applyStates(animated) {
            for (let i = 0; i < lines.count; ++i)
                lines.itemAt(i).apply(animated, false, 0)
        }

        onWidthChanged: karaoke.setSize(width, height)
        onHeightChanged: karaoke.setSize(width, height)
        Component.onCompleted: karaoke.setSize(width, height)
        onContentYChanged: karaoke.scrollY = contentY
        onDragStarted: {
            scroller.stop()
            karaoke.dragBegan()
        }
        // A mouse wheel or a touchpad moves the list without a drag: that is browsing too.
        // Only the person moves the list this way; the follow scroll sets contentY itself.
        onMovementStarted: {
            if (dragging)
                return
            scroller.stop()
            karaoke.dragBegan()
        }
        // Whether a fling follows is known only later; the end of all movement schedules
        // the return either way.
        onDragEnded: karaoke.dragEnded(contentY, true)
        onMovementEnded: karaoke.decelerationEnded()

        NumberAnimation {
            id: scroller
            target: flick
            property: "contentY"
            // A damped spring over 0.78 s, pushed at the start.
            duration: Springs.ms(Springs.LyricsFollow)
            easing: Springs.curve(Springs.LyricsFollow)
        }

        Item {
            id: content

            width: flick.width
            height: karaoke.contentHeight

            TapHandler {
                onTapped: point => karaoke.tap(point.position.x, point.position.y)
            }

            Rectangle {
                id: noteBox

                visible: karaoke.note !== ""
                x: 22
                width: karaoke.noteSize.width
                height: karaoke.noteSize.height
                radius: 14
                color: Qt.rgba(0, 0, 0, 0.55)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.08)

                Text {
                    x: 14
                    y: 7
                    width: parent.width - 28
                    text: karaoke.note
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pointSize: Theme.points(11.5)
                    font.weight: Font.Medium
                }
            }

            Repeater {
                id: lines

                model: karaoke.count

                delegate: Item {
                    id: slot

                    required property int index
                    readonly property alias line: line

                    x: 22
                    y: karaoke.layoutRevision, karaoke.lineY(index)
                    width: karaoke.layoutRevision, karaoke.lineWidth()
                    height: karaoke.layoutRevision, karaoke.lineHeight(index)

                    // Takes the line's state from the rules: at once, eased, or (advance)
                    // from where it was drawn before the content jumped by dy.
                    function apply(animated, advance, dy) {
                        const scale = karaoke.lineScale(index)
                        const opacity = karaoke.lineOpacity(index)
                        line.time = karaoke.lyricTime()
                        line.glowOpacity = karaoke.lineGlow(index) ? 0.55 : 0
                        moving.stop()
                        if (!animated) {
                            line.y = 0
                            line.scale = scale
                            line.opacity = opacity
                            return
                        }
                        const delay = karaoke.lineDelay(index) * 1000
                        line.y = advance ? dy : line.y
                        scaleDelay.duration = delay
                        fadeDelay.duration = delay
                        grow.to = scale
                        grow.duration = advance ? 780 : karaoke.lineDuration() * 1000
                        settle.duration = grow.duration
                        fade.to = opacity
                        fade.duration = advance ? 600 : karaoke.lineDuration() * 1000
                        fade.easing.type = advance ? Easing.InOutQuad : Easing.BezierSpline
                        moving.start()
                    }

                    LyricLine {
                        id: line

                        panel: karaoke
                        index: slot.index
                        width: slot.width
                        height: slot.height
                        transformOrigin: Item.Left
                        active: slot.index === karaoke.active
                        past: slot.index < karaoke.active

                        Behavior on glowOpacity {
                            NumberAnimation { duration: 500 }
                        }
                    }

                    ParallelAnimation {
                        id: moving

                        SequentialAnimation {
                            PauseAnimation { id: scaleDelay }
                            ParallelAnimation {
                                ScaleAnimator {
                                    id: grow
                                    target: line
                                    easing.type: Easing.BezierSpline
                                    easing.bezierCurve: flick.curve
                                }
                                YAnimator {
                                    id: settle
                                    target: line
                                    to: 0
                                    easing.type: Easing.BezierSpline
                                    easing.bezierCurve: flick.curve
                                }
                            }
                        }
                        SequentialAnimation {
                            PauseAnimation { id: fadeDelay }
                            OpacityAnimator {
                                id: fade
                                target: line
                                easing.bezierCurve: flick.curve
                            }
                        }
                    }
                }
            }
        }
    }

    // The timing nudge: small controls at the bottom right, and what the nudge now is.
    Row {
        id: nudgeControls

        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        spacing: 8
        // Untimed lyrics have no timing to move.
        visible: root.source !== null && root.source.timed
        // Quiet over the lyrics until the pointer comes near or the nudge was just used.
        opacity: nudgeHover.hovered || shownFor.running ? 1 : 0.55
        Behavior on opacity { NumberAnimation { duration: 160 } }

        HoverHandler { id: nudgeHover }

        GlassButton {
            objectName: "nudgeEarlier"
            text: "earlier"
            font.pixelSize: 12
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            onClicked: root.source.nudgeEarlier()
        }
        GlassButton {
            objectName: "nudgeLater"
            text: "later"
            font.pixelSize: 12
            leftPadding: 12
            rightPadding: 12
            topPadding: 6
            bottomPadding: 6
            onClicked: root.source.nudgeLater()
        }
    }

    GlassCapsule {
        id: nudgeNotice

        objectName: "nudgeNotice"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.bottom: nudgeControls.top
        anchors.bottomMargin: 8
        width: nudgeLabel.implicitWidth + 24
        height: nudgeLabel.implicitHeight + 12
        opacity: shownFor.running ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }

        Text {
            id: nudgeLabel
            anchors.centerIn: parent
            text: root.source ? root.source.nudgeText : ""
            color: Theme.ink
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }

        Timer {
            id: shownFor
            interval: 1500
        }

        Connections {
            target: root.source
            function onNudged() { shownFor.restart() }
        }
    }
}
