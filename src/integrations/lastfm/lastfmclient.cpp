/*
 * Signs the user in to Last.fm, reports what is playing and scrobbles played songs, keeping those
 * that fail for a later attempt. Requests go through call, which signs and sends them and turns
 * the answer into a LastFMReply or a LastFMError. Sign-in has two steps: beginAuth gets a token
 * and the address where the user approves it, and finishAuth trades that token for a session key.
 * A scrobble that fails for a passing reason joins m_waiting, and the next successful exchange has
 * sendWaitingTask send the list from its front. Visible state is changed inside mutate, which
 * works out the signals to emit.
 */
#include "integrations/lastfm/lastfmclient.h"

#include "catalog/vaultprofile.h"
#include "library/secrets.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// configure reads the shared secret and the session back under these names, so renaming one loses
// what users have saved.
const QString secretName = QStringLiteral("lastfm.secret");
const QString sessionName = QStringLiteral("lastfm.session");

// Unlike QString::trimmed this leaves line breaks alone: "\t ab \n" becomes "ab \n". For a text of
// blanks only, the second loop stops at begin and the result is empty.
QString trimSpacesAndTabs(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The error value as text: a string as it is, a number by its digits, anything else as JSON.
QString textOf(const json::Element &value) {
    std::string_view text;
    // Strings are taken first because minify would keep their quotes: the text "9" and the number
    // 9 both come out as 9.
    if (value.get_string().get(text) == simdjson::SUCCESS) return json::toQString(text);
    return QString::fromStdString(simdjson::minify(value));
}

// How many scrobbles the service took in but did not count. The value may be an integer, another
// number or digits in a string, so 1 and "1" both give 1. A missing or unreadable count is 0,
// which sendScrobble takes as success.
qint64 ignoredCount(const json::Object &reply) {
    const auto scrobbles = json::objectField(reply, "scrobbles");
    if (!scrobbles) return 0;
    const auto attr = json::objectField(*scrobbles, "@attr");
    if (!attr) return 0;
    const auto value = json::field(*attr, "ignored");
    if (!value) return 0;
    int64_t whole = 0;
    if (value->get_int64().get(whole) == simdjson::SUCCESS) return whole;
    // Out-of-range numbers from the reply are clamped, not converted blindly.
    if (const auto number = json::asDouble(*value))
        return std::isfinite(*number) ? qint64(std::clamp(*number, -1e15, 1e15)) : 0;
    bool ok = false;
    const qint64 parsed = textOf(*value).toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

// Fits the reply to a single scrobble, where "scrobble" is one object. The step helper passes a
// missing object on as nothing, so a gap at any level ends in the fallback text.
QString ignoredReason(const json::Object &reply) {
    auto step = [](const std::optional<json::Object> &object, std::string_view key) {
        return object ? json::objectField(*object, key) : std::nullopt;
    };
    const auto message = step(step(json::objectField(reply, "scrobbles"), "scrobble"), "ignoredMessage");
    const auto text = message ? json::stringField(*message, "#text") : std::nullopt;
    return text.value_or(QStringLiteral("unknown reason"));
}

// Later keeps the scrobble for the next occasion. AfterSignIn keeps it too, but sending rests
// until the session key changes. Never gives the track up, though for a batch it first means
// trying the entries one by one.
enum class Retry { Later, AfterSignIn, Never };

// What a failed scrobble is worth keeping for. Only the service's word that this one track is
// unacceptable drops it. Everything else keeps it: a reply that is not the service's (a portal
// page, a proxy's error), a pause the service asks for, and a refusal of the key, the signature
// or the account, which says nothing about the track and would otherwise empty the whole wait.
Retry retryOf(const LastFMError &error) {
    // These are tested before the code, so an error 6 that arrives with status 503 still keeps the
    // scrobble.
    if (error.transport || error.status >= 500 || error.status == 429) return Retry::Later;
    switch (error.code) {
    case 9: // the session was revoked
        return Retry::AfterSignIn;
    case 6: // invalid parameters
    case 7: // invalid resource
        return Retry::Never;
    // This also takes code 0, which call reports when the reply held no usable error number.
    default:
        return Retry::Later;
    }
}

// Whether a scrobble reply carries the service's count of what it took. A body that merely
// parses (a portal's "{}", a proxy's status object) would otherwise drop a whole batch for
// good. Tokens and sessions are looked for where they are taken.
bool carriesAnswer(const QString &method, const json::Object &reply) {
    if (method != QLatin1String("track.scrobble")) return true;
    const auto scrobbles = json::objectField(reply, "scrobbles");
    const auto attr = scrobbles ? json::objectField(*scrobbles, "@attr") : std::nullopt;
    return attr && (json::field(*attr, "accepted") || json::field(*attr, "ignored"));
}

} // namespace

LastFMClient::LastFMClient(net::HttpClient &http, Secrets &secrets, Endpoints endpoints, QObject *parent)
    : QObject(parent), m_http(http), m_secrets(secrets), m_endpoints(std::move(endpoints)) {}

// The status text and the two flags at the end are worked out here rather than stored, so mutate
// also notices when they change as a consequence of something else.
LastFMClient::Snapshot LastFMClient::snapshot() const {
    return {m_apiKey,  m_user, m_pendingToken, m_error,    statusText(),
            m_enabled, m_busy, hasKeys(),      connected()};
}

// Runs the change between two snapshots and emits a signal for each value that differs. Setting
// m_error to "bad response (502)", for instance, emits errorChanged and also statusTextChanged, as
// statusText shows the error first. The signals come after the whole change, so receivers never
// see it half done; a mutate nested inside change would break that.
template <typename F> void LastFMClient::mutate(F &&change) {
    const Snapshot before = snapshot();
    change();
    const Snapshot after = snapshot();
    if (before.apiKey != after.apiKey) Q_EMIT apiKeyChanged();
    if (before.user != after.user) Q_EMIT userChanged();
    if (before.enabled != after.enabled) Q_EMIT enabledChanged();
    if (before.pendingToken != after.pendingToken) Q_EMIT pendingTokenChanged();
    if (before.error != after.error) Q_EMIT errorChanged();
    if (before.busy != after.busy) Q_EMIT busyChanged();
    if (before.hasKeys != after.hasKeys) Q_EMIT hasKeysChanged();
    if (before.connected != after.connected) Q_EMIT connectedChanged();
    if (before.statusText != after.statusText) Q_EMIT statusTextChanged();
}

// Only the key, the user and the flag come from the caller; the secret and the session are read
// from m_secrets. Nothing is written back.
void LastFMClient::configure(const QString &apiKey, const QString &user, bool enabled) {
    mutate([&] {
        m_apiKey = trimSpacesAndTabs(apiKey);
        m_user = user;
        m_enabled = enabled;
        m_secret = m_secrets.readSecret(secretName);
        setSessionKey(m_secrets.readSecret(sessionName));
    });
}

bool LastFMClient::setCredentials(const QString &key, const QString &secret, bool enabled) {
    const QString newKey = key.trimmed();
    const QString newSecret = secret.trimmed();
    // Compared before the mutate below overwrites the old values.
    const bool changed = newKey != m_apiKey || newSecret != m_secret;
    mutate([&] {
        m_apiKey = newKey;
        m_secret = newSecret;
        m_enabled = enabled;
        m_secrets.writeSecret(secretName, newSecret);
        // A session belongs to the key it was made with, so a new pair ends it. The stored copy
        // has to go as well, or the next configure would bring the old session back. With an
        // unchanged pair the user stays signed in.
        if (changed) {
            setSessionKey(QString());
            m_user.clear();
            m_pendingToken.clear();
            m_secrets.writeSecret(sessionName, QString());
        }
        m_error.clear();
    });
    return changed;
}

// The order is the priority: an error hides everything else until it is cleared, and a live
// session hides a token still awaiting approval.
QString LastFMClient::statusText() const {
    if (!m_error.isEmpty()) return m_error;
    if (!hasKeys()) return QStringLiteral("enter your api key and shared secret");
    if (!m_sessionKey.isEmpty()) return QStringLiteral("connected as ") + m_user;
    if (m_pendingToken.isEmpty()) return QStringLiteral("not connected");
    return QStringLiteral("approve in safari, then come back here");
}

// Returns the address the user must open to approve the token, or nothing after a failure, which
// is then in m_error. The token stays in m_pendingToken for finishAuth.
QCoro::Task<std::optional<QUrl>> LastFMClient::beginAuth() {
    if (!hasKeys()) {
        mutate([&] { m_error = QStringLiteral("enter your api key and shared secret first"); });
        co_return std::nullopt;
    }
    mutate([&] { m_busy = true; });
    // The client can be destroyed while the request is under way. Each coroutine here that touches
    // members after its await checks such a pointer first; without it the code would write to
    // freed memory.
    QPointer<LastFMClient> self(this);
    const LastFMResult result = co_await call(QStringLiteral("auth.getToken"), {}, false);
    if (!self) co_return std::nullopt;

    LastFMError failure;
    if (const auto *reply = std::get_if<LastFMReply>(&result)) {
        const QString token = json::stringField(reply->object, "token").value_or(QString());
        if (!token.isEmpty()) {
            // Both values go into the address as they are: keys and tokens are plain hex.
            const QUrl url(m_endpoints.approvalPage + QStringLiteral("?api_key=") + m_apiKey +
                           QStringLiteral("&token=") + token);
            mutate([&] {
                m_pendingToken = token;
                m_error.clear();
                m_busy = false;
            });
            co_return url;
        }
        failure.message = QStringLiteral("no token in the reply");
    } else {
        failure = std::get<LastFMError>(result);
    }
    mutate([&] {
        m_error = failure.description().toLower();
        m_busy = false;
    });
    co_return std::nullopt;
}

// Trades the approved token for a session. A failure leaves m_pendingToken in place, so this can
// be called again once the user has approved. With silent the failure is not shown and the status
// line keeps its earlier text.
QCoro::Task<> LastFMClient::finishAuth(bool silent) {
    if (m_pendingToken.isEmpty()) {
        if (!silent) mutate([&] { m_error = QStringLiteral("press connect first"); });
        co_return;
    }
    // Keeps two calls from trading the same token at once, and waits out a beginAuth that is still
    // running.
    if (m_busy) co_return;
    mutate([&] { m_busy = true; });
    QPointer<LastFMClient> self(this);
    Params params;
    params.insert(QStringLiteral("token"), m_pendingToken);
    const LastFMResult result = co_await call(QStringLiteral("auth.getSession"), std::move(params), false);
    if (!self) co_return;

    LastFMError failure;
    if (const auto *reply = std::get_if<LastFMReply>(&result)) {
        const auto session = json::objectField(reply->object, "session");
        const auto key = session ? json::stringField(*session, "key") : std::nullopt;
        const auto name = session ? json::stringField(*session, "name") : std::nullopt;
        if (key && name) {
            mutate([&] {
                setSessionKey(*key);
                m_user = *name;
                m_pendingToken.clear();
                m_error.clear();
                m_secrets.writeSecret(sessionName, *key);
                m_busy = false;
            });
            // Scrobbles kept while there was no usable session can go out now. This comes after
            // the mutate because sending needs the new session key.
            serviceReached();
            co_return;
        }
        failure.message = QStringLiteral("no session in the reply");
    } else {
        failure = std::get<LastFMError>(result);
    }
    mutate([&] {
        if (!silent) m_error = failure.description().toLower();
        m_busy = false;
    });
}

// Ends the session in memory and in the store. The API key, the secret and the waiting scrobbles
// stay, and the scrobbles are not sent until there is a session again.
void LastFMClient::disconnect() {
    mutate([&] {
        setSessionKey(QString());
        m_user.clear();
        m_pendingToken.clear();
        m_error.clear();
        m_secrets.writeSecret(sessionName, QString());
    });
}

// The part shared by now-playing and scrobble requests. The song's era goes out as its album; an
// empty era and a duration of 0 or less are left out rather than sent as blank values.
LastFMClient::Params LastFMClient::trackParams(const Song &song, int duration) const {
    Params params;
    params.insert(QStringLiteral("artist"),
                  song.author().isEmpty() ? VaultProfile::active().defaultArtist : song.author());
    params.insert(QStringLiteral("track"), song.nm());
    params.insert(QStringLiteral("sk"), m_sessionKey);
    if (!song.era().isEmpty()) params.insert(QStringLiteral("album"), song.era());
    if (duration > 0) params.insert(QStringLiteral("duration"), QString::number(duration));
    return params;
}

// A failed now-playing update is shown but not kept for later, unlike a scrobble: by then another
// song may be playing.
void LastFMClient::updateNowPlaying(const Song &song, int duration) {
    if (!hasKeys() || m_sessionKey.isEmpty() || !m_enabled) return;
    sendNowPlaying(trackParams(song, duration));
}

QCoro::Task<> LastFMClient::sendNowPlaying(Params params) {
    QPointer<LastFMClient> self(this);
    const LastFMResult result =
        co_await call(QStringLiteral("track.updateNowPlaying"), std::move(params), true);
    if (!self) co_return;
    if (const auto *failure = std::get_if<LastFMError>(&result))
        mutate([&] { m_error = failure->description().toLower(); });
    else
        serviceReached();
}

void LastFMClient::scrobble(const Song &song, qint64 timestamp, int duration,
                            std::function<void(bool)> done) {
    // Nothing is sent or kept in this case, and done is not called.
    if (!hasKeys() || m_sessionKey.isEmpty() || !m_enabled) return;
    Params params = trackParams(song, duration);
    // Copied before params is moved away. It holds no session key, so a later attempt uses the
    // session of that time. An absent album becomes an empty text and a negative duration 0, both
    // of which sendWaitingTask leaves out.
    WaitingScrobble kept{params.value(QStringLiteral("artist")), params.value(QStringLiteral("track")),
                         params.value(QStringLiteral("album")), std::max(duration, 0), timestamp};
    params.insert(QStringLiteral("timestamp"), QString::number(timestamp));
    sendScrobble(std::move(params), std::move(kept), std::move(done));
}

QCoro::Task<> LastFMClient::sendScrobble(Params params, WaitingScrobble scrobble,
                                         std::function<void(bool)> done) {
    QPointer<LastFMClient> self(this);
    const LastFMResult result = co_await call(QStringLiteral("track.scrobble"), std::move(params), true);
    if (!self) co_return;

    QString failure;
    if (const auto *reply = std::get_if<LastFMReply>(&result)) {
        // An ignored track counts as a failure for the message and for done, but it is not kept:
        // the service has given its answer and would be asked the same thing again.
        if (ignoredCount(reply->object) > 0)
            failure = QStringLiteral("ignored: ") + ignoredReason(reply->object);
    } else {
        const auto &error = std::get<LastFMError>(result);
        failure = error.description();
        const Retry retry = retryOf(error);
        if (retry == Retry::AfterSignIn) m_sessionRefused = true;
        if (retry != Retry::Never) keep(scrobble);
    }
    // With no failure the text is empty, which clears an earlier error.
    mutate([&] { m_error = failure.toLower(); });
    // The service answered, even if it ignored the track.
    if (std::holds_alternative<LastFMReply>(result)) serviceReached();
    // False also covers a scrobble that was kept and may still succeed later.
    if (done) done(failure.isEmpty());
}

void LastFMClient::setSessionKey(const QString &key) {
    // Only a different key lifts the refusal. Reading the same revoked session again through
    // configure must not start the sending anew.
    if (key != m_sessionKey) m_sessionRefused = false;
    m_sessionKey = key;
}

void LastFMClient::setWaitingFile(const QString &path) {
    m_waiting = WaitingScrobbles(path);
    m_waiting.load();
    Q_EMIT waitingChanged();
    // Sent once the event loop runs, so the start-up work comes first.
    QTimer::singleShot(0, this, &LastFMClient::sendWaiting);
}

QString LastFMClient::waitingText() const {
    const int n = waiting();
    if (n == 0) return {};
    return QString::number(n) +
           (n == 1 ? QStringLiteral(" scrobble waiting") : QStringLiteral(" scrobbles waiting"));
}

void LastFMClient::keep(const WaitingScrobble &scrobble) {
    m_waiting.append(scrobble);
    Q_EMIT waitingChanged();
}

void LastFMClient::forgetWaiting() {
    if (m_waiting.isEmpty()) return;
    m_waiting.clear();
    Q_EMIT waitingChanged();
}

// Called after a successful exchange, the sign that waiting scrobbles have a chance now. The
// sending starts from the event loop, so the caller finishes first. Several of these calls can be
// queued before one runs, which is why sendWaiting tests both conditions again.
void LastFMClient::serviceReached() {
    if (!m_waiting.isEmpty() && !m_sending) QTimer::singleShot(0, this, &LastFMClient::sendWaiting);
}

void LastFMClient::sendWaiting() {
    if (m_sending || m_waiting.isEmpty()) return;
    sendWaitingTask();
}

QCoro::Task<> LastFMClient::sendWaitingTask() {
    // A QCoro task runs at once up to its first suspension, so the flag is set before sendWaiting
    // returns and a second call finds it.
    m_sending = true;
    QPointer<LastFMClient> self(this);
    qint64 singlyUntil = -1; // the entries of a refused batch go one by one, up to here
    // Tested again on each pass, because during the await the user may sign out, switch scrobbling
    // off or clear the list.
    while (!m_waiting.isEmpty() && hasKeys() && !m_sessionKey.isEmpty() && m_enabled && !m_sessionRefused) {
        const qint64 start = m_waiting.removedSoFar();
        // Positions count from the entries removed so far, not from the front of the list. Say
        // three entries wait at 10 and their batch is refused: singlyUntil becomes 13, so 10, 11
        // and 12 go alone and full batches resume at 13.
        const qsizetype size = start < singlyUntil ? 1 : batchSize;
        // A copy, so scrobbles added during the await do not change what this pass accounts for.
        // The minimum keeps first within the list.
        const QList<WaitingScrobble> batch = m_waiting.all().first(std::min(size, m_waiting.size()));
        Params params;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const WaitingScrobble &s = batch.at(i);
            const QString at = QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
            params.insert(QStringLiteral("artist") + at, s.artist);
            params.insert(QStringLiteral("track") + at, s.track);
            params.insert(QStringLiteral("timestamp") + at, QString::number(s.timestamp));
            if (!s.album.isEmpty()) params.insert(QStringLiteral("album") + at, s.album);
            if (s.duration > 0) params.insert(QStringLiteral("duration") + at, QString::number(s.duration));
        }
        params.insert(QStringLiteral("sk"), m_sessionKey);
        const LastFMResult result = co_await call(QStringLiteral("track.scrobble"), std::move(params), true);
        if (!self) co_return;

        const auto *error = std::get_if<LastFMError>(&result);
        // Without an error the value is not used, as that branch is tested first.
        const Retry retry = error ? retryOf(*error) : Retry::Never;
        if (error) mutate([&] { m_error = error->description().toLower(); });
        if (!error) {
            // Tracks the service ignored in a batch it took are as final as accepted ones.
            mutate([&] { m_error.clear(); });
            m_waiting.dropSent(start, batch.size());
            Q_EMIT waitingChanged();
        } else if (retry == Retry::Later) {
            // Everything stays in the list, and there is no timer for another try: sending resumes
            // with the next serviceReached or another call of sendWaiting.
            break;
        } else if (retry == Retry::AfterSignIn) {
            m_sessionRefused = true;
            break;
        } else if (batch.size() > 1) {
            // One unacceptable track must not cost the others: they go one by one.
            singlyUntil = start + batch.size();
        } else {
            // Refused on its own, the track is given up. Left at the front it would block all
            // those behind it.
            m_waiting.dropSent(start, 1);
            Q_EMIT waitingChanged();
        }
    }
    m_sending = false;
}

