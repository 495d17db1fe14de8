#pragma once

// The light-catching rim of glass: a 1-px rounded outline inside the item's bounds, shaded
// from one colour at the top to another at the bottom, anti-aliased. Drawn as a thin ring of
// triangles whose colours fade to nothing at its outer and inner edge, so a rim costs a few
// hundred vertices instead of a picture of its whole size (and the texture made of it); the
// software renderer, which draws no geometry of its own, gets the same outline painted
// straight into the window.

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

class QSGGeometry;

class RimLine : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY topColorChanged)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor NOTIFY bottomColorChanged)
public:
    explicit RimLine(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor topColor() const { return m_top; }
    void setTopColor(const QColor &colour);
    QColor bottomColor() const { return m_bottom; }
    void setBottomColor(const QColor &colour);

    // One point of the ring: where it is in the item, and its colour premultiplied by its
    // coverage.
    struct Vertex {
        float x = 0, y = 0;
        quint8 r = 0, g = 0, b = 0, a = 0;
    };
    struct Ring {
        std::vector<Vertex> vertices;
        std::vector<quint16> triangles; // three indices each
    };
    // The ring for a w × h item at a device pixel ratio; nothing below 2 × 2. The radius is
    // that of the item's outer edge, at most half its shorter side.
    static Ring ring(double w, double h, double radius, double pixelRatio, QColor top, QColor bottom);

Q_SIGNALS:
    void radiusChanged();
    void topColorChanged();
    void bottomColorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void changed();

    qreal m_radius = 0;
    QColor m_top = Qt::transparent;
    QColor m_bottom = Qt::transparent;
    bool m_dirty = true;
    double m_pixelRatio = 0; // that of the window the ring was last built for
};
