/*
 * Follows a playing song through its lyrics, deciding which line is active, how each line looks
 * and where the content scrolls. Clock updates and frame ticks turn the player's position into
 * lyric time; when that selects another line, the panel either moves to it or, while the user
 * browses, only refreshes the line states. Loading and resizing rebuild the line positions that
 * scrolling and tap lookup both rely on. Results leave as signals, while the view writes its real
 * scroll position back, so moves start from what is on screen.
 */
#include "karaokepanel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>

KaraokePanel::KaraokePanel(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

KaraokePanel::~KaraokePanel() = default;

void KaraokePanel::load(const QList<LyricItem> &items, bool timed, const std::optional<QString> &note,
                        double offset) {
    m_items = items;
    m_timed = timed;
    m_offset = offset;
    m_note = note && !note->isEmpty() ? note : std::nullopt;
    m_times.clear();
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).t) m_times.append({*m_items.at(i).t, i});
    // Ascending already in any parsed file; a stable sort keeps hand-made lists safe.
    std::stable_sort(m_times.begin(), m_times.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_layouts.clear();
    m_lineY.clear();
    // Cleared so that the tick() at the end sees a change and announces the line for the current
    // time, even when it has the same index as before.
    m_active = -1;
    m_browseTimer.reset();
    setBrowsing(false);
    Q_EMIT loaded();
    Q_EMIT activeChanged();
    if (m_width > 0 && m_height > 0) {
        m_lastWidth = m_width;
        m_needsRelayout = false;
        fullLayout();
    } else {
        // Without a size nothing can be measured, so setSize() lays out later, even if the width
        // then equals the last one used.
        m_needsRelayout = true;
    }
    m_scrollY = -topInset();
    Q_EMIT scrollRequested(m_scrollY, false);
    tick();
}

void KaraokePanel::setOffset(double offset) {
    if (m_offset == offset) return;
    m_offset = offset;
    tick();
}

void KaraokePanel::setClock(bool playing, double time) {
    m_baseT = time;
    // Position and clock reading are taken together; lyricTime() extrapolates from this pair, so
    // updating one alone would make the lyrics jump.
    m_baseAt = m_clock.now();
    const bool changed = m_playing != playing;
    m_playing = playing;
    tick();
    if (changed) Q_EMIT playingChanged();
}

double KaraokePanel::lyricTime() const {
    const double elapsed = m_playing ? m_clock.now() - m_baseAt : 0.0;
    return m_baseT + elapsed - m_offset;
}

// With items 0, 1 and 2 timed at 5, 9 and 9, t = 4 gives -1, 8.9 gives 0 and 9 gives 2: of equal
// times the last item wins.
int KaraokePanel::activeIndexAt(double t) const {
    // The first entry timed after t; the one before it is active.
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), t,
                                        [](double value, const auto &entry) { return value < entry.first; });
    if (after == m_times.begin()) return -1;
    return std::prev(after)->second;
}

void KaraokePanel::tick() {
    if (!m_timed || m_items.isEmpty()) return;
    const int index = activeIndexAt(lyricTime());
    if (index == m_active) return;
    m_active = index;
    Q_EMIT activeChanged();
    if (m_browsing)
        applyStates(true);
    else
        advance();
}

void KaraokePanel::setSize(double width, double height) {
    const bool heightChanged = height != m_height;
    m_width = width;
    m_height = height;
    if (width <= 0 || height <= 0) return;
    if (width != m_lastWidth || m_needsRelayout) {
        m_lastWidth = width;
        m_needsRelayout = false;
        fullLayout();
    } else if (heightChanged) {
        // The insets and the follow point are fractions of the height.
        Q_EMIT layoutChanged();
        if (!m_browsing) scrollToActive(false);
    }
}