// Names and values are joined without separators, the secret is added and the MD5 is given as
// lower-case hex. With key K and secret S, auth.getToken signs "api_keyKmethodauth.getTokenS". The
// service expects the names in alphabetical order, so Params has to iterate sorted by key. The
// values are signed as plain UTF-8, before any percent-encoding.
QString LastFMClient::signature(const Params &params) const {
    QByteArray text;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it.key() == QLatin1String("format")) continue;
        text += it.key().toUtf8();
        text += it.value().toUtf8();
    }
    text += m_secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QCoro::Task<LastFMResult> LastFMClient::call(QString method, Params params, bool post) {
    params.insert(QStringLiteral("method"), method);
    params.insert(QStringLiteral("api_key"), m_apiKey);
    // The signature covers the method and the key, so both must be in place by now. It is computed
    // before the insertion and so does not cover itself; format is added afterwards because the
    // service leaves it out too.
    params.insert(QStringLiteral("api_sig"), signature(params));
    params.insert(QStringLiteral("format"), QStringLiteral("json"));

    QByteArray query;
    // Names are written as they are and values are encoded: "a b&c" becomes a%20b%26c. A bare &
    // would start another parameter.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!query.isEmpty()) query += '&';
        query += it.key().toUtf8();
        query += '=';
        // Only the unreserved set stays as it is; hex digits come out upper case.
        query += it.value().toUtf8().toPercentEncoding();
    }

    net::Request request;
    if (post) {
        request.url = QUrl(m_endpoints.apiRoot);
        request.method = QByteArrayLiteral("POST");
        request.header("Content-Type", "application/x-www-form-urlencoded");
        request.body = query;
    } else {
        // The query is already encoded, so it is parsed as such; a %26 inside a value has to
        // arrive unchanged.
        request.url = QUrl::fromEncoded(m_endpoints.apiRoot.toUtf8() + '?' + query, QUrl::StrictMode);
    }
    request.header("User-Agent", userAgent());
    request.timeoutSeconds = requestTimeoutSeconds;

    // From here on only locals and parameters are used, no members, so this coroutine needs no
    // check that the client still exists.
    const net::Result result = co_await m_http.send(std::move(request));
    if (const auto *error = std::get_if<net::TransportError>(&result))
        co_return LastFMError{error->description, 0, 0, true};
    const auto &response = std::get<net::Response>(result);

    auto doc = json::parse(QByteArrayView(response.body));
    if (!doc || !doc->root.is_object())
        co_return LastFMError{QStringLiteral("bad response (%1)").arg(response.status), 0, response.status};
    // The parsed document travels with its root object, because simdjson objects point into the
    // document and must not outlive it.
    LastFMReply reply{*doc, json::Object(doc->root)};
    // Looked for before the status is judged, as the service's own code says more than the status.
    // Error 9 with the message "Invalid session key" reads "Invalid session key (9)".
    if (const auto code = json::field(reply.object, "error")) {
        const QString message = json::stringField(reply.object, "message").value_or(QStringLiteral("error"));
        int64_t number = 0;
        // Only whole numbers from 1 to 999 count as a code. Anything else, a quoted "9" included,
        // becomes 0, which retryOf treats as Later, while the message still shows the value
        // received.
        const int codeNumber =
            code->get_int64().get(number) == simdjson::SUCCESS && number > 0 && number < 1000 ? int(number)
                                                                                              : 0;
        co_return LastFMError{message + QStringLiteral(" (") + textOf(*code) + QLatin1Char(')'), codeNumber,
                              response.status};
    }
    // A scrobble answered with status 200 and a bare {} ends here with code 0, so it is kept
    // rather than taken as sent.
    if (response.status < 200 || response.status > 299 || !carriesAnswer(method, reply.object))
        co_return LastFMError{QStringLiteral("unexpected reply (%1)").arg(response.status), 0,
                              response.status};
    co_return reply;
}
