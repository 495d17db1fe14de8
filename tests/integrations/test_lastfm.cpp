/*
 * Exercises the Last.fm client end to end: request signing, the browser approval flow, now-playing
 * and scrobble calls, stored credentials, and the app store that saves them. Tests drive a client
 * over real HTTP against a fake service on loopback, which records calls for later checks and can
 * be given scripted replies; requestShape() alone swaps in a fake transport to see the raw
 * request. Secrets are put in their store before configure() hands over the api key, user name and
 * switch. Coroutines are awaited with QCoro::waitFor(), while calls that return nothing are
 * followed through signals, callbacks or the recorded call list.
 */
#include "store/appstore.h"
#include "catalog/vaultprofile.h"
#include "fakes/fakehttpclient.h"
#include "fakes/fakelastfm.h"
#include "fakes/fakesecretstore.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "library/userfiles.h"
#include "platform/net/qthttpclient.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString apiKey = QStringLiteral("4fa9b65b3c30214a");
const QString sharedSecret = QStringLiteral("c0nswf0ikkif2b7d");
const QString secretName = QStringLiteral("lastfm.secret");
const QString sessionName = QStringLiteral("lastfm.session");

// Takes bytes rather than a QString so an expected text can spell out its UTF-8 sequences exactly.
// toHex() gives lower-case digits, so the signatures compared with it must be lower case too.
QString md5Hex(const QByteArray &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// An absent era and an empty one both end as an empty string in the song, so the client cannot
// tell them apart. The title and nm get the same text, which means these tests do not show which
// of the two is sent as the track.
Song makeSong(const QString &name, const QString &author, std::optional<QString> era) {
    Song s;
    s.setId(7);
    s.setTitle(name);
    s.setNm(name);
    s.setAuthor(author);
    s.setEra(era.value_or(QString()));
    s.setCat(QStringLiteral("misc"));
    return s;
}

using Params = QMap<QString, QString>;

// The client over the real transport, talking to the fake service on loopback, with its
// secrets in memory.
struct Rig {
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The secrets need the keychain and the folder path, and the client needs the
    // transport, the secrets and a service that can already report its addresses. Moving the
    // client up would hand it objects that do not exist yet.
    QTemporaryDir dir;
    FakeSecretStore keychain;
    Secrets secrets{keychain, dir.path()};
    fakes::FakeLastFM service{apiKey, sharedSecret};
    net::QtHttpClient http;
    LastFMClient client{http, secrets, {service.apiRoot(), service.approvalPage()}};

    // Keys saved, not connected.
    void withKeys(const QString &secret = sharedSecret) {
        // The secret reaches the client only through the secrets object, never as an argument of
        // configure(), so it is written first. An empty user and no stored session key leave the
        // client with keys but no connection.
        secrets.writeSecret(secretName, secret);
        client.configure(apiKey, QString(), true);
    }
    // As after an earlier approval: keys, a session key and its user.
    void connected(bool enabled = true) {
        // Builds the connected state without any network traffic, so a test that starts here still
        // finds the service's call list empty and can count its own calls from zero.
        secrets.writeSecret(secretName, sharedSecret);
        secrets.writeSecret(sessionName, service.sessionKey);
        client.configure(apiKey, service.userName, enabled);
    }
    // Keeps the order in which the service recorded the calls, so value(0) is the first call of
    // that method and last() the latest. An unknown method gives an empty list, on which value(0)
    // yields a default call and a failed comparison, whereas last() would be invalid.
    QList<fakes::FakeLastFM::Call> callsOf(const QString &method) const {
        QList<fakes::FakeLastFM::Call> found;
        for (const auto &call : service.calls())
            if (call.method == method) found.append(call);
        return found;
    }
};

} // namespace

// The class has no fields: each test builds its own client and service, so tests can run alone or
// in another order. Qt Test pairs a slot with the one named the same plus _data and runs it once
// for each row added there.
class TestLastFM : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signature_data() {
        // The column names are looked up as text by QFETCH at run time, with the variable name as
        // the key. Renaming one side only still compiles but fails when the test runs, and the
        // types must match as well.
        QTest::addColumn<Params>("params");
        QTest::addColumn<QByteArray>("signedText");

