/*
 * Paints a lyric line into images and hands them to the scene graph as textures. A new layout or
 * pixel ratio goes through relayout, which repaints everything; a change of time or state goes
 * through refresh, which compares a new Shown with the last one and repaints the bright image only
 * where needed. Both set dirty flags and ask for an update, and updatePaintNode then uploads the
 * flagged images and sets the opacities. Qt calls updatePaintNode while the main thread is
 * blocked, so images and flags are shared without a lock.
 */
#include "lyriclineitem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <algorithm>
#include <cmath>

namespace {

// The child order of the item's node.
enum Child { GlowOpacity, Dim, BrightOpacity };

// At least one pixel each way, since an empty QImage is null and cannot be painted on. The fill is
// needed because a new QImage holds uninitialised memory.
QImage transparentImage(QSize size) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A soft white halo: the text's shape shrunk and blown up again twice, which spreads it
// over about the radius at a fraction of a true blur's cost. Drawn once per layout.
QImage haloOf(const QImage &shape, qreal radius) {
    // Room on every side for the halo to spread past the text; updatePaintNode shifts the glow
    // back by this same amount.
    const int pad = int(std::ceil(radius));
    QImage padded = transparentImage(shape.size() + QSize(2 * pad, 2 * pad));
    {
        QPainter p(&padded);
        p.drawImage(pad, pad, shape);
    }
    const QSize full = padded.size();
    // The shrink factor is a third of the radius, never below 1. With radius 28 and a padded size
    // of 256 x 116 the factor is 9.33, so the small image is 27 x 12.
    const QSize small = (QSizeF(full) / std::max(radius / 3.0, 1.0)).toSize().expandedTo(QSize(1, 1));
    QImage blurred = padded.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred = blurred.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return blurred.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

LyricLine::LyricLine(QQuickItem *parent) : QQuickItem(parent) {
    // Without this flag Qt does not call updatePaintNode.
    setFlag(ItemHasContents);
}

LyricLine::~LyricLine() = default;

void LyricLine::setPanel(QObject *panel) {
    // The property takes any QObject; one that is not a KaraokePanel counts as no panel.
    auto *typed = qobject_cast<KaraokePanel *>(panel);
    if (m_panel == typed) return;
    if (m_panel) disconnect(m_panel, nullptr, this, nullptr);
    m_panel = typed;
    if (m_panel) connect(m_panel, &KaraokePanel::layoutChanged, this, &LyricLine::relayout);
    Q_EMIT panelChanged();
    relayout();
}

void LyricLine::setIndex(int index) {
    if (m_index == index) return;
    m_index = index;
    Q_EMIT indexChanged();
    relayout();
}

void LyricLine::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    Q_EMIT activeChanged();
    // The state affects how much is lit, not where the text sits, so the layout stays.
    refresh();
}

void LyricLine::setPast(bool past) {
    if (m_past == past) return;
    m_past = past;
    Q_EMIT pastChanged();
    refresh();
}

void LyricLine::setTime(double time) {
    if (m_time == time) return;
    m_time = time;
    Q_EMIT timeChanged();
    // The scene graph hears of it only when what the line shows changed.
    refresh();
}

void LyricLine::setGlowOpacity(double opacity) {
    if (m_glowOpacity == opacity) return;
    m_glowOpacity = opacity;
    // Most lines never glow: their halo is drawn the first time they do.
    const bool glows = m_layout && !m_layout->dots && m_item.kind != QLatin1String("header");
    // m_fullBright is kept by drawBase for this. Once made, the halo stays until the next
    // drawBase, so later steps of a fade only change a node's opacity.
    if (opacity > 0 && m_glow.isNull() && glows) {
        m_glow = haloOf(m_fullBright, glowRadius * m_ratio);
        m_glowDirty = true;
    }
    Q_EMIT glowOpacityChanged();
    update();
}

// Before the item is in a window the ratio is taken as 1; itemChange corrects the pictures when
// the window is known.
qreal LyricLine::ratio() const {
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

bool LyricLine::wordMode() const {
    return m_layout && !m_layout->dots && !m_layout->wordRects.isEmpty();
}

// The pictures are in device pixels, so entering a window or moving to a screen with another ratio
// makes them the wrong size. An equal ratio leaves them alone.
void LyricLine::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        if (m_layout && !qFuzzyCompare(ratio(), m_ratio)) relayout();
    }
}

void LyricLine::relayout() {
    std::shared_ptr<const Karaoke::LineLayout> layout;
    if (m_panel && m_index >= 0 && m_index < m_panel->count()) {
        layout = m_panel->lineLayout(m_index);
        m_item = m_panel->item(m_index);
        m_timed = m_panel->timed();
    }
    // The same layout object means the same pictures. m_layout keeps the old layout alive, so a
    // new one cannot turn up at its address and be mistaken for it.
    if (layout == m_layout && qFuzzyCompare(ratio(), m_ratio)) return;
    m_layout = layout;
    m_ratio = ratio();
    if (m_layout) {
        setImplicitWidth(m_layout->width);
        setImplicitHeight(m_layout->height);
    }
    // The order matters: drawBase paints the full bright text that drawBright cuts from, and
    // drawBright reads m_shown, which computeShown derives from the new layout and ratio.
    drawBase();
    m_shown = computeShown();
    drawBright();
    update();
}

