#pragma once

// The desktop's now-playing display and remote commands (media keys, lock screen, panel
// applets). The player publishes one record, its volume and its play modes, and listens to
// the commands below;
// the service behind it is MPRIS2 on the session bus, or nothing where there is no bus.

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

struct NowPlayingInfo {
    qint64 songId = 0;
    QString title;       // the song's display name
    QString artist;      // the song's author
    QString album;       // the song's era, or the player's fixed album text
    double duration = 0; // seconds
    double elapsed = 0;  // seconds
    double rate = 0;     // 1 while playing, else 0
    QUrl artUrl;         // empty until artwork is loaded

    friend bool operator==(const NowPlayingInfo &, const NowPlayingInfo &) = default;
};

class MediaControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaControls() override = default;

    // Replaces the whole record; none clears the display.
    virtual void setNowPlaying(const std::optional<NowPlayingInfo> &info) = 0;
    virtual std::optional<NowPlayingInfo> nowPlaying() const = 0;
    // The level the listener hears, 0…1 (0 while muted), as the desktop shows it.
    virtual void setVolume(double level) = 0;
    virtual double volume() const = 0;
    // The play modes as the desktop shows them: shuffle on or off, and the repeat mode in the
    // player's own words ("off", "one" or "all").
    virtual void setModes(bool shuffle, const QString &repeatMode) = 0;

Q_SIGNALS:
    void playCommand();
    void pauseCommand();
    void togglePlayPauseCommand();
    void nextTrackCommand();
    void previousTrackCommand();
    void changePlaybackPositionCommand(double seconds);
    // The desktop set the level; not sent for changes made through setVolume.
    void changeVolumeCommand(double level);
    // The desktop switched shuffle or picked a repeat mode ("off", "one", "all"); not sent
    // for changes made through setModes.
    void changeShuffleCommand(bool on);
    void changeRepeatModeCommand(const QString &mode);
};
