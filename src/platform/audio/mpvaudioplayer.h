#pragma once

// The audio player on libmpv. One mpv instance for the life of the object, started on the pool
// once prepare() is called (the app does so after its first frame, so loading the engine's
// libraries does not hold up the window), or at the first call that needs it. Every mpv event
// is handled on the main thread, where the wakeup callback posts the drain.

#include "platform/audioplayer.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

struct mpv_handle;
struct mpv_event;

class MpvAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    // audioOutput picks mpv's output driver ("null" in tests and benchmarks); empty keeps
    // mpv's own choice.
    explicit MpvAudioPlayer(const QString &audioOutput = {}, QObject *parent = nullptr);
    // With further mpv options by name, for outputs that need them (a file to write to).
    MpvAudioPlayer(const QString &audioOutput, const QList<QPair<QByteArray, QByteArray>> &options,
                   QObject *parent = nullptr);
    ~MpvAudioPlayer() override;

    // Starts the engine on the pool, if it has not started yet.
    void prepare();

    // False when mpv could not be created; the player then accepts every call and never plays.
    // Waits for the engine's start.
    bool isValid() const;

    ItemId replaceCurrentItem(const QUrl &url) override;
    ItemId currentItem() const override { return m_heard ? m_heard->item : m_current; }
    ItemId setNextItem(const std::optional<QUrl> &url) override;
    ItemId nextItem() const override { return m_next; }
    void play() override;
    void pause() override;
    TimeControlStatus timeControlStatus() const override { return m_status; }
    double currentTime() const override;
    double itemDuration() const override { return m_heard ? m_heard->duration : m_duration; }
    void seek(double seconds, std::function<void()> completion) override;
    void setVolume(double level) override;

private:
    struct Seek {
        quint64 reply = 0; // 0 while held back until the item has loaded
        bool accepted = false;
        std::function<void()> completion;
    };

    static mpv_handle *startEngine(const QByteArray &output, const QList<QPair<QByteArray, QByteArray>> &extra);
    // Takes over the started engine, once; later calls return at once.
    void adoptEngine() const;
    // The engine, waiting for its start; null when it could not be made.
    mpv_handle *engine();
    static void wakeup(void *self);
    void drain();
    void handle(const mpv_event &event);
    void onPropertyChange(quint64 id, const void *data, int format);
    void onCommandReply(quint64 reply, int error, const void *result);

    bool currentIsRunning() const;
    bool currentIsLoaded() const;
    void sendPause(bool paused);
    void sendVolume();
    void issueSeek(double seconds);
    // Sends the seek asked for before the item had loaded, if there is one.
    void issueHeldSeek();
    // Runs and forgets the completions of the seeks that match; true when there were any.
    bool settleSeeks(const std::function<bool(const Seek &)> &which);
    void refreshTime();
    void refreshDuration();
    void reachedEnd();
    void updateStatus();
    // The entry handed over ahead started: it is the current item from now on, and is reported
    // so once the last item's buffered end has been heard.
    void takeOver(qint64 entry);
    void announceSwitch();
    QByteArray target(const QUrl &url) const;

    QByteArray m_output;
    QList<QPair<QByteArray, QByteArray>> m_extra;
    mutable bool m_started = false;
    mutable bool m_adopted = false;
    QFuture<mpv_handle *> m_start;
    QFutureWatcher<mpv_handle *> m_startWatcher;
    mutable mpv_handle *m_mpv = nullptr;
    std::atomic<bool> m_wakePosted{false};
    QTimer m_ticker;

    TimeControlStatus m_status = TimeControlStatus::Paused;
    bool m_playRequested = false;
    double m_volume = 1.0;

    ItemId m_lastItem = 0;
    ItemId m_current = 0;
    ItemId m_next = 0;          // handed over to follow m_current; 0 for none
    qint64 m_nextEntry = 0;     // its playlist entry, once mpv has said which
    bool m_handingOver = false; // m_current ended and m_next is about to start

    // After a hand-over mpv has moved on while the end of the last item still sounds from the
    // output buffer; until it has, that item is what the player reports.
    struct Heard {
        ItemId item = 0;
        double time = 0; // its position when the clock below last started
        double duration = 0;
        bool running = false;
    };
    std::optional<Heard> m_heard;
    QElapsedTimer m_heardClock;
    QTimer m_switchTimer;
    QElapsedTimer m_timePosClock; // since mpv last reported a position
    quint64 m_lastReply = 0;
    QHash<quint64, ItemId> m_loadReplies; // loadfile reply id -> item
    qint64 m_currentEntry = 0;            // entry of m_current, once mpv has said which
    qint64 m_runningEntry = 0;            // entry mpv started last
    qint64 m_loadedEntry = 0;             // entry whose file has loaded
    bool m_restarted = false;             // the running entry has begun to play out

    // Last values mpv reported; never guessed locally, so a change mpv coalesced away is not lost.
    bool m_coreIdle = true;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    bool m_eof = false;

    static constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    double m_timePos = unknown;
    double m_duration = unknown;
    bool m_endReported = false;

    std::vector<Seek> m_seeks;
    double m_heldSeek = 0;
    bool m_draining = false;
};
