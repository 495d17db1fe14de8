/*
 * Turns raw drag distances, times and mode names into what the now-playing views show and decide.
 * The namespace functions keep no state and answer from their arguments alone; the class methods
 * below convert QML's integers, maps and object pointers before passing them on. A released drag
 * goes through predictedEnd first, and the result is weighed beside the raw distance in pullCloses
 * or turnFor. Only the shuffle and repeat methods change anything: the player first, then the
 * saved settings.
 */
#include "nowplayingrules.h"

#include "catalog/formatting.h"
#include "nowplayingtext.h"
#include "playback/player.h"
#include "store/appstore.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace nowplaying {

double predictedEnd(double translation, double velocity) {
    // A drag of 100 released at 400 per second gives 100 + 400 * 0.25 = 200; a velocity against
    // the drag pulls the result back.
    return translation + velocity * coastSeconds;
}

SliderView slider(bool dragging, double dragValue, double currentTime, double duration) {
    SliderView view;
    // A NaN, infinite or negative duration counts as 0, which keeps the remaining time at 0 and an
    // undragged slider at its start.
    const double known = std::isfinite(duration) && duration > 0 ? duration : 0;
    if (dragging) {
        view.value = std::clamp(dragValue, 0.0, 1.0);
        // The times follow the thumb, not playback: 0.25 of a 200 second song shows 50 elapsed and
        // 150 remaining.
        view.elapsed = view.value * known;
    } else {
        view.value = progress(currentTime, known);
        // Not capped at the duration: at 205 of 200 seconds this stays 205, while the remaining
        // time stops at 0.
        view.elapsed = std::isfinite(currentTime) ? std::max(currentTime, 0.0) : 0;
    }
    view.elapsedText = clockText(view.elapsed);
    view.durationText = clockText(known);
    view.remainingText = QStringLiteral("-") + clockText(std::max(0.0, known - view.elapsed));
    return view;
}

double seekTarget(double dragValue, double duration) {
    if (!std::isfinite(duration) || duration <= 0) return 0;
    return std::clamp(dragValue, 0.0, 1.0) * duration;
}

double progress(double currentTime, double duration) {
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(currentTime)) return 0;
    return std::clamp(currentTime / duration, 0.0, 1.0);
}

QString playSymbol(const QString &state, bool mini) {
    const bool running = state == QLatin1String("playing") || (mini && state == QLatin1String("loading"));
    return running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

bool showsSpinner(const QString &state) {
    return state == QLatin1String("loading");
}

QString repeatSymbol(const QString &repeatMode) {
    return repeatMode == QLatin1String("one") ? QStringLiteral("repeat.1") : QStringLiteral("repeat");
}

bool repeatLit(const QString &repeatMode) {
    return repeatMode != QLatin1String("off");
}

QString volumeSymbol(double volume, bool muted) {
    // The negated test also catches NaN, which volume <= 0 would let through.
    if (muted || !(volume > 0)) return QStringLiteral("speaker.slash.fill");
    return volume <= 0.5 ? QStringLiteral("speaker.wave.1.fill") : QStringLiteral("speaker.wave.3.fill");
}

QString volumeText(double volume, bool muted) {
    if (muted) return QStringLiteral("muted");
    // Rounded because 0.29 * 100 lands just under 29 and would truncate to 28. NaN is handled
    // first since clamp passes it on.
    const int percent = std::isnan(volume) ? 0 : int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
    return QStringLiteral("volume %1%").arg(percent);
}

bool pullCloses(double translation, double predicted) {
    // Either a long pull or a quick flick is enough: 40 at 1200 per second predicts 340 and
    // closes.
    return translation > pullCloseDistance || predicted > pullClosePredicted;
}

Axis lockAxis(double dx, double dy) {
    // A tie, including no movement at all, counts as vertical.
    return std::abs(dy) < std::abs(dx) ? Axis::Horizontal : Axis::Vertical;
}

double pageOffset(double translation, bool hasPrevious, bool hasNext) {
    const bool towardMissing = (translation > 0 && !hasPrevious) || (translation < 0 && !hasNext);
    return towardMissing ? translation * 0.25 : translation;
}

Turn turnFor(double translation, double predicted, double pageStep, bool hasPrevious, bool hasNext) {
    // With a page step of 400 the limits are 120 dragged or 240 predicted, so -50 at -800 per
    // second predicts -250 and turns to the next page.
    if ((translation < -0.3 * pageStep || predicted < -0.6 * pageStep) && hasNext) return Turn::Next;
    if ((translation > 0.3 * pageStep || predicted > 0.6 * pageStep) && hasPrevious) return Turn::Previous;
    return Turn::None;
}

} // namespace nowplaying

namespace {

QString stateName(int state) {
    switch (Player::State(state)) {
    case Player::State::Loading: return QStringLiteral("loading");
    case Player::State::Playing: return QStringLiteral("playing");
    case Player::State::Paused: return QStringLiteral("paused");
    // Idle, like a number matching none of the cases, falls out of the switch to the return below.
    case Player::State::Idle: break;
    }
    return QStringLiteral("idle");
}

// The settings as they are, with one of the player's modes written into them, saved.
template <typename Write> void keepMode(AppStore &store, Write write) {
    Settings settings = store.settings();
    write(settings);
    store.setSettings(settings);
    store.saveSettings();
}

} // namespace

QVariantMap NowPlaying::slider(bool dragging, double dragValue, double currentTime, double duration) const {
    // The qualifier is required: inside the class the plain name finds this method, not the free
    // function.
    const auto view = nowplaying::slider(dragging, dragValue, currentTime, duration);
    return {{QStringLiteral("value"), view.value},
            {QStringLiteral("elapsed"), view.elapsed},
            {QStringLiteral("elapsedText"), view.elapsedText},
            {QStringLiteral("durationText"), view.durationText},
            {QStringLiteral("remainingText"), view.remainingText}};
}

QString NowPlaying::playSymbol(int state, bool mini) const {
    return nowplaying::playSymbol(stateName(state), mini);
}

bool NowPlaying::showsSpinner(int state) const {
    return nowplaying::showsSpinner(stateName(state));
}

QString NowPlaying::subtitle(const QVariantMap &song) const {
    // A temporary song carries just the fields the subtitle reads, so QML maps get the same
    // wording as real songs.
    Song s;
    s.setAuthor(song.value(QStringLiteral("author")).toString());
    const QString era = song.value(QStringLiteral("era")).toString();
    if (!era.isEmpty()) s.setEra(era);
    const QString eraKey = song.value(QStringLiteral("eraKey")).toString();
    if (!eraKey.isEmpty()) s.setEraKey(eraKey);
    return NowPlayingText::subtitle(s);
}

void NowPlaying::toggleShuffle(QObject *player, QObject *store) const {
    auto *p = qobject_cast<Player *>(player);
    auto *s = qobject_cast<AppStore *>(store);
    // Both casts are checked before anything changes, so the player never switches without the
    // setting being kept.
    if (!p || !s) return;
    const bool on = !p->shuffle();
    p->setShuffle(on);
    keepMode(*s, [on](Settings &settings) { settings.shuffle = on; });
}

void NowPlaying::cycleRepeat(QObject *player, QObject *store) const {
    auto *p = qobject_cast<Player *>(player);
    auto *s = qobject_cast<AppStore *>(store);
    if (!p || !s) return;
    p->cycleRepeat();
    // The capture reads the mode after the player has stepped, so the new mode is what gets saved.
    keepMode(*s, [mode = p->repeatMode()](Settings &settings) { settings.repeatMode = mode; });
}
