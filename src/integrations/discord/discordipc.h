#pragma once

// The link to the Discord desktop app on this computer. The app listens on a local socket for
// players that want to show a card on the account signed in to it: a handshake names the
// application, then SET_ACTIVITY commands set or clear the card. No account token is needed
// and none is ever sent here.
//
// When the app is not running the link looks again every few seconds, so a Discord started
// later picks the card up on its own.

#include "integrations/discord/discordactivity.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLocalSocket;

namespace discord {

// Packet: op and payload length as little-endian 32-bit integers, then the JSON payload.
enum IpcOp : quint32 { ipcHandshake = 0, ipcFrame = 1, ipcClose = 2, ipcPing = 3, ipcPong = 4 };
// The app's answers are a few kilobytes; anything past this is not the app talking.
inline constexpr quint32 longestIpcPayload = 64 * 1024;
QByteArray ipcPacket(quint32 op, const QByteArray &payload);

// Where the app may listen, most likely first: "discord-ipc-0" to "-9" in the runtime folder
// (else the temporary folder), then the same names in the folders of its sandboxed packages.
// Folders that are not absolute paths are skipped.
QStringList ipcSocketPaths(const QProcessEnvironment &environment);

} // namespace discord

class DiscordIpc : public QObject {
    Q_OBJECT
public:
    enum class State {
        Off,        // not started, stopped or signed off
        Connecting, // a socket is connecting, or the handshake awaits READY
        Ready,      // the app answered the handshake: commands are shown
        NotRunning, // no app answered, or the link broke; a retry is planned
        Refused,    // the app refused the application id; nothing is retried until start
    };

    static constexpr double firstRetry = 5;        // seconds
    static constexpr double longestRetry = 15;     // seconds
    static constexpr double handshakeTimeout = 10; // seconds from connecting to READY
    static constexpr int invalidClientId = 4000;   // the app's close code for an unknown application

    // Every wait runs on clock; the socket paths are read from environment at each attempt.
    explicit DiscordIpc(Clock &clock,
                        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                        QObject *parent = nullptr);
    ~DiscordIpc() override;

    State state() const { return m_state; }
    bool ready() const { return m_state == State::Ready; }
    // Connecting or ready: a socket is in use.
    bool active() const { return m_state == State::Connecting || m_state == State::Ready; }
    // The code of the close that ended the last link; 0 when it simply went away.
    int closeCode() const { return m_closeCode; }
    bool retryScheduled() const { return m_retryPending; }
    // The wait before the planned or last retry: 5 s, doubling to 15 s until the app answers.
    double retryDelay() const { return m_retryDelay; }
    QString clientId() const { return m_clientId; }

    // Connects with this application id now, unless a link with it is live or on its way. A
    // planned retry is brought forward; a new id replaces the link.
    void start(const QString &clientId);
    // Drops the link and any planned retry.
    void stop();
    // Clears the card when the link is ready, then closes; nothing is retried. With sync the
    // clearing command has left before this returns (for the end of the run).
    void signOff(bool sync);
    // SET_ACTIVITY; no activity clears the card. Sent only on a ready link.
    bool setActivity(const std::optional<discord::ActivityObject> &activity);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State state);
    void attempt();
    void tryNext(quint64 generation);
    // The socket failed before the handshake: the next name, from the event loop rather than
    // inside the socket's own call.
    void tryNextLater();
    void onConnected(quint64 generation);
    void onReadable(quint64 generation);
    void handlePacket(quint32 op, const QByteArray &payload);
    // The app went away or talked nonsense: drop the link and look again later.
    void lose(int closeCode = 0);
    void dropSocket();
    void scheduleRetry();
    void write(quint32 op, const QByteArray &payload);

    Clock &m_clock;
    QProcessEnvironment m_environment;
    QString m_clientId;
    State m_state = State::Off;
    int m_closeCode = 0;

    QLocalSocket *m_socket = nullptr; // a child; handed to deleteLater when dropped
    quint64 m_gen = 0;                // moves on with every socket, so late signals are ignored
    QStringList m_candidates;         // socket paths still to try in this attempt
    QByteArray m_buffer;              // received bytes not yet forming a whole packet
    bool m_linked = false;            // the socket connected and the handshake went out
    std::unique_ptr<Clock::Timer> m_handshakeTimer;
    std::unique_ptr<Clock::Timer> m_retryTimer;
    bool m_retryPending = false;
    double m_retryDelay = firstRetry;
    double m_nextRetry = firstRetry;
    qint64 m_nonce = 0;
};
