#pragma once

// The desktop's media controls over MPRIS2: registers org.mpris.MediaPlayer2.<suffix> on the
// session bus with the root and Player interfaces at /org/mpris/MediaPlayer2. Without a bus,
// or when the name is already owned, it keeps the record and shows nothing.

#include "platform/mediacontrols.h"

#include <QDBusConnection>
#include <QString>

class Clock;
class MprisService;

class MprisMediaControls : public MediaControls {
    Q_OBJECT
public:
    explicit MprisMediaControls(const QString &nameSuffix = QStringLiteral("aurelin"),
                                QObject *parent = nullptr);
    // The clock measures how far a playing record has run since it was set.
    MprisMediaControls(const QString &nameSuffix, const QDBusConnection &bus, Clock &clock,
                       QObject *parent = nullptr);
    ~MprisMediaControls() override;

    void setNowPlaying(const std::optional<NowPlayingInfo> &info) override;
    std::optional<NowPlayingInfo> nowPlaying() const override;
    void setVolume(double level) override;
    double volume() const override;
    void setModes(bool shuffle, const QString &repeatMode) override;

    // The full bus name, e.g. "org.mpris.MediaPlayer2.aurelin".
    QString serviceName() const { return m_serviceName; }
    // True while the name and the object are on the bus.
    bool isRegistered() const { return m_registered; }
    // The mpris:trackid a song is published under.
    static QString trackId(qint64 songId);

Q_SIGNALS:
    // The window is wanted in front (a panel applet's "show the player").
    void raiseRequested();

private:
    QDBusConnection m_bus;
    QString m_serviceName;
    MprisService *m_service;
    bool m_registered = false;
};
