#pragma once

// The user's Last.fm account: signs every call with the user's shared secret, keeps the small
// state the settings screen shows, and turns every failure into one lower-case line.
// Main thread only.

#include "catalog/song.h"
#include "catalog/vaultprofile.h"
#include "integrations/lastfm/waitingscrobbles.h"
#include "platform/json.h"
#include "platform/net/http.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>

class Secrets;

// A failed call. message is shown as it is; the client's error line holds it lower-cased.
struct LastFMError {
    QString message;
    int code = 0;           // the service's error number; 0 when it gave none
    int status = 0;         // HTTP status of the reply; 0 without one
    bool transport = false; // the service was never reached
    QString description() const { return message; }
};

// A reply object; the document keeps the parser that object points into alive.
struct LastFMReply {
    json::Document document;
    json::Object object;
};

using LastFMResult = std::variant<LastFMReply, LastFMError>;

// Where the client talks to; tests point both at a local fake.
struct LastFMEndpoints {
    QString apiRoot = QStringLiteral("https://ws.audioscrobbler.com/2.0/");
    QString approvalPage = QStringLiteral("https://www.last.fm/api/auth/");

    // The profile's hosts where it names them, Last.fm's own otherwise.
    static LastFMEndpoints of(const VaultProfile &profile) {
        LastFMEndpoints endpoints;
        if (!profile.lastfm.apiRoot.isEmpty()) endpoints.apiRoot = profile.lastfm.apiRoot;
        if (!profile.lastfm.approvalPage.isEmpty()) endpoints.approvalPage = profile.lastfm.approvalPage;
        return endpoints;
    }
};

class LastFMClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiKey READ apiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString user READ user NOTIFY userChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString pendingToken READ pendingToken NOTIFY pendingTokenChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasKeys READ hasKeys NOTIFY hasKeysChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    // Scrobbles kept for later, and the line the settings screen shows for them ("" for none).
    Q_PROPERTY(int waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY waitingChanged)

public:
    using Endpoints = LastFMEndpoints;

    using Params = QMap<QString, QString>; // sorted by key, as signing needs

    static constexpr double requestTimeoutSeconds = 20;
    // The most tracks one track.scrobble call takes.
    static constexpr int batchSize = 50;
    static QByteArray userAgent() { return QByteArrayLiteral("Aurelin/1.0 (ios)"); }

    LastFMClient(net::HttpClient &http, Secrets &secrets, Endpoints endpoints = {},
                 QObject *parent = nullptr);

    const Endpoints &endpoints() const { return m_endpoints; }

    QString apiKey() const { return m_apiKey; }
    QString user() const { return m_user; }
    bool enabled() const { return m_enabled; }
    QString pendingToken() const { return m_pendingToken; }
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }
    // Kept off the property list so neither value can reach a screen or a log.
    const QString &secret() const { return m_secret; }
    const QString &sessionKey() const { return m_sessionKey; }
    bool connected() const { return !m_sessionKey.isEmpty(); }

    // Key trimmed of spaces and tabs only; the secret and session key are read from storage.
    // The pending token, error and busy flag stay.
    void configure(const QString &apiKey, const QString &user, bool enabled);
    // Stores trimmed keys. A changed key or secret drops the session, the user and the pending
    // token. Clears the error in every case. True when the key or secret changed.
    bool setCredentials(const QString &key, const QString &secret, bool enabled);
    bool hasKeys() const { return !m_apiKey.isEmpty() && !m_secret.isEmpty(); }
    // The status line of the settings screen.
    QString statusText() const;

    // Asks for a request token and returns the page where the user approves it; nothing on
    // failure (the reason is in error). Opens nothing itself.
    QCoro::Task<std::optional<QUrl>> beginAuth();
    // Trades the approved token for a session. A silent attempt never sets an error line;
    // an attempt while another runs returns at once.
    QCoro::Task<> finishAuth(bool silent);
    Q_INVOKABLE void disconnect();

    // Fire and forget; ignored without keys, session or when switched off.
    void updateNowPlaying(const Song &song, int duration);
    // timestamp: when the track started, Unix seconds. done runs on the main thread with
    // true when accepted, false when the call failed or the track was ignored; it never runs
    // when the call was not made (no keys, no session, switched off).
    void scrobble(const Song &song, qint64 timestamp, int duration, std::function<void(bool)> done);

    // Where scrobbles the service could not take are kept; reads what waits there and starts
    // sending it when the account allows.
    void setWaitingFile(const QString &path);
    int waiting() const { return int(m_waiting.size()); }
    QString waitingText() const;
    // Sends what waits, oldest first, in batches, one call at a time. Does nothing while a
    // send runs, without keys or session, when switched off, or after the service refused the
    // session until a new one is made.
    void sendWaiting();
    // Drops what waits: the account it was meant for is gone.
    void forgetWaiting();

    // A signed call of the web-service API.
    QCoro::Task<LastFMResult> call(QString method, Params params, bool post);
    // MD5 over the sorted name-value pairs (format left out) followed by the secret.
    QString signature(const Params &params) const;

Q_SIGNALS:
    void apiKeyChanged();
    void userChanged();
    void enabledChanged();
    void pendingTokenChanged();
    void errorChanged();
    void busyChanged();
    void hasKeysChanged();
    void connectedChanged();
    void statusTextChanged();
    void waitingChanged();

private:
    struct Snapshot {
        QString apiKey, user, pendingToken, error, statusText;
        bool enabled, busy, hasKeys, connected;
    };
    Snapshot snapshot() const;
    // Runs change, then announces every observable value it altered.
    template <typename F> void mutate(F &&change);
    Params trackParams(const Song &song, int duration) const;
    QCoro::Task<> sendNowPlaying(Params params);
    QCoro::Task<> sendScrobble(Params params, WaitingScrobble scrobble, std::function<void(bool)> done);
    QCoro::Task<> sendWaitingTask();
    // A call went through: anything kept from an earlier failure may go now.
    void serviceReached();
    void keep(const WaitingScrobble &scrobble);
    void setSessionKey(const QString &key);

    net::HttpClient &m_http;
    Secrets &m_secrets;
    Endpoints m_endpoints;

    QString m_apiKey;
    QString m_secret;
    QString m_sessionKey;
    QString m_user;
    bool m_enabled = false;
    QString m_pendingToken;
    QString m_error;
    bool m_busy = false;

    WaitingScrobbles m_waiting;
    bool m_sending = false;
    // The service said the session is no longer valid; what waits stays until a new one.
    bool m_sessionRefused = false;
};
