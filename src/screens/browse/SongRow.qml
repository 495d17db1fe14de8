import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Aurelin

// One song in a list: cover (with bars while it plays), title, sub line and menu button. A tap
// plays the list from here; a long press, a right click or the button opens the song menu; a
// swipe from the left queues the song, from the right likes or unlikes it.
SwipeRow {
    id: row

    // From the list model.
    required property int index
    required property real songId
    required property string nm
    required property string sub
    required property bool lyricsMark
    required property bool downloaded
    required property real progress
    required property bool current
    required property int rank
    required property bool liked
    required property bool newMark
    // The versions of the song this row stands for in a collapsed list; 0 for a row of one.
    required property int versions

    required property SongListModel list
    required property Player player
    required property AppStore store

    readonly property color accent: row.player.accent.a
    // Loading counts as playing here, so the bars do not stop between two songs.
    readonly property bool barsPaused: row.player.state !== Player.Playing && row.player.state !== Player.Loading

    signal menuRequested(int row, Item item, real x, real y)

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 60
    objectName: "songRow:" + row.index
    Accessible.role: Accessible.ListItem
    // The title, then the sub line (who sings it, and the era), then how many versions it stands
    // for and whether it is new.
    Accessible.name: (row.sub !== "" ? row.nm + ", " + row.sub : row.nm) + (row.versions > 0 ? ", " + row.versions + " versions" : "") + (row.newMark ? ", new" : "")
    Accessible.onPressAction: row.list.play(row.index)

    leadingEnabled: true
    leadingColor: row.accent
    leadingIcon: "text.badge.plus"
    leadingText: "queue"
    trailingEnabled: true
    trailingColor: Theme.love
    trailingIcon: row.liked ? "heart.slash.fill" : "heart.fill"
    trailingText: row.liked ? "unlike" : "like"
    onLeadingTriggered: row.player.queueInLine(row.songId)
    onTrailingTriggered: row.store.toggleLike(row.songId)
    onTapped: row.list.play(row.index)
    onMenuAsked: at => row.menuRequested(row.index, row, at.x, at.y)

    Rectangle {
        anchors.fill: parent
        color: row.ListView.isCurrentItem && row.ListView.view.activeFocus ? Qt.rgba(1, 1, 1, 0.08)
                                                                            : row.pressed ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 12

        Text {
            visible: row.rank > 0
            Layout.preferredWidth: 22
            horizontalAlignment: Text.AlignHCenter
            text: row.rank
            color: Theme.ink3
            font.pixelSize: 15
            font.family: Typefaces.rounded
            font.weight: Font.Bold
        }

        Item {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48

            ArtworkView {
                anchors.fill: parent
                songId: row.songId
                size: 96
                cornerRatio: 9 / 48
            }
            Loader {
                anchors.fill: parent
                active: row.current
                sourceComponent: Rectangle {
                    radius: 9
                    color: Qt.rgba(0, 0, 0, 0.5)
                    EqBars {
                        anchors.centerIn: parent
                        color: row.accent
                        paused: row.barsPaused
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Text {
                Layout.fillWidth: true
                text: row.nm
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.current ? AccentLook.listText : Theme.ink
                font.pointSize: Theme.points(14.5)
                font.weight: Font.DemiBold
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    objectName: "rowNewMark"
                    visible: row.newMark
                    text: "new"
                    color: AccentLook.listText
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
                // A collapsed list's row for several versions of one song.
                Rectangle {
                    objectName: "rowVersions"
                    visible: row.versions > 0
                    Layout.preferredWidth: versionsText.implicitWidth + 10
                    Layout.preferredHeight: 16
                    radius: 8
                    color: Qt.rgba(1, 1, 1, 0.12)
                    Text {
                        id: versionsText
                        anchors.centerIn: parent
                        text: row.versions + " versions"
                        color: Theme.ink2
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
                Icon {
                    visible: row.downloaded
                    symbol: "checkmark.circle.fill"
                    size: 10
                    color: Theme.good
                }
                Loader {
                    active: row.progress >= 0 && !row.downloaded
                    visible: active
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 4
                    sourceComponent: Rectangle {
                        objectName: "downloadProgress"
                        radius: 2
                        color: Qt.rgba(1, 1, 1, 0.15)
                        Rectangle {
                            width: parent.width * Math.max(0, Math.min(1, row.progress))
                            height: parent.height
                            radius: 2
                            color: Theme.ink
                        }
                    }
                }
                // The text gives way first: it elides, so the lyrics mark stays right after
                // it and the menu button keeps its place at the row's end. The layout counts
                // whole pixels: a width rounded down would cut a text that fits.
                Text {
                    objectName: "rowSub"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: row.sub
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.ink3
                    font.pixelSize: 12
                }
                Text {
                    objectName: "rowLyricsMark"
                    visible: row.lyricsMark
                    text: "· lyrics"
                    color: Theme.good
                    opacity: 0.85
                    font.pixelSize: 12
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }

        Item {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            objectName: "menuButton"
            Accessible.role: Accessible.Button
            Accessible.name: "more"
            Accessible.onPressAction: row.menuRequested(row.index, row, row.width - 46, row.height / 2)
            ToolTip.visible: menuArea.containsMouse
            ToolTip.text: "more"
            ToolTip.delay: 700

            Icon {
                anchors.centerIn: parent
                symbol: "ellipsis"
                size: 16
                color: Theme.ink3
                font.weight: Font.DemiBold
            }
            // A mouse area, not a handler: it takes the press, so the row under it does not play.
            MouseArea {
                id: menuArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.menuRequested(row.index, row, row.width - 46, row.height / 2)
            }
        }
    }
}
