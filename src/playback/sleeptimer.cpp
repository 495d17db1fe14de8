/*
 * Stops playback after a number of minutes, at the end of the song or at the end of the queue, and
 * lowers the sound as the end nears. A choice in minutes runs on its own chain of one-shot timers
 * and pauses the player at the deadline. The other two follow the player's signals and set its
 * hold, so the player stops itself and reports heldAtEnd. Both ways meet in update(), which sets
 * the fade and the time left, and in finish(), which undoes both the fade and the hold.
 */
#include "playback/sleeptimer.h"

#include "catalog/formatting.h"
#include "playback/player.h"
#include "store/appstore.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace sleeptimer {

// Keys must match exactly. "off" yields nothing here, because choose() handles it before asking.
std::optional<Choice> choiceFor(const QString &key) {
    if (key == QLatin1String("song")) return Choice{Kind::EndOfSong, 0};
    if (key == QLatin1String("queue")) return Choice{Kind::EndOfQueue, 0};
    for (int minutes : {15, 30, 45, 60})
        if (key == QString::number(minutes)) return Choice{Kind::Minutes, minutes};
    return std::nullopt;
}

QString keyOf(Choice choice) {
    switch (choice.kind) {
    case Kind::EndOfSong:
        return QStringLiteral("song");
    case Kind::EndOfQueue:
        return QStringLiteral("queue");
    case Kind::Minutes:
        return QString::number(choice.minutes);
    case Kind::Off:
        break;
    }
    return QStringLiteral("off");
}

// Full level until fadeSeconds are left, then a straight line down to 0: half of fadeSeconds left
// gives 0.5. An unknown time (NaN) does not fade.
double fadeFactor(double left) {
    if (std::isnan(left)) return 1.0;
    return std::clamp(left / fadeSeconds, 0.0, 1.0);
}

// Rounds up, so 0.2 seconds left still counts as 1 and zero appears only when the time is gone.
QString countdownText(double left) {
    return clockText(std::ceil(std::max(left, 0.0)));
}

} // namespace sleeptimer

using sleeptimer::Kind;

SleepTimer::SleepTimer(Player &player, Clock &clock, QObject *parent)
    : QObject(parent), m_player(player), m_clock(clock) {
    // The song and queue choices follow the player's position; the queue's rest is counted
    // again only when the queue, its place, its modes or the catalog change, not at each tick.
    connect(&m_player, &Player::neighboursChanged, this, [this] {
        if (m_choice.kind == Kind::EndOfQueue) m_queueRest.reset();
    });
    // Connected after the reset above, and Qt calls slots in the order of connection: on
    // neighboursChanged the old rest is dropped first, then update() counts it anew.
    for (auto signal : {&Player::currentTimeChanged, &Player::durationChanged, &Player::neighboursChanged})
        connect(&m_player, signal, this, [this] {
            if (m_choice.kind == Kind::EndOfSong || m_choice.kind == Kind::EndOfQueue) update();
        });
    connect(&m_player, &Player::heldAtEnd, this, [this] {
        if (m_choice.kind == Kind::EndOfSong || m_choice.kind == Kind::EndOfQueue) finish(Ending::Held);
    });
}

SleepTimer::~SleepTimer() = default;

QString SleepTimer::remainingText() const {
    return active() && m_known ? sleeptimer::countdownText(m_remaining) : QString();
}

QVariantList SleepTimer::choices() const {
    static const std::pair<const char *, const char *> offered[] = {
        {"song", "after this song"}, {"15", "in 15 minutes"}, {"30", "in 30 minutes"},
        {"45", "in 45 minutes"},     {"60", "in 60 minutes"}, {"queue", "at the end of the queue"},
    };
    QVariantList list;
    const QString running = choice();
    for (const auto &[key, label] : offered)
        list.append(QVariantMap{{QStringLiteral("key"), QLatin1String(key)},
                                {QStringLiteral("label"), QLatin1String(label)},
                                {QStringLiteral("checked"), running == QLatin1String(key)}});
    if (active()) {
        list.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("divider")}});
        list.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("off")},
                                {QStringLiteral("label"), QStringLiteral("turn off sleep timer")},
                                {QStringLiteral("checked"), false}});
    }
    return list;
}

QString SleepTimer::menuLabel() const {
    if (!active()) return QStringLiteral("sleep timer");
    const QString left = remainingText();
    return QStringLiteral("sleep timer · ") + (left.isEmpty() ? QStringLiteral("on") : left);
}

QString SleepTimer::spokenText() const {
    if (!active()) return QString();
    const QString left = remainingText();
    return left.isEmpty() ? QStringLiteral("sleep timer on")
                          : QStringLiteral("sleep timer, stops in ") + left;
}

