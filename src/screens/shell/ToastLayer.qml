import QtQuick
import Aurelin

// The store's toast, 130 from the bottom edge; it slides in from the bottom while fading in,
// and leaves the same way.
Item {
    id: root

    required property AppStore store
    // Everything the toast may float over, blurred through its glass; the layer must not be
    // inside it.
    property Item scene: null

    // The text stays while the toast leaves.
    property string text
    property string kind
    readonly property bool shown: root.store.toastVisible

    function takeToast() {
        if (root.store.toastVisible) {
            root.text = root.store.toastText
            root.kind = root.store.toastKind
        }
    }
    Component.onCompleted: takeToast()
    Connections {
        target: root.store
        function onToastChanged() { root.takeToast() }
    }

    ToastView {
        id: toast
        objectName: "toast"
        text: root.text
        kind: root.kind
        behind: root.scene
        width: implicitWidth
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.shown ? root.height - 130 - height : root.height + 8
        opacity: root.shown ? 1 : 0
        visible: opacity > 0

        Behavior on y { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 260 } }
        // A new text in a shown toast: the width follows a critically damped spring.
        Behavior on width { NumberAnimation { duration: Springs.ms(Springs.ToastWidth); easing: Springs.curve(Springs.ToastWidth) } }
    }
}
