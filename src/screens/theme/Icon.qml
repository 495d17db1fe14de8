import QtQuick
import Aurelin

// A glyph of the icon font, by the symbolic name the screens use.
Text {
    id: root

    property string symbol
    property real size: 20

    text: Icons.glyph(root.symbol)
    font.family: Icons.fontFamily
    font.pixelSize: root.size
    color: Theme.ink
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
