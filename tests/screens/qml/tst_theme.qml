import QtQuick
import QtTest
import Aurelin
import AurelinTest

// The theme's building blocks: what each shows with and without its optional parts, and the
// backdrop's fade when the first picture arrives.
Item {
    id: root
    width: 430
    height: 600

    Component {
        id: toastComponent
        ToastView {}
    }
    // Black and white stripes, three pixels each: what a toast may float over (a list's text).
    Component {
        id: stripesComponent
        Rectangle {
            width: 430
            height: 120
            color: "black"
            Repeater {
                model: 72
                Rectangle {
                    required property int index
                    x: index * 6
                    width: 3
                    height: 120
                    color: "white"
                }
            }
        }
    }
    Component {
        id: headComponent
        SectionHead { width: 430 }
    }
    Component {
        id: figuresComponent
        FiguresText { font.pixelSize: 14 }
    }
    Component {
        id: emptyComponent
        EmptyState { width: 430 }
    }
    Component {
        id: artworkComponent
        ArtworkView {
            width: 64
            height: 64
        }
    }
    Component {
        id: backgroundComponent
        Rectangle {
            anchors.fill: parent
            color: Theme.bg
            property alias source: ambient.source
            AmbientBackground { id: ambient }
        }
    }

    // A rim on black, two pixels clear of every side.
    Component {
        id: rimComponent
        Rectangle {
            property alias edge: edge
            width: edge.width + 4
            height: edge.height + 4
            color: "black"
            GlassEdge {
                id: edge
                x: 2
                y: 2
            }
        }
    }

    TestCase {
        name: "Theme"
        when: windowShown

        function init() { failOnWarning(/.?/) }

        function visibleTexts(item) {
            const found = []
            const walk = node => {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (!child.visible)
                        continue
                    if (child.text !== undefined && child.text !== "")
                        found.push(child.text)
                    walk(child)
                }
            }
            walk(item)
            return found
        }

        // The note shows while nothing is there to draw: no song, or a song without a cover.
        function test_artworkPlaceholder_data() {
            return [
                { tag: "no song", songId: 0, note: true },
                { tag: "song without a cover", songId: 5, note: true },
                { tag: "song with a cover", songId: 1000, note: false },
            ]
        }
        function test_artworkPlaceholder(data) {
            const view = createTemporaryObject(artworkComponent, root, { songId: data.songId })
            const image = findChild(view, "artworkImage")
            if (data.songId > 0)
                tryCompare(image, "status", Image.Ready)
            compare(findChild(view, "artworkPlaceholder").visible, data.note)
        }

        function test_toastIcons_data() {
            return [
                { tag: "ok", kind: "ok", icon: Icons.glyph("checkmark") },
                { tag: "err", kind: "err", icon: Icons.glyph("exclamationmark.triangle") },
                { tag: "empty kind", kind: "", icon: "" },
                { tag: "other kind", kind: "info", icon: "" }
            ]
        }
        function test_toastIcons(data) {
            const toast = createTemporaryObject(toastComponent, root, { text: "queued next", kind: data.kind })
            const texts = visibleTexts(toast)
            compare(texts[texts.length - 1], "queued next")
            compare(texts.length, data.icon === "" ? 1 : 2)
            if (data.icon !== "")
                compare(texts[0], data.icon)
        }

        function luminance(r, g, b) {
            const lin = c => { c /= 255; return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4) }
            return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
        }

        // Over busy content the toast shows it blurred, not see-through, and dark enough that
        // its ink keeps 4.5:1 over every pixel of its glass.
        function test_toastGlassBlursWhatIsBehind() {
            const stripes = createTemporaryObject(stripesComponent, root)
            const toast = createTemporaryObject(toastComponent, root, {
                text: "saved \"a long enough song title\"", kind: "ok", behind: stripes, x: 40, y: 40 })
            waitForRendering(toast)
            tryVerify(() => toast.width > 200)
            const picture = grabImage(root)
            let lowest = 255, highest = 0, worst = 1e9
            const ink = luminance(243, 243, 249)
            // A line through the glass above the text, clear of the rim and the round ends.
            for (let x = toast.x + toast.height; x < toast.x + toast.width - toast.height; ++x) {
                const c = picture.pixel(x, toast.y + 4)
                const grey = (c.r + c.g + c.b) * 255 / 3
                lowest = Math.min(lowest, grey)
                highest = Math.max(highest, grey)
                worst = Math.min(worst, (ink + 0.05) / (luminance(c.r * 255, c.g * 255, c.b * 255) + 0.05))
            }
            verify(highest - lowest < 24, "stripes show through: " + lowest + " to " + highest)
            verify(worst >= 4.5, "ink over the glass at " + worst.toFixed(2) + ":1")
        }

        function test_longToastWrapsInsideTheWindow() {
            const toast = createTemporaryObject(toastComponent, root, {
                text: "download failed: the vault replied with an error that takes a long sentence to explain in full",
                kind: "err" })
            verify(toast.implicitWidth <= root.width - 48 + 0.5, "width " + toast.implicitWidth)
            verify(toast.implicitHeight > 40, "two lines")
        }

        function test_sectionHeadShowAll() {
            Rig.reset(0)
            const bare = createTemporaryObject(headComponent, root, { title: "eras" })
            verify(!findChild(bare, "showAll").visible)
            const linked = createTemporaryObject(headComponent, root, { title: "eras", route: Routes.recent(), ui: Rig.ui })
            const link = findChild(linked, "showAll")
            verify(link.visible)
            compare(link.text, "show all")
            const pushed = createTemporaryObject(spyComponent, root, { target: Rig.ui, signalName: "routeRequested" })
            mouseClick(link)
            compare(pushed.count, 1)
            verify(Routes.equal(pushed.signalArguments[0][0], Routes.recent()))
        }

        // A ticking time keeps its width: every digit takes the same cell, whichever it is.
        function test_figuresKeepTheirWidth() {
            const figures = createTemporaryObject(figuresComponent, root, { text: "1:11" })
            tryVerify(() => figures.implicitWidth > 0)
            const narrow = figures.implicitWidth
            figures.text = "-10:48"
            tryVerify(() => figures.implicitWidth > narrow)
            // Back to three digits, the widest ones this time: the width it had with the narrowest.
            figures.text = "8:08"
            tryCompare(figures, "implicitWidth", narrow)
            compare(figures.text, "8:08")
        }

        function test_emptyStateText() {
            const bare = createTemporaryObject(emptyComponent, root, { icon: "heart", title: "nothing liked yet" })
            compare(visibleTexts(bare), [Icons.glyph("heart"), "nothing liked yet"])
            const full = createTemporaryObject(emptyComponent, root, { icon: "heart", title: "nothing liked yet", text: "tap the heart" })
            compare(visibleTexts(full), [Icons.glyph("heart"), "nothing liked yet", "tap the heart"])
        }

        // Without a picture only the background and its fade show; the first picture fades
        // in over 1.1 s.
        function test_backdropFadesIn() {
            Rig.reset(0)
            const red = Rig.makePicture("red", "#ff0000")
            const view = createTemporaryObject(backgroundComponent, root)
            waitForRendering(view)
            const redAt = () => grabImage(view).red(root.width / 2, root.height / 2)
            verify(redAt() < 20, "no picture: the background colour")
            view.source = red
            wait(300)
            const early = redAt()
            wait(1200)
            const settled = redAt()
            wait(300)
            verify(Math.abs(redAt() - settled) < 6, "settled after 1.5 s: " + settled + " then " + redAt())
            verify(settled > 120, "the picture shows: " + settled)
            verify(early < settled - 40, "faded, not cut: " + early + " then " + settled)
        }

        // The rim is one pixel inside the bounds, bright at the top and faint at the bottom,
        // rounded by at most half the shorter side, and nothing else: the glass shows through.
        function test_glassRim_data() {
            return [
                { tag: "capsule", w: 120, h: 44, radius: 22, roundCorner: true },
                { tag: "radius past half the side", w: 33, h: 17, radius: 100, roundCorner: true },
                { tag: "square corners", w: 60, h: 60, radius: 0, roundCorner: false },
                { tag: "odd sizes", w: 61, h: 37, radius: 12, roundCorner: true },
                { tag: "two pixels", w: 2, h: 2, radius: 0, roundCorner: false },
            ]
        }
        function test_glassRim(data) {
            const holder = createTemporaryObject(rimComponent, root)
            holder.edge.width = data.w
            holder.edge.height = data.h
            holder.edge.radius = data.radius
            waitForRendering(holder)
            const picture = grabImage(holder)
            const grey = (x, y) => picture.red(2 + x, 2 + y)
            const top = Theme.glassEdgeTop.a * 255, bottom = Theme.glassEdgeBottom.a * 255
            const midX = Math.floor(data.w / 2), midY = Math.floor(data.h / 2)
            const near = (value, expected, what) =>
                verify(Math.abs(value - expected) <= 5, what + ": " + value + ", not " + expected.toFixed(0))
            if (data.h > 2) {
                near(grey(midX, 0), top, "top")
                near(grey(midX, data.h - 1), bottom, "bottom")
                const side = (top + bottom) / 2
                near(grey(0, midY), side, "left side")
                near(grey(data.w - 1, midY), side, "right side")
                compare(grey(midX, midY), 0, "the middle is left clear")
                // A round end curves away from the next column: a trace of coverage may reach it.
                verify(grey(1, midY) < 4, "one pixel wide: " + grey(1, midY))
                compare(grey(midX, data.h - 2), 0, "one pixel high")
            } else {
                verify(grey(0, 0) > 0, "a two-pixel item is all rim")
            }
            for (const [x, y] of [[-1, midY], [midX, -1], [data.w, midY], [midX, data.h]])
                compare(grey(x, y), 0, "outside at " + x + "," + y)
            if (data.roundCorner) {
                compare(grey(0, 0), 0, "rounded corner")
                compare(grey(data.w - 1, data.h - 1), 0, "rounded corner")
            } else {
                verify(grey(0, 0) > bottom, "square corner: " + grey(0, 0))
            }
        }

        // Nothing to outline: no warning and nothing drawn.
        function test_glassRimTooSmallForALine_data() {
            return [ { tag: "zero", w: 0, h: 0 }, { tag: "one wide", w: 1, h: 30 }, { tag: "one high", w: 30, h: 1 } ]
        }
        function test_glassRimTooSmallForALine(data) {
            const holder = createTemporaryObject(rimComponent, root)
            holder.edge.width = data.w
            holder.edge.height = data.h
            holder.edge.radius = 8
            waitForRendering(holder)
            const picture = grabImage(holder)
            for (let y = 0; y < holder.height; ++y)
                for (let x = 0; x < holder.width; ++x)
                    compare(picture.red(x, y), 0, "drawn at " + x + "," + y)
        }

        // A rim follows its glass as the glass grows and shrinks.
        function test_glassRimFollowsAResize() {
            const holder = createTemporaryObject(rimComponent, root)
            holder.edge.width = 100
            holder.edge.height = 40
            holder.edge.radius = 6
            waitForRendering(holder)
            verify(grabImage(holder).red(2 + 50, 2 + 39) > 0)
            holder.edge.height = 60
            holder.edge.width = 140
            waitForRendering(holder)
            let picture = grabImage(holder)
            compare(picture.red(2 + 50, 2 + 39), 0, "the old bottom is gone")
            verify(picture.red(2 + 50, 2 + 59) > 0, "the new bottom")
            verify(picture.red(2 + 139, 2 + 30) > 0, "the new right side")
            holder.edge.radius = 30
            waitForRendering(holder)
            picture = grabImage(holder)
            compare(picture.red(2 + 139, 2 + 3), 0, "the new radius")
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
    }
}