// Stacks the note and then the lines from y = 0, the insets lying outside this range. It needs a
// positive size, and gives every item both a layout and a position, so the two lists stay parallel
// to the items.
void KaraokePanel::fullLayout() {
    if (m_width <= 0 || m_height <= 0) return;
    const double w = lineWidth();
    double y = 0;
    m_noteSize = {};
    if (m_note) {
        // Measured at twice the size, since a font's pixel size is whole and the note's is not.
        QFont noteFont;
        noteFont.setWeight(QFont::Medium);
        noteFont.setPixelSize(int(std::round(2 * noteFontSize)));
        const QFontMetricsF metrics(noteFont);
        const double labelWidth = std::max(w - 28, 1.0);
        const QRectF label = metrics.boundingRect(QRectF(0, 0, 2 * labelWidth, 200),
                                                  Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *m_note);
        const QSizeF labelSize(std::ceil(std::min(label.width() / 2, labelWidth)),
                               std::ceil(std::min(label.height() / 2, 100.0)));
        m_noteSize = QSizeF(labelSize.width() + 28, labelSize.height() + 14);
        // A label 20 high makes a note 34 high, and the first line starts at 48.
        y = m_noteSize.height() + 14;
    }
    m_layouts.resize(m_items.size());
    m_lineY.resize(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        m_layouts[i] = Karaoke::layoutLine(m_items.at(i), m_timed, w);
        m_lineY[i] = y;
        y += m_layouts[i]->height;
    }
    m_contentHeight = y;
    Q_EMIT layoutChanged();
    applyStates(false);
    if (!m_browsing) scrollToActive(false);
}

std::shared_ptr<const Karaoke::LineLayout> KaraokePanel::lineLayout(int i) const {
    if (i < 0 || i >= m_layouts.size()) return {};
    return m_layouts.at(i);
}

double KaraokePanel::lineY(int i) const {
    return i >= 0 && i < m_lineY.size() ? m_lineY.at(i) : 0.0;
}

double KaraokePanel::lineHeight(int i) const {
    return i >= 0 && i < m_layouts.size() && m_layouts.at(i) ? m_layouts.at(i)->height : 0.0;
}

double KaraokePanel::lineOpacity(int i) const {
    if (!m_timed) return 1;
    double opacity = 1;
    if (i != m_active) {
        const int d = m_active < 0 ? i + 1 : std::abs(i - m_active);
        opacity = std::max(0.58 - 0.075 * std::min(d, 6), 0.2);
    }
    return m_browsing ? std::max(opacity, 0.92) : opacity;
}

double KaraokePanel::lineScale(int i) const {
    if (!m_timed || m_browsing || i == m_active) return 1;
    return 0.96;
}

bool KaraokePanel::lineGlow(int i) const {
    return m_timed && !m_browsing && i == m_active && m_active >= 0;
}

double KaraokePanel::lineDelay(int i) const {
    if (!m_timed || m_browsing || m_active < 0) return 0;
    return std::clamp(i - m_active, 0, staggerSteps) * stagger;
}

std::optional<double> KaraokePanel::scrollTarget() const {
    if (m_active < 0 || m_active >= m_lineY.size()) return std::nullopt;
    const double centre = lineY(m_active) + lineHeight(m_active) / 2;
    const double lowest = -topInset();
    // Short content could put the upper bound below the lower one, which std::clamp does not
    // allow.
    const double highest = std::max(m_contentHeight - m_height + bottomInset(), lowest);
    // In a view 1000 high, a line centred at 800 scrolls to 440, unless the end of the content
    // limits it.
    return std::clamp(centre - followFraction * m_height, lowest, highest);
}

void KaraokePanel::applyStates(bool animated) {
    Q_EMIT statesApplied(animated);
}

void KaraokePanel::scrollToActive(bool animated) {
    if (!m_timed || m_active < 0 || m_height <= 0) return;
    const std::optional<double> target = scrollTarget();
    if (!target) return;
    m_scrollY = *target;
    Q_EMIT scrollRequested(*target, animated);
}

