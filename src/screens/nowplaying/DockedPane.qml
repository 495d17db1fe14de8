import QtQuick
import QtQuick.Controls.Basic
import Aurelin

// The wide window's pane beside the content: the queue or the playing song's lyrics, the same
// views the now-playing screen opens as a sheet and a panel. The splitter on its left edge
// resizes it; the width is handed back once the drag ends, to be kept.
FocusScope {
    id: pane
    objectName: "dockedPane"

    required property AppStore store
    required property Player player
    required property UIState ui
    // "queue" or "lyrics".
    property string showing: "queue"
    // The kept width; the splitter moves a width of its own while dragged.
    property real keptWidth: 340

    signal showRequested(string which)
    signal closeRequested()
    signal widthChosen(real width)

    // The pane's right edge in the window while the splitter is held: the width is the distance
    // from the pointer to it, whatever the pane's own left edge does meanwhile.
    property real dragRight: 0
    property real dragWidth: pane.keptWidth

    width: splitter.active ? pane.dragWidth : pane.keptWidth

    // The lyrics are fetched while the pane lives, so switching back shows them at once.
    LyricsSource {
        id: lyrics
        store: pane.store
        player: pane.player
    }

    Keys.onPressed: event => {
        if (pane.showing !== "lyrics")
            return
        if (event.key === Qt.Key_BracketLeft)
            lyrics.nudgeEarlier()
        else if (event.key === Qt.Key_BracketRight)
            lyrics.nudgeLater()
        else
            return
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.32)
    }
    Rectangle {
        objectName: "paneSplitter"
        width: 1
        height: parent.height
        color: splitterHover.hovered || splitter.active ? Qt.rgba(1, 1, 1, 0.4) : Theme.hairline

        // A grip wider than the line it moves.
        Item {
            objectName: "paneSplitterGrip"
            x: -4
            width: 9
            height: parent.height
            Accessible.role: Accessible.Separator
            Accessible.name: "pane width"

            HoverHandler {
                id: splitterHover
                cursorShape: Qt.SizeHorCursor
            }
            DragHandler {
                id: splitter
                target: null
                yAxis.enabled: false
                cursorShape: Qt.SizeHorCursor
                onActiveChanged: {
                    if (splitter.active) {
                        pane.dragRight = pane.mapToItem(null, pane.width, 0).x
                        pane.dragWidth = pane.keptWidth
                    } else {
                        pane.widthChosen(pane.dragWidth)
                    }
                }
                onCentroidChanged: {
                    if (splitter.active)
                        pane.dragWidth = WideLayout.paneWidth(pane.dragRight - splitter.centroid.scenePosition.x)
                }
            }
        }
    }

    Row {
        id: header
        x: 12
        y: 12
        spacing: 6

        Repeater {
            model: [{ key: "queue", label: "queue" }, { key: "lyrics", label: "lyrics" }]
            Button {
                required property var modelData
                objectName: "paneShow-" + modelData.key
                readonly property bool chosen: pane.showing === modelData.key
                text: modelData.label
                Accessible.name: text
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                implicitHeight: 32
                leftPadding: 14
                rightPadding: 14
                Accessible.role: Accessible.PageTab
                Accessible.checkable: true
                Accessible.checked: chosen
                onClicked: pane.showRequested(modelData.key)
                contentItem: Text {
                    text: parent.text
                    color: parent.chosen ? Theme.ink : AccentLook.quietText
                    font.pointSize: Theme.points(13)
                    font.weight: Font.DemiBold
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: height / 2
                    color: parent.chosen ? Qt.rgba(1, 1, 1, 0.12) : parent.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
                    border.width: parent.visualFocus ? 2 : 0
                    border.color: Theme.focusRing
                }
            }
        }
    }
    IconButton {
        objectName: "paneClose"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        symbol: "xmark"
        iconSize: 18
        tint: Theme.ink2
        text: "close pane"
        Accessible.name: text
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: text
        ToolTip.delay: 400
        onClicked: pane.closeRequested()
    }

    Loader {
        id: body
        objectName: "paneBody"
        anchors.fill: parent
        anchors.topMargin: 52
        anchors.leftMargin: 1
        focus: true
        sourceComponent: pane.showing === "lyrics" ? lyricsView : queueView
    }

    Component {
        id: queueView
        QueueSheet {
            store: pane.store
            player: pane.player
            ui: pane.ui
            showsTitle: false
            docked: true
        }
    }
    Component {
        id: lyricsView
        LyricsPanel {
            source: lyrics
            player: pane.player
            topInset: 0
            // Pulled down past the top, as on the full screen: the pane goes.
            onDismissRequested: pane.closeRequested()
        }
    }
}
