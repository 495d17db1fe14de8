/*
 * Answers a scrobbling client's calls over a local HTTP server and keeps what it received for a
 * test to inspect. Unless down is set, answer() looks for the secret in the raw request, decodes
 * and records the call, and passes it to serve(). There the API key and signature come first, then
 * scripted replies, then the token and session steps; track.scrobble goes on to takeScrobbles().
 * The usual order of calls is token, approval, session, tracks, and the sets of issued and
 * approved tokens carry that state from one request to the next.
 */
#include "fakelastfm.h"

#include <QCryptographicHash>

namespace fakes {

namespace {

// Splits before undoing the percent escapes, so an escaped & or = inside a value does not break a
// pair: a=1%262&b gives a the value 1&2 and b an empty one. Only the first = divides a pair, and a
// repeated name keeps its last value.
QMap<QString, QString> decodeForm(const QByteArray &text) {
    QMap<QString, QString> params;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        params.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return params;
}

FakeResponse reply(const QByteArray &json) {
    return FakeResponse::ok(json, QByteArrayLiteral("application/json"));
}

FakeResponse failure(int code, const char *message) {
    // The message is pasted in unescaped, so it must hold no quote or backslash.
    FakeResponse r = reply("{\"error\":" + QByteArray::number(code) + ",\"message\":\"" + message + "\"}");
    // The service answers refusals with an error status and the same JSON shape.
    r.status = code == 13 || code == 14 ? 403 : 400;
    return r;
}

} // namespace

FakeLastFM::FakeLastFM(QString apiKey, QString secret, QObject *parent)
    : QObject(parent), m_server([this](const RecordedRequest &r) { return answer(r); }),
      m_apiKey(std::move(apiKey)), m_secret(std::move(secret)) {}

QString FakeLastFM::apiRoot() const {
    return m_server.url(QStringLiteral("/2.0/")).toString();
}
QString FakeLastFM::approvalPage() const {
    return m_server.url(QStringLiteral("/api/auth/")).toString();
}

QString FakeLastFM::expectedSignature(const QMap<QString, QString> &params, const QString &secret) {
    QByteArray text;
    // QMap iterates in key order, which gives the sorting the signature needs. With api_key=k,
    // format=json, method=m and the secret s, the hashed text is api_keykmethodms.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it.key() == QLatin1String("format") || it.key() == QLatin1String("callback") ||
            it.key() == QLatin1String("api_sig"))
            continue;
        text += it.key().toUtf8() + it.value().toUtf8();
    }
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

FakeResponse FakeLastFM::answer(const RecordedRequest &request) {
    // Returning before anything is noted keeps the request out of calls() and emits no called().
    if (down) {
        FakeResponse cut = FakeResponse::withStatus(200, QByteArrayLiteral("{}"));
        cut.dropAfter = 0;
        return cut;
    }
    const QByteArray secret = m_secret.toUtf8();
    bool leaked = request.target.contains(secret) || request.body.contains(secret);
    for (const auto &[name, value] : request.headers)
        leaked = leaked || value.contains(secret);
    // Stays set once true; later requests without the secret do not reset it.
    m_secretSent = m_secretSent || leaked;

    Call call;
    call.httpMethod = request.method;
    call.userAgent = request.header("User-Agent");
    call.contentType = request.header("Content-Type");
    const qsizetype q = request.target.indexOf('?');
    const QByteArray path = q < 0 ? request.target : request.target.left(q);
    call.params = decodeForm(request.method == "POST" ? request.body : request.target.mid(q < 0 ? 0 : q + 1));
    call.method = call.params.value(QStringLiteral("method"));
    // Recorded ahead of the checks in serve(), so refused calls appear in calls() too.
    m_calls.append(call);
    // Emitted before the answer is worked out, so a directly connected slot can still approve a
    // token or script a reply for this very call.
    Q_EMIT called();

    FakeResponse response = serve(call);
    if (path != "/2.0/") response = FakeResponse::withStatus(404);
    if (slowMs > 0) response.inPieces(1, slowMs);
    return response;
}

