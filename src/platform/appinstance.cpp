#include "platform/appinstance.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantList>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
// Our own key in platform data: the vault profile a start named.
const QString kProfileKey = QStringLiteral("aurelin-profile");
const QString kOtherProfileError = QStringLiteral("org.aurelin.Error.OtherProfile");
// A running player busy starting may take a moment; one that never answers is stuck.
constexpr int kCallTimeoutMs = 10000;

} // namespace

// The object on the bus. Its slots follow the interface's method names.
class ApplicationInterface : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationInterface(AppInstance &owner) : QObject(&owner), m_owner(owner) {}

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData) {
        if (accepts(platformData)) Q_EMIT m_owner.activated(platformData);
    }
    Q_SCRIPTABLE void Open(const QStringList &, const QVariantMap &platformData) {
        // The player opens no files or addresses; being asked shows it.
        if (accepts(platformData)) Q_EMIT m_owner.activated(platformData);
    }
    Q_SCRIPTABLE void ActivateAction(const QString &action, const QVariantList &,
                                     const QVariantMap &platformData) {
        if (accepts(platformData)) Q_EMIT m_owner.actionRequested(action, platformData);
    }

private:
    bool accepts(const QVariantMap &platformData) {
        // A start that named no profile, or a launcher that knows nothing of them, means this
        // player.
        const QString theirs = platformData.value(kProfileKey).toString();
        if (theirs.isEmpty() || theirs == m_owner.m_profile) return true;
        sendErrorReply(kOtherProfileError, m_owner.m_profile);
        return false;
    }

    AppInstance &m_owner;
};

AppInstance::AppInstance(QString profile, bool named, QString id, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_profile(std::move(profile)), m_named(named), m_id(std::move(id)),
      m_bus(std::move(bus)) {}

AppInstance::~AppInstance() {
    if (!m_registered) return;
    m_bus.unregisterService(m_id);
    m_bus.unregisterObject(objectPath(m_id));
}

QString AppInstance::objectPath(const QString &id) {
    return QLatin1Char('/') + QString(id)
                                  .replace(QLatin1Char('.'), QLatin1Char('/'))
                                  .replace(QLatin1Char('-'), QLatin1Char('_'));
}

QVariantMap AppInstance::platformDataFromEnvironment() {
    QVariantMap data;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) data.insert(QStringLiteral("activation-token"), token);
    const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startup.isEmpty()) data.insert(QStringLiteral("desktop-startup-id"), startup);
    return data;
}

AppInstance::Claim AppInstance::claim(const QString &action, const QVariantMap &platformData) {
    if (!m_bus.isConnected() || !m_bus.interface()) return Claim::Primary;
    // The object is there before the name, so a request right after the name is served.
    if (!m_interface) {
        m_interface = new ApplicationInterface(*this);
        m_bus.registerObject(objectPath(m_id), kInterface, m_interface,
                             QDBusConnection::ExportScriptableSlots);
    }
    // Twice: a player that was closing when this one asked may have let the name go meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            m_bus.interface()->registerService(m_id, QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid()) return Claim::Primary; // a bus that refuses names: a player of its own
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_registered = true;
            return Claim::Primary;
        }
        const Claim handed = handOver(action, platformData);
        if (handed != Claim::Failed || m_bus.interface()->isServiceRegistered(m_id)) return handed;
    }
    return Claim::Failed;
}

AppInstance::Claim AppInstance::handOver(const QString &action, const QVariantMap &platformData) {
    QVariantMap data = platformData;
    if (m_named) data.insert(kProfileKey, m_profile);
    QDBusMessage call = action.isEmpty() ? QDBusMessage::createMethodCall(m_id, objectPath(m_id), kInterface,
                                                                          QStringLiteral("Activate"))
                                         : QDBusMessage::createMethodCall(m_id, objectPath(m_id), kInterface,
                                                                          QStringLiteral("ActivateAction"));
    if (action.isEmpty())
        call << data;
    else
        call << action << QVariantList() << data;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return Claim::HandedOver;
    if (reply.errorName() == kOtherProfileError) {
        m_error =
            QStringLiteral("another Aurelin is running with the vault profile %1; close it first to use %2")
                .arg(reply.errorMessage(), m_profile);
        return Claim::OtherProfile;
    }
    m_error = QStringLiteral("the running Aurelin did not answer (%1)").arg(reply.errorMessage());
    return Claim::Failed;
}

#include "appinstance.moc"