// Three kinds of line: dots report how many are lit, word-timed lines report their progress, and
// other lines are either bright or dim as a whole.
LyricLine::Shown LyricLine::computeShown() const {
    Shown shown;
    if (!m_layout) return shown;
    const bool header = m_item.kind == QLatin1String("header");
    if (m_layout->dots) {
        shown.dots = Karaoke::litDots(m_item, m_active, m_past, m_time);
        return shown;
    }
    if (wordMode()) {
        shown.words = Karaoke::wordProgress(m_item, m_active, m_past, m_time);
        if (shown.words.current >= 0) {
            // An index outside the list yields an empty rectangle, hence a fill of 0. Otherwise
            // the fill is in whole device pixels: half of a word 40 wide at ratio 1.5 gives 30.
            const QRectF rect = m_layout->wordRects.value(shown.words.current);
            shown.fillPx = int(std::round(shown.words.q * rect.width() * m_ratio));
        }
        // The bright layer is always visible here; its image holds just the sung part.
        shown.bright = true;
        return shown;
    }
    // Untimed lyrics and headers have no moment to wait for, so they are bright from the start.
    shown.bright = !m_timed || header || m_active || m_past;
    return shown;
}

void LyricLine::refresh() {
    if (!m_layout) return;
    const Shown shown = computeShown();
    if (shown == m_shown) return;
    // A plain line's bright image never changes within a layout; showing or hiding it is left to
    // the node's opacity. It still has to raise drawn for brightShown, which drawBright does
    // itself in the other case.
    const bool redraw = wordMode() || dotsMode();
    m_shown = shown;
    if (redraw) drawBright();
    else Q_EMIT drawn();
    update();
}

void LyricLine::drawBase() {
    // Everything is dropped first, so a line that lost its layout ends with a null m_dim, and
    // updatePaintNode then removes its node.
    m_dim = {};
    m_glow = {};
    m_bright = {};
    m_fullBright = {};
    m_baseDirty = true;
    m_glowDirty = true;
    m_brightDirty = true;
    if (!m_layout) return;
    const QSize size = (QSizeF(m_layout->width, m_layout->height) * m_ratio).toSize();
    if (m_layout->dots) {
        m_dim = transparentImage(size);
        QPainter p(&m_dim);
        p.setRenderHint(QPainter::Antialiasing);
        // Painting is in layout units; the scale turns them into device pixels.
        p.scale(m_ratio, m_ratio);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, Karaoke::unlitDotAlpha));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(i * Karaoke::dotSpacing, Karaoke::dotY, Karaoke::dotSize, Karaoke::dotSize));
        return;
    }
    // Paints the same text at the same place in a given colour, so the dim and the bright picture
    // cover each other exactly.
    const auto paintText = [&](const QColor &colour) {
        QImage image = transparentImage(size);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(m_ratio, m_ratio);
        p.setPen(colour);
        if (m_layout->layout) m_layout->layout->draw(&p, QPointF(0, m_layout->marginTop));
        return image;
    };
    m_dim = paintText(QColor::fromRgbF(1, 1, 1, m_layout->style.dimAlpha));
    m_fullBright = paintText(Qt::white);
    if (m_glowOpacity > 0 && m_item.kind != QLatin1String("header"))
        m_glow = haloOf(m_fullBright, glowRadius * m_ratio);
    // QImage shares its data, so this costs no second picture. Word-timed lines get theirs from
    // drawBright.
    if (!wordMode()) m_bright = m_fullBright;
}

