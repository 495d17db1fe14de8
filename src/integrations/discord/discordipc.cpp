/*
 * Finds the Discord desktop app's local socket, performs the handshake and sends activity
 * commands, retrying on a timer when no link holds. An attempt filters the candidate paths to this
 * user's sockets, then tries them one at a time; after connecting, the handshake goes out and a
 * READY event opens the way for commands. Incoming bytes are buffered, cut into packets and
 * handled by op. Socket callbacks carry the generation they were made under, and changing m_gen
 * turns the older ones into no-ops, so a path that replaces or abandons a socket must advance it.
 */
#include "integrations/discord/discordipc.h"

#include "platform/json.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QtEndian>
#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_view_literals;

namespace discord {

// An op of 1 with a 5-byte payload gives 01 00 00 00 05 00 00 00 and then the five bytes, whatever
// the host's byte order.
QByteArray ipcPacket(quint32 op, const QByteArray &payload) {
    QByteArray packet(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(op, packet.data());
    qToLittleEndian<quint32>(quint32(payload.size()), packet.data() + 4);
    packet.append(payload);
    return packet;
}

QStringList ipcSocketPaths(const QProcessEnvironment &environment) {
    QString folder;
    for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        // A relative folder would depend on wherever the player happens to run.
        if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
            // The first absolute value wins and later variables are not consulted, even if no
            // socket turns up in that folder.
            folder = value;
            break;
        }
    }
    if (folder.isEmpty()) folder = QStringLiteral("/tmp");
    const QDir base(folder);
    QStringList paths;
    // Three subfolders with ten names each give 30 paths. With /run/user/1000 as the folder, the
    // first is /run/user/1000/discord-ipc-0 and the eleventh is
    // /run/user/1000/app/com.discordapp.Discord/discord-ipc-0.
    for (const QString &sub :
         {QString(), QStringLiteral("app/com.discordapp.Discord/"), QStringLiteral("snap.discord/")})
        for (int n = 0; n <= 9; ++n)
            paths.append(QDir::cleanPath(base.filePath(sub + QStringLiteral("discord-ipc-%1").arg(n))));
    return paths;
}

} // namespace discord

namespace {

// A socket file of this user. In a shared temporary folder anyone can create one of these
// names, and what plays here is nobody else's business.
bool ownSocketFile(const QString &path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link is turned down even when it points at a
    // socket of this user.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// The process at the other end runs as this user. Checked after connecting, as the file could
// have been swapped since it was looked at.
bool peerIsThisUser(qintptr descriptor) {
    if (descriptor < 0) return false;
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(descriptor), &uid, &gid) != 0) return false;
    return uid == ::geteuid();
#endif
}

// Nothing when the payload is not a JSON object.
std::optional<json::Object> objectOf(const json::Document &document) {
    json::Object object;
    // The object is a view into the parsed document, so the document must outlive it; handlePacket
    // keeps both as locals.
    if (document.root.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
    return object;
}

} // namespace

DiscordIpc::DiscordIpc(Clock &clock, QProcessEnvironment environment, QObject *parent)
    : QObject(parent), m_clock(clock), m_environment(std::move(environment)) {}