// An unknown key leaves a running timer as it was. A valid one replaces it: the pending tick and
// the cached rest of the old choice go first.
void SleepTimer::choose(const QString &key) {
    if (key == QLatin1String("off")) {
        cancel();
        return;
    }
    const std::optional<sleeptimer::Choice> chosen = sleeptimer::choiceFor(key);
    if (!chosen) return;
    m_tick.reset();
    m_queueRest.reset();
    m_choice = *chosen;
    if (m_choice.kind == Kind::Minutes) {
        // Lets go of a hold that an earlier song or queue choice may have set; minutes end by a
        // pause instead.
        m_player.setHoldAtEnd(false);
        m_deadline = m_clock.now() + m_choice.minutes * 60.0;
        scheduleTick();
    } else {
        update();
    }
    Q_EMIT choiceChanged();
    Q_EMIT remainingChanged();
}

void SleepTimer::cancel() {
    if (!active()) return;
    finish(Ending::Cancelled);
}

// The choice is cleared before the player is touched, so signals it sends while pausing do not
// lead back into update(). ranOut is left out for a cancelled timer.
void SleepTimer::finish(Ending how) {
    m_tick.reset();
    m_choice = {};
    m_known = false;
    // Paused first, so the level coming back is not heard before the next play.
    if (how == Ending::Pause) m_player.pause();
    m_player.setFade(1.0);
    m_player.setHoldAtEnd(false);
    m_remaining = 0;
    Q_EMIT choiceChanged();
    Q_EMIT remainingChanged();
    if (how != Ending::Cancelled) Q_EMIT ranOut();
}

// Audio without a usable length gives nothing rather than 0, which would silence the song through
// the fade.
std::optional<double> SleepTimer::songLeft() const {
    const double duration = m_player.duration();
    if (!std::isfinite(duration) || duration <= 0) return std::nullopt;
    return std::max(duration - m_player.currentTime(), 0.0);
}

// For the queue choice, the last entry counts as the end even under repeat all: in a queue of
// five, index 4 gives 5 >= 5.
bool SleepTimer::stopsAfterThisSong() const {
    if (m_choice.kind == Kind::EndOfSong) return true;
    // Repeating one song, the queue never moves on: its end is the end of this play.
    return m_player.repeatMode() == QLatin1String("one") || m_player.qIndex() + 1 >= m_player.queue().size();
}

// Sums the entries after the current one; a song the catalog lacks adds nothing. update() caches
// the sum, as it runs at each position change.
double SleepTimer::queueRest() const {
    double rest = 0;
    if (!m_player.store()) return rest;
    // By the catalog's lengths: the audio's own are known only once each song loads.
    const QList<qint64> &queue = m_player.queue();
    for (qsizetype i = m_player.qIndex() + 1; i < queue.size(); ++i)
        if (const Song *entry = m_player.store()->byId().find(queue.at(i))) rest += double(entry->dur());
    return rest;
}

void SleepTimer::update() {
    double left = 0;
    bool known = true;
    if (m_choice.kind == Kind::Minutes) {
        left = std::max(m_deadline - m_clock.now(), 0.0);
    } else {
        const bool last = stopsAfterThisSong();
        // Set again on each update, because a change to the queue can make the current song the
        // last one or stop it from being so.
        m_player.setHoldAtEnd(last);
        const std::optional<double> song = songLeft();
        known = song.has_value();
        left = song.value_or(0);
        // With 30 seconds of this song left and 200 in later entries, 230 remain.
        if (!last) {
            if (!m_queueRest) m_queueRest = queueRest();
            left += *m_queueRest;
        }
    }
    // A length not known yet is no reason to go quiet.
    m_player.setFade(known ? sleeptimer::fadeFactor(left) : 1.0);
    if (known != m_known) {
        m_known = known;
        m_remaining = -1; // the text changes even where the seconds do not
    }
    setRemaining(std::ceil(left));
}

// update() passes whole seconds, so listeners hear of a new count and not of each tick.
void SleepTimer::setRemaining(double seconds) {
    if (m_remaining == seconds) return;
    m_remaining = seconds;
    Q_EMIT remainingChanged();
}

// Each tick updates and then sets the next one, until the deadline ends the chain. Resetting
// m_tick stops it early.
void SleepTimer::scheduleTick() {
    const double left = m_deadline - m_clock.now();
    // A hair before the deadline is the deadline: a wait that short may not move the clock.
    if (left <= 1e-3) {
        finish(Ending::Pause);
        return;
    }
    update();
    // The countdown's shown second ends when the time left reaches the whole second below.
    const double toNextSecond = left - (std::ceil(left) - 1);
    // Before the fade, the wait ends at the next whole second or at the start of the fade,
    // whichever comes first. With 90.4 seconds left and the fade further off, it is 90.4 - 90 =
    // 0.4; at exactly 90 it is 1. During the fade the steps are fadeStep long, the last one cut to
    // the time left.
    const double wait = left > sleeptimer::fadeSeconds
                            ? std::min(left - sleeptimer::fadeSeconds, toNextSecond)
                            : std::min(sleeptimer::fadeStep, left);
    m_tick = m_clock.singleShot(wait, [this] { scheduleTick(); });
}
