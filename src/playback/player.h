#pragma once

// The one playback controller: mirrors the audio player into observable state, decides which
// song plays now and next, counts plays and feeds the desktop's media controls. Main thread
// only; created once and kept for the whole run.

#include "store/appstore.h"
#include "catalog/song.h"
#include "platform/audioplayer.h"
#include "platform/clock.h"
#include "playback/artwork/accent.h"
#include "playback/savedqueue.h"
#include "playback/scrob.h"
#include "playback/sleeptimer.h"
#include "playback/volume.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

class ImageLoader;
class AppLifecycle;
class MediaControls;
class QTemporaryDir;

// The song fields screens read, as the player hands its songs to QML; empty for none.
QVariantMap songMap(const std::optional<Song> &song);

class Player : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap current READ currentMap NOTIFY currentChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QVariantList queue READ queueList NOTIFY queueChanged)
    Q_PROPERTY(int qIndex READ qIndex NOTIFY qIndexChanged)
    Q_PROPERTY(QVariantList queueSource READ queueSourceList NOTIFY queueSourceChanged)
    Q_PROPERTY(int qAt READ qAt NOTIFY qAtChanged)
    Q_PROPERTY(QString ctxLabel READ ctxLabel NOTIFY ctxLabelChanged)
    Q_PROPERTY(bool shuffle READ shuffle WRITE setShuffle NOTIFY shuffleChanged)
    Q_PROPERTY(QString repeatMode READ repeatMode WRITE setRepeatMode NOTIFY repeatModeChanged)
    Q_PROPERTY(bool autoplay READ autoplay WRITE setAutoplay NOTIFY autoplayChanged)
    Q_PROPERTY(Accent accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(QImage artwork READ artwork NOTIFY artworkChanged)
    Q_PROPERTY(QImage backdrop READ backdrop NOTIFY backdropChanged)
    Q_PROPERTY(bool isSeeking READ isSeeking NOTIFY isSeekingChanged)
    Q_PROPERTY(double clockStamp READ clockStamp NOTIFY clockStampChanged)
    // The neighbours the track pager shows; empty maps when there is none.
    Q_PROPERTY(QVariantMap prevSong READ prevSongMap NOTIFY neighboursChanged)
    Q_PROPERTY(QVariantMap nextSong READ nextSongMap NOTIFY neighboursChanged)
    // The listener's level, 0…1, kept while muted.
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(SleepTimer *sleepTimer READ sleepTimer CONSTANT)

public:
    enum class State { Idle, Loading, Playing, Paused };
    Q_ENUM(State)

    // Shown as the album where a song has no era.
    static const QString fallbackAlbum;
    static constexpr double countAfterSeconds = 5;
    static constexpr double previousRestartsAfter = 3;
    static constexpr double seekGuardSeconds = 1.5;
    static constexpr double seekSettleDistance = 0.75;
    static constexpr int autoplayPicks = 10;
    static constexpr int stampEveryTicks = 16;

    // controls may be null: the player then works without a now-playing service.
    Player(AudioPlayer &av, MediaControls *controls, Clock &clock, QObject *parent = nullptr);
    ~Player() override;

    void setStore(AppStore *store);
    AppStore *store() const { return m_store; }
    // Decides whether a pause signs the listening card off; null counts as the foreground.
    void setLifecycle(AppLifecycle *lifecycle);
    // Where artwork comes from; without a loader every song shows the default look.
    void setImageLoader(ImageLoader *loader);
    // Randomness of shuffle and autoplay, fixed for reproducible runs.
    void setRandomSeed(quint32 seed) { m_random.seed(seed); }

    const std::optional<Song> &current() const { return m_current; }
    bool hasCurrent() const { return m_current.has_value(); }
    QVariantMap currentMap() const;
    State state() const { return m_state; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    // The audio player's position when it knows one, else the last published one.
    double livePosition() const;

    const QList<qint64> &queue() const { return m_queue; }
    int qIndex() const { return m_qIndex; }
    const QList<qint64> &queueSource() const { return m_queueSource; }
    int qAt() const { return m_qAt; }
    QString ctxLabel() const { return m_ctxLabel; }
    bool shuffle() const { return m_shuffle; }
    QString repeatMode() const { return m_repeatMode; }
    // Plain assignments, as the shell applies the saved settings: nothing is rebuilt.
    void setRepeatMode(const QString &mode);
    void assignShuffle(bool on) { setShuffleFlag(on); }
    bool autoplay() const { return m_autoplay; }
    void setAutoplay(bool on);
    QVariantList queueList() const;
    QVariantList queueSourceList() const;

    Accent accent() const { return m_accent; }
    const QImage &artwork() const { return m_artwork; }
    const QImage &backdrop() const { return m_backdrop; }
    bool isSeeking() const { return m_isSeeking; }
    double clockStamp() const { return m_clockStamp; }
    bool counted() const { return m_counted; }
    qint64 syncTick() const { return m_syncTick; }
    const std::optional<Scrob> &scrob() const { return m_scrob; }

    std::optional<Song> prevSong() const;
    std::optional<Song> nextSong() const;
    QVariantMap prevSongMap() const;
    QVariantMap nextSongMap() const;

    // The queue, its modes and the position in the current song, as kept between runs.
    SavedQueue savedQueue() const;
    // Brings a kept queue back, paused at its position, once the catalog is in. Does nothing
    // when something was started already or no entry is left in the catalog.
    void restoreQueue(const SavedQueue &saved);

    // Engine.
    void loadTrack(qint64 id, bool startPlaying);
    Q_INVOKABLE void seek(double seconds);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();

    // Queue.
    void play(const QList<Song> &items, int index, const QString &label);
    // The same for songs given by their ids, so a long list need not be copied song by song.
    void play(const QList<qint64> &ids, int index, const QString &label);
    Q_INVOKABLE void next(bool trackEnded = false);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void stepBack();
    Q_INVOKABLE void jumpTo(int index);
    // Another version of the current song takes its place in the queue and plays from
    // position, playing or paused as the current one was. It counts as a play once it has
    // been heard for countAfterSeconds from there.
    void switchVersion(qint64 id, double position);
    Q_INVOKABLE void removeFromQueue(int index);
    // List-move semantics: destination is an index of the list before the move.
    Q_INVOKABLE void moveInQueue(const QList<int> &offsets, int destination);
    Q_INVOKABLE void playNext(qint64 id);
    Q_INVOKABLE void addToQueue(qint64 id);
    Q_INVOKABLE void queueInLine(qint64 id);
    Q_INVOKABLE void setShuffle(bool on);
    Q_INVOKABLE void cycleRepeat();

    // Volume. A value that is not a number is ignored; others are clamped to 0…1.
    double volume() const { return m_level.volume; }
    void setVolume(double volume);
    bool muted() const { return m_level.muted; }
    void setMuted(bool muted);
    // Steps of volume::stepSize; a step up lifts a mute.
    Q_INVOKABLE void stepVolume(int steps);
    Q_INVOKABLE void toggleMute();
    // A wheel turned over a volume control, in Qt's angle delta (120 a notch).
    Q_INVOKABLE void wheelVolume(int angleDelta);
    // A share of the listener's level, 0…1, for a fade: only what the audio player plays
    // changes, never the level kept or the one the desktop shows.
    void setFade(double factor);
    double fade() const { return m_fade; }

    // Sleep timer.
    SleepTimer *sleepTimer() const { return m_sleep.get(); }
    // While held, the end of the current song plays nothing after it: the player moves to the
    // entry that would follow and waits there, paused at its start (at the end of the queue,
    // or repeating one song, the song that ended waits at its start), then says heldAtEnd.
    void setHoldAtEnd(bool hold);
    bool holdsAtEnd() const { return m_holdAtEnd; }

    // Audio-player events; public so the platform glue and tests can drive them.
    void periodicTick(double seconds);
    void onTimeControlChange(AudioPlayer::TimeControlStatus status);
    void onItemEnd(AudioPlayer::ItemId item);
    // The item handed to the audio player ahead of time took over at the end of the last one.
    void onAdvanced(AudioPlayer::ItemId item);

Q_SIGNALS:
    void currentChanged();
    void stateChanged();
    void currentTimeChanged();
    void durationChanged();
    void queueChanged();
    void qIndexChanged();
    void queueSourceChanged();
    void qAtChanged();
    void ctxLabelChanged();
    void shuffleChanged();
    void repeatModeChanged();
    void autoplayChanged();
    void accentChanged();
    void artworkChanged();
    void backdropChanged();
    void isSeekingChanged();
    void clockStampChanged();
    void neighboursChanged();
    void volumeChanged();
    void mutedChanged();
    void heldAtEnd();

private:
    void setCurrent(const Song &song);
    void setState(State state);
    void setCurrentTime(double seconds);
    void setDuration(double seconds);
    void setQueue(const QList<qint64> &queue);
    void setQIndex(int index);
    void setQueueState(const QList<qint64> &queue, int index);
    void setQueueSource(const QList<qint64> &source);
    void setQAt(int at);
    void setCtxLabel(const QString &label);
    void setShuffleFlag(bool on);
    void setAccent(const Accent &accent);
    void setArtwork(const QImage &image);
    void setBackdrop(const QImage &image);
    void setIsSeeking(bool seeking);
    void setClockStamp(double stamp);
    // Hands what is heard to the audio player and the media controls when it changes.
    void setLevel(volume::Level level);
    void onVolumeCommand(double level);
    // What the audio player plays at: the listener's level under the fade.
    double outputLevel() const { return volume::heard(m_level) * m_fade; }
    // The end of the current song while held.
    void holdAfterEnd();

    // The shown song is the loaded audio item; false before any load and for a song that
    // could not be loaded, whose predecessor may still be held (paused) by the audio player.
    bool hasItem() const { return !m_current || m_item != 0; }
    // A song without a playable address: nothing sounds, counts or is reported for it.
    void showUnplayable();

    // What a load has in common with a song that took over without one: the clock, the
    // listening record, presence, artwork, the now-playing record and the next hand-over.
    void afterLoad(const Song &song);

    // The song that follows the current one without a gap, handed to the audio player ahead
    // of time: what next(true) would load, kept in step with the queue and its modes.
    struct HandOver {
        AudioPlayer::ItemId item = 0;
        int index = -1; // the queue entry it stands for
        Song song;
        QUrl url;
        bool repeatOne = false; // the current song again, heard as the same load
        QList<qint64> appended; // the automatic extension it starts, appended when it plays
    };
    std::optional<HandOver> upcoming() const;
    // Runs once the current operation is over, so a burst of queue changes hands over once.
    // Whatever changed may change the songs the automatic extension would draw from.
    void scheduleHandOver() {
        m_autoplayDraw.reset();
        m_handOverTimer.start();
    }
    void refreshHandOver();

    void connectControls();
    void publishNowPlaying();
    void refreshNowPlayingProgress();

    // The ids of list, the first occurrence of keep first and every other copy of it dropped,
    // the rest in random order.
    QList<qint64> shuffledAround(qint64 keep, const QList<qint64> &list);
    template <typename T> void shuffleInPlace(QList<T> &list);
    // Ten random songs of playable, those already queued left out: the automatic extension.
    QList<qint64> drawAutoplay(QList<Song> playable);

    // The scrobble and presence feed.
    void schedulePresence(bool immediate);
    void publishPresence();
    void scrobbleTick(double t);
    void announceNowPlaying();
    // Starts the artwork of a new song: clears what the previous one showed at once, then
    // loads the new one, derives its look and republishes the now-playing record.
    void loadArtwork(const Song &song);
    QCoro::Task<> artworkTask(Song song, quint64 generation);
    // The desktop's now-playing service wants a URL, so the artwork is also kept as a file.
    // Empty when no scratch folder can be made.
    QString artworkFilePath(qint64 songId);

    AudioPlayer &m_av;
    QPointer<MediaControls> m_controls;
    Clock &m_clock;
    QPointer<AppStore> m_store;
    QPointer<AppLifecycle> m_lifecycle;
    QRandomGenerator m_random;

    std::optional<Song> m_current;
    AudioPlayer::ItemId m_item = 0; // the item loaded for m_current; 0 when it has none
    State m_state = State::Idle;
    double m_currentTime = 0;
    double m_duration = 0;

    QList<qint64> m_queue;
    int m_qIndex = -1;
    QList<qint64> m_queueSource;
    int m_qAt = -1;
    QString m_ctxLabel;
    bool m_shuffle = false;
    QString m_repeatMode = QStringLiteral("off");
    bool m_autoplay = false;

    Accent m_accent = defaultAccent;
    QImage m_artwork;
    QImage m_backdrop;
    bool m_isSeeking = false;
    double m_clockStamp = 0;
    bool m_counted = false;
    double m_countFrom = 0; // where listening to the loaded song began, for counting it
    qint64 m_syncTick = 0;
    std::optional<Scrob> m_scrob;
    qint64 m_seekGen = 0;
    std::unique_ptr<Clock::Timer> m_seekGuard;
    std::unique_ptr<Clock::Timer> m_presTask; // the pending presence publication

    std::optional<HandOver> m_handOver;
    QTimer m_handOverTimer;
    // The automatic extension drawn ahead for the end of the queue; none while not drawn.
    std::optional<QList<qint64>> m_autoplayDraw;

    QPointer<ImageLoader> m_imageLoader;
    quint64 m_artGen = 0; // a newer load makes older artwork tasks give up
    QUrl m_artUrl;        // file of m_artwork for the now-playing record; empty without one
    std::unique_ptr<QTemporaryDir> m_artDir;

    volume::Level m_level;
    volume::Wheel m_wheel;
    double m_fade = 1.0;
    bool m_holdAtEnd = false;

    // Last, so it goes first, while the player it watches is still whole.
    std::unique_ptr<SleepTimer> m_sleep;
};
