#pragma once

// One lyric line on the scene graph: the dim text, the bright text over it (whole, word by
// word, or as lit dots) and the glow of the active line. The text is laid out once per width
// by the panel; pictures are drawn once per layout, and the bright part is redrawn only when
// what it shows changes (lit dots, finished words, the current word's fill in whole pixels),
// never just because a frame went by.

#include "lyrics/karaoke/karaokepanel.h"
#include "lyrics/karaoke/lyricline.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class LyricLine : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *panel READ panel WRITE setPanel NOTIFY panelChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool past READ past WRITE setPast NOTIFY pastChanged)
    // The lyric time; only the active line's changes anything.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(double glowOpacity READ glowOpacity WRITE setGlowOpacity NOTIFY glowOpacityChanged)
    // How many times the bright part was drawn: the view's tests and the benchmark read it.
    Q_PROPERTY(int drawCount READ drawCount NOTIFY drawn)
    Q_PROPERTY(bool brightShown READ brightShown NOTIFY drawn)
    Q_PROPERTY(int litDots READ litDots NOTIFY drawn)
    // Whether the line fills word by word, and how many of its words are sung as drawn.
    Q_PROPERTY(bool byWords READ wordMode NOTIFY drawn)
    Q_PROPERTY(int wordsSung READ wordsSung NOTIFY drawn)
public:
    static constexpr double glowRadius = 14;
    static constexpr double glowOn = 0.55;

    explicit LyricLine(QQuickItem *parent = nullptr);
    ~LyricLine() override;

    QObject *panel() const { return m_panel; }
    void setPanel(QObject *panel);
    int index() const { return m_index; }
    void setIndex(int index);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool past() const { return m_past; }
    void setPast(bool past);
    double time() const { return m_time; }
    void setTime(double time);
    double glowOpacity() const { return m_glowOpacity; }
    void setGlowOpacity(double opacity);
    int drawCount() const { return m_drawCount; }
    bool brightShown() const { return m_shown.bright; }
    int litDots() const { return m_shown.dots; }
    int wordsSung() const { return m_shown.words.finished; }

    // The visible progress, as a key: the bright part is redrawn only when it changes.
    struct Shown {
        bool bright = false;
        int dots = 0;
        Karaoke::WordProgress words;
        int fillPx = 0;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

Q_SIGNALS:
    void panelChanged();
    void indexChanged();
    void activeChanged();
    void pastChanged();
    void timeChanged();
    void glowOpacityChanged();
    void drawn();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void relayout();
    void refresh();
    Shown computeShown() const;
    void drawBase();
    void drawBright();
    bool wordMode() const;
    bool dotsMode() const { return m_layout && m_layout->dots; }
    qreal ratio() const;

    QPointer<KaraokePanel> m_panel;
    int m_index = -1;
    bool m_active = false;
    bool m_past = false;
    double m_time = 0;
    double m_glowOpacity = 0;
    LyricItem m_item;
    bool m_timed = false;
    std::shared_ptr<const Karaoke::LineLayout> m_layout;
    Shown m_shown;
    int m_drawCount = 0;

    // Pictures in device pixels, and which of them the scene graph has not taken yet.
    QImage m_dim;
    QImage m_glow;
    QImage m_bright;
    QImage m_fullBright; // word mode: the whole bright text, to cut the sung part from
    qreal m_ratio = 1;
    bool m_baseDirty = false;
    bool m_glowDirty = false;
    bool m_brightDirty = false;
};