        QTest::newRow("method and api_key only")
            << Params{{QStringLiteral("method"), QStringLiteral("auth.getToken")},
                      {QStringLiteral("api_key"), apiKey}}
            << QByteArray("api_key4fa9b65b3c30214amethodauth.getTokenc0nswf0ikkif2b7d");
        // Expects the same signed text as the row above although one more parameter goes in.
        // Signing format along with the rest would give a digest the service does not accept.
        QTest::newRow("format is not signed")
            << Params{{QStringLiteral("method"), QStringLiteral("auth.getToken")},
                      {QStringLiteral("api_key"), apiKey},
                      {QStringLiteral("format"), QStringLiteral("json")}}
            << QByteArray("api_key4fa9b65b3c30214amethodauth.getTokenc0nswf0ikkif2b7d");
        // The signed text is each name followed directly by its value, in name order, with the
        // secret at the end. Here album, api_key, method, sk and track give "albumÈre",
        // "api_keyk", "methodtrack.scrobble", "sks1" and "trackSalt & Ash". The ampersand and the
        // space stay as they are, because signing works on the values before URL encoding.
        QTest::newRow("sorted, values raw in utf-8")
            << Params{{QStringLiteral("track"), QStringLiteral("Salt & Ash")},
                      {QStringLiteral("sk"), QStringLiteral("s1")},
                      {QStringLiteral("album"), QStringLiteral("\u00c8re")},
                      {QStringLiteral("method"), QStringLiteral("track.scrobble")},
                      {QStringLiteral("api_key"), QStringLiteral("k")}}
            << QByteArray("album\xc3\x88reapi_keykmethodtrack.scrobblesks1trackSalt & Ashc0nswf0ikkif2b7d");
    }

    void signature() {
        QFETCH(Params, params);
        QFETCH(QByteArray, signedText);
        Rig rig;
        rig.withKeys();
        // The expected digest is computed from the handwritten text in the row, not from the
        // parameters. A mistake in sorting or joining therefore cannot appear on both sides and
        // cancel out.
        QCOMPARE(rig.client.signature(params), md5Hex(signedText));
    }

    // The exact bytes on the wire, for a GET and a POST.
    void requestShape() {
        QTemporaryDir dir;
        FakeSecretStore keychain;
        Secrets secrets{keychain, dir.path()};
        secrets.writeSecret(secretName, sharedSecret);
        secrets.writeSecret(sessionName, QStringLiteral("sk1"));
        // The handler gives the same token reply to whatever is asked, including the later
        // scrobble. That is enough here, since after the first call only the outgoing requests are
        // examined and not what the client makes of the answer.
        fakes::FakeHttpClient http(
            [](const net::Request &) { return fakes::FakeHttpClient::response(200, "{\"token\":\"t1\"}"); });
        const LastFMClient::Endpoints endpoints{QStringLiteral("https://api.test/2.0/"),
                                                QStringLiteral("https://www.test/api/auth/")};
        LastFMClient client(http, secrets, endpoints);
        // One-letter values keep the expected strings short enough to write out by hand. The
        // session key is already stored, so the same client can go from the token request straight
        // to a scrobble.
        client.configure(QStringLiteral("K"), QStringLiteral("u"), true);

        const auto url = QCoro::waitFor(client.beginAuth());
        QCOMPARE(url.value_or(QUrl()), QUrl(QStringLiteral("https://www.test/api/auth/?api_key=K&token=t1")));
        QCOMPARE(http.requests().size(), 1);
        const net::Request get = http.requests().at(0);
        const QString getSig = md5Hex("api_keyKmethodauth.getToken" + sharedSecret.toUtf8());
        QCOMPARE(get.method, QByteArray("GET"));
        // The query is in name order too, with api_sig sorted in between api_key and format. The
        // signature is computed before api_sig exists, so it covers neither itself nor format, yet
        // both are sent.
        QCOMPARE(get.url.toEncoded(), "https://api.test/2.0/?api_key=K&api_sig=" + getSig.toLatin1() +
                                          "&format=json&method=auth.getToken");
        QCOMPARE(get.timeoutSeconds, std::optional<double>(20));

        // The title mixes characters that must stay literal in a form body (hyphen, dot,
        // underscore, tilde) with ones that must be escaped: a space, an ampersand, a two-byte
        // character and a four-byte one outside the basic plane, which a QString holds as a
        // surrogate pair. The empty last argument means no callback is wanted.
        client.scrobble(makeSong(QStringLiteral("A-b.c_d~e & \u00bd \U0001F30A"),
                                 QStringLiteral("Noor Halvard"), QStringLiteral("\u00c8re")),
                        1700000000, 215, {});
        // scrobble() returns nothing to await, so the test turns the event loop until the second
        // request shows up. Reading the list at once could find only the token request.
        QTRY_COMPARE(http.requests().size(), 2);
        const net::Request post = http.requests().at(1);
        // Signed over raw UTF-8, while the body below carries the same values percent-encoded: the
        // wave is F0 9F 8C 8A here and %F0%9F%8C%8A there. Signing the encoded form would give
        // another digest.
        const QString postSig =
            md5Hex("album\xc3\x88reapi_keyKartistNoor Halvardduration215methodtrack.scrobble"
                   "sksk1timestamp1700000000trackA-b.c_d~e & \xc2\xbd \xf0\x9f\x8c\x8a" +
                   sharedSecret.toUtf8());
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.url, QUrl(endpoints.apiRoot));
        // A space must become %20 and not a plus sign, and the ampersand %26, or it would split
        // the track into two parameters. All parameters travel in the body, so the URL checked
        // above has no query.
        QCOMPARE(post.body, "album=%C3%88re&api_key=K&api_sig=" + postSig.toLatin1() +
                                "&artist=Noor%20Halvard&duration=215&format=json&method=track.scrobble&sk=sk1"
                                "&timestamp=1700000000&track=A-b.c_d~e%20%26%20%C2%BD%20%F0%9F%8C%8A");
        QCOMPARE(post.timeoutSeconds, std::optional<double>(20));
        for (const net::Request &r : {get, post}) {
            QByteArray userAgent, contentType;
            // Header names are compared without regard to case, as HTTP defines them. If a header
            // is missing its variable stays empty, which is what the GET relies on: having no
            // body, it must send no content type.
            for (const auto &[name, value] : r.headers) {
                if (name.compare("User-Agent", Qt::CaseInsensitive) == 0) userAgent = value;
                if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) contentType = value;
            }
            QCOMPARE(userAgent, QByteArray("Aurelin/1.0 (ios)"));
            QCOMPARE(contentType,
                     r.method == "POST" ? QByteArray("application/x-www-form-urlencoded") : QByteArray());
        }
    }

    void authFlow() {
        Rig rig;
        rig.withKeys();
        QCOMPARE(rig.client.statusText(), QStringLiteral("not connected"));

        // Created after withKeys() so that only changes made by beginAuth() are counted.
        QSignalSpy busy(&rig.client, &LastFMClient::busyChanged);
        const auto url = QCoro::waitFor(rig.client.beginAuth());
        QCOMPARE(busy.count(), 2); // on, then off
        QVERIFY(!rig.client.busy());
        QCOMPARE(rig.client.pendingToken(), QStringLiteral("tok1"));
        QCOMPARE(url.value_or(QUrl()), QUrl(rig.service.approvalPage() + QStringLiteral("?api_key=") +
                                            apiKey + QStringLiteral("&token=tok1")));
        QCOMPARE(rig.client.statusText(), QStringLiteral("approve in safari, then come back here"));
        // The service checked the signature of a call with only method and api_key.
        const auto tokenCall = rig.callsOf(QStringLiteral("auth.getToken")).value(0);
        QCOMPARE(tokenCall.params.value(QStringLiteral("api_sig")),
                 md5Hex("api_key" + apiKey.toUtf8() + "methodauth.getToken" + sharedSecret.toUtf8()));
        QCOMPARE(tokenCall.params.value(QStringLiteral("format")), QStringLiteral("json"));
        QCOMPARE(tokenCall.httpMethod, QByteArray("GET"));

        // Polled before the browser approval: error 14, the token stays for the next try.
        QCoro::waitFor(rig.client.finishAuth(false));
        const QString unauthorized =
            QStringLiteral("unauthorized token - this token has not been authorized (14)");
        // The service's message is lower-cased and its code added in brackets. The error then
        // takes the place of the approval hint in the status text, even though the token is still
        // pending.
        QCOMPARE(rig.client.error(), unauthorized);
        QCOMPARE(rig.client.statusText(), unauthorized);
        QCOMPARE(rig.client.pendingToken(), QStringLiteral("tok1"));
        QVERIFY(!rig.client.connected());

        // A silent poll that fails leaves the error line as it was.
        QCoro::waitFor(rig.client.finishAuth(true));
        // Two calls show that the silent poll did reach the service. Without this check, a poll
        // that returned early would also leave the error unchanged and pass.
        QCOMPARE(rig.callsOf(QStringLiteral("auth.getSession")).size(), 2);
        QCOMPARE(rig.client.error(), unauthorized);

        // Only the service learns of the approval, as it would from a browser. The client finds
        // out on its next poll with the token it kept, so dropping that token after the first
        // refusal would make the flow impossible to complete.
        rig.service.approve(QStringLiteral("tok1"));
        QCoro::waitFor(rig.client.finishAuth(true));
        QVERIFY(!rig.client.busy());
        QCOMPARE(rig.client.sessionKey(), rig.service.sessionKey);
        QCOMPARE(rig.client.user(), rig.service.userName);
        // The token is used up once a session exists, and success clears the old error even on a
        // silent poll. Leaving the error in place would keep it on screen in front of the
        // connected text.
        QCOMPARE(rig.client.pendingToken(), QString());
        QCOMPARE(rig.client.error(), QString());
        QCOMPARE(rig.client.statusText(), QStringLiteral("connected as tidewalker"));
        // The session key has to be in the secrets as well as in the client, since a new client
        // gets its session from there.
        QCOMPARE(rig.secrets.readSecret(sessionName), rig.service.sessionKey);
        QCOMPARE(rig.callsOf(QStringLiteral("auth.getSession")).last().params.value(QStringLiteral("token")),
                 QStringLiteral("tok1"));

        // Disconnecting removes the session and the user but keeps the api key and the secret, so
        // connecting again does not ask for them. Compare setCredentials(), where a changed key or
        // secret drops the session as well.
        rig.client.disconnect();
        QVERIFY(!rig.client.connected());
        QCOMPARE(rig.client.user(), QString());
        QCOMPARE(rig.secrets.readSecret(sessionName), QString());
        QCOMPARE(rig.client.apiKey(), apiKey);
        QCOMPARE(rig.client.secret(), sharedSecret);
        QCOMPARE(rig.client.statusText(), QStringLiteral("not connected"));

        // The two polls answered with error 14 do not count as refused, so zero here still holds
        // after them.
        QCOMPARE(rig.service.refused(), 0);
        QVERIFY(!rig.service.secretSent());
    }

    void beginAuthFailures_data() {
        QTest::addColumn<bool>("keys");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QByteArray>("tokenReply"); // empty: the service's own
        QTest::addColumn<QString>("error");

        // The wording ends in "first", unlike the plain status text for missing keys. The
        // difference shows that this line comes from the failed attempt and not from the idle
        // state.
        QTest::newRow("no keys") << false << sharedSecret << QByteArray()
                                 << QStringLiteral("enter your api key and shared secret first");
        QTest::newRow("wrong secret, refused by the service")
            << true << QStringLiteral("not-the-secret") << QByteArray()
            << QStringLiteral("invalid method signature supplied (13)");
        // The three scripted replies are valid JSON objects without an error code, so the call
        // itself succeeds and the token must be checked separately. A number such as 5 is not
        // converted to "5"; it counts as no token.
        QTest::newRow("no token") << true << sharedSecret << QByteArray("{\"tok\":\"x\"}")
                                  << QStringLiteral("no token in the reply");
        QTest::newRow("empty token") << true << sharedSecret << QByteArray("{\"token\":\"\"}")
                                     << QStringLiteral("no token in the reply");
        QTest::newRow("token not text")
            << true << sharedSecret << QByteArray("{\"token\":5}") << QStringLiteral("no token in the reply");
    }

    void beginAuthFailures() {
        QFETCH(bool, keys);
        QFETCH(QString, secret);
        QFETCH(QByteArray, tokenReply);
        QFETCH(QString, error);
        Rig rig;
        rig.withKeys();
        // This must run with the good secret and before any reply is scripted, because it has to
        // succeed. It gives the failing attempt an older token that could be lost.
        QVERIFY(QCoro::waitFor(rig.client.beginAuth())); // a token from an earlier attempt
        // The two branches differ in what they do to the token. withKeys() goes through
        // configure(), which leaves "tok1" pending; setCredentials() with an empty secret is a
        // change of keys and clears it, so tokenBefore is empty in that row.
        if (keys)
            rig.withKeys(secret); // the token stays
        else
            rig.client.setCredentials(apiKey, QString(), true);
        if (!tokenReply.isEmpty())
            rig.service.script(QStringLiteral("auth.getToken"), fakes::FakeResponse::ok(tokenReply));
        // Measured after the setup because the first beginAuth() already made one call. With keys
        // the count goes from 1 to 2; without them it stays at 1.
        const qsizetype callsBefore = rig.service.calls().size();
        const QString tokenBefore = rig.client.pendingToken();

        QSignalSpy busy(&rig.client, &LastFMClient::busyChanged);
        QVERIFY(!QCoro::waitFor(rig.client.beginAuth()));
        QCOMPARE(rig.client.error(), error);
        // In the row without keys this also fixes a priority: the error is shown ahead of the
        // general request to enter them.
        QCOMPARE(rig.client.statusText(), error);
        QVERIFY(!rig.client.busy());
        // Missing keys are noticed before the client turns busy, so nothing is signalled.
        // Otherwise it goes on and off again, and a failure that skipped the second step would
        // leave the client blocked.
        QCOMPARE(busy.count(), keys ? 2 : 0);
        QCOMPARE(rig.service.calls().size(), callsBefore + (keys ? 1 : 0));
        QCOMPARE(rig.client.pendingToken(), tokenBefore);
        QVERIFY(!rig.service.secretSent());
    }

    void finishAuthWithoutToken_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("error");
        QTest::newRow("silent") << true << QString();
        QTest::newRow("loud") << false << QStringLiteral("press connect first");
    }

    void finishAuthWithoutToken() {
        QFETCH(bool, silent);
        QFETCH(QString, error);
        Rig rig;
        rig.withKeys();
        // Counts changes of the status text, not only of the error: a silent poll without a token
        // must leave the screen alone, while a loud one changes the line exactly once.
        QSignalSpy changes(&rig.client, &LastFMClient::statusTextChanged);
        QCoro::waitFor(rig.client.finishAuth(silent));
        QCOMPARE(rig.client.error(), error);
        QCOMPARE(changes.count(), error.isEmpty() ? 0 : 1);
        QVERIFY(rig.service.calls().isEmpty());
        QVERIFY(!rig.client.busy());
    }

    void finishAuthBadSession_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("error");
        QTest::newRow("silent") << true << QString();
        QTest::newRow("loud") << false << QStringLiteral("no session in the reply");
    }

    void finishAuthBadSession() {
        QFETCH(bool, silent);
        QFETCH(QString, error);
        Rig rig;
        rig.withKeys();
        QVERIFY(QCoro::waitFor(rig.client.beginAuth()));
        // The key is valid text but the name is a number, so the reply is only half usable. It has
        // to be rejected as a whole: keeping the key without a user would leave a session that
        // nobody can be named for.
        rig.service.script(QStringLiteral("auth.getSession"),
                           fakes::FakeResponse::ok("{\"session\":{\"key\":\"k\",\"name\":7}}"));
        QCoro::waitFor(rig.client.finishAuth(silent));
        QCOMPARE(rig.client.error(), error);
        QVERIFY(!rig.client.connected());
        // The token survives an unusable reply just as it survives a refusal, so the user can try
        // again without a new approval. Nothing may have been written to the secrets either.
        QCOMPARE(rig.client.pendingToken(), QStringLiteral("tok1"));
        QCOMPARE(rig.secrets.readSecret(sessionName), QString());
    }

    void finishAuthWhileBusy() {
        Rig rig;
        rig.withKeys();
        QVERIFY(QCoro::waitFor(rig.client.beginAuth()));
        rig.service.approve(QStringLiteral("tok1"));
        // The delay keeps the first reply outstanding while the second call is made. The approval
        // comes before it, so the first call can succeed once it is answered.
        rig.service.slowMs = 5;

        // The task starts running when it is called and stops at its first wait, so busy is
        // already set when finishAuth() returns. The task is kept in a variable because it has to
        // be awaited further down.
        auto first = rig.client.finishAuth(false);
        QVERIFY(rig.client.busy());
        auto second = rig.client.finishAuth(false);
        // The second call finishes at once without a request of its own, and it must not clear the
        // busy flag that belongs to the first. The single auth.getSession call counted at the end
        // confirms it.
        QVERIFY(second.isReady());
        QVERIFY(rig.client.busy());
        QCoro::waitFor(std::move(first));
        QVERIFY(!rig.client.busy());
        QVERIFY(rig.client.connected());
        QCOMPARE(rig.callsOf(QStringLiteral("auth.getSession")).size(), 1);
    }

    // Any failing call ends as one lower-case line; the status code only matters without JSON.
    void callErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");

        // The number in brackets is the service's code when the body has one, so status 403 with
        // error 9 ends in (9). The HTTP status appears only when no JSON object could be read, as
        // in "bad response (502)".
        QTest::newRow("code and message")
            << 403
            << QByteArray("{\"error\":9,\"message\":\"Invalid session key - "
                          "Please re-authenticate\"}")
            << QStringLiteral("invalid session key - please re-authenticate (9)");
        QTest::newRow("code without message")
            << 403 << QByteArray("{\"error\":9}") << QStringLiteral("error (9)");
        QTest::newRow("message not text")
            << 400 << QByteArray("{\"error\":6,\"message\":null}") << QStringLiteral("error (6)");
        // The code may come as a number or as text, and "29" must give the same line as 29. The
        // status here is 200, so a client that looked only at the HTTP status would take the
        // failure for a success.
        QTest::newRow("code as text")
            << 200 << QByteArray("{\"error\":\"29\",\"message\":\"Rate Limit Exceeded\"}")
            << QStringLiteral("rate limit exceeded (29)");
        QTest::newRow("error object with status 200")
            << 200 << QByteArray("{\"message\":\"Service Offline\",\"error\":11}")
            << QStringLiteral("service offline (11)");
        QTest::newRow("not json, 502")
            << 502 << QByteArray("<html>Bad Gateway</html>") << QStringLiteral("bad response (502)");
        // An array is valid JSON but holds no named fields, so it is treated like a body that
        // cannot be parsed.
        QTest::newRow("json array") << 200 << QByteArray("[]") << QStringLiteral("bad response (200)");
        QTest::newRow("empty body") << 500 << QByteArray() << QStringLiteral("bad response (500)");
    }

    void callErrors() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Rig rig;
        rig.connected();
        auto response = fakes::FakeResponse::withStatus(status, body);
        rig.service.script(QStringLiteral("track.updateNowPlaying"), response);
        QSignalSpy errors(&rig.client, &LastFMClient::errorChanged);
        rig.client.updateNowPlaying(makeSong(QStringLiteral("Tide"), QStringLiteral("x"), std::nullopt), 200);
        // updateNowPlaying() returns nothing to wait for, so the error signal marks the end of the
        // call. The wait stops at the first signal; five seconds is just the limit before the test
        // fails.
        QVERIFY(errors.wait(5000));
        QCOMPARE(rig.client.error(), error);
        QCOMPARE(rig.client.statusText(), error);

        // The same reply to a direct call keeps the service's own casing.
        rig.service.script(QStringLiteral("auth.getToken"), response);
        const LastFMResult result =
            QCoro::waitFor(rig.client.call(QStringLiteral("auth.getToken"), {}, false));
        QVERIFY(std::holds_alternative<LastFMError>(result));
        QCOMPARE(std::get<LastFMError>(result).description().toLower(), error);
    }

    void transportFailure() {
        Rig rig;
        rig.connected();
        fakes::FakeResponse cut = fakes::FakeResponse::ok("{\"nowplaying\":{}}");
        // Breaks the reply off partway, so the failure comes from the transport and not from the
        // content. Its wording belongs to the network layer, so the checks below ask only that it
        // is present, in lower case and not reported as a bad response.
        cut.dropAfter = 2;
        rig.service.script(QStringLiteral("track.updateNowPlaying"), cut);
        QSignalSpy errors(&rig.client, &LastFMClient::errorChanged);
        rig.client.updateNowPlaying(makeSong(QStringLiteral("Tide"), QStringLiteral("x"), std::nullopt), 200);
        QVERIFY(errors.wait(5000));
        const QString error = rig.client.error();
        QVERIFY(!error.isEmpty());
        QCOMPARE(error, error.toLower());
        QVERIFY2(!error.startsWith(QLatin1String("bad response")), qPrintable(error));
    }

    // Now playing and scrobble describe the track the same way.
    void trackParams_data() {
        QTest::addColumn<QString>("author");
        QTest::addColumn<std::optional<QString>>("era");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("artist"); // empty: the profile's default artist
        QTest::addColumn<QString>("album");  // empty: no album
        QTest::addColumn<QString>("durationText");

        const std::optional<QString> none;
        QTest::newRow("everything") << QStringLiteral("Someone") << std::optional(QStringLiteral("\u00c8re"))
                                    << 215 << QStringLiteral("Someone") << QStringLiteral("\u00c8re")
                                    << QStringLiteral("215");
        QTest::newRow("no author") << QString() << std::optional(QStringLiteral("Northbound")) << 90
                                   << QString() << QStringLiteral("Northbound") << QStringLiteral("90");
        QTest::newRow("no era") << QStringLiteral("Someone") << none << 90 << QStringLiteral("Someone")
                                << QString() << QStringLiteral("90");
        QTest::newRow("empty era") << QStringLiteral("Someone") << std::optional(QString()) << 90
                                   << QStringLiteral("Someone") << QString() << QStringLiteral("90");
        // A duration of 0 means unknown and is left out of the request, not sent as "0".
        QTest::newRow("no duration") << QStringLiteral("Someone") << none << 0 << QStringLiteral("Someone")
                                     << QString() << QString();
    }

    void trackParams() {
        QFETCH(QString, author);
        QFETCH(std::optional<QString>, era);
        QFETCH(int, duration);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(QString, durationText);
        // An empty column stands for the profile's default artist, which is looked up here so that
        // the row does not repeat it. The check after it guards against an empty default, which
        // would make the comparison below meaningless.
        if (artist.isEmpty()) artist = VaultProfile::active().defaultArtist;
        QVERIFY(!artist.isEmpty());

        Rig rig;
        rig.connected();
        const Song song = makeSong(QStringLiteral("Salt & Ash"), author, era);
        rig.client.updateNowPlaying(song, duration);
        bool accepted = false;
        rig.client.scrobble(song, 1700000123, duration, [&](bool ok) { accepted = ok; });
        // The callback writes to a local variable, so the test has to stay in this function until
        // it has run.
        QTRY_VERIFY(accepted);
        QCOMPARE(rig.service.calls().size(), 2);

        for (const auto &call : rig.service.calls()) {
            // Built in full for each call, so an unexpected extra parameter fails as surely as a
            // missing one. The "everything" row gives eight entries for now playing; a scrobble
            // has nine, with the timestamp as the only difference.
            Params expected{{QStringLiteral("artist"), artist},
                            {QStringLiteral("track"), QStringLiteral("Salt & Ash")},
                            {QStringLiteral("sk"), rig.service.sessionKey},
                            {QStringLiteral("api_key"), apiKey},
                            {QStringLiteral("format"), QStringLiteral("json")},
                            {QStringLiteral("method"), call.method}};
            if (!album.isEmpty()) expected.insert(QStringLiteral("album"), album);
            if (!durationText.isEmpty()) expected.insert(QStringLiteral("duration"), durationText);
            if (call.method == QLatin1String("track.scrobble"))
                expected.insert(QStringLiteral("timestamp"), QStringLiteral("1700000123"));
            Params sent = call.params;
            // The signature is taken out because it differs from call to call. That it is correct
            // follows from the service having refused nothing.
            QVERIFY(!sent.take(QStringLiteral("api_sig")).isEmpty());
            QCOMPARE(sent, expected);
            QCOMPARE(call.httpMethod, QByteArray("POST"));
            QCOMPARE(call.contentType, QByteArray("application/x-www-form-urlencoded"));
            QCOMPARE(call.userAgent, QByteArray("Aurelin/1.0 (ios)"));
        }
        QCOMPARE(rig.service.refused(), 0);
        QCOMPARE(rig.client.error(), QString());
        QVERIFY(!rig.service.secretSent());
    }

    void scrobbleReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("error");

        const QByteArray reason =
            ",\"scrobble\":{\"ignoredMessage\":{\"code\":\"1\",\"#text\":\"Artist Name Failed "
            "Filter\"}}";
        // The decision rests on the ignored count, which may be a number or text. Zero means the
        // track was taken, and the accepted count beside it plays no part: the rows for ignored 1
        // leave it out and still fail as expected.
        QTest::newRow("ignored 0 as number")
            << QByteArray("{\"scrobbles\":{\"@attr\":{\"ignored\":0,\"accepted\":1}}}") << true << QString();
        QTest::newRow("ignored 0 as text")
            << QByteArray("{\"scrobbles\":{\"@attr\":{\"ignored\":\"0\",\"accepted\":\"1\"}}}") << true
            << QString();
        QTest::newRow("ignored 1 as number, with reason")
            << QByteArray("{\"scrobbles\":{\"@attr\":{\"ignored\":1}" + reason + "}}") << false
            << QStringLiteral("ignored: artist name failed filter");
        QTest::newRow("ignored 1 as text, with reason")
            << QByteArray("{\"scrobbles\":{\"@attr\":{\"ignored\":\"1\"}" + reason + "}}") << false
            << QStringLiteral("ignored: artist name failed filter");
        QTest::newRow("ignored 1 as text, message without text")
            << QByteArray(
                   "{\"scrobbles\":{\"@attr\":{\"ignored\":\"1\"},\"scrobble\":{\"ignoredMessage\":{\"code\":"
                   "\"1\"}}}}")
            << false << QStringLiteral("ignored: unknown reason");
        // With several tracks the scrobble entry is a list and not an object, so the reason inside
        // it is not picked up and the general wording is used. The count of 2 still makes it a
        // failure.
        QTest::newRow("ignored 2, several tracks form")
            << QByteArray(
                   "{\"scrobbles\":{\"@attr\":{\"ignored\":2},\"scrobble\":[{\"ignoredMessage\":{\"#text\":"
                   "\"x\"}}]}}")
            << false << QStringLiteral("ignored: unknown reason");
        // Text that does not parse counts as 0, so the track is treated as accepted. This is
        // different from a missing count, which the next row covers.
        QTest::newRow("ignored text that is no number")
            << QByteArray("{\"scrobbles\":{\"@attr\":{\"ignored\":\"many\"}}}") << true << QString();
        // Without the service's count nothing says the track was taken.
        QTest::newRow("no @attr") << QByteArray("{\"scrobbles\":{\"scrobble\":{}}}") << false
                                  << QStringLiteral("unexpected reply (200)");
        QTest::newRow("empty object")
            << QByteArray("{}") << false << QStringLiteral("unexpected reply (200)");
        QTest::newRow("error reply") << QByteArray("{\"error\":9,\"message\":\"Invalid session key\"}")
                                     << false << QStringLiteral("invalid session key (9)");
        QTest::newRow("not json") << QByteArray("oops") << false << QStringLiteral("bad response (200)");
    }

    void scrobbleReplies() {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QString, error);
        Rig rig;
        rig.connected();
        // Without a pending token this fails locally and makes no request, so the service's call
        // list stays empty.
        QCoro::waitFor(rig.client.finishAuth(false)); // leaves an older error line to replace
        QCOMPARE(rig.client.error(), QStringLiteral("press connect first"));
        rig.service.script(QStringLiteral("track.scrobble"), fakes::FakeResponse::ok(body));

        QList<bool> results;
        rig.client.scrobble(makeSong(QStringLiteral("Tide"), QStringLiteral("x"), std::nullopt), 1700000000,
                            200, [&](bool ok) { results.append(ok); });
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.at(0), accepted);
        // For an accepted track the expected error is empty, so a successful scrobble clears the
        // older line. A successful now-playing notice does not, as nowPlayingSuccessKeepsError()
        // checks.
        QCOMPARE(rig.client.error(), error);
        // One more turn of the event loop gives a second callback the chance to arrive. The result
        // must be reported exactly once, whether the track was taken or not.
        QCoreApplication::processEvents();
        QCOMPARE(results.size(), 1);
    }

    void nowPlayingSuccessKeepsError() {
        Rig rig;
        rig.connected();
        QCoro::waitFor(rig.client.finishAuth(false));
        rig.client.updateNowPlaying(makeSong(QStringLiteral("Tide"), QStringLiteral("x"), std::nullopt), 200);
        // Shows only that the request has reached the service; the client may not have handled the
        // answer yet. Checking the error at this point could pass too early.
        QTRY_COMPARE(rig.service.calls().size(), 1);
        // One more round trip so the reply to the notice has certainly been handled.
        QVERIFY(QCoro::waitFor(rig.client.call(QStringLiteral("track.updateNowPlaying"),
                                               {{QStringLiteral("sk"), rig.service.sessionKey}}, true))
                    .index() == 0);
        QCOMPARE(rig.client.error(), QStringLiteral("press connect first"));
    }

    void preconditions_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("enabled");
        // Only the secret is missing here, as the api key is set in every row. Each row breaks one
        // condition and keeps the other two, so no check can hide behind another.
        QTest::newRow("no keys") << QString() << QStringLiteral("sess-5a9e01c7") << true;
        QTest::newRow("not connected") << sharedSecret << QString() << true;
        QTest::newRow("switched off") << sharedSecret << QStringLiteral("sess-5a9e01c7") << false;
    }

    void preconditions() {
        QFETCH(QString, secret);
        QFETCH(QString, session);
        QFETCH(bool, enabled);
        Rig rig;
        rig.secrets.writeSecret(secretName, secret);
        rig.secrets.writeSecret(sessionName, session);
        rig.client.configure(apiKey, rig.service.userName, enabled);
        int done = 0;
        const Song song = makeSong(QStringLiteral("Tide"), QStringLiteral("x"), std::nullopt);
        rig.client.updateNowPlaying(song, 200);
        rig.client.scrobble(song, 1700000000, 200, [&](bool) { ++done; });
        // That nothing is sent can only be shown by giving it time to happen. Without the pause a
        // request still waiting in the event loop would go unnoticed.
        QTest::qWait(50);
        QVERIFY(rig.service.calls().isEmpty());
        // A scrobble that is never attempted does not call back, not even with false. Code that
        // counts on an answer for every scrobble must know this.
        QCOMPARE(done, 0);
        QCOMPARE(rig.client.error(), QString());
    }

    void configure() {
        Rig rig;
        rig.secrets.writeSecret(secretName, sharedSecret);
        rig.secrets.writeSecret(sessionName, QStringLiteral("s9"));
        // configure() strips only spaces and tabs from the ends. From the right it removes the
        // space and the tab and stops at the line feed, so that stays part of the key.
        // setCredentials() trims line breaks as well.
        rig.client.configure(QStringLiteral(" \t") + apiKey + QStringLiteral("\n\t "), QStringLiteral("u1"),
                             false);
        QCOMPARE(rig.client.apiKey(), apiKey + QStringLiteral("\n"));
        QCOMPARE(rig.client.user(), QStringLiteral("u1"));
        QVERIFY(!rig.client.enabled());
        QCOMPARE(rig.client.secret(), sharedSecret);
        QCOMPARE(rig.client.sessionKey(), QStringLiteral("s9"));

        // Storing the values already held notifies nobody.
        QSignalSpy status(&rig.client, &LastFMClient::statusTextChanged);
        QSignalSpy key(&rig.client, &LastFMClient::apiKeyChanged);
        // The line feed is passed again because it is part of the value now held; without it the
        // key would count as changed and signal.
        rig.client.configure(apiKey + QStringLiteral("\n"), QStringLiteral("u1"), false);
        QCOMPARE(status.count() + key.count(), 0);

        // Neither secret is a property a screen could read.
        for (int i = 0; i < rig.client.metaObject()->propertyCount(); ++i) {
            const QByteArray name = rig.client.metaObject()->property(i).name();
            QVERIFY2(name != "secret" && name != "sessionKey", name.constData());
        }
    }

    void setCredentials_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("changed");

        QTest::newRow("same keys") << apiKey << sharedSecret << false;
        // Padding is removed before the comparison, so pasting the same keys with stray blanks or
        // line breaks does not end the connection.
        QTest::newRow("same keys, padded")
            << QStringLiteral(" ") + apiKey + QStringLiteral("\n")
            << QStringLiteral("\t") + sharedSecret + QStringLiteral(" \r\n") << false;
        QTest::newRow("other secret") << apiKey << QStringLiteral("another5ecret") << true;
        QTest::newRow("other key") << QStringLiteral("99aa") << sharedSecret << true;
        // A single blank trims to nothing, which counts as removing the secret and so as a change.
        QTest::newRow("secret removed") << apiKey << QStringLiteral(" ") << true;
    }

    void setCredentials() {
        QFETCH(QString, key);
        QFETCH(QString, secret);
        QFETCH(bool, changed);
        Rig rig;
        rig.connected();
        // The token is not approved, so the loud poll after it fails and leaves an error, while
        // the session that was set up before stays valid. That puts every piece of state in place
        // that a change of keys could clear.
        QVERIFY(QCoro::waitFor(rig.client.beginAuth())); // a pending token besides the session
        QCoro::waitFor(rig.client.finishAuth(false));    // and an error line
        QVERIFY(!rig.client.error().isEmpty());

        // The return value tells whether the trimmed key or secret differs from the one held. The
        // switch and the cleared error do not depend on it: both are checked for every row, even
        // when the keys are the same.
        QCOMPARE(rig.client.setCredentials(key, secret, false), changed);
        QCOMPARE(rig.client.apiKey(), key.trimmed());
        QCOMPARE(rig.client.secret(), secret.trimmed());
        QCOMPARE(rig.secrets.readSecret(secretName), secret.trimmed());
        QVERIFY(!rig.client.enabled());
        QCOMPARE(rig.client.error(), QString());
        // A session belongs to the key pair it was made with, so a change of either half drops the
        // session, the user, the pending token and the stored session key together. With unchanged
        // keys all four stay.
        QCOMPARE(rig.client.connected(), !changed);
        QCOMPARE(rig.client.user(), changed ? QString() : rig.service.userName);
        QCOMPARE(rig.client.pendingToken(), changed ? QString() : QStringLiteral("tok1"));
        QCOMPARE(rig.secrets.readSecret(sessionName), changed ? QString() : rig.service.sessionKey);
    }

    void statusText_data() {
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");

        // Read together, the rows give the order of the checks: missing keys win over a leftover
        // session, an error over being connected, and being connected over a pending token. Only
        // then does a pending token decide between the approval hint and "not connected".
        QTest::newRow("no keys") << false << false << false << false
                                 << QStringLiteral("enter your api key and shared secret");
        QTest::newRow("no keys, session left")
            << false << true << false << false << QStringLiteral("enter your api key and shared secret");
        QTest::newRow("error first") << true << true << false << true
                                     << QStringLiteral("press connect first");
        QTest::newRow("connected") << true << true << false << false
                                   << QStringLiteral("connected as tidewalker");
        QTest::newRow("connected, token pending")
            << true << true << true << false << QStringLiteral("connected as tidewalker");
        QTest::newRow("not connected") << true << false << false << false << QStringLiteral("not connected");
        QTest::newRow("awaiting approval")
            << true << false << true << false << QStringLiteral("approve in safari, then come back here");
    }

    void statusText() {
        QFETCH(bool, keys);
        QFETCH(bool, session);
        QFETCH(bool, pending);
        QFETCH(bool, error);
        QFETCH(QString, text);
        Rig rig;
        rig.secrets.writeSecret(secretName, sharedSecret);
        // The token is fetched first because beginAuth() needs working keys, which a row may take
        // away afterwards. The second configure() below leaves the pending token alone.
        if (pending) {
            rig.client.configure(apiKey, QString(), true);
            QVERIFY(QCoro::waitFor(rig.client.beginAuth()));
        }
        if (!keys) rig.secrets.writeSecret(secretName, QString());
        if (session) rig.secrets.writeSecret(sessionName, rig.service.sessionKey);
        rig.client.configure(apiKey, session ? rig.service.userName : QString(), true);
        // Last, because it has to be the newest event. The error row has no pending token, so the
        // call fails at once without reaching the service.
        if (error) QCoro::waitFor(rig.client.finishAuth(false));
        QCOMPARE(rig.client.hasKeys(), keys);
        QCOMPARE(rig.client.statusText(), text);
    }

    void storeOperations() {
        Rig rig;
        fakes::FakeHttpClient vault;
        // The catalogue API gets its own fake transport, so its requests cannot mix with the calls
        // recorded by the Last.fm service.
        VaultAPI api(vault, VaultAPI::Endpoints{QStringLiteral("https://rest.test/rest/v1/songs?"),
                                                QStringLiteral("https://media.test/"),
                                                QStringLiteral("https://site.test/_next/image?url="),
                                                QStringLiteral("k")});
        ManualClock clock;
        // Declared after everything it refers to, so it is destroyed before the client, the
        // secrets and the API.
        auto store = std::make_unique<AppStore>(api, clock, rig.dir.path());
        store->setSecrets(&rig.secrets);
        store->setLastFM(&rig.client);
        // A second reader on the same file. It loads from disk for each check, so it sees what was
        // really saved and not what the store holds in memory.
        SettingsFile file(QDir(rig.dir.path()).filePath(QStringLiteral("settings.json")));

        // A key pasted with a line break is kept without it.
        store->saveLastFM(apiKey + QStringLiteral("\n"), sharedSecret + QStringLiteral("\n"), false);
        QCOMPARE(file.load().lastfmApiKey, apiKey);
        QVERIFY(!file.load().lastfmEnabled);
        QCOMPARE(rig.secrets.readSecret(secretName), sharedSecret);
        QVERIFY(rig.client.hasKeys());
        QVERIFY(!rig.client.enabled());

        QVERIFY(QCoro::waitFor(rig.client.beginAuth()));
        rig.service.approve(rig.client.pendingToken());
        QCoro::waitFor(rig.client.finishAuth(false));
        QVERIFY(rig.client.connected());
        // The client does not write the settings itself. Until syncLastFMUser() copies the name
        // over, the connection is complete but the file has no user, and a restart at this point
        // would not know the account's name.
        QCOMPARE(file.load().lastfmUser, QString());
        store->syncLastFMUser();
        QCOMPARE(file.load().lastfmUser, rig.service.userName);
        QCOMPARE(store->settings().lastfmUser, rig.service.userName);

        // Saving the same keys keeps the connection; the switch still follows.
        store->saveLastFM(apiKey, sharedSecret, true);
        QVERIFY(rig.client.connected());
        QCOMPARE(file.load().lastfmUser, rig.service.userName);
        QVERIFY(file.load().lastfmEnabled);

        // A fresh start reads the account back from the settings file and the secrets.
        {
            // Declared before its store so that the store goes first. Both end with this block,
            // before the original pair is used again on the same files.
            LastFMClient restarted(rig.http, rig.secrets,
                                   {rig.service.apiRoot(), rig.service.approvalPage()});
            AppStore again(api, clock, rig.dir.path());
            again.setSecrets(&rig.secrets);
            again.setLastFM(&restarted);
            QCOMPARE(restarted.statusText(), QStringLiteral("connected as tidewalker"));
            QVERIFY(restarted.enabled());
        }

        // Another secret drops the session and the user name in the file too.
        store->saveLastFM(apiKey, QStringLiteral("another5ecret"), true);
        QVERIFY(!rig.client.connected());
        QCOMPARE(file.load().lastfmUser, QString());

        // Resetting the data forgets the account but leaves scrobbling switched on.
        store->saveLastFM(apiKey, sharedSecret, false);
        rig.secrets.writeSecret(sessionName, rig.service.sessionKey);
        rig.client.configure(apiKey, rig.service.userName, false);
        QVERIFY(rig.client.connected());
        // The reset has to clear three places: the running client, the secrets and the settings
        // file. Missing any one of them could bring the account back at the next start, so each is
        // checked.
        store->resetAppData();
        QVERIFY(!rig.client.hasKeys());
        QVERIFY(!rig.client.connected());
        QVERIFY(rig.client.enabled());
        QCOMPARE(rig.client.apiKey(), QString());
        QCOMPARE(rig.client.user(), QString());
        QCOMPARE(rig.secrets.readSecret(secretName), QString());
        QCOMPARE(rig.secrets.readSecret(sessionName), QString());
        QCOMPARE(file.load().lastfmApiKey, QString());
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for the network and the
// coroutines without needing a display. The include after it brings in the meta-object code for
// the class above, needed because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLastFM)
#include "test_lastfm.moc"