DiscordIpc::~DiscordIpc() {
    ++m_gen;
    if (m_socket) {
        // Disconnected first, so that abort cannot signal into an object that is being destroyed.
        // The socket itself is a child and goes with the QObject base.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void DiscordIpc::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    Q_EMIT stateChanged();
}

void DiscordIpc::start(const QString &clientId) {
    if (clientId != m_clientId) {
        // The handshake carries the id: a link made with another one is of no use.
        m_clientId = clientId;
        dropSocket();
    } else if (active()) {
        // A link with the same id that is connecting or ready is left alone; in any other state
        // the call falls through to a fresh attempt, which also replaces a planned retry.
        return;
    }
    attempt();
}

void DiscordIpc::stop() {
    dropSocket();
    m_retryTimer.reset();
    m_retryPending = false;
    setState(State::Off);
}

void DiscordIpc::signOff(bool sync) {
    m_retryTimer.reset();
    m_retryPending = false;
    if (m_socket && m_state == State::Ready) {
        // A socket being closed sends what it still holds before it goes.
        QLocalSocket *socket = std::exchange(m_socket, nullptr);
        ++m_gen;
        m_handshakeTimer.reset();
        m_buffer.clear();
        m_linked = false;
        socket->disconnect(this);
        socket->write(ipcPacket(discord::ipcFrame,
                                discord::setActivityCommand(std::nullopt, QCoreApplication::applicationPid(),
                                                            QString::number(++m_nonce))));
        socket->flush();
        // Blocks for at most 250 ms.
        if (sync) socket->waitForBytesWritten(250);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
        // If the socket has already closed, no later disconnected signal can be counted on to
        // delete it.
        if (socket->state() == QLocalSocket::UnconnectedState) socket->deleteLater();
    } else {
        dropSocket();
    }
    setState(State::Off);
}

bool DiscordIpc::setActivity(const std::optional<discord::ActivityObject> &activity) {
    // True means the command was handed to the socket, not that the app accepted it; replies are
    // not matched to the nonce.
    if (!m_socket || m_state != State::Ready) return false;
    write(discord::ipcFrame, discord::setActivityCommand(activity, QCoreApplication::applicationPid(),
                                                         QString::number(++m_nonce)));
    return true;
}

void DiscordIpc::attempt() {
    m_retryTimer.reset();
    m_retryPending = false;
    m_closeCode = 0;
    m_candidates.clear();
    for (const QString &path : discord::ipcSocketPaths(m_environment))
        if (ownSocketFile(path)) m_candidates.append(path);
    if (m_candidates.isEmpty()) {
        // Known at once: no flicker through "connecting" while the app is not there.
        setState(State::NotRunning);
        scheduleRetry();
        return;
    }
    setState(State::Connecting);
    tryNext(++m_gen);
}

void DiscordIpc::tryNext(quint64 generation) {
    if (generation != m_gen) return;
    // Dropping also clears the buffer and the linked flag left by the previous candidate, and
    // advances m_gen, which is why the new socket's number is taken only afterwards.
    dropSocket();
    if (m_candidates.isEmpty()) {
        lose();
        return;
    }
    const QString path = m_candidates.takeFirst();
    auto *socket = new QLocalSocket(this);
    m_socket = socket;
    const quint64 gen = ++m_gen;
    QObject::connect(socket, &QLocalSocket::connected, this, [this, gen] { onConnected(gen); });
    QObject::connect(socket, &QLocalSocket::readyRead, this, [this, gen] { onReadable(gen); });
    // A failure before the handshake moves on to the next name, after it ends the link.
    const auto failed = [this, gen] {
        if (gen != m_gen) return;
        // Once linked, the remaining candidates are not tried: the whole attempt ends and a retry
        // is planned.
        if (m_linked) {
            lose();
        } else {
            tryNextLater();
        }
    };
    QObject::connect(socket, &QLocalSocket::errorOccurred, this, failed);
    QObject::connect(socket, &QLocalSocket::disconnected, this, failed);
    socket->connectToServer(path);
}

void DiscordIpc::tryNextLater() {
    // Signals of the current socket are ignored from here on.
    const quint64 next = ++m_gen;
    QMetaObject::invokeMethod(
        this, [this, next] { tryNext(next); }, Qt::QueuedConnection);
}

void DiscordIpc::onConnected(quint64 generation) {
    if (generation != m_gen || !m_socket) return;
    if (!peerIsThisUser(m_socket->socketDescriptor())) {
        tryNextLater();
        return;
    }
    // Set before writing, so a failure reported from here on counts as a lost link and not as a
    // name to skip.
    m_linked = true;
    write(discord::ipcHandshake, discord::handshakeCommand(m_clientId));
    // Something that listens on the name but never answers is not the app.
    m_handshakeTimer = m_clock.singleShot(handshakeTimeout, [this, generation] {
        if (generation == m_gen && m_state == State::Connecting) lose();
    });
}

void DiscordIpc::onReadable(quint64 generation) {
    if (generation != m_gen || !m_socket) return;
    m_buffer.append(m_socket->readAll());
    // One read may hold several packets or part of one. With 20 bytes buffered and a first length
    // of 4, 12 bytes are taken and the remaining 8 are read as the next header. The generation is
    // checked each round because handlePacket may have dropped the socket.
    while (generation == m_gen && m_buffer.size() >= 8) {
        const quint32 op = qFromLittleEndian<quint32>(m_buffer.constData());
        const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + 4);
        // Checked before waiting for the payload, so a bogus length cannot make the buffer grow
        // without limit.
        if (op > discord::ipcPong || length > discord::longestIpcPayload) {
            lose();
            return;
        }
        if (quint64(m_buffer.size()) < 8 + quint64(length)) return;
        const QByteArray payload = m_buffer.mid(8, qsizetype(length));
        m_buffer.remove(0, 8 + qsizetype(length));
        handlePacket(op, payload);
    }
}

