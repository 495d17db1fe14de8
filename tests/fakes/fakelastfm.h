#pragma once

// The web-service API of a scrobbling account, inside the test process: it knows one API key
// and its shared secret, checks every request's signature the way the real service does and
// refuses a bad one with error 13, hands out request tokens, answers a session poll with
// error 14 until the test approves the token, and answers track calls from a script.

#include "fakehttpserver.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

namespace fakes {

class FakeLastFM : public QObject {
    Q_OBJECT
public:
    struct Call {
        QByteArray httpMethod;
        QString method; // the API method, as sent
        QMap<QString, QString> params;
        QByteArray userAgent;
        QByteArray contentType;
    };

    FakeLastFM(QString apiKey, QString secret, QObject *parent = nullptr);

    QString apiRoot() const;      // ends in "/2.0/"
    QString approvalPage() const; // ends in "/api/auth/"

    // The service's side of the user approving a token in the browser.
    void approve(const QString &token) { m_approved.insert(token); }
    // What auth.getSession hands out for an approved token.
    QString sessionKey = QStringLiteral("sess-5a9e01c7");
    QString userName = QStringLiteral("tidewalker");

    // Replaces the service's own answer to one API method for every later call of it.
    void script(const QString &method, FakeResponse response) {
        m_scripted.insert(method, std::move(response));
    }
    void unscript(const QString &method) { m_scripted.remove(method); }
    // While down, every request is cut off unanswered and unrecorded, as on a dead network.
    bool down = false;
    // The most tracks one track.scrobble takes; more is refused as invalid parameters.
    static constexpr int batchLimit = 50;
    // Every answer goes out one byte every so many milliseconds, so a call stays in flight.
    int slowMs = 0;

    const QList<Call> &calls() const { return m_calls; }
    // Every track a successful track.scrobble took, single or batched, in arrival order,
    // each as its plain names (artist, track, timestamp, album, duration).
    const QList<QMap<QString, QString>> &scrobbled() const { return m_scrobbled; }
    // Requests refused for a bad signature or an unknown key.
    int refused() const { return m_refused; }
    // Set when the shared secret itself appeared anywhere in a request.
    bool secretSent() const { return m_secretSent; }

    // The service's signature rule: sorted name-value pairs without format, callback and
    // api_sig, the secret appended, MD5 in lower-case hex.
    static QString expectedSignature(const QMap<QString, QString> &params, const QString &secret);

Q_SIGNALS:
    void called();

private:
    FakeResponse answer(const RecordedRequest &request);
    FakeResponse serve(const Call &call);
    FakeResponse takeScrobbles(const Call &call);

    FakeHttpServer m_server;
    QString m_apiKey;
    QString m_secret;
    QHash<QString, FakeResponse> m_scripted;
    QSet<QString> m_tokens;
    QSet<QString> m_approved;
    QList<Call> m_calls;
    QList<QMap<QString, QString>> m_scrobbled;
    int m_refused = 0;
    bool m_secretSent = false;
};

} // namespace fakes
