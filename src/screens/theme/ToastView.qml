import QtQuick
import Aurelin

// A short message floating over the screen: a capsule with an optional tick or warning.
Item {
    id: root

    property string text
    // "ok" for a tick, "err" for a warning, anything else for none.
    property string kind
    // What the toast floats over, seen blurred through its glass.
    property Item behind: null

    // The toast keeps clear of the screen's edges; longer messages wrap instead.
    property real maxWidth: parent ? parent.width - 48 : 382
    readonly property string symbol: ({ ok: "checkmark", err: "exclamationmark.triangle" })[root.kind] ?? ""

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20

    // Dark enough that its ink keeps 5:1 over anything beneath, white included.
    GlassMaterial {
        anchors.fill: parent
        behind: root.behind
        veilStrength: 0.62
        moves: root.y
    }

    Row {
        id: row
        x: 16
        y: 10
        spacing: 8

        Icon {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            visible: root.symbol !== ""
            symbol: root.symbol
            size: 16
            color: root.kind === "ok" ? Theme.good : Theme.bad
        }

        Text {
            readonly property real room: root.maxWidth - 32 - (root.symbol !== "" ? mark.width + row.spacing : 0)
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, room))
            text: root.text
            color: Theme.ink
            font.pixelSize: 13
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