FakeResponse FakeLastFM::serve(const Call &call) {
    const auto &p = call.params;
    if (p.value(QStringLiteral("api_key")) != m_apiKey) {
        ++m_refused;
        return failure(10, "Invalid API key - You must be granted a valid key by last.fm");
    }
    // The parameters still hold api_sig here; expectedSignature() skips it. Only this refusal and
    // the one for the key count in refused(), not the errors further down.
    if (p.value(QStringLiteral("api_sig")) != expectedSignature(p, m_secret)) {
        ++m_refused;
        return failure(13, "Invalid method signature supplied");
    }
    // A script replaces the answers below but not the two checks above. A scripted track.scrobble
    // therefore needs no session key and adds nothing to scrobbled().
    if (m_scripted.contains(call.method)) return m_scripted.value(call.method);

    if (call.method == QLatin1String("auth.getToken")) {
        const QString token = QStringLiteral("tok%1").arg(m_tokens.size() + 1);
        m_tokens.insert(token);
        return reply("{\"token\":\"" + token.toUtf8() + "\"}");
    }
    if (call.method == QLatin1String("auth.getSession")) {
        const QString token = p.value(QStringLiteral("token"));
        if (!m_tokens.contains(token)) return failure(4, "Invalid authentication token supplied");
        if (!m_approved.contains(token))
            return failure(14, "Unauthorized Token - This token has not been authorized");
        // The token is spent with the session it buys, so an immediate repeat of the call gets
        // error 4.
        m_tokens.remove(token);
        return reply("{\"session\":{\"subscriber\":0,\"name\":\"" + userName.toUtf8() + "\",\"key\":\"" +
                     sessionKey.toUtf8() + "\"}}");
    }
    // The auth calls have returned by now, as they come before a session exists. An unknown method
    // with a wrong session key gets error 9, not 3.
    if (p.value(QStringLiteral("sk")) != sessionKey)
        return failure(9, "Invalid session key - Please re-authenticate");
    if (call.method == QLatin1String("track.updateNowPlaying")) return reply("{\"nowplaying\":{}}");
    if (call.method == QLatin1String("track.scrobble")) return takeScrobbles(call);
    return failure(3, "Invalid Method - No method with that name in this package");
}

FakeResponse FakeLastFM::takeScrobbles(const Call &call) {
    static const QStringList names = {QStringLiteral("artist"), QStringLiteral("track"),
                                      QStringLiteral("timestamp"), QStringLiteral("album"),
                                      QStringLiteral("duration")};
    const auto &p = call.params;
    QList<QMap<QString, QString>> tracks;
    // A plain timestamp marks a single track, and indexed names are then ignored.
    if (p.contains(QStringLiteral("timestamp"))) {
        QMap<QString, QString> track;
        for (const QString &name : names)
            if (p.contains(name)) track.insert(name, p.value(name));
        tracks.append(track);
    } else {
        // The batch ends at the first index without a timestamp: with timestamp[0] and
        // timestamp[2] sent, only track 0 is read.
        for (int i = 0; p.contains(QStringLiteral("timestamp[%1]").arg(i)); ++i) {
            QMap<QString, QString> track;
            for (const QString &name : names) {
                const QString key = name + QStringLiteral("[%1]").arg(i);
                if (p.contains(key)) track.insert(name, p.value(key));
            }
            tracks.append(track);
        }
    }
    // Every track is checked before any is stored, so a refused batch leaves scrobbled() as it
    // was.
    for (const auto &track : tracks)
        if (track.value(QStringLiteral("artist")).isEmpty() || track.value(QStringLiteral("track")).isEmpty())
            return failure(6, "Invalid parameters - Your request is missing a required parameter");
    // No timestamp at all leaves the list empty and is refused here; 50 tracks pass, 51 do not.
    if (tracks.isEmpty() || tracks.size() > batchLimit)
        return failure(6, "Invalid parameters - Your request is missing a required parameter");
    m_scrobbled.append(tracks);
    QByteArray items;
    for (qsizetype i = 0; i < tracks.size(); ++i)
        items += QByteArray(i ? "," : "") + "{\"ignoredMessage\":{\"code\":\"0\",\"#text\":\"\"}}";
    // One track comes back as an object, several as an array, as the service does.
    const QByteArray scrobble = tracks.size() == 1 ? items : "[" + items + "]";
    return reply("{\"scrobbles\":{\"scrobble\":" + scrobble +
                 ",\"@attr\":{\"ignored\":0,\"accepted\":" + QByteArray::number(tracks.size()) + "}}}");
}

} // namespace fakes
