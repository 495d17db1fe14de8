import QtQuick
import Aurelin

// A time or a count whose digits each keep the same width, so it does not jitter as it ticks:
// the text face's own figures are proportional, and Qt's text here cannot ask a face for its
// tabular ones. Reads like a Text: text, color, font, horizontalAlignment.
Item {
    id: root

    property string text
    property color color: Theme.ink
    property font font: Qt.font({})
    property int horizontalAlignment: Text.AlignLeft

    implicitWidth: figures.implicitWidth
    implicitHeight: figures.implicitHeight

    FontMetrics {
        id: metrics
        font: root.font
    }
    // The widest of the ten digits, the cell every digit is drawn in.
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d)
            widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }

    Row {
        id: figures
        x: root.horizontalAlignment === Text.AlignRight ? root.width - width
           : root.horizontalAlignment === Text.AlignHCenter ? (root.width - width) / 2 : 0
        anchors.verticalCenter: parent.verticalCenter

        Repeater {
            model: root.text.length
            Text {
                required property int index
                readonly property string glyph: root.text.charAt(index)
                width: glyph >= "0" && glyph <= "9" ? root.digitWidth : implicitWidth
                horizontalAlignment: Text.AlignHCenter
                text: glyph
                color: root.color
                font: root.font
            }
        }
    }
}
