#pragma once

// An audio player that does nothing by itself: the test sets its status, position and
// duration, completes seeks and ends items by hand, and reads back the calls it received.

#include "platform/audioplayer.h"
#include "platform/mediacontrols.h"

#include <QList>
#include <QStringList>
#include <cmath>
#include <limits>

namespace fakes {

class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;

    ItemId replaceCurrentItem(const QUrl &url) override;
    ItemId currentItem() const override { return m_item; }
    ItemId setNextItem(const std::optional<QUrl> &url) override;
    ItemId nextItem() const override { return m_next; }
    void play() override { m_calls.append(QStringLiteral("play")); }
    void pause() override { m_calls.append(QStringLiteral("pause")); }
    TimeControlStatus timeControlStatus() const override { return m_status; }
    double currentTime() const override { return m_time; }
    double itemDuration() const override { return m_duration; }
    void seek(double seconds, std::function<void()> completion) override;
    void setVolume(double level) override { m_volume = level; }

    // The last level set; full until one is.
    double volume() const { return m_volume; }
    // "replace <url>", "play", "pause", "seek <seconds>" in the order received.
    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    QUrl itemUrl() const { return m_url; }
    // The item handed over to follow the current one; empty for none.
    QUrl nextUrl() const { return m_nextUrl; }
    // How many times a next item was handed over or taken back.
    int nextChanges() const { return m_nextChanges; }

    // Stores the status and reports it when it changes.
    void setStatus(TimeControlStatus status);
    void setItemDuration(double seconds) { m_duration = seconds; }
    // Moves the position and delivers one periodic tick for it.
    void tick(double seconds);
    // Seeks whose completion has not run yet.
    int pendingSeeks() const { return int(m_seeks.size()); }
    // Runs the oldest pending completion; the position is then the seek's target.
    void completeSeek();
    // Reports the end of an item; by default the current one.
    void endItem(ItemId item);
    void endItem() { endItem(m_item); }
    // The current item plays out: the next item takes over when one was handed over (and the
    // advance is reported), otherwise the end is reported.
    void playToEnd();

private:
    struct PendingSeek {
        double target;
        std::function<void()> completion;
    };
    ItemId m_item = 0;
    ItemId m_lastItem = 0;
    QUrl m_url;
    ItemId m_next = 0;
    QUrl m_nextUrl;
    int m_nextChanges = 0;
    TimeControlStatus m_status = TimeControlStatus::Paused;
    double m_time = std::numeric_limits<double>::quiet_NaN();
    double m_duration = std::numeric_limits<double>::quiet_NaN();
    QList<PendingSeek> m_seeks;
    QStringList m_calls;
    double m_volume = 1.0;
};

// Holds the last record it was given and counts the writes.
class FakeMediaControls : public MediaControls {
    Q_OBJECT
public:
    using MediaControls::MediaControls;

    void setNowPlaying(const std::optional<NowPlayingInfo> &info) override {
        m_info = info;
        ++m_writes;
    }
    std::optional<NowPlayingInfo> nowPlaying() const override { return m_info; }
    void setVolume(double level) override { m_volume = level; }
    double volume() const override { return m_volume; }
    void setModes(bool shuffle, const QString &repeatMode) override {
        m_shuffle = shuffle;
        m_repeatMode = repeatMode;
    }
    bool shuffle() const { return m_shuffle; }
    QString repeatMode() const { return m_repeatMode; }
    int writes() const { return m_writes; }

private:
    std::optional<NowPlayingInfo> m_info;
    int m_writes = 0;
    double m_volume = 1.0;
    bool m_shuffle = false;
    QString m_repeatMode;
};

} // namespace fakes
