#pragma once

// One player per desktop session. The first start owns the bus name equal to the desktop id
// and serves org.freedesktop.Application there; a later start hands its request (show the
// window, or one of the desktop entry's actions) to it and exits, so two players never fight
// over the audio device and the MPRIS name. A later start that names another vault profile is
// turned away instead: handing it over would silently show the other archive. One that names
// none (the menu entry and its actions) reaches whichever player runs.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class ApplicationInterface;

class AppInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary,      // this start is the player; requests from later starts arrive as signals
        HandedOver,   // the running player took the request; this start should exit
        OtherProfile, // the running player has another vault profile; see error()
        Failed,       // the running player did not answer; see error()
    };
    Q_ENUM(Claim)

    // profile: this start's vault profile folder (the built-in one's resource path when none
    // was named); named: whether the command line named it. id: the bus name, from which the
    // object path is made.
    AppInstance(QString profile, bool named, QString id, QDBusConnection bus = QDBusConnection::sessionBus(),
                QObject *parent = nullptr);
    ~AppInstance() override;

    // action: empty to show the window, else an action's name ("play-pause", "next",
    // "previous"); platformData carries the activation token and startup id of this start. Both
    // only go to a running player: a start that becomes the player does its own action itself.
    // Without a session bus every start is a player of its own.
    Claim claim(const QString &action, const QVariantMap &platformData);
    QString error() const { return m_error; }

    // What a launcher puts into platform data from this process's environment.
    static QVariantMap platformDataFromEnvironment();
    // The path org.freedesktop.Application is served at for a bus name.
    static QString objectPath(const QString &id);

Q_SIGNALS:
    void activated(const QVariantMap &platformData);
    void actionRequested(const QString &action, const QVariantMap &platformData);

private:
    friend class ApplicationInterface;
    Claim handOver(const QString &action, const QVariantMap &platformData);

    QString m_profile;
    bool m_named;
    QString m_id;
    QDBusConnection m_bus;
    ApplicationInterface *m_interface = nullptr;
    bool m_registered = false;
    QString m_error;
};
