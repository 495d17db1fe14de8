import QtQuick
import QtQuick.Layouts
import Aurelin

// A song whose lyrics hold what was typed: its cover and name, and the line with the match
// marked. A tap plays the song from that line.
Item {
    id: hit

    required property int index
    required property real songId
    required property string name
    required property string line
    required property bool timed

    signal tapped()

    height: 62
    objectName: "lyricHit:" + hit.index
    Accessible.role: Accessible.ListItem
    Accessible.name: hit.name + ", " + lineText.text

    Rectangle {
        anchors.fill: parent
        color: press.pressed ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 12

        ArtworkView {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            songId: hit.songId
            size: 96
            cornerRatio: 9 / 48
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            Text {
                Layout.fillWidth: true
                text: hit.name
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                id: lineText
                objectName: "lyricHitLine"
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: "\u201C" + hit.line + "\u201D"
                color: Theme.ink2
                font.pixelSize: 13
                font.italic: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Icon {
            visible: hit.timed
            symbol: "quote.bubble"
            size: 15
            color: Theme.ink3
        }
    }

    Pressable {
        id: press
        anchors.fill: parent
        name: hit.name
        onTapped: hit.tapped()
    }
}
