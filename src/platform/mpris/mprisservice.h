#pragma once

// The object behind the MPRIS2 adaptors: the generated adaptors read its properties by name
// and call its methods, so the names follow the D-Bus interfaces rather than house style.
// Internal to MprisMediaControls.

#include "platform/desktopid.h"
#include "platform/mediacontrols.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class Clock;

class MprisService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CanQuit READ canQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise CONSTANT)
    Q_PROPERTY(bool HasTrackList READ hasTrackList CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes CONSTANT)

    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate CONSTANT)
    Q_PROPERTY(double MaximumRate READ rate CONSTANT)
    Q_PROPERTY(bool CanGoNext READ canControl CONSTANT)
    Q_PROPERTY(bool CanGoPrevious READ canControl CONSTANT)
    Q_PROPERTY(bool CanPlay READ canControl CONSTANT)
    Q_PROPERTY(bool CanPause READ canControl CONSTANT)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl CONSTANT)

public:
    // Where both interfaces live on the bus.
    static const QString objectPath;

    MprisService(MediaControls *controls, Clock &clock);

    // Sends PropertiesChanged over this connection from now on.
    void setConnection(const QDBusConnection &bus) { m_bus = bus; }

    void publish(const std::optional<NowPlayingInfo> &info);
    void publishVolume(double level);
    void publishModes(bool shuffle, const QString &repeatMode);
    const std::optional<NowPlayingInfo> &record() const { return m_record; }

    static QDBusObjectPath trackPath(qint64 songId);

    bool canQuit() const { return false; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Aurelin"); }
    QString desktopEntry() const { return desktopId(); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const { return m_volume; }
    // A write from the bus: asks the player, whose answer comes back through publishVolume.
    void setVolume(double level);
    bool shuffle() const { return m_shuffle; }
    // Writes from the bus ask the player; its answer comes back through publishModes.
    void setShuffle(bool on);
    // "None", "Track" or "Playlist" for the repeat modes "off", "one" and "all".
    QString loopStatus() const;
    // Another text is not a loop status and changes nothing.
    void setLoopStatus(const QString &status);
    qlonglong position() const;
    bool canSeek() const { return m_record && m_record->duration > 0; }
    bool canControl() const { return true; }

    // org.mpris.MediaPlayer2
    void Raise();
    void Quit() {}

    // org.mpris.MediaPlayer2.Player
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);
    void raiseRequested();

private:
    double positionSeconds() const;
    void sendChanged(const QVariantMap &changed);

    MediaControls *m_controls;
    Clock &m_clock;
    std::optional<QDBusConnection> m_bus;
    std::optional<NowPlayingInfo> m_record;
    double m_recordSetAt = 0;
    double m_volume = 1.0;
    bool m_shuffle = false;
    QString m_repeatMode = QStringLiteral("off");
};
