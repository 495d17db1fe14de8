/*
 * Puts an MprisService on the session bus and forwards the player's calls to it. The service holds
 * the record, volume and modes whether or not registration succeeds, so the getters work without a
 * bus. Commands from the desktop come back as signals the service emits on this object.
 */
#include "platform/mpris/mprismediacontrols.h"

#include "mprisplayeradaptor.h"
#include "mprisrootadaptor.h"
#include "platform/clock.h"
#include "platform/mpris/mprisservice.h"

MprisMediaControls::MprisMediaControls(const QString &nameSuffix, QObject *parent)
    : MprisMediaControls(nameSuffix, QDBusConnection::sessionBus(), Clock::system(), parent) {}

MprisMediaControls::MprisMediaControls(const QString &nameSuffix, const QDBusConnection &bus, Clock &clock,
                                       QObject *parent)
    : MediaControls(parent), m_bus(bus),
      m_serviceName(QStringLiteral("org.mpris.MediaPlayer2.") + nameSuffix),
      m_service(new MprisService(this, clock)) {
    // The adaptors become children of the service, which frees them, and must be attached before
    // registerObject exports them.
    new MprisRootAdaptor(m_service);
    new MprisPlayerAdaptor(m_service);
    connect(m_service, &MprisService::raiseRequested, this, &MprisMediaControls::raiseRequested);
    if (!m_bus.isConnected()) return;
    // The object goes up before the name, so a client that sees the name appear finds the object
    // there.
    if (!m_bus.registerObject(MprisService::objectPath, m_service, QDBusConnection::ExportAdaptors)) return;
    if (!m_bus.registerService(m_serviceName)) {
        m_bus.unregisterObject(MprisService::objectPath);
        return;
    }
    // Handed over only after both registrations succeed; until then the service sends no change
    // signals.
    m_service->setConnection(m_bus);
    m_registered = true;
}

MprisMediaControls::~MprisMediaControls() {
    if (!m_registered) return;
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(MprisService::objectPath);
}

void MprisMediaControls::setNowPlaying(const std::optional<NowPlayingInfo> &info) {
    m_service->publish(info);
}

std::optional<NowPlayingInfo> MprisMediaControls::nowPlaying() const {
    return m_service->record();
}

void MprisMediaControls::setVolume(double level) {
    m_service->publishVolume(level);
}

double MprisMediaControls::volume() const {
    return m_service->volume();
}

void MprisMediaControls::setModes(bool shuffle, const QString &repeatMode) {
    m_service->publishModes(shuffle, repeatMode);
}

QString MprisMediaControls::trackId(qint64 songId) {
    return MprisService::trackPath(songId).path();
}