void KaraokePanel::advance() {
    const std::optional<double> target = m_timed && m_height > 0 ? scrollTarget() : std::nullopt;
    if (!target) {
        applyStates(true);
        return;
    }
    // Taken before the position is overwritten: going from 440 to 500 reports 60, which lets the
    // view start each line from where it was drawn.
    const double dy = *target - m_scrollY;
    m_scrollY = *target;
    Q_EMIT advanced(*target, dy);
}

void KaraokePanel::setBrowsing(bool browsing) {
    if (m_browsing == browsing) return;
    m_browsing = browsing;
    Q_EMIT browsingChanged();
}

void KaraokePanel::dragBegan() {
    // A return left over from an earlier drag must not fire while the finger is down.
    m_browseTimer.reset();
    if (m_browsing) return;
    setBrowsing(true);
    applyStates(true);
}

void KaraokePanel::dragEnded(double contentY, bool decelerates) {
    m_scrollY = contentY;
    if (contentY < -(topInset() + pullToDismiss)) {
        Q_EMIT dismissRequested();
        return;
    }
    // If the content is still gliding, the countdown waits for decelerationEnded().
    if (!decelerates) scheduleBrowseEnd();
}

void KaraokePanel::decelerationEnded() {
    if (m_browsing) scheduleBrowseEnd();
}

// Replaces any running countdown, so the full delay starts again after each scroll.
void KaraokePanel::scheduleBrowseEnd() {
    m_browseTimer.reset();
    QPointer<KaraokePanel> self(this);
    m_browseTimer = m_clock.singleShot(browseReturn, [self] {
        if (self) self->endBrowsing(true);
    });
}

void KaraokePanel::endBrowsing(bool animated) {
    m_browseTimer.reset();
    if (!m_browsing) return;
    // The flag changes before the states are announced, because opacity, scale, delay and duration
    // all depend on it.
    setBrowsing(false);
    applyStates(animated);
    scrollToActive(animated);
}

bool KaraokePanel::tap(double x, double y) {
    if (!m_timed) return false;
    const double w = lineWidth();
    for (int i = 0; i < m_layouts.size(); ++i) {
        const double top = lineY(i);
        if (y < top || y >= top + lineHeight(i) || x < padH || x >= padH + w) continue;
        const LyricItem &hit = m_items.at(i);
        if (!hit.t) return false;
        endBrowsing(true);
        // Adds back the offset that lyricTime() subtracts: a word at 12 s with an offset of 0.5
        // seeks the player to 12.5.
        Q_EMIT seekRequested(tappedTime(i, x - padH, y - top) + m_offset);
        return true;
    }
    return false;
}

// The item must have a time, which tap() checks first. The line's own start is used when there are
// no word boxes matching the words one to one, or when the tap falls on no row of text.
double KaraokePanel::tappedTime(int i, double x, double y) const {
    const LyricItem &item = m_items.at(i);
    const Karaoke::LineLayout *layout = m_layouts.at(i).get();
    if (!item.words || !layout || layout->wordRects.size() != item.words->size()) return *item.t;
    // The word under the finger, or the nearest one on that row of text, so a tap between two
    // words still lands on one of them.
    const double textY = y - layout->marginTop;
    int nearest = -1;
    double nearestGap = 0;
    for (int k = 0; k < layout->wordRects.size(); ++k) {
        const QRectF &rect = layout->wordRects.at(k);
        if (rect.isNull() || textY < rect.top() || textY >= rect.bottom()) continue;
        // The gap is zero inside a box. With words at 0–40 and 50–90, a tap at 47 has gaps of 7
        // and 3 and picks the second; on a tie the earlier word stays.
        const double gap = x < rect.left() ? rect.left() - x : x >= rect.right() ? x - rect.right() : 0;
        if (nearest < 0 || gap < nearestGap) {
            nearest = k;
            nearestGap = gap;
        }
    }
    return nearest < 0 ? *item.t : item.words->at(nearest).s;
}
