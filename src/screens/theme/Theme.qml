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

    // Glass: a white veil over a faint darkening, so it reads on bright and dark backdrops alike,
    // rimmed by an edge that catches the light at the top and fades towards the bottom.
    readonly property color glassFill: Qt.rgba(1, 1, 1, 0.10)
    readonly property color glassTint: Qt.rgba(7 / 255, 7 / 255, 12 / 255, 0.25)
    readonly property color glassEdgeTop: Qt.rgba(1, 1, 1, 0.35)
    readonly property color glassEdgeBottom: Qt.rgba(1, 1, 1, 0.08)
    // Font sizes are given in pixels; a fractional one (12.5) goes through points, since a
    // pixel size must be whole. Points become pixels at the screen's logical density.
    readonly property real dotsPerInch: {
        const screens = Qt.application.screens
        return screens.length > 0 && screens[0].logicalPixelDensity > 0 ? screens[0].logicalPixelDensity * 25.4 : 96
    }
    function points(pixels) {
        return pixels * 72 / dotsPerInch
    }

    readonly property color focusRing: Qt.rgba(243 / 255, 243 / 255, 249 / 255, 0.85)
}