void DiscordIpc::handlePacket(quint32 op, const QByteArray &payload) {
    switch (op) {
    case discord::ipcPing:
        write(discord::ipcPong, payload);
        return;
    case discord::ipcPong:
        return;
    case discord::ipcFrame:
    case discord::ipcClose:
        break;
    default:
        // Only the player opens with a handshake.
        lose();
        return;
    }

    const auto document = json::parse(payload);
    const auto object = document ? objectOf(*document) : std::nullopt;
    if (!object) {
        lose();
        return;
    }
    if (op == discord::ipcClose) {
        const auto code = json::int64Field(*object, "code"sv);
        // The range is tested before narrowing to int: 4000 stays 4000, while a missing code, a
        // negative one or 100000 becomes 0.
        const int closeCode = code && *code > 0 && *code < 100000 ? int(*code) : 0;
        // Retrying with the same id would be refused again, so no retry is planned. The same code
        // on a ready link takes the ordinary path through lose.
        if (m_state == State::Connecting && closeCode == invalidClientId) {
            dropSocket();
            m_retryTimer.reset();
            m_retryPending = false;
            m_closeCode = closeCode;
            setState(State::Refused);
            return;
        }
        lose(closeCode);
        return;
    }
    // Answers to our own commands, errors included, change nothing: the next one replaces the
    // card anyway.
    if (m_state == State::Connecting && json::stringField(*object, "cmd"sv) == QLatin1String("DISPATCH") &&
        json::stringField(*object, "evt"sv) == QLatin1String("READY")) {
        m_handshakeTimer.reset();
        // Only READY brings the wait back to its shortest; merely connecting does not, so an app
        // that accepts and then fails is still retried at growing intervals.
        m_nextRetry = firstRetry;
        setState(State::Ready);
    }
}

void DiscordIpc::lose(int closeCode) {
    dropSocket();
    // Stored before the state changes, so a slot on stateChanged already reads the new code.
    m_closeCode = closeCode;
    setState(State::NotRunning);
    scheduleRetry();
}

void DiscordIpc::dropSocket() {
    ++m_gen;
    m_handshakeTimer.reset();
    m_buffer.clear();
    m_linked = false;
    // m_socket is null before abort runs. Deletion is deferred because this can be reached from
    // inside one of the socket's own signals, such as readyRead through onReadable and lose.
    if (QLocalSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void DiscordIpc::scheduleRetry() {
    m_retryPending = true;
    // Successive failures wait 5, 10, 15 and then 15 seconds again, as doubling 10 gives 20 and is
    // capped.
    m_retryDelay = m_nextRetry;
    m_nextRetry = std::min(m_nextRetry * 2, longestRetry);
    m_retryTimer = m_clock.singleShot(m_retryDelay, [this] {
        m_retryPending = false;
        attempt();
    });
}

void DiscordIpc::write(quint32 op, const QByteArray &payload) {
    if (!m_socket || payload.isEmpty()) return;
    m_socket->write(discord::ipcPacket(op, payload));
}