// For a plain line this only marks the image for upload and counts the draw, as drawBase has
// already set it.
void LyricLine::drawBright() {
    ++m_drawCount;
    m_brightDirty = true;
    if (!m_layout) return;
    if (m_layout->dots) {
        m_bright = transparentImage(m_dim.size());
        QPainter p(&m_bright);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(m_ratio, m_ratio);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < m_shown.dots; ++i)
            p.drawEllipse(QRectF(i * Karaoke::dotSpacing, Karaoke::dotY, Karaoke::dotSize, Karaoke::dotSize));
    } else if (wordMode()) {
        m_bright = transparentImage(m_fullBright.size());
        QPainter p(&m_bright);
        p.scale(m_ratio, m_ratio);
        const QPointF origin(0, m_layout->marginTop);
        const auto grown = [&](const QRectF &r) {
            return r.adjusted(-Karaoke::wordGrowX, -Karaoke::wordGrowY, Karaoke::wordGrowX, Karaoke::wordGrowY)
                .translated(origin);
        };
        // The full picture's size in layout units; under the painter's scale it lands pixel for
        // pixel on the target.
        const QRectF source(QPointF(0, 0), QSizeF(m_fullBright.size()) / m_ratio);
        QPainterPath sung;
        for (int i = 0; i < m_shown.words.finished && i < m_layout->wordRects.size(); ++i)
            sung.addRect(grown(m_layout->wordRects.at(i)));
        // The clip covers finished words only and must be gone before the current word is drawn,
        // or that word would be cut away.
        p.save();
        p.setClipPath(sung);
        p.drawImage(source, m_fullBright);
        p.restore();
        if (m_shown.words.current >= 0 && m_shown.words.current < m_layout->wordRects.size()) {
            // The current word: bright under a left-to-right ramp with a soft edge of
            // ±0.09 of the word's width around the sung fraction.
            const QRectF word = grown(m_layout->wordRects.at(m_shown.words.current));
            // Rounded outwards to whole pixels, so the cut piece can be put back without
            // resampling: edges at 15.45 and 45.45 become 15 and 46.
            const QRect device = QRectF(word.topLeft() * m_ratio, word.size() * m_ratio).toAlignedRect();
            QImage piece = m_fullBright.copy(device);
            {
                QPainter mask(&piece);
                // Keeps the piece's own pixels in proportion to the alpha painted over them, so
                // the ramp's black means keep and its transparent means erase.
                mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                const double q = double(m_shown.fillPx) / std::max(word.width() * m_ratio, 1.0);
                QLinearGradient ramp(0, 0, piece.width(), 0);
                ramp.setColorAt(0, Qt::black);
                // Gradient stops must lie between 0 and 1, hence the clamps. With a fill of 30 in
                // a word 75 pixels wide q is 0.4, so the text is full up to 0.31 and gone from
                // 0.49.
                ramp.setColorAt(std::clamp(q - Karaoke::softEdge, 0.0, 1.0), Qt::black);
                ramp.setColorAt(std::clamp(q + Karaoke::softEdge, 0.0, 1.0), Qt::transparent);
                ramp.setColorAt(1, Qt::transparent);
                mask.fillRect(piece.rect(), ramp);
            }
            p.drawImage(QRectF(QPointF(device.topLeft()) / m_ratio, QSizeF(piece.size()) / m_ratio), piece);
        }
    }
    Q_EMIT drawn();
}

QSGNode *LyricLine::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    // Deleting the root also deletes its child nodes and the textures they own.
    if (!m_layout || m_dim.isNull()) {
        delete old;
        return nullptr;
    }
    QQuickWindow *win = window();
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        auto *glowOpacity = new QSGOpacityNode;
        glowOpacity->appendChildNode(win->createImageNode());
        root->appendChildNode(glowOpacity);
        root->appendChildNode(win->createImageNode());
        auto *brightOpacity = new QSGOpacityNode;
        brightOpacity->appendChildNode(win->createImageNode());
        root->appendChildNode(brightOpacity);
        // New nodes have no textures, so all three images are uploaded even if they were taken
        // before by an earlier node.
        m_baseDirty = m_glowDirty = m_brightDirty = true;
    }
    auto *glowOpacity = static_cast<QSGOpacityNode *>(root->childAtIndex(GlowOpacity));
    auto *glow = static_cast<QSGImageNode *>(glowOpacity->firstChild());
    auto *dim = static_cast<QSGImageNode *>(root->childAtIndex(Dim));
    auto *brightOpacity = static_cast<QSGOpacityNode *>(root->childAtIndex(BrightOpacity));
    auto *bright = static_cast<QSGImageNode *>(brightOpacity->firstChild());

    // Gives a node its texture and its place in item units. A null image becomes one transparent
    // pixel, so that the node still has a texture; because the node owns it, the next upload frees
    // the old one.
    const auto place = [&](QSGImageNode *node, const QImage &image, QPointF at) {
        const QImage &shown = image.isNull() ? transparentImage({1, 1}) : image;
        node->setTexture(win->createTextureFromImage(shown));
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        node->setRect(QRectF(at, QSizeF(shown.size()) / m_ratio));
    };
    if (m_baseDirty) {
        m_baseDirty = false;
        place(dim, m_dim, {0, 0});
    }
    if (m_glowDirty) {
        m_glowDirty = false;
        // The halo's padding in item units, rounded as in haloOf: at ratio 1.25 it is 18 pixels,
        // or 14.4 units.
        const double pad = std::ceil(glowRadius * m_ratio) / m_ratio;
        place(glow, m_glow, {-pad, -pad});
    }
    if (m_brightDirty) {
        m_brightDirty = false;
        place(bright, m_bright, {0, 0});
    }
    glowOpacity->setOpacity(m_glow.isNull() ? 0 : m_glowOpacity);
    // Dots leave Shown::bright false, so they are let through here by their own test.
    brightOpacity->setOpacity(m_shown.bright || dotsMode() ? 1 : 0);
    return root;
}
