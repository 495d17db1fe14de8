#pragma once

// The audio player the engine is written against: one item at a time, a time-control status,
// a periodic position observer and an end-of-item notice. The real one drives libmpv; tests
// use a fake they move by hand.

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class TimeControlStatus { Paused = 0, WaitingToPlay = 1, Playing = 2 };
    Q_ENUM(TimeControlStatus)

    // Identifies one loaded item, so a late end-of-item notice for an item that was already
    // replaced can be told apart from the current one. 0 means no item.
    using ItemId = quint64;

    static constexpr double periodicInterval = 0.25;

    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Replaces the current item with a new one for the URL (http(s) or file) and returns its
    // id. Does not start playback by itself; the status keeps its value until the item plays.
    virtual ItemId replaceCurrentItem(const QUrl &url) = 0;
    virtual ItemId currentItem() const = 0;
    // Hands over the item that follows the current one, so that its first sample follows the
    // current one's last: at the current item's end the player moves on by itself and reports
    // advancedToNext instead of itemDidPlayToEnd. A later call replaces the item handed over
    // before and nothing takes it back; replacing the current item drops it as well. Returns
    // the id the item will have, 0 for none.
    virtual ItemId setNextItem(const std::optional<QUrl> &url) = 0;
    virtual ItemId nextItem() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual TimeControlStatus timeControlStatus() const = 0;
    // Seconds; may be non-finite (no item, nothing known yet).
    virtual double currentTime() const = 0;
    // Seconds of the current item; non-finite while unknown or without an item.
    virtual double itemDuration() const = 0;
    // An exact seek (no tolerance). The completion runs on the main thread once the seek has
    // settled, whether or not it reached the target; it may never run when the item is
    // replaced first.
    virtual void seek(double seconds, std::function<void()> completion) = 0;
    // The listener's level, 0 (silent) to 1 (full), for every item from now on, handed over
    // ones included. Kept for an engine that has not started yet and applied when it does.
    virtual void setVolume(double level) = 0;

Q_SIGNALS:
    // Every change of timeControlStatus(), delivered on the main thread.
    void timeControlStatusChanged(AudioPlayer::TimeControlStatus status);
    // Every periodicInterval seconds of the item's timeline while it plays, and whenever time
    // jumps or playback starts or stops. Main thread.
    void periodicTime(double seconds);
    // The item played to its end, and no next item was handed over. Main thread.
    void itemDidPlayToEnd(AudioPlayer::ItemId item);
    // The item handed over with setNextItem is now the current one: its audio starts. Main
    // thread.
    void advancedToNext(AudioPlayer::ItemId item);
};
