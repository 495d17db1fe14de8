#include "screens/theme/rimline.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The software renderer's way: the outline painted where the node is, each frame it is drawn.
class PaintedRim : public QSGRenderNode {
public:
    explicit PaintedRim(QQuickWindow *window) : m_window(window) {}

    QSizeF size;
    qreal radius = 0;
    QColor top, bottom;

    void render(const RenderState *state) override {
        QSGRendererInterface *renderer = m_window ? m_window->rendererInterface() : nullptr;
        auto *painter = renderer ? static_cast<QPainter *>(
                                       renderer->getResource(m_window, QSGRendererInterface::PainterResource))
                                 : nullptr;
        if (!painter || size.width() < 2 || size.height() < 2) return;
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, 0, 0, size.height());
        shade.setColorAt(0, top);
        shade.setColorAt(1, bottom);
        painter->setPen(QPen(QBrush(shade), 1));
        painter->setBrush(Qt::NoBrush);
        // The line is centred on the path: half a pixel in keeps all of it inside.
        const qreal r = std::max(0.0, std::min({radius, size.width() / 2, size.height() / 2}) - 0.5);
        painter->drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), r, r);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), size); }

private:
    QQuickWindow *m_window;
};

QColor mixed(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

quint8 byte(double v) {
    return quint8(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

} // namespace

RimLine::RimLine(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void RimLine::setRadius(qreal radius) {
    if (m_radius == radius) return;
    m_radius = radius;
    changed();
    Q_EMIT radiusChanged();
}

void RimLine::setTopColor(const QColor &colour) {
    if (m_top == colour) return;
    m_top = colour;
    changed();
    Q_EMIT topColorChanged();
}

void RimLine::setBottomColor(const QColor &colour) {
    if (m_bottom == colour) return;
    m_bottom = colour;
    changed();
    Q_EMIT bottomColorChanged();
}

void RimLine::changed() {
    m_dirty = true;
    update();
}

void RimLine::geometryChange(const QRectF &now, const QRectF &before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) changed();
}

void RimLine::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // The edges fade over a device pixel: a window moved to a denser screen needs a new ring,
    // and nothing else asks for one then.
    if (change == ItemDevicePixelRatioHasChanged) changed();
}

RimLine::Ring RimLine::ring(double w, double h, double radius, double pixelRatio, QColor top, QColor bottom) {
    Ring ring;
    if (!(w >= 2 && h >= 2) || !(pixelRatio > 0)) return ring;
    // The line's middle runs half a pixel inside the edge, as a 1-px stroke would.
    const double middle = std::max(0.0, std::min({std::isfinite(radius) ? radius : 0.0, w / 2, h / 2}) - 0.5);
    // Across the line, coverage of a pixel is full within the line less half a device pixel
    // either side, and falls to nothing half a device pixel beyond it: four rows of points,
    // from the outside in, whose colours the rasteriser blends between.
    const double line = pixelRatio; // one point, in device pixels
    const double reach[4] = {(line + 1) / 2 / pixelRatio, (line - 1) / 2 / pixelRatio,
                             -(line - 1) / 2 / pixelRatio, -(line + 1) / 2 / pixelRatio};
    const double coverage[4] = {0, 1, 1, 0};
    // Enough points per corner that the chord strays less than a twentieth of a pixel.
    const double largest = (middle + reach[0]) * pixelRatio;
    const int steps = std::clamp(int(std::ceil(largest * 0.6)) + 1, 2, 64);
    const int perRow = 4 * (steps + 1);

    // Corners clockwise from the top left: their centres, and the angle each starts at.
    const double cx[4] = {0.5 + middle, w - 0.5 - middle, w - 0.5 - middle, 0.5 + middle};
    const double cy[4] = {0.5 + middle, 0.5 + middle, h - 0.5 - middle, h - 0.5 - middle};
    const double start[4] = {std::numbers::pi, 1.5 * std::numbers::pi, 0, 0.5 * std::numbers::pi};
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};

    ring.vertices.reserve(size_t(4 * perRow));
    for (int row = 0; row < 4; ++row) {
        const double r = middle + reach[row];
        for (int corner = 0; corner < 4; ++corner) {
            for (int step = 0; step <= steps; ++step) {
                const double angle = start[corner] + 0.5 * std::numbers::pi * step / steps;
                double x, y;
                if (r >= 0) {
                    x = cx[corner] + r * std::cos(angle);
                    y = cy[corner] + r * std::sin(angle);
                } else {
                    // Inside a corner sharper than the line is wide, the inner edge is a point.
                    x = cx[corner] + r * sx[corner];
                    y = cy[corner] + r * sy[corner];
                }
                const QColor shade = mixed(top, bottom, std::clamp(y / h, 0.0, 1.0));
                const double a = shade.alphaF() * coverage[row];
                ring.vertices.push_back({float(x), float(y), byte(shade.redF() * a), byte(shade.greenF() * a),
                                         byte(shade.blueF() * a), byte(a)});
            }
        }
    }
    ring.triangles.reserve(size_t(3 * 6 * perRow));
    for (int band = 0; band < 3; ++band) {
        for (int i = 0; i < perRow; ++i) {
            const auto at = [&](int row, int k) { return quint16(row * perRow + (k % perRow)); };
            const quint16 a = at(band, i), b = at(band, i + 1), c = at(band + 1, i + 1), d = at(band + 1, i);
            ring.triangles.insert(ring.triangles.end(), {a, b, d, b, c, d});
        }
    }
    return ring;
}

QSGNode *RimLine::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    QQuickWindow *win = window();
    const double w = width(), h = height();
    if (!win || w < 2 || h < 2 || (m_top.alpha() == 0 && m_bottom.alpha() == 0)) {
        delete old;
        m_dirty = true;
        return nullptr;
    }

    if (win->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = static_cast<PaintedRim *>(old);
        if (!node) node = new PaintedRim(win);
        node->size = QSizeF(w, h);
        node->radius = m_radius;
        node->top = m_top;
        node->bottom = m_bottom;
        node->markDirty(QSGNode::DirtyMaterial);
        m_dirty = false;
        return node;
    }

    auto *node = static_cast<QSGGeometryNode *>(old);
    const double pixelRatio = win->effectiveDevicePixelRatio();
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                         QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        m_dirty = true;
    }
    if (m_dirty || m_pixelRatio != pixelRatio) {
        const Ring shape = ring(w, h, m_radius, pixelRatio, m_top, m_bottom);
        QSGGeometry *geometry = node->geometry();
        geometry->allocate(int(shape.vertices.size()), int(shape.triangles.size()));
        auto *points = geometry->vertexDataAsColoredPoint2D();
        for (size_t i = 0; i < shape.vertices.size(); ++i) {
            const Vertex &v = shape.vertices[i];
            points[i].set(v.x, v.y, v.r, v.g, v.b, v.a);
        }
        std::copy(shape.triangles.begin(), shape.triangles.end(), geometry->indexDataAsUShort());
        node->markDirty(QSGNode::DirtyGeometry);
        m_dirty = false;
        m_pixelRatio = pixelRatio;
    }
    return node;
}
