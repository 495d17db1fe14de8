import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Aurelin

// A small glass menu opened at a point: a column of entries with an icon or a check mark, and
// dividers. Keyboard: Up and Down move, Enter chooses, Escape closes.
Popup {
    id: root

    // [{ key, label, icon, destructive, checked, detail }]; the key "divider" draws a line; an
    // entry with a detail shows it as a smaller second line.
    property var entries: []
    property bool showChecks: false

    signal chosen(var entry)

    // Opens with its top left at a point of an item, kept inside the window.
    function openAt(item, x, y) {
        const at = item.mapToItem(T.Overlay.overlay, x, y)
        root.x = Math.max(8, Math.min(at.x, T.Overlay.overlay.width - root.width - 8))
        root.y = Math.max(8, Math.min(at.y, T.Overlay.overlay.height - root.height - 8))
        root.currentIndex = root.firstChoice()
        root.pointerTakes = false
        pointerWait.restart()
        root.open()
    }
    // Just opened, hover reports come for where the pointer already was, also for entries of
    // the last opening; only a pointer that moves once the menu is up picks an entry.
    property bool pointerTakes: false
    Timer {
        id: pointerWait
        interval: 250
        onTriggered: root.pointerTakes = true
    }
    function pointAt(index) {
        if (root.pointerTakes) root.currentIndex = index
    }
    function firstChoice() {
        for (let i = 0; i < root.entries.length; ++i)
            if (root.entries[i].key !== "divider")
                return i
        return -1
    }
    function step(from, by) {
        for (let i = from + by; i >= 0 && i < root.entries.length; i += by)
            if (root.entries[i].key !== "divider")
                return i
        return from
    }
    function choose(i) {
        const entry = root.entries[i]
        root.close()
        root.chosen(entry)
    }

    parent: T.Overlay.overlay
    width: 268
    // Worked out from the entries: the popup is placed before its column has laid them out.
    readonly property real entriesHeight: root.offsetOf(root.entries.length)
    // Where an entry starts: the entries are placed by hand, as the column would place them
    // only once the popup has been polished.
    function offsetOf(index) {
        let y = 0
        for (let i = 0; i < index && i < root.entries.length; ++i)
            y += root.heightOf(root.entries[i])
        return y
    }
    function heightOf(entry) {
        return entry.key === "divider" ? 9 : (entry.detail ? 48 : 38)
    }
    height: root.entriesHeight + root.topPadding + root.bottomPadding
    padding: 6
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // A press outside that closes the menu does nothing else: the rows beneath ask.
    onAboutToShow: MenuGuard.menuOpening()
    onAboutToHide: MenuGuard.menuClosed()

    background: Rectangle {
        radius: 14
        color: Qt.rgba(22 / 255, 22 / 255, 32 / 255, 0.96)
        border.color: Theme.hairline
        border.width: 1
    }

    // The entry the keyboard is on; -1 for none.
    property int currentIndex: -1

    // The drawn entry of a key, for tests and accessibility; null when the menu has none.
    function entryItem(key) {
        for (let i = 0; i < entryRepeater.count; ++i) {
            const item = entryRepeater.itemAt(i)
            if (item && item.modelData.key === key)
                return item
        }
        return null
    }

    contentItem: Item {
        id: column
        focus: true
        Keys.onUpPressed: root.currentIndex = root.step(root.currentIndex, -1)
        Keys.onDownPressed: root.currentIndex = root.step(root.currentIndex, 1)
        Keys.onReturnPressed: if (root.currentIndex >= 0) root.choose(root.currentIndex)
        Keys.onEnterPressed: if (root.currentIndex >= 0) root.choose(root.currentIndex)

        Repeater {
            id: entryRepeater
            model: root.entries

            delegate: Item {
                id: entry

                required property var modelData
                required property int index
                readonly property bool divider: entry.modelData.key === "divider"

                y: root.offsetOf(entry.index)
                width: column.width
                height: root.heightOf(entry.modelData)
                objectName: "menuEntry:" + entry.modelData.key

                Rectangle {
                    visible: entry.divider
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.hairline
                }

                Rectangle {
                    objectName: "menuEntryLight"
                    anchors.fill: parent
                    // One light: the pointer makes its entry the current one.
                    visible: !entry.divider && root.currentIndex === entry.index
                    radius: 9
                    color: Qt.rgba(1, 1, 1, 0.10)
                }

                Row {
                    visible: !entry.divider
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 12

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        symbol: root.showChecks ? (entry.modelData.checked ? "checkmark" : "") : (entry.modelData.icon || "")
                        size: 17
                        color: entry.modelData.destructive ? Theme.bad : Theme.ink
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: root.width - 60
                            elide: Text.ElideRight
                            text: entry.modelData.label || ""
                            color: entry.modelData.destructive ? Theme.bad : Theme.ink
                            font.pixelSize: 14
                        }
                        Text {
                            visible: !!entry.modelData.detail
                            width: root.width - 60
                            elide: Text.ElideRight
                            text: entry.modelData.detail || ""
                            color: Theme.ink3
                            font.pixelSize: 12
                        }
                    }
                }

                // A mouse area, not a tap handler: the menu closes under the release, and a
                // handler left without a window at that moment complains.
                MouseArea {
                    id: press
                    anchors.fill: parent
                    enabled: !entry.divider
                    hoverEnabled: true
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: entry.modelData.label || ""
                    Accessible.ignored: entry.divider
                    Accessible.onPressAction: root.choose(entry.index)
                    onClicked: root.choose(entry.index)
                    onEntered: root.pointAt(entry.index)
                    onPositionChanged: root.pointAt(entry.index)
                }
            }
        }
    }
}
