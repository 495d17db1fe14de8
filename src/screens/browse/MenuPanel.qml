import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Aurelin

// A small glass menu opened at a point: a column of entries with an icon or a check mark, and
// dividers. Keyboard: Up and Down move, Enter chooses, Escape closes.
Popup {
    id: root

    // [{ key, label, icon, destructive, checked }]; the key "divider" draws a line.
    property var entries: []
    property bool showChecks: false

    signal chosen(var entry)

    // Opens with its top left at a point of an item, kept inside the window.
    function openAt(item, x, y) {
        const at = item.mapToItem(T.Overlay.overlay, x, y)
        root.x = Math.max(8, Math.min(at.x, T.Overlay.overlay.width - root.width - 8))
        root.y = Math.max(8, Math.min(at.y, T.Overlay.overlay.height - root.implicitHeight - 8))
        root.open()
        list.currentIndex = root.firstChoice()
        list.forceActiveFocus()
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
    padding: 6
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 14
        color: Qt.rgba(22 / 255, 22 / 255, 32 / 255, 0.96)
        border.color: Theme.hairline
        border.width: 1
    }

    contentItem: ListView {
        id: list
        implicitHeight: contentHeight
        interactive: false
        model: root.entries
        keyNavigationEnabled: false
        Keys.onUpPressed: list.currentIndex = root.step(list.currentIndex, -1)
        Keys.onDownPressed: list.currentIndex = root.step(list.currentIndex, 1)
        Keys.onReturnPressed: if (list.currentIndex >= 0) root.choose(list.currentIndex)
        Keys.onEnterPressed: if (list.currentIndex >= 0) root.choose(list.currentIndex)

        delegate: Item {
            id: entry

            required property var modelData
            required property int index
            readonly property bool divider: entry.modelData.key === "divider"

            width: ListView.view.width
            height: entry.divider ? 9 : 38
            objectName: "menuEntry:" + entry.modelData.key

            Rectangle {
                visible: entry.divider
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: Theme.hairline
            }

            Rectangle {
                anchors.fill: parent
                visible: !entry.divider && (hover.hovered || list.currentIndex === entry.index)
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
                    visible: symbol !== ""
                    size: 17
                    color: entry.modelData.destructive ? Theme.bad : Theme.ink
                }
                Item {
                    width: 18
                    height: 1
                    visible: root.showChecks && !entry.modelData.checked
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.width - 60
                    elide: Text.ElideRight
                    text: entry.modelData.label || ""
                    color: entry.modelData.destructive ? Theme.bad : Theme.ink
                    font.pixelSize: 14
                }
            }

            HoverHandler { id: hover }
            TapHandler {
                enabled: !entry.divider
                onTapped: root.choose(entry.index)
            }
        }
    }
}
