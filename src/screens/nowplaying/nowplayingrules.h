#pragma once

// The rules of the now-playing views: what the slider and its times show, how the transport's
// mode buttons look, when a pull closes the screen, and how a drag on the artwork pager turns
// pages. Plain functions, so they are tested as tables; the `NowPlaying` singleton hands them
// to QML.

#include "playback/volume.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nowplaying {

// How far a drag would have gone had the finger let go and the motion coasted to a stop.
// The coasting time stands in for a touch screen's deceleration.
constexpr double coastSeconds = 0.25;
double predictedEnd(double translation, double velocity);

// The slider and the two times below it.
struct SliderView {
    double value = 0;   // 0…1
    double elapsed = 0; // seconds, as the left time shows it
    QString elapsedText;
    QString durationText;
    QString remainingText; // "-m:ss", for the transport bar
};
SliderView slider(bool dragging, double dragValue, double currentTime, double duration);
// Where releasing the slider seeks to.
double seekTarget(double dragValue, double duration);
// The share of the song played, for the mini player's capsule; 0 without a duration.
double progress(double currentTime, double duration);

// "pause.fill" / "play.fill"; the mini player counts loading as playing, the full screen
// shows a spinner instead (`showsSpinner`).
QString playSymbol(const QString &state, bool mini);
bool showsSpinner(const QString &state);
QString repeatSymbol(const QString &repeatMode);
bool repeatLit(const QString &repeatMode);
// The speaker beside the volume slider: struck through when nothing is heard (muted or at 0),
// then one wave up to half and three above it.
QString volumeSymbol(double volume, bool muted);
// What the volume control's tooltip and screen reader say: "muted" or "volume 40%".
QString volumeText(double volume, bool muted);

// Pulling the screen down.
constexpr double pullMinimum = 8;
constexpr double pagerMinimum = 10;
constexpr double pullCloseDistance = 140;
constexpr double pullClosePredicted = 320;
bool pullCloses(double translation, double predicted);

// The artwork pager.
enum class Axis { Undecided, Horizontal, Vertical };
Axis lockAxis(double dx, double dy);
// The pages' offset for a horizontal drag: a quarter of the finger's way toward a side
// without a song.
double pageOffset(double translation, bool hasPrevious, bool hasNext);
enum class Turn { None, Next, Previous };
Turn turnFor(double translation, double predicted, double pageStep, bool hasPrevious, bool hasNext);

} // namespace nowplaying

class NowPlaying : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // { value, elapsed, elapsedText, durationText }
    Q_INVOKABLE QVariantMap slider(bool dragging, double dragValue, double currentTime, double duration) const;
    Q_INVOKABLE double seekTarget(double dragValue, double duration) const {
        return nowplaying::seekTarget(dragValue, duration);
    }
    Q_INVOKABLE double progress(double currentTime, double duration) const {
        return nowplaying::progress(currentTime, duration);
    }
    Q_INVOKABLE QString playSymbol(int state, bool mini) const;
    Q_INVOKABLE bool showsSpinner(int state) const;
    Q_INVOKABLE QString repeatSymbol(const QString &mode) const { return nowplaying::repeatSymbol(mode); }
    Q_INVOKABLE bool repeatLit(const QString &mode) const { return nowplaying::repeatLit(mode); }
    // The volume slider's grid, the player's own step.
    Q_PROPERTY(double volumeStep READ volumeStep CONSTANT)
    double volumeStep() const { return volume::stepSize; }
    Q_INVOKABLE QString volumeSymbol(double volume, bool muted) const { return nowplaying::volumeSymbol(volume, muted); }
    Q_INVOKABLE QString volumeText(double volume, bool muted) const { return nowplaying::volumeText(volume, muted); }
    Q_INVOKABLE double predictedEnd(double translation, double velocity) const {
        return nowplaying::predictedEnd(translation, velocity);
    }
    Q_INVOKABLE bool pullCloses(double translation, double predicted) const {
        return nowplaying::pullCloses(translation, predicted);
    }
    Q_INVOKABLE QString subtitle(const QVariantMap &song) const;
    // Flips shuffle and keeps the choice in the settings.
    Q_INVOKABLE void toggleShuffle(QObject *player, QObject *store) const;
    // Steps the repeat mode and keeps it in the settings.
    Q_INVOKABLE void cycleRepeat(QObject *player, QObject *store) const;
};
