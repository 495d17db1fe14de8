// Scrobbles that could not be sent: kept in the data folder with their own time, sent later in
// batches against the signature-checking fake service, never twice, and never lost to a
// restart or to a refusal that may pass.

#include "store/appstore.h"
#include "fakes/fakehttpclient.h"
#include "fakes/fakelastfm.h"
#include "fakes/fakesecretstore.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "platform/files.h"
#include "platform/net/qthttpclient.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using fakes::FakeResponse;
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString apiKey = QStringLiteral("4f1c0ab2d93e77a1");
const QString sharedSecret = QStringLiteral("c0ffee5ecret9d1b");
const QString sessionName = QStringLiteral("lastfm.session");
using Params = QMap<QString, QString>;

Song track(int n) {
    Song s;
    s.setId(n);
    s.setTitle(QStringLiteral("Tide %1").arg(n));
    s.setNm(s.title());
    s.setAuthor(QStringLiteral("Noor Halvard"));
    s.setEra(QStringLiteral("Northbound"));
    s.setCat(QStringLiteral("misc"));
    return s;
}

WaitingScrobble waitingTrack(int n) {
    return {QStringLiteral("Noor Halvard"), QStringLiteral("Tide %1").arg(n), QString(), 200,
            1'700'000'000 + n};
}

FakeResponse serviceError(int code, int status = 400) {
    FakeResponse r = FakeResponse::ok("{\"error\":" + QByteArray::number(code) + ",\"message\":\"no\"}",
                                      "application/json");
    r.status = status;
    return r;
}

// A connected client over the real transport, its waiting scrobbles in a scratch data folder.
struct Rig {
    QTemporaryDir dir;
    FakeSecretStore keychain;
    Secrets secrets{keychain, dir.path()};
    fakes::FakeLastFM service{apiKey, sharedSecret};
    net::QtHttpClient http;
    std::unique_ptr<LastFMClient> client;

    QString file() const { return dir.filePath(QStringLiteral("scrobbles.json")); }

    // As a start of the application: the account from storage, then the waiting file.
    void startClient() {
        client = std::make_unique<LastFMClient>(
            http, secrets, LastFMClient::Endpoints{service.apiRoot(), service.approvalPage()});
        client->configure(apiKey, service.userName, true);
        client->setWaitingFile(file());
    }
    explicit Rig(bool start = true) {
        secrets.writeSecret(QStringLiteral("lastfm.secret"), sharedSecret);
        secrets.writeSecret(sessionName, service.sessionKey);
        if (start) startClient();
    }
    QList<WaitingScrobble> onDisk() const {
        const auto bytes = files::read(file());
        return bytes ? decodeWaitingScrobbles(*bytes).value_or(QList<WaitingScrobble>{})
                     : QList<WaitingScrobble>{};
    }
    // Scrobbles one track and waits for its outcome.
    bool scrobble(int n) {
        std::optional<bool> outcome;
        client->scrobble(track(n), 1'700'000'000 + n, 200, [&](bool ok) { outcome = ok; });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000)) return false;
        return *outcome;
    }
    QList<fakes::FakeLastFM::Call> scrobbleCalls() const {
        QList<fakes::FakeLastFM::Call> found;
        for (const auto &call : service.calls())
            if (call.method == QLatin1String("track.scrobble")) found.append(call);
        return found;
    }
    // Lets the event loop run until nothing is in flight for a moment.
    void settle() {
        int seen = -1;
        while (seen != int(service.calls().size())) {
            seen = int(service.calls().size());
            QTest::qWait(300);
        }
    }
};

} // namespace

class TestLastFMWaiting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three listens in a tunnel, then one batch of three with their own times once the
    // service answers again.
    void offlineScrobblesGoOutTogetherLater() {
        Rig rig;
        rig.service.down = true;
        QSignalSpy waiting(rig.client.get(), &LastFMClient::waitingChanged);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!rig.scrobble(n));
        QCOMPARE(rig.client->waiting(), 3);
        QCOMPARE(rig.client->waitingText(), QStringLiteral("3 scrobbles waiting"));
        QCOMPARE(rig.onDisk().size(), 3);
        QVERIFY(waiting.size() >= 3);

        rig.service.down = false;
        // A now-playing notice that goes through opens the way for what waits.
        rig.client->updateNowPlaying(track(4), 200);
        QTRY_COMPARE_WITH_TIMEOUT(rig.client->waiting(), 0, 10000);
        rig.settle();

        const auto calls = rig.scrobbleCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(rig.service.refused(), 0); // every signature held
        Params expected{{QStringLiteral("sk"), rig.service.sessionKey}};
        for (int i = 0; i < 3; ++i) {
            const QString at = QStringLiteral("[%1]").arg(i);
            expected.insert(QStringLiteral("artist") + at, QStringLiteral("Noor Halvard"));
            expected.insert(QStringLiteral("track") + at, QStringLiteral("Tide %1").arg(i + 1));
            expected.insert(QStringLiteral("album") + at, QStringLiteral("Northbound"));
            expected.insert(QStringLiteral("duration") + at, QStringLiteral("200"));
            expected.insert(QStringLiteral("timestamp") + at, QString::number(1'700'000'001 + i));
        }
        Params sent = calls.first().params;
        for (const char *own : {"api_key", "api_sig", "format", "method"})
            sent.remove(QString::fromLatin1(own));
        QCOMPARE(sent, expected);
        QCOMPARE(rig.client->waitingText(), QString());
        QVERIFY(rig.onDisk().isEmpty());
        QCOMPARE(rig.client->error(), QString());
    }

    // 120 kept from an earlier run go out at the next start as 50 + 50 + 20, oldest first,
    // each once.
    void aLongWaitGoesOutInBatchesAtStart() {
        Rig rig(false);
        QList<WaitingScrobble> kept;
        for (int n = 1; n <= 120; ++n)
            kept.append(waitingTrack(n));
        QVERIFY(files::writeAtomically(rig.file(), encodeWaitingScrobbles(kept)));

        rig.startClient();
        QCOMPARE(rig.client->waiting(), 120);
        QTRY_COMPARE_WITH_TIMEOUT(rig.client->waiting(), 0, 20000);
        rig.settle();

        QList<int> sizes;
        for (const auto &call : rig.scrobbleCalls())
            sizes.append(int(call.params.size() - 5) / 4); // four names a track without album
        QCOMPARE(sizes, (QList<int>{50, 50, 20}));
        QCOMPARE(rig.service.scrobbled().size(), 120);
        for (int n = 0; n < 120; ++n)
            QCOMPARE(rig.service.scrobbled().at(n).value(QStringLiteral("timestamp")),
                     QString::number(1'700'000'001 + n));
        QCOMPARE(rig.service.refused(), 0);
    }

    // What the service answers decides whether a failed scrobble waits for another try.
    void whatIsKept_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("service offline (11)") << serviceError(11, 503) << true;
        QTest::newRow("temporarily unavailable (16)") << serviceError(16, 200) << true;
        QTest::newRow("rate limit (29)") << serviceError(29, 429) << true;
        QTest::newRow("server error, no json")
            << FakeResponse::withStatus(502, "<html>bad gateway</html>") << true;
        QTest::newRow("server error with another code") << serviceError(8, 500) << true;
        QTest::newRow("a portal page instead of the service")
            << FakeResponse::ok("<html>sign in</html>") << true;
        QTest::newRow("session revoked (9)") << serviceError(9, 403) << true;
        QTest::newRow("503 with a json message")
            << FakeResponse::withStatus(503, "{\"message\":\"Service Unavailable\"}") << true;
        QTest::newRow("a portal's empty object") << FakeResponse::ok("{}", "application/json") << true;
        QTest::newRow("an answer under an error status")
            << FakeResponse::withStatus(502, "{\"scrobbles\":{\"@attr\":{\"ignored\":0,\"accepted\":1}}}")
            << true;
        QTest::newRow("invalid api key (10)") << serviceError(10, 403) << true;
        QTest::newRow("bad signature (13)") << serviceError(13, 403) << true;
        QTest::newRow("suspended api key (26)") << serviceError(26, 403) << true;
        QTest::newRow("invalid parameters (6)") << serviceError(6, 400) << false;
        QTest::newRow("ignored") << FakeResponse::ok(
                                        "{\"scrobbles\":{\"@attr\":{\"ignored\":1,\"accepted\":0}}}",
                                        "application/json")
                                 << false;
    }
    void whatIsKept() {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, kept);
        Rig rig;
        rig.service.script(QStringLiteral("track.scrobble"), answer);
        QVERIFY(!rig.scrobble(1));
        QCOMPARE(rig.client->waiting(), kept ? 1 : 0);
        QCOMPARE(rig.onDisk().size(), kept ? 1 : 0);
        if (kept) QCOMPARE(rig.onDisk().first().timestamp, 1'700'000'001);
    }

    // A refusal of the key, the signature or the account, or a reply that is not the
    // service's, stops the batch at its first call and keeps every track for a later try.
    void aRefusalOfTheAccountStopsTheBatch_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("invalid api key (10)") << serviceError(10, 403) << QStringLiteral("no (10)");
        QTest::newRow("bad signature (13)") << serviceError(13, 403) << QStringLiteral("no (13)");
        QTest::newRow("suspended api key (26)") << serviceError(26, 403) << QStringLiteral("no (26)");
        QTest::newRow("service offline (11)") << serviceError(11, 503) << QStringLiteral("no (11)");
        QTest::newRow("503 with a json message")
            << FakeResponse::withStatus(503, "{\"message\":\"Service Unavailable\"}")
            << QStringLiteral("unexpected reply (503)");
        QTest::newRow("a portal's empty object")
            << FakeResponse::ok("{}", "application/json") << QStringLiteral("unexpected reply (200)");
    }
    void aRefusalOfTheAccountStopsTheBatch() {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, shown);
        Rig rig(false);
        QList<WaitingScrobble> kept;
        for (int n = 1; n <= 60; ++n)
            kept.append(waitingTrack(n));
        QVERIFY(files::writeAtomically(rig.file(), encodeWaitingScrobbles(kept)));
        rig.service.script(QStringLiteral("track.scrobble"), answer);
        rig.startClient();
        QTRY_COMPARE(rig.scrobbleCalls().size(), 1);
        rig.settle();
        QCOMPARE(rig.scrobbleCalls().size(), 1);
        QCOMPARE(rig.client->waiting(), 60);
        QCOMPARE(rig.onDisk().size(), 60);
        QCOMPARE(rig.client->statusText(), shown);
    }

    // A revoked session stops the sending until the user connects again; nothing is lost.
    void aRevokedSessionWaitsForTheNextSignIn() {
        Rig rig;
        rig.service.down = true;
        QVERIFY(!rig.scrobble(1));
        QVERIFY(!rig.scrobble(2));
        rig.service.down = false;
        rig.service.script(QStringLiteral("track.scrobble"), serviceError(9, 403));
        rig.client->sendWaiting();
        QTRY_COMPARE(rig.scrobbleCalls().size(), 1);
        rig.client->sendWaiting();
        rig.client->updateNowPlaying(track(3), 200);
        rig.settle();
        QCOMPARE(rig.scrobbleCalls().size(), 1);
        QCOMPARE(rig.client->waiting(), 2);

        // Connected again, with the new session the service hands out.
        rig.service.unscript(QStringLiteral("track.scrobble"));
        rig.service.sessionKey = QStringLiteral("sess-new");
        rig.secrets.writeSecret(sessionName, rig.service.sessionKey);
        rig.client->configure(apiKey, rig.service.userName, true);
        rig.client->sendWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(rig.client->waiting(), 0, 10000);
        QCOMPARE(rig.service.scrobbled().size(), 2);
    }

    // A refusal of a batch for good is tried track by track, so one bad track does not take
    // the others with it.
    void aRefusedBatchIsTriedTrackByTrack() {
        Rig rig(false);
        QList<WaitingScrobble> kept{waitingTrack(1), waitingTrack(2), waitingTrack(3)};
        kept[1].track.clear(); // the fake refuses a track without a name
        QVERIFY(files::writeAtomically(rig.file(), encodeWaitingScrobbles(kept)));
        rig.startClient();
        QTRY_COMPARE_WITH_TIMEOUT(rig.client->waiting(), 0, 10000);
        rig.settle();
        QCOMPARE(rig.scrobbleCalls().size(), 4);
        QCOMPARE(rig.service.scrobbled().size(), 2);
        QCOMPARE(rig.service.scrobbled().at(1).value(QStringLiteral("track")), QStringLiteral("Tide 3"));
    }

    // Quit with scrobbles waiting, start again while still offline: everything is still there,
    // and each goes out once when the service answers.
    void aRestartLosesNothing() {
        Rig rig;
        rig.service.down = true;
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!rig.scrobble(n));
        rig.client.reset();
        QCOMPARE(rig.onDisk().size(), 3);

        rig.startClient(); // tries at once, and fails
        QCOMPARE(rig.client->waiting(), 3);
        QTest::qWait(500);
        QCOMPARE(rig.client->waiting(), 3);
        QCOMPARE(rig.onDisk().size(), 3);

        rig.service.down = false;
        rig.client->sendWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(rig.client->waiting(), 0, 10000);
        rig.settle();
        QCOMPARE(rig.service.scrobbled().size(), 3);
        QVERIFY(rig.onDisk().isEmpty());
    }

    // The store hands the client the file in its data folder; resetting the app data forgets
    // the listens kept for the account it removes.
    void theStoreKeepsTheFileAndTheResetEmptiesIt() {
        Rig rig(false);
        QVERIFY(
            files::writeAtomically(rig.file(), encodeWaitingScrobbles({waitingTrack(1), waitingTrack(2)})));
        rig.service.down = true;
        fakes::FakeHttpClient vault;
        VaultAPI api(vault, VaultAPI::Endpoints{QStringLiteral("https://rest.test/rest/v1/songs?"),
                                                QStringLiteral("https://media.test/"),
                                                QStringLiteral("https://site.test/_next/image?url="),
                                                QStringLiteral("k")});
        ManualClock clock;
        AppStore store(api, clock, rig.dir.path());
        store.setSecrets(&rig.secrets);
        LastFMClient client(rig.http, rig.secrets, {rig.service.apiRoot(), rig.service.approvalPage()});
        store.setLastFM(&client);
        QCOMPARE(client.waiting(), 2);
        QCOMPARE(client.waitingText(), QStringLiteral("2 scrobbles waiting"));

        store.resetAppData();
        QCOMPARE(client.waiting(), 0);
        QCOMPARE(client.waitingText(), QString());
        QVERIFY(rig.onDisk().isEmpty());
    }

    void aDamagedFileIsKeptAside() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scrobbles.json"));
        const QByteArray damaged("{\"scrobbles\":[{\"artist\":\"a\"}]}");
        QVERIFY(files::writeAtomically(path, damaged));
        WaitingScrobbles list(path);
        list.load();
        QVERIFY(list.isEmpty());
        list.append(waitingTrack(1));
        // Moved aside before the first write, bytes intact.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("scrobbles.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(files::read(dir.filePath(aside.first())), std::optional(damaged));
        WaitingScrobbles again(path);
        again.load();
        QCOMPARE(again.all(), list.all());
    }

    // At most the cap is kept, the oldest giving way, on reading as on adding; entries the cap
    // pushed out while a batch was in flight are not dropped a second time.
    void theOldestGiveWayAtTheCap() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scrobbles.json"));
        QList<WaitingScrobble> many;
        for (int n = 1; n <= WaitingScrobbles::cap + 1; ++n)
            many.append(waitingTrack(n));
        QVERIFY(files::writeAtomically(path, encodeWaitingScrobbles(many)));
        WaitingScrobbles list(path);
        list.load();
        QCOMPARE(list.size(), WaitingScrobbles::cap);
        QCOMPARE(list.all().first().timestamp, 1'700'000'002);

        const qint64 start = list.removedSoFar(); // a batch of three taken from the front
        list.append(waitingTrack(9000));
        QCOMPARE(list.size(), WaitingScrobbles::cap);
        list.dropSent(start, 3);
        QCOMPARE(list.size(), WaitingScrobbles::cap - 2);
        QCOMPARE(list.all().first().timestamp, 1'700'000'005);
        QCOMPARE(list.all().last().timestamp, 1'700'009'000);
        WaitingScrobbles again(path);
        again.load();
        QCOMPARE(again.all(), list.all());
    }
};

QTEST_GUILESS_MAIN(TestLastFMWaiting)
#include "test_lastfm_waiting.moc"
