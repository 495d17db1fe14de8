pragma Singleton
import QtQuick

// The palette. Every screen takes its colours from here.
QtObject {
    readonly property color bg: Qt.rgba(7 / 255, 7 / 255, 12 / 255, 1)
    readonly property color ink: Qt.rgba(243 / 255, 243 / 255, 249 / 255, 1)
    readonly property color ink2: Qt.rgba(185 / 255, 186 / 255, 206 / 255, 1)
    readonly property color ink3: Qt.rgba(125 / 255, 126 / 255, 153 / 255, 1)
    readonly property color good: Qt.rgba(93 / 255, 230 / 255, 178 / 255, 1)
    readonly property color bad: Qt.rgba(255 / 255, 107 / 255, 139 / 255, 1)
    readonly property color love: Qt.rgba(255 / 255, 92 / 255, 138 / 255, 1)
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.14)
}
