import QtQuick
import QtQuick.Layouts
import Aurelin

// The heading over a shelf of a screen, with a way to the whole list when there is one.
Item {
    id: root

    property string title
    // Where "show all" leads; none without one.
    property var route
    // Given, "show all" opens the route on the current tab's stack itself.
    property UIState ui: null

    signal showAll(var route)

    readonly property bool hasRoute: route !== undefined && route !== null

    function openAll() {
        if (root.ui)
            root.ui.push(root.route)
        root.showAll(root.route)
    }

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 10

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 10
        spacing: 12

        Text {
            Layout.alignment: Qt.AlignBaseline
            Layout.fillWidth: true
            text: root.title
            color: Theme.ink
            font.pixelSize: 21
            font.bold: true
            font.family: Typefaces.rounded
            elide: Text.ElideRight
        }

        Text {
            Layout.alignment: Qt.AlignBaseline
            objectName: "showAll"
            visible: root.hasRoute
            text: "show all"
            color: AccentLook.quietText
            font.pixelSize: 13
            font.weight: Font.DemiBold

            MouseArea {
                // A little more than the words, for a finger.
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                Accessible.role: Accessible.Button
                Accessible.name: "show all " + root.title
                Accessible.onPressAction: root.openAll()
                onClicked: root.openAll()
            }
        }
    }
}
