import QtQuick
import Aurelin

// What plays now and what follows: a tap plays a row, a swipe from the left removes it, the
// handle on its right drags it elsewhere among the songs still to come. With a mouse, a right
// click opens the row's menu and a remove button shows while the pointer is over a row.
FocusScope {
    id: sheet

    required property AppStore store
    required property Player player
    required property UIState ui

    // The docked pane names the queue in its own header.
    property bool showsTitle: true
    // Docked beside the content, over the backdrop, instead of on a sheet's card.
    property bool docked: false
    readonly property QueueModel rows: queue
    readonly property ListView list: list

    objectName: "queueSheet"

    QueueModel {
        id: queue
        player: sheet.player
        store: sheet.store
    }

    // A row's menu, for the row it was opened on.
    MenuPanel {
        id: rowMenu
        objectName: "queueMenu"
        property int row: -1
        onChosen: entry => {
            if (entry.key === "play")
                queue.jump(rowMenu.row)
            else if (entry.key === "remove" && queue.isNextUp(rowMenu.row))
                queue.remove(rowMenu.row)
        }
        function openFor(row, item, at) {
            rowMenu.row = row
            rowMenu.entries = queue.isNextUp(row)
                ? [{ key: "play", label: "play", icon: "play.fill" },
                   { key: "remove", label: "remove", icon: "minus.circle", destructive: true }]
                : [{ key: "play", label: "play", icon: "play.fill" }]
            rowMenu.openAt(item, at.x, at.y)
        }
    }

    Text {
        id: heading
        objectName: "queueTitle"
        visible: sheet.showsTitle
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        text: "queue"
        color: Theme.ink
        font.pointSize: Theme.points(17)
        font.weight: Font.DemiBold
    }

    ListView {
        id: list

        readonly property real rowHeight: 56
        // The row being dragged by its handle and the row it would land on; -1 while none.
        property int dragFrom: -1
        property int dragTo: -1
        // How far the dragged row has travelled with the pointer, in list content coordinates.
        property real dragShift: 0
        property real dragStartY: 0
        property real dragPointerY: 0

        function beginDrag(row: int, contentY: real) {
            list.dragStartY = contentY
            list.dragPointerY = contentY
            list.dragShift = 0
            list.dragTo = row
            list.dragFrom = row
            list.currentIndex = row
        }
        function dragAlong(contentY: real) {
            if (list.dragFrom < 0)
                return
            list.dragPointerY = contentY
            // The row stays within "next up": it cannot be dropped above the playing song.
            const least = (queue.firstNextUpRow - list.dragFrom) * list.rowHeight
            const most = (queue.count - 1 - list.dragFrom) * list.rowHeight
            list.dragShift = Math.max(least, Math.min(most, contentY - list.dragStartY))
            list.dragTo = list.dragFrom + Math.round(list.dragShift / list.rowHeight)
        }
        function endDrag() {
            const from = list.dragFrom
            const to = list.dragTo
            list.dragFrom = -1
            list.dragTo = -1
            list.dragShift = 0
            if (from >= 0 && to !== from)
                queue.move(from, to)
        }
        function cancelDrag() {
            list.dragFrom = -1
            list.dragTo = -1
            list.dragShift = 0
        }
        // Where a row stands while another is dragged past it.
        function displacement(row: int): real {
            if (list.dragFrom < 0 || row === list.dragFrom)
                return 0
            if (list.dragFrom < list.dragTo && row > list.dragFrom && row <= list.dragTo)
                return -list.rowHeight
            if (list.dragTo < list.dragFrom && row >= list.dragTo && row < list.dragFrom)
                return list.rowHeight
            return 0
        }
        function moveCurrent(step: int) {
            const from = list.currentIndex
            if (!queue.isNextUp(from) || !queue.isNextUp(from + step))
                return
            queue.move(from, from + step)
            list.currentIndex = from + step
            list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        }

        objectName: "queueList"
        anchors.fill: parent
        anchors.topMargin: sheet.showsTitle ? heading.height + 14 : 0
        clip: true
        focus: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: queue
        keyNavigationEnabled: true
        currentIndex: -1
        highlightFollowsCurrentItem: false

        Keys.onReturnPressed: if (list.currentIndex >= 0) queue.jump(list.currentIndex)
        Keys.onEnterPressed: if (list.currentIndex >= 0) queue.jump(list.currentIndex)
        Keys.onDeletePressed: if (queue.isNextUp(list.currentIndex)) queue.remove(list.currentIndex)
        Keys.onPressed: event => {
            if ((event.modifiers & Qt.AltModifier) && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
                list.moveCurrent(event.key === Qt.Key_Up ? -1 : 1)
                event.accepted = true
            }
        }

        // A row carried while the queue moves on (a song ended, one was added) would land as
        // another: the drag is dropped instead.
        Connections {
            target: queue
            function onRowsInserted() { list.cancelDrag() }
            function onRowsRemoved() { list.cancelDrag() }
            function onModelReset() { list.cancelDrag() }
        }

        // While a row is dragged near an edge the list scrolls under it.
        Timer {
            readonly property real edge: 40
            readonly property real pointerInView: list.dragPointerY - list.contentY
            readonly property int direction: list.dragFrom < 0 ? 0
                                           : pointerInView < edge ? -1
                                           : pointerInView > list.height - edge ? 1 : 0
            interval: 16
            repeat: true
            running: direction !== 0
            onTriggered: {
                const top = list.originY
                const bottom = Math.max(top, list.originY + list.contentHeight - list.height)
                const to = Math.max(top, Math.min(bottom, list.contentY + direction * 8))
                const moved = to - list.contentY
                if (moved === 0)
                    return
                list.contentY = to
                list.dragAlong(list.dragPointerY + moved)
            }
        }

        section.property: "section"
        section.delegate: Item {
            required property string section
            objectName: "queueSection:" + section
            readonly property string title: section === queue.nowPlayingHeading ? queue.nowPlayingHeading
                                                                               : queue.nextUpHeading
            width: list.width
            height: 34
            Text {
                x: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                text: parent.title
                color: sheet.docked ? Theme.ink3 : AccentLook.sheetQuietText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        // A "next up" with nothing in it still says so.
        footer: Item {
            objectName: "queueSection:emptyNextUp"
            readonly property string title: queue.nextUpHeading
            visible: queue.nextUpCount === 0
            width: list.width
            height: visible ? 34 : 0
            Text {
                x: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                text: parent.title
                color: sheet.docked ? Theme.ink3 : AccentLook.sheetQuietText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }

        delegate: SwipeRow {
            id: row

            required property int index
            required property real songId
            required property string nm
            required property string sub
            required property bool isCurrent
            required property int queueIndex
            // Offline, an entry that is not on this computer is passed over: it shows so.
            required property bool available

            readonly property bool nextUp: !row.isCurrent
            readonly property bool lifted: list.dragFrom === row.index

            objectName: "queueRow:" + row.queueIndex
            width: list.width
            height: list.rowHeight
            z: row.lifted ? 2 : 1
            Accessible.role: Accessible.ListItem
            Accessible.name: row.sub !== "" ? row.nm + ", " + row.sub : row.nm
            Accessible.onPressAction: queue.jump(row.index)

            leadingEnabled: row.nextUp && list.dragFrom < 0
            leadingColor: Theme.bad
            leadingIcon: "minus.circle.fill"
            leadingText: "remove"
            onLeadingTriggered: queue.remove(row.index)
            onTapped: queue.jump(row.index)
            onMenuAsked: at => rowMenu.openFor(row.index, row, at)

            transform: Translate {
                y: row.lifted ? list.dragShift : list.displacement(row.index)
                Behavior on y {
                    enabled: list.dragFrom >= 0 && !row.lifted
                    NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
                }
            }

            Rectangle {
                anchors.fill: parent
                color: row.lifted ? Qt.rgba(30 / 255, 30 / 255, 40 / 255, 1)
                     : row.ListView.isCurrentItem && list.activeFocus ? Qt.rgba(1, 1, 1, 0.08)
                     : row.pressed ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
            }

            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - x - handle.width
                spacing: 12
                opacity: row.available ? 1 : 0.4

                ArtworkView {
                    width: 40
                    height: 40
                    songId: row.songId
                    size: 64
                    cornerRatio: 7 / 40
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 52
                    spacing: 2

                    Text {
                        objectName: "queueRowTitle"
                        width: parent.width
                        text: row.nm
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: row.isCurrent ? (sheet.docked ? AccentLook.paneText : AccentLook.sheetText) : Theme.ink
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "queueRowSub"
                        width: parent.width
                        text: row.available ? row.sub : "not on this computer · skipped"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: sheet.docked ? Theme.ink3 : AccentLook.sheetQuietText
                        font.pixelSize: 12
                    }
                }
            }

            HoverHandler {
                id: rowHover
            }
            IconButton {
                objectName: "queueRemove"
                anchors.right: handle.left
                anchors.verticalCenter: parent.verticalCenter
                visible: row.nextUp && list.dragFrom < 0 && (rowHover.hovered || hovered)
                symbol: "minus.circle"
                text: "remove"
                tint: sheet.docked ? Theme.ink3 : AccentLook.sheetQuietText
                side: 36
                iconSize: 18
                onClicked: queue.remove(row.index)
            }

            Item {
                id: handle
                objectName: "queueHandle"
                anchors.right: parent.right
                width: 48
                height: parent.height
                visible: row.nextUp
                Accessible.role: Accessible.Button
                Accessible.name: "reorder"

                Icon {
                    anchors.centerIn: parent
                    symbol: "line.3.horizontal"
                    size: 20
                    color: sheet.docked ? Theme.ink3 : AccentLook.sheetQuietText
                }
                // A mouse area that keeps its press: neither the list's flick nor the row's swipe
                // or tap takes over while the row is carried.
                MouseArea {
                    anchors.fill: parent
                    enabled: row.nextUp
                    preventStealing: true
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    onPressed: mouse => list.beginDrag(row.index, mapToItem(list.contentItem, mouse.x, mouse.y).y)
                    onPositionChanged: mouse => list.dragAlong(mapToItem(list.contentItem, mouse.x, mouse.y).y)
                    onReleased: list.endDrag()
                    onCanceled: list.cancelDrag()
                }
            }
        }
    }
}
