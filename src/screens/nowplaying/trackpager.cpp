/*
 * Turns finger movement into page offsets and song changes. A gesture runs through press, move and
 * release, with its first move fixing the axis; vertical drags are only passed on as signals. A
 * horizontal release may start a turn, which freezes the three songs in m_snap, slides one page,
 * then recentres and steps the player. The snapshot hides the player's own changes until its
 * current song matches the page shown, a timer runs out or a later press ends it.
 */
#include "trackpager.h"

#include "nowplayingrules.h"
#include "playback/player.h"


TrackPagerModel::TrackPagerModel(QObject *parent) : QObject(parent), m_clock(&Clock::system()) {}

TrackPagerModel::~TrackPagerModel() = default;

void TrackPagerModel::setPlayer(Player *player) {
    if (m_player == player) return;
    if (m_player) disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    if (m_player) {
        connect(m_player, &Player::currentChanged, this, &TrackPagerModel::onCurrentChanged);
        connect(m_player, &Player::neighboursChanged, this, &TrackPagerModel::pagesChanged);
    }
    Q_EMIT playerChanged();
    Q_EMIT pagesChanged();
}

// The order is previous, current, next. A snapshot wins over the player, so the pages hold still
// during a turn.
TrackPagerModel::Triple TrackPagerModel::shown() const {
    if (m_snap) return *m_snap;
    if (!m_player) return {};
    return {m_player->prevSong(), m_player->current(), m_player->nextSong()};
}

QVariantMap TrackPagerModel::previous() const {
    return songMap(shown()[0]);
}

QVariantMap TrackPagerModel::current() const {
    return songMap(shown()[1]);
}

QVariantMap TrackPagerModel::next() const {
    return songMap(shown()[2]);
}

void TrackPagerModel::setDx(double dx, const QString &motion) {
    // The motion goes out before the offset, so whoever reacts to dxChanged already reads the
    // right one.
    if (m_motion != motion) {
        m_motion = motion;
        Q_EMIT motionChanged();
    }
    if (m_dx == dx) return;
    m_dx = dx;
    Q_EMIT dxChanged();
}

bool TrackPagerModel::press() {
    m_axis = 0;
    m_ignoring = false;
    if (m_snap) {
        // Too soon after a turn, the whole gesture is dropped: move and release check m_ignoring
        // too. A later press ends the snapshot early and drags the player's real pages.
        if (m_clock->now() - m_snapAt < ignoreSwipesFor) {
            m_ignoring = true;
            return false;
        }
        clearSnap();
    }
    return true;
}

void TrackPagerModel::move(double tx, double ty) {
    if (m_ignoring) return;
    // 0 is undecided, 1 horizontal, 2 vertical. The choice holds until release, so a curving
    // finger cannot switch axis.
    if (m_axis == 0)
        m_axis = nowplaying::lockAxis(tx, ty) == nowplaying::Axis::Horizontal ? 1 : 2;
    if (m_axis == 2) {
        Q_EMIT verticalMoved(ty);
        return;
    }
    const Triple pages = shown();
    setDx(nowplaying::pageOffset(tx, pages[0].has_value(), pages[2].has_value()), QStringLiteral("none"));
}

void TrackPagerModel::release(double tx, double ty, double vx, double vy) {
    const int axis = m_axis;
    m_axis = 0;
    if (m_ignoring) {
        m_ignoring = false;
        return;
    }
    if (axis == 2) {
        Q_EMIT verticalEnded(ty, nowplaying::predictedEnd(ty, vy));
        return;
    }
    // Released without a single move, so there is nothing to turn or spring back.
    if (axis == 0) return;
    const Triple pages = shown();
    switch (nowplaying::turnFor(tx, nowplaying::predictedEnd(tx, vx), m_pageStep, pages[0].has_value(),
                                pages[2].has_value())) {
    case nowplaying::Turn::Next: turn(true); break;
    case nowplaying::Turn::Previous: turn(false); break;
    case nowplaying::Turn::None: setDx(0, QStringLiteral("spring")); break;
    }
}

void TrackPagerModel::turn(bool toNext) {
    m_snap = shown();
    m_snapAt = m_clock->now();
    m_settled = false;
    Q_EMIT pagesChanged();
    setDx(toNext ? -m_pageStep : m_pageStep, QStringLiteral("turn"));
    // Each callback keeps its turn's number and does nothing once m_turnId has moved on.
    const quint64 turnId = ++m_turnId;
    m_stepTimer = m_clock->singleShot(stepAfter, [this, toNext, turnId] {
        if (!m_snap || turnId != m_turnId) return;
        Triple &s = *m_snap;
        // Going next, A B C becomes B C and an empty page. C takes the middle just as the offset
        // jumps back to 0, so the picture does not move.
        s = toNext ? Triple{s[1], s[2], std::nullopt} : Triple{std::nullopt, s[0], s[1]};
        m_settled = true;
        Q_EMIT pagesChanged();
        setDx(0, QStringLiteral("none"));
        // A fallback for when the player never reports the expected song. It is set before the
        // player steps, so a match reported during that call already cancels it.
        m_releaseTimer = m_clock->singleShot(releaseAfter, [this, turnId] {
            if (m_snap && turnId == m_turnId) clearSnap();
        });
        if (m_player) {
            if (toNext)
                m_player->next(false);
            else
                m_player->stepBack();
        }
    });
}

void TrackPagerModel::clearSnap() {
    m_snap.reset();
    m_settled = false;
    // Ends the turn's pending steps. Their handles stay until the next turn: this may run
    // inside one of them, which must not be destroyed while it runs.
    ++m_turnId;
    setDx(0, QStringLiteral("none"));
    Q_EMIT pagesChanged();
}

void TrackPagerModel::onCurrentChanged() {
    // Before the pages have shifted, the middle one is still the old song, so a match would mean
    // nothing. Afterwards equal ids, or no song on both sides, show that the player has caught up.
    if (m_settled && m_snap && m_player) {
        const std::optional<Song> &now = m_player->current();
        const std::optional<Song> &held = (*m_snap)[1];
        const bool same = (!now && !held) || (now && held && now->id() == held->id());
        if (same) {
            clearSnap();
            return;
        }
    }
    Q_EMIT pagesChanged();
}
