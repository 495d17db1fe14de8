import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Aurelin

// The wide window's player along the bottom edge: what plays (a click opens the full
// screen), like, the transport with its modes, the progress with elapsed and remaining time,
// and the switches of the docked pane.
FocusScope {
    id: bar
    objectName: "transportBar"

    required property AppStore store
    required property Player player
    required property UIState ui
    // "", "queue" or "lyrics": what the docked pane shows.
    property string pane
    // The pane has room beside the content; its switches wait for it otherwise.
    property bool paneFits: true

    signal paneToggled(string pane)

    // The progress slider while the pointer holds it.
    property bool dragging: false
    property real dragValue: 0

    readonly property var song: bar.player.current
    readonly property bool loaded: bar.player.hasCurrent
    readonly property color accent: bar.player.accent.a
    readonly property var sliderView: NowPlaying.slider(bar.dragging, bar.dragValue,
                                                        bar.player.currentTime, bar.player.duration)

    implicitHeight: 84

    PlayerPictures {
        id: pictures
        player: bar.player
    }

    component BarButton: IconButton {
        hoverEnabled: true
        Accessible.name: text
        activeFocusOnTab: true
        ToolTip.visible: hovered
        ToolTip.text: text
        ToolTip.delay: 400
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(7 / 255, 7 / 255, 12 / 255, 0.78)
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }
    }

    // What plays: cover, title and artist, like.
    RowLayout {
        id: nowBlock
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(320, (bar.width - centre.width) / 2 - 24)
        spacing: 12
        visible: bar.loaded

        Item {
            objectName: "transportOpen"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "open now playing"
            Keys.onReturnPressed: bar.ui.nowPlaying = true
            Keys.onEnterPressed: bar.ui.nowPlaying = true
            Keys.onSpacePressed: event => { bar.ui.nowPlaying = true; event.accepted = true }

            Rectangle {
                anchors.fill: parent
                anchors.margins: -4
                radius: 10
                color: openArea.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                border.width: parent.activeFocus ? 2 : 0
                border.color: Theme.focusRing
            }
            ArtworkView {
                id: cover
                objectName: "transportArtwork"
                width: 56
                height: 56
                songId: bar.song.id ?? 0
                picture: pictures.artwork
                size: 128
                cornerRatio: 8 / 56
            }
            Column {
                anchors.left: cover.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "transportTitle"
                    width: parent.width
                    text: bar.song.nm ?? ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink
                    font.pointSize: Theme.points(13.5)
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: NowPlaying.subtitle(bar.song)
                    visible: text !== ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink3
                    font.pointSize: Theme.points(11.5)
                }
            }
            MouseArea {
                id: openArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.ui.nowPlaying = true
            }
        }
        BarButton {
            objectName: "transportLike"
            symbol: like.liked ? "heart.fill" : "heart"
            tint: like.liked ? Theme.love : Theme.ink2
            text: like.liked ? "unlike" : "like"
            onClicked: like.toggle()

            SongLike {
                id: like
                store: bar.store
                songId: bar.song.id ?? 0
            }
        }
    }

    // The transport over the progress.
    ColumnLayout {
        id: centre
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(560, bar.width * 0.42)
        spacing: 2

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10

            BarButton {
                objectName: "transportShuffle"
                symbol: "shuffle"
                tint: bar.player.shuffle ? AccentLook.barControl : Theme.ink2
                text: bar.player.shuffle ? "shuffle on" : "shuffle off"
                Accessible.checkable: true
                Accessible.checked: bar.player.shuffle
                onClicked: NowPlaying.toggleShuffle(bar.player, bar.store)
            }
            BarButton {
                objectName: "transportPrevious"
                symbol: "backward.fill"
                iconSize: 22
                text: "previous"
                onClicked: bar.player.previous()
            }
            Button {
                id: playButton
                objectName: "transportPlayPause"
                readonly property bool loading: NowPlaying.showsSpinner(bar.player.state)
                implicitWidth: 40
                implicitHeight: 40
                padding: 0
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                text: loading ? "loading" : NowPlaying.playSymbol(bar.player.state, false) === "pause.fill" ? "pause" : "play"
                Accessible.name: text
                ToolTip.visible: hovered
                ToolTip.text: text
                ToolTip.delay: 400
                scale: down ? 0.94 : 1
                onClicked: bar.player.togglePlayPause()
                background: Rectangle {
                    radius: width / 2
                    color: "white"
                    border.width: playButton.visualFocus ? 3 : 0
                    border.color: bar.accent
                }
                contentItem: Item {
                    Spinner {
                        anchors.centerIn: parent
                        visible: playButton.loading
                        scale: 0.6
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: !playButton.loading
                        symbol: NowPlaying.playSymbol(bar.player.state, false)
                        size: 22
                        color: "black"
                    }
                }
            }
            BarButton {
                objectName: "transportNext"
                symbol: "forward.fill"
                iconSize: 22
                text: "next"
                onClicked: bar.player.next(false)
            }
            BarButton {
                objectName: "transportRepeat"
                symbol: NowPlaying.repeatSymbol(bar.player.repeatMode)
                tint: NowPlaying.repeatLit(bar.player.repeatMode) ? AccentLook.barControl : Theme.ink2
                text: "repeat " + bar.player.repeatMode
                onClicked: NowPlaying.cycleRepeat(bar.player, bar.store)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            FiguresText {
                objectName: "transportElapsed"
                Layout.preferredWidth: 40
                horizontalAlignment: Text.AlignRight
                text: bar.sliderView.elapsedText
                color: Theme.ink3
                font.pointSize: Theme.points(11)
                font.weight: Font.Medium
            }
            Slider {
                id: seek
                objectName: "transportSeek"
                Layout.fillWidth: true
                implicitHeight: 20
                from: 0
                to: 1
                enabled: bar.loaded
                value: bar.sliderView.value
                live: true
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                stepSize: 0.01
                Accessible.name: "position"
                onMoved: {
                    bar.dragValue = seek.value
                    // Keys move it without a press: they seek at once.
                    if (!seek.pressed)
                        bar.player.seek(NowPlaying.seekTarget(seek.value, bar.player.duration))
                }
                onPressedChanged: {
                    if (seek.pressed) {
                        bar.dragValue = seek.value
                        bar.dragging = true
                    } else {
                        bar.player.seek(NowPlaying.seekTarget(bar.dragValue, bar.player.duration))
                        bar.dragging = false
                    }
                }
                background: Item {
                    x: seek.leftPadding
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: seek.availableWidth
                    height: seek.pressed || seek.hovered ? 5 : 4
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.22)
                    }
                    Rectangle {
                        width: seek.visualPosition * parent.width
                        height: parent.height
                        radius: height / 2
                        color: seek.hovered || seek.pressed ? bar.accent : "white"
                    }
                }
                handle: Rectangle {
                    x: seek.leftPadding + seek.visualPosition * (seek.availableWidth - width)
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: "white"
                    border.width: seek.visualFocus ? 2 : 0
                    border.color: bar.accent
                    opacity: seek.pressed || seek.hovered || seek.visualFocus ? 1 : 0
                }
            }
            FiguresText {
                objectName: "transportRemaining"
                Layout.preferredWidth: 40
                text: bar.sliderView.remainingText
                color: Theme.ink3
                font.pointSize: Theme.points(11)
                font.weight: Font.Medium
            }
        }
    }

    // The volume, and the docked pane's switches.
    RowLayout {
        id: side
        objectName: "transportSide"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        SleepCountdown {
            id: countdown
            objectName: "transportSleepCountdown"
            timer: bar.player.sleepTimer
            textSize: 11
            Layout.rightMargin: 6
            onClicked: sleepMenu.showAbove(countdown)
        }
        VolumeControl {
            objectName: "transportVolume"
            player: bar.player
            accent: bar.accent
            namePrefix: "transportVolume"
            // Narrow bars give the slider up first; the speaker still mutes and takes the wheel.
            sliderWidth: bar.width >= 1100 ? 110 : 72
            Layout.rightMargin: 6
        }
        BarButton {
            objectName: "transportQueue"
            symbol: "list.bullet"
            enabled: bar.paneFits
            tint: bar.pane === "queue" ? AccentLook.barControl : Theme.ink2
            text: bar.pane === "queue" ? "hide queue" : "show queue"
            Accessible.checkable: true
            Accessible.checked: bar.pane === "queue"
            onClicked: bar.paneToggled("queue")
        }
        BarButton {
            objectName: "transportLyrics"
            symbol: "quote.bubble"
            enabled: bar.paneFits
            tint: bar.pane === "lyrics" ? AccentLook.barControl : Theme.ink2
            text: bar.pane === "lyrics" ? "hide lyrics" : "show lyrics"
            Accessible.checkable: true
            Accessible.checked: bar.pane === "lyrics"
            onClicked: bar.paneToggled("lyrics")
        }
    }

    SleepTimerMenu {
        id: sleepMenu
        timer: bar.player.sleepTimer
    }
}
