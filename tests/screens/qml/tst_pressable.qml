import QtQuick
import QtTest
import Aurelin

// One press behaviour for every row and card: click acts; right click and long press ask for
// the menu, and a long press is not also a tap.
Item {
    id: root
    width: 300
    height: 200

    Component {
        id: pressableComponent
        Pressable { width: 200; height: 60 }
    }

    TestCase {
        name: "Pressable"
        when: windowShown

        function init() { failOnWarning(/.?/) }

        function test_presses() {
            const item = createTemporaryObject(pressableComponent, root)
            const taps = createTemporaryObject(signalSpyComponent, root, { target: item, signalName: "tapped" })
            const menus = createTemporaryObject(signalSpyComponent, root, { target: item, signalName: "menuRequested" })

            mouseClick(item, 20, 20, Qt.LeftButton)
            compare(taps.count, 1)
            compare(menus.count, 0)

            mouseClick(item, 30, 25, Qt.RightButton)
            compare(taps.count, 1)
            compare(menus.count, 1)
            compare(menus.signalArguments[0][0], Qt.point(30, 25))

            mousePress(item, 20, 20, Qt.LeftButton)
            wait(item.pressAndHoldInterval + 150)
            mouseRelease(item, 20, 20, Qt.LeftButton)
            compare(menus.count, 2, "held: the menu")
            compare(taps.count, 1, "held: no tap")
        }

        function test_unknownIconNamesAreReported() {
            ignoreWarning("no icon named \"no.such.icon\"")
            compare(Icons.glyph("no.such.icon"), "")
            verify(Icons.glyph("house.fill").length === 1)
        }

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
