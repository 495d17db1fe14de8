#pragma once

// What the karaoke panel shows and how it moves, without a window: the lyric clock, the
// active line, each line's opacity, scale and glow, the scroll target, browsing by hand,
// taps and the pull that closes. The view binds to it and animates what it announces.

#include "lyrics/karaoke/lyricline.h"
#include "lyrics/lrc.h"
#include "platform/clock.h"

#include <QObject>
#include <QSizeF>
#include <memory>
#include <optional>

class KaraokePanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY loaded)
    Q_PROPERTY(bool timed READ timed NOTIFY loaded)
    Q_PROPERTY(QString note READ noteText NOTIFY loaded)
    Q_PROPERTY(int active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool browsing READ browsing NOTIFY browsingChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(double topInset READ topInset NOTIFY layoutChanged)
    Q_PROPERTY(double bottomInset READ bottomInset NOTIFY layoutChanged)
    Q_PROPERTY(QSizeF noteSize READ noteSize NOTIFY layoutChanged)
    // Where the view's content is now; the view writes it as it scrolls.
    Q_PROPERTY(double scrollY READ scrollY WRITE setScrollY)
public:
    static constexpr double padH = 22;
    static constexpr double followFraction = 0.36;
    static constexpr double topInsetFraction = 0.34;
    static constexpr double bottomInsetFraction = 0.55;
    static constexpr double pullToDismiss = 90;
    static constexpr double browseReturn = 3.2;
    static constexpr double moveDuration = 0.78;
    static constexpr double browseDuration = 0.18;
    static constexpr double fadeDuration = 0.6;
    static constexpr double stagger = 0.032;
    static constexpr int staggerSteps = 9;
    static constexpr double noteFontSize = 11.5;

    explicit KaraokePanel(Clock &clock, QObject *parent = nullptr);
    ~KaraokePanel() override;

    void load(const QList<LyricItem> &items, bool timed, const std::optional<QString> &note, double offset);
    // The offset alone (a timing nudge), keeping the lines.
    void setOffset(double offset);
    // Re-bases the lyric clock: the player's position now and whether it runs.
    void setClock(bool playing, double time);
    // Once per displayed frame while following.
    Q_INVOKABLE void tick();
    // The view's size, at every layout pass.
    Q_INVOKABLE void setSize(double width, double height);

    // The view's scroll hooks and taps; positions in content coordinates.
    Q_INVOKABLE void dragBegan();
    Q_INVOKABLE void dragEnded(double contentY, bool decelerates);
    Q_INVOKABLE void decelerationEnded();
    Q_INVOKABLE bool tap(double x, double y);

    int count() const { return int(m_items.size()); }
    bool timed() const { return m_timed; }
    double offset() const { return m_offset; }
    QString noteText() const { return m_note.value_or(QString()); }
    int active() const { return m_active; }
    bool playing() const { return m_playing; }
    bool browsing() const { return m_browsing; }
    double contentHeight() const { return m_contentHeight; }
    double topInset() const { return topInsetFraction * m_height; }
    double bottomInset() const { return bottomInsetFraction * m_height; }
    QSizeF noteSize() const { return m_noteSize; }
    double scrollY() const { return m_scrollY; }
    void setScrollY(double y) { m_scrollY = y; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    Q_INVOKABLE double lyricTime() const;
    // The index of the last item timed at or before t; -1 for none.
    int activeIndexAt(double t) const;
    // Where following puts the content for the active line; nothing without one.
    std::optional<double> scrollTarget() const;

    const LyricItem &item(int i) const { return m_items.at(i); }
    std::shared_ptr<const Karaoke::LineLayout> lineLayout(int i) const;
    Q_INVOKABLE double lineY(int i) const;
    Q_INVOKABLE double lineHeight(int i) const;
    Q_INVOKABLE double lineWidth() const { return std::max(m_width - 2 * padH, 0.0); }
    Q_INVOKABLE double lineOpacity(int i) const;
    Q_INVOKABLE double lineScale(int i) const;
    Q_INVOKABLE bool lineGlow(int i) const;
    // Seconds before line i starts its move once the active line changes.
    Q_INVOKABLE double lineDelay(int i) const;
    Q_INVOKABLE double lineDuration() const { return m_browsing ? browseDuration : moveDuration; }

Q_SIGNALS:
    void loaded();
    void activeChanged();
    void playingChanged();
    void browsingChanged();
    void layoutChanged();
    // Each line should take its state; animated with lineDelay/lineDuration, or at once.
    void statesApplied(bool animated);
    // The active line changed while following: the content jumped to target (dy from where
    // it was) and every line moves from where it was drawn to its new state.
    void advanced(double target, double dy);
    void scrollRequested(double y, bool animated);
    void seekRequested(double seconds);
    void dismissRequested();

private:
    void fullLayout();
    void applyStates(bool animated);
    void scrollToActive(bool animated);
    void advance();
    void scheduleBrowseEnd();
    void endBrowsing(bool animated);
    void setBrowsing(bool browsing);
    // Where a tap on timed item i seeks, in lyric time; x and y from its text column's left and
    // its top.
    double tappedTime(int i, double x, double y) const;

    Clock &m_clock;
    QList<LyricItem> m_items;
    // (time, index) of the timed items, ascending, for the binary search.
    QList<std::pair<double, int>> m_times;
    bool m_timed = false;
    double m_offset = 0;
    std::optional<QString> m_note;
    int m_active = -1;
    double m_baseT = 0;
    double m_baseAt = 0;
    bool m_playing = false;
    bool m_browsing = false;
    std::unique_ptr<Clock::Timer> m_browseTimer;
    QList<std::shared_ptr<const Karaoke::LineLayout>> m_layouts;
    QList<double> m_lineY;
    QSizeF m_noteSize;
    double m_contentHeight = 0;
    double m_width = 0;
    double m_height = 0;
    double m_lastWidth = -1;
    bool m_needsRelayout = false;
    double m_scrollY = 0;
};
