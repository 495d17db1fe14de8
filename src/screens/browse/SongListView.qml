import QtQuick

// A list of song rows the keyboard drives: Up and Down select, Enter plays the selected row,
// the menu key or Shift+F10 asks for its menu. What playing and the menu mean is the page's.
ListView {
    id: root

    signal playRequested(int row)
    signal currentMenuRequested()

    keyNavigationEnabled: true
    currentIndex: -1
    highlightFollowsCurrentItem: false

    Keys.onReturnPressed: if (root.currentIndex >= 0) root.playRequested(root.currentIndex)
    Keys.onEnterPressed: if (root.currentIndex >= 0) root.playRequested(root.currentIndex)
    Keys.onMenuPressed: root.currentMenuRequested()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            root.currentMenuRequested()
            event.accepted = true
        }
    }
}
