import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Aurelin

// The full-screen player: what plays, its artwork pager or its lyrics, the title with its
// like, the progress, the transport and the way to the queue. Pull it down to close.
FocusScope {
    id: screen
    objectName: "nowPlaying"

    required property AppStore store
    required property Player player
    required property UIState ui

    // The progress slider while a finger holds it.
    property bool dragging: false
    property real dragValue: 0
    // How far the whole screen is pulled down.
    property real pull: 0

    readonly property var song: screen.player.current
    readonly property bool loaded: screen.player.hasCurrent
    readonly property color accent: screen.player.accent.a
    readonly property var sliderView: NowPlaying.slider(screen.dragging, screen.dragValue,
                                                        screen.player.currentTime, screen.player.duration)

    // A wide window has room for the artwork and the lyrics side by side: the player's column
    // on the left, the lyrics beside it, and no switching between the two.
    readonly property bool sideBySide: screen.ui.wide
    readonly property real columnWidth: screen.sideBySide ? Math.min(560, screen.width * 0.42) : Math.min(screen.width, 640)
    readonly property real sideGap: 56
    readonly property real sideLyricsWidth: screen.sideBySide ? Math.min(760, screen.width - screen.columnWidth - 3 * screen.sideGap) : 0

    function close() { screen.ui.nowPlaying = false }
    function toggleLyrics() { screen.ui.lyricsMode = !screen.ui.lyricsMode }

    // A pull from the header, the title or the pager.
    function pullMoved(ty) {
        pullBack.stop()
        screen.pull = Math.max(0, ty)
    }
    function pullEnded(ty, predicted) {
        if (NowPlaying.pullCloses(ty, predicted))
            screen.close()
        else
            pullBack.start()
    }

    focus: true
    Component.onCompleted: screen.forceActiveFocus()

    Keys.onPressed: event => {
        const shift = (event.modifiers & Qt.ShiftModifier) !== 0
        switch (event.key) {
        case Qt.Key_Left:
            if (shift) screen.player.previous()
            else screen.player.seek(Math.max(0, screen.player.currentTime - 5))
            break
        case Qt.Key_Right:
            if (shift) screen.player.next(false)
            else screen.player.seek(screen.player.currentTime + 5)
            break
        case Qt.Key_L:
            if (screen.sideBySide) return
            screen.toggleLyrics()
            break
        case Qt.Key_Q: screen.ui.queueSheet = true; break
        case Qt.Key_Down: screen.close(); break
        case Qt.Key_BracketLeft:
            if (!screen.ui.lyricsMode && !screen.sideBySide) return
            lyrics.nudgeEarlier()
            break
        case Qt.Key_BracketRight:
            if (!screen.ui.lyricsMode && !screen.sideBySide) return
            lyrics.nudgeLater()
            break
        default: return
        }
        event.accepted = true
    }

    NumberAnimation {
        id: pullBack
        target: screen
        property: "pull"
        to: 0
        duration: Springs.ms(Springs.PullBack)
        easing: Springs.curve(Springs.PullBack)
    }

    PlayerPictures {
        id: pictures
        player: screen.player
    }

    NPVBackground {
        anchors.fill: parent
        image: pictures.backdrop
        accentA: screen.player.accent.a
        accentB: screen.player.accent.b
    }

    // The pull shared by the header and the title block.
    component PullArea: DragHandler {
        target: null
        xAxis.enabled: false
        dragThreshold: 8
        onTranslationChanged: if (active) screen.pullMoved(translation.y)
        onActiveChanged: if (!active) screen.pullEnded(translation.y, NowPlaying.predictedEnd(translation.y, centroid.velocity.y))
    }

    Item {
        id: body
        // Phone-wide at most: on a wide window the controls stay together, in the middle or
        // beside the lyrics.
        width: screen.columnWidth
        height: screen.height
        x: screen.sideBySide ? (screen.width - width - screen.sideGap - screen.sideLyricsWidth) / 2 : (screen.width - width) / 2
        y: screen.pull

        Item {
            id: header
            objectName: "npHeader"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 14
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: 40

            PullArea {}

            GlassCircleButton {
                objectName: "npClose"
                anchors.left: parent.left
                size: 40
                iconSize: 16
                symbol: "chevron.down"
                text: "close"
                onClicked: screen.close()
            }
            Text {
                objectName: "npContext"
                anchors.centerIn: parent
                width: parent.width - 2 * 52
                horizontalAlignment: Text.AlignHCenter
                text: screen.player.ctxLabel !== "" ? "playing from " + screen.player.ctxLabel : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.ink2
                font.pointSize: Theme.points(12.5)
                font.weight: Font.DemiBold
            }
            GlassCircleButton {
                id: menuButton
                objectName: "npMenu"
                anchors.right: parent.right
                size: 40
                iconSize: 16
                symbol: "ellipsis"
                text: "more"
                onClicked: {
                    if (screen.loaded)
                        songMenu.openForSong(screen.song.id, menuButton, 0, menuButton.height)
                }
            }
        }

        // The artwork pager, or the lyrics, between the header and the title.
        Item {
            id: centre
            objectName: "npCentre"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: titleRow.visible ? titleRow.top : progress.top

            // The pager stays while the lyrics show, so switching back is instant; the two
            // cross-fade as lyrics mode turns on and off.
            Loader {
                objectName: "pagerSlot"
                anchors.fill: parent
                active: screen.loaded
                opacity: screen.ui.lyricsMode && !screen.sideBySide ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
                sourceComponent: TrackPager {
                    player: screen.player
                    onVerticalMoved: ty => screen.pullMoved(ty)
                    onVerticalEnded: (ty, predicted) => screen.pullEnded(ty, predicted)
                }
            }
            Loader {
                id: lyricsSlot
                objectName: "lyricsSlot"
                anchors.fill: parent
                anchors.topMargin: 6
                active: screen.ui.lyricsMode && !screen.sideBySide
                sourceComponent: screen.lyricsPanel
                onLoaded: fadeIn.restart()
                NumberAnimation {
                    id: fadeIn
                    target: lyricsSlot.item
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 250
                    easing.type: Easing.InOutQuad
                }
            }
        }

        RowLayout {
            id: titleRow
            objectName: "npTitleRow"
            visible: screen.loaded
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: progress.top
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            height: Math.max(46, titleBlock.implicitHeight) + 8
            spacing: 12

            ArtworkView {
                objectName: "npThumb"
                visible: screen.ui.lyricsMode && !screen.sideBySide
                Layout.preferredWidth: 46
                Layout.preferredHeight: 46
                Layout.alignment: Qt.AlignBottom
                songId: screen.song.id ?? 0
                picture: pictures.artwork
                size: 128
                cornerRatio: 9 / 46
            }
            ColumnLayout {
                id: titleBlock
                objectName: "npTitleBlock"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 3

                Text {
                    objectName: "npTitle"
                    Layout.fillWidth: true
                    text: screen.song.nm ?? ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink
                    font.pointSize: Theme.points(21)
                    font.family: Typefaces.rounded
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "npSubtitle"
                    Layout.fillWidth: true
                    text: NowPlaying.subtitle(screen.song)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink2
                    font.pointSize: Theme.points(13.5)
                }
                TapHandler {
                    onTapped: screen.ui.detailsSong = screen.song
                }
                PullArea {}
            }
            IconButton {
                objectName: "npLike"
                Layout.alignment: Qt.AlignBottom
                readonly property bool liked: like.liked
                symbol: liked ? "heart.fill" : "heart"
                tint: liked ? Theme.love : Theme.ink
                iconSize: 18
                side: 44
                text: liked ? "unlike" : "like"
                onClicked: like.toggle()

                SongLike {
                    id: like
                    store: screen.store
                    songId: screen.song.id ?? 0
                }
            }
        }

        ColumnLayout {
            id: progress
            objectName: "npProgress"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: transport.top
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            spacing: 4

            Item { Layout.preferredHeight: 14 - 4 }

            Slider {
                id: slider
                objectName: "npSlider"
                Accessible.name: "position"
                // The names the accessibility bridge reads a slider's range by.
                readonly property real minimumValue: slider.from
                readonly property real maximumValue: slider.to
                Layout.fillWidth: true
                from: 0
                to: 1
                value: screen.sliderView.value
                live: true
                onMoved: screen.dragValue = slider.value
                onPressedChanged: {
                    if (slider.pressed) {
                        screen.dragValue = slider.value
                        screen.dragging = true
                    } else {
                        screen.player.seek(NowPlaying.seekTarget(screen.dragValue, screen.player.duration))
                        screen.dragging = false
                    }
                }
                background: Item {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: slider.availableWidth
                    height: slider.pressed ? 7 : 4
                    Behavior on height { NumberAnimation { duration: 120 } }
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.22)
                    }
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: height / 2
                        color: "white"
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: 14
                    height: 14
                    radius: 7
                    color: "white"
                    opacity: slider.pressed || slider.hovered || slider.visualFocus ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                }
            }
            RowLayout {
                id: times
                Layout.fillWidth: true
                FiguresText {
                    objectName: "npElapsed"
                    text: screen.sliderView.elapsedText
                    color: Theme.ink3
                    font.pointSize: Theme.points(11.5)
                    font.weight: Font.Medium
                }
                Item {
                    id: timesMiddle
                    Layout.fillWidth: true
                    // Centred under the slider, whatever the widths of the times beside it;
                    // taller than the row without pushing the slider up.
                    SleepCountdown {
                        id: countdown
                        objectName: "npSleepCountdown"
                        timer: screen.player.sleepTimer
                        implicitHeight: 24
                        x: (times.width - width) / 2 - timesMiddle.x
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: sleepMenu.showAbove(countdown)
                    }
                }
                FiguresText {
                    objectName: "npDuration"
                    text: screen.sliderView.durationText
                    color: Theme.ink3
                    font.pointSize: Theme.points(11.5)
                    font.weight: Font.Medium
                }
            }
        }

        RowLayout {
            id: transport
            objectName: "npTransport"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bottomRow.top
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.bottomMargin: 0
            height: 72 + 10
            spacing: 0

            IconButton {
                objectName: "npShuffle"
                symbol: "shuffle"
                iconSize: 18
                side: 44
                tint: screen.player.shuffle ? AccentLook.playerControl : Theme.ink2
                text: "shuffle"
                onClicked: NowPlaying.toggleShuffle(screen.player, screen.store)
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "npPrevious"
                symbol: "backward.fill"
                iconSize: 26
                side: 52
                text: "previous"
                onClicked: screen.player.previous()
            }
            Item { Layout.fillWidth: true }
            Button {
                id: playButton
                objectName: "npPlayPause"
                readonly property bool loading: NowPlaying.showsSpinner(screen.player.state)
                implicitWidth: 72
                implicitHeight: 72
                padding: 0
                focusPolicy: Qt.TabFocus
                text: loading ? "loading" : NowPlaying.playSymbol(screen.player.state, false) === "pause.fill" ? "pause" : "play"
                scale: down ? 0.94 : 1
                Behavior on scale { NumberAnimation { duration: 100 } }
                onClicked: screen.player.togglePlayPause()
                Accessible.onPressAction: screen.player.togglePlayPause()
                background: Rectangle {
                    radius: width / 2
                    color: "white"
                    border.width: playButton.visualFocus ? 3 : 0
                    border.color: screen.accent
                }
                contentItem: Item {
                    Spinner {
                        anchors.centerIn: parent
                        visible: playButton.loading
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: !playButton.loading
                        symbol: NowPlaying.playSymbol(screen.player.state, false)
                        size: 28
                        font.weight: Font.Bold
                        color: "black"
                    }
                }
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "npNext"
                symbol: "forward.fill"
                iconSize: 26
                side: 52
                text: "next"
                onClicked: screen.player.next(false)
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "npRepeat"
                symbol: NowPlaying.repeatSymbol(screen.player.repeatMode)
                iconSize: 18
                side: 44
                tint: NowPlaying.repeatLit(screen.player.repeatMode) ? AccentLook.playerControl : Theme.ink2
                text: "repeat " + screen.player.repeatMode
                onClicked: NowPlaying.cycleRepeat(screen.player, screen.store)
            }
        }

        RowLayout {
            id: bottomRow
            objectName: "npBottomRow"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.bottomMargin: 24
            height: 44

            GlassCircleButton {
                objectName: "npLyrics"
                visible: !screen.sideBySide
                size: 44
                iconSize: 17
                symbol: "quote.bubble"
                tint: screen.ui.lyricsMode ? AccentLook.playerControl : Theme.ink2
                text: "lyrics"
                onClicked: screen.toggleLyrics()
            }
            Item { Layout.fillWidth: true }
            VolumeControl {
                objectName: "npVolume"
                player: screen.player
                accent: screen.accent
                namePrefix: "npVolume"
                sliderWidth: Math.min(160, Math.max(80, body.width - 2 * 22 - 2 * 44 - 2 * 24 - 36))
            }
            Item { Layout.fillWidth: true }
            GlassCircleButton {
                objectName: "npQueue"
                size: 44
                iconSize: 17
                symbol: "list.bullet"
                tint: Theme.ink2
                text: "queue"
                onClicked: screen.ui.queueSheet = true
            }
        }
    }

    Loader {
        objectName: "sideLyricsSlot"
        active: screen.sideBySide && screen.loaded
        visible: active
        x: body.x + body.width + screen.sideGap
        y: body.y + 70
        width: screen.sideLyricsWidth
        height: screen.height - 70 - 40
        sourceComponent: screen.lyricsPanel
    }

    // The playing song's lyrics, fetched while the screen lives, so leaving and entering
    // lyrics mode shows them again at once.
    LyricsSource {
        id: lyrics
        store: screen.store
        player: screen.player
    }
    property Component lyricsPanel: Component {
        LyricsPanel {
            source: lyrics
            player: screen.player
            onDismissRequested: screen.close()
        }
    }

    SongMenuPopup {
        id: songMenu
        store: screen.store
        player: screen.player
        ui: screen.ui
        sleepTimer: screen.player.sleepTimer
        onSleepTimerRequested: sleepMenu.show(menuButton, menuButton.width - sleepMenu.width, menuButton.height)
    }
    SleepTimerMenu {
        id: sleepMenu
        timer: screen.player.sleepTimer
    }

    SheetHost {
        objectName: "queueHost"
        anchors.fill: parent
        scene: screen
        open: screen.ui.queueSheet
        offersMedium: true
        content: screen.queueSheet
        onDismissed: screen.ui.queueSheet = false
    }
    property Component queueSheet: Component {
        QueueSheet {
            store: screen.store
            player: screen.player
            ui: screen.ui
        }
    }
}
