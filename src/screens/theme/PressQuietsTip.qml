import QtQuick
import QtQuick.Templates as T

// The tooltip rule of a button that opens something: once pressed it has been understood, so its
// tip stays away until the pointer leaves and comes back, instead of sitting over the menu or
// sheet the press opened.
QtObject {
    id: root

    required property T.AbstractButton button
    property bool answered: false
    // Whether the button's tip may show now.
    readonly property bool shown: root.button !== null && root.button.hovered && !root.answered

    property Connections watch: Connections {
        target: root.button
        function onHoveredChanged() {
            if (!root.button.hovered)
                root.answered = false
        }
        function onPressed() {
            root.answered = true
        }
    }
}
