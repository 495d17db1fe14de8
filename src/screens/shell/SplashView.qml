import QtQuick
import Aurelin

// Shown while the catalog is empty: the name, where the first load stands, and a way to try
// again after it failed.
Rectangle {
    id: root

    required property AppStore store
    property bool shown: true

    // A splash that waited on the archive fades; a saved catalog, read from the disk while
    // nothing was loading, hides it at once.
    property bool waitedOnArchive: false

    color: Theme.bg
    opacity: root.shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        enabled: root.waitedOnArchive
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }

    Connections {
        target: root.store
        function onLoadingChanged() {
            if (root.store.loading) root.waitedOnArchive = true
        }
    }
    Component.onCompleted: if (root.store.loading) root.waitedOnArchive = true

    // Taps do not reach the tabs beneath.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 14

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "waveform"
            size: 36
            font.weight: Font.DemiBold
            color: Qt.rgba(140 / 255, 150 / 255, 255 / 255, 1)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Aurelin"
            font.pixelSize: 14
            font.bold: true
            font.letterSpacing: 1.5
            font.family: Typefaces.rounded
            color: Theme.ink2
        }
        Column {
            width: parent.width
            spacing: 8

            Text {
                objectName: "splashStatus"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Shell.splashStatus(root.store.loadError, root.store.songCount, root.store.loadProgress)
                font.pointSize: Theme.points(12.5)
                color: Theme.ink3
            }
            GlassButton {
                objectName: "tryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "try again"
                visible: Shell.splashOffersRetry(root.store.loadError, root.store.loading)
                onClicked: root.store.requestSync(false)
            }
        }
    }
}
