/*
 * Sends requests through net::QtHttpClient to a scripted server on the local machine and checks
 * the variant that comes back: a Response for an answer that arrived whole, whatever its status,
 * and a TransportError otherwise. In most tests a handler lambda picks the reply, sendAndWait runs
 * the exchange, and the test then looks at the result and at the requests the server recorded.
 * Slots ending in _data supply the rows for the slot of the same name. The last test needs no
 * server and checks the clients that the whole process shares.
 */
#include "fakes/fakehttpserver.h"
#include "platform/net/clients.h"
#include "platform/net/qtdownloadclient.h"
#include "platform/net/qthttpclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using fakes::FakeHttpServer;
using fakes::FakeResponse;
using Kind = net::TransportError::Kind;

// Lets a FakeResponse travel inside a QVariant, which the "reply" column of timeOuts relies on.
Q_DECLARE_METATYPE(FakeResponse)

namespace {
// QCoro::waitFor runs a nested event loop until the task ends, so network events are still handled
// while the test reads as straight-line code.
net::Result sendAndWait(net::HttpClient &client, net::Request request) {
    return QCoro::waitFor(client.send(std::move(request)));
}

net::Request get(const QUrl &url) {
    net::Request request;
    request.url = url;
    return request;
}

// A port nothing listens on.
quint16 closedPort() {
    // Port 0 makes the system pick a free port. The probe stops listening when it is destroyed on
    // return, so a later connection to that port is refused unless another process takes it in
    // between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a matching _data slot exists. A
// failed QVERIFY or QCOMPARE returns from the slot at once, so later lines can rely on earlier
// checks.
class TestTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks that method, target, body and header order reach the server unchanged, and that a
    // reply header is found whatever its letter case: it is sent as Content-Range and looked up as
    // content-range.
    void requestGoesOutAsGiven() {
        FakeHttpServer server([](const fakes::RecordedRequest &) {
            return FakeResponse::ok("[]", "application/json").header("Content-Range", "0-0/0");
        });
        QVERIFY(server.isListening());
        net::QtHttpClient client;
        net::Request request;
        // The query is already percent-encoded: %25 stands for a percent sign and %20 for a space.
        // The server must see these same escapes, so the client may neither decode nor encode them
        // again.
        request.url = server.url(QStringLiteral("/rest/v1/songs?select=id,name&name=ilike.%25a%20b%25"));
        request.method = "POST";
        // The names are not in alphabetical order, so a client that sorted its headers would fail
        // the comparison of the list below.
        request.header("X-Zeta", "1")
            .header("Authorization", "Bearer k")
            .header("Accept", "application/json")
            .header("X-Alpha", "2");
        request.body = "{\"n\":1}";

        const auto result = sendAndWait(client, request);
        QVERIFY(std::holds_alternative<net::Response>(result));
        const auto &response = std::get<net::Response>(result);
        QCOMPARE(response.header("content-range"), QByteArray("0-0/0"));

        // Also guards the call to first() on the next line, which needs a non-empty list.
        QCOMPARE(server.requests().size(), 1);
        const auto &seen = server.requests().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.target, QByteArray("/rest/v1/songs?select=id,name&name=ilike.%25a%20b%25"));
        QCOMPARE(seen.body, QByteArray("{\"n\":1}"));
        // Qt adds headers of its own, such as Host, so only those set by this test are collected,
        // in the order they arrived.
        QList<QByteArray> ours;
        for (const auto &[name, value] : seen.headers)
            if (name.startsWith("X-") || name == "Authorization" || name == "Accept")
                ours.append(name + '=' + value);
        QCOMPARE(ours, (QList<QByteArray>{"X-Zeta=1", "Authorization=Bearer k", "Accept=application/json",
                                          "X-Alpha=2"}));
    }

    // Rows with isResponse set are judged by http, status and body; the others only by kind. The
    // columns that don't apply hold fillers.
    void answersAreKeptApart_data() {
        QTest::addColumn<QString>("url"); // {server} and {closed} are filled in
        QTest::addColumn<bool>("isResponse");
        QTest::addColumn<bool>("http");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Held as an int so that -1 can fill the rows that expect a response, where it is not
        // read.
        QTest::addColumn<int>("kind");

        QTest::newRow("ok") << "{server}/ok" << true << true << 200 << QByteArray("hello") << -1;
        QTest::newRow("not found is an answer")
            << "{server}/missing" << true << true << 404 << QByteArray("no row") << -1;
        QTest::newRow("unauthorized is an answer")
            << "{server}/denied" << true << true << 401 << QByteArray("{}") << -1;
        QTest::newRow("server error is an answer")
            << "{server}/broken" << true << true << 500 << QByteArray("oops") << -1;
        // The client follows the redirect to /ok by itself, so the caller sees the final 200 and
        // its body, not the redirect.
        QTest::newRow("redirect followed")
            << "{server}/moved" << true << true << 200 << QByteArray("hello") << -1;
        QTest::newRow("chunked body")
            << "{server}/chunked" << true << true << 200 << QByteArray("abcdefg") << -1;
        QTest::newRow("close-delimited body")
            << "{server}/unframed" << true << true << 200 << QByteArray("abcdefg") << -1;
        // There is no HTTP status to report for such a URL, so http is false and status stays 0.
        // The %20 is decoded to a space in the body.
        QTest::newRow("data url is not http")
            << "data:text/plain,hi%20there" << true << false << 0 << QByteArray("hi there") << -1;
        QTest::newRow("file url is not http")
            << "{file}" << true << false << 0 << QByteArray("on disk") << -1;
        // Becomes the path of local.txt with ".missing" added, a file that is never created.
        QTest::newRow("missing file")
            << "{file}.missing" << false << false << 0 << QByteArray() << int(Kind::Other);
        // Four of the seven body bytes arrive before the drop. A shortened body must become an
        // error and not a Response holding "abcd".
        QTest::newRow("body cut off")
            << "{server}/cut" << false << false << 0 << QByteArray() << int(Kind::NoConnection);
        QTest::newRow("nobody listening")
            << "{closed}/ok" << false << false << 0 << QByteArray() << int(Kind::NoConnection);
    }

    void answersAreKeptApart() {
        QFETCH(QString, url);
        QFETCH(bool, isResponse);
        QFETCH(bool, http);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);

        // Paths without a reply of their own fall through to a body sent in pieces of three bytes:
        // "abc", "def", "g". They differ only in how its end is marked, or in being cut short.
        FakeHttpServer server([](const fakes::RecordedRequest &request) {
            const QByteArray path = request.target;
            if (path == "/ok") return FakeResponse::ok("hello");
            if (path == "/missing") return FakeResponse::withStatus(404, "no row");
            if (path == "/denied") return FakeResponse::withStatus(401, "{}");
            if (path == "/broken") return FakeResponse::withStatus(500, "oops");
            if (path == "/moved") return FakeResponse::redirect("/ok");
            FakeResponse response = FakeResponse::ok("abcdefg").inPieces(3, 20);
            if (path == "/chunked") response.framing = FakeResponse::Framing::Chunked;
            if (path == "/unframed") response.framing = FakeResponse::Framing::CloseDelimited;
            if (path == "/cut") response.dropAfter = 4;
            return response;
        });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("local.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("on disk");
        // Closing flushes the text to disk before the client opens the file by its URL.
        out.close();
        // Replacing a placeholder that isn't in the row's URL changes nothing, so all three
        // replacements can run for every row.
        url.replace(QStringLiteral("{server}"), server.url(QString()).toString());
        url.replace(QStringLiteral("{closed}"), QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        url.replace(QStringLiteral("{file}"), QUrl::fromLocalFile(file).toString());

        net::QtHttpClient client;
        const auto result = sendAndWait(client, get(QUrl(url)));
        QCOMPARE(std::holds_alternative<net::Response>(result), isResponse);
        if (isResponse) {
            const auto &response = std::get<net::Response>(result);
            QCOMPARE(response.http, http);
            QCOMPARE(response.status, status);
            QCOMPARE(response.body, body);
        } else {
            const auto &error = std::get<net::TransportError>(result);
            QCOMPARE(int(error.kind), kind);
            QVERIFY(!error.description.isEmpty());
            // Passes only if the description has no upper-case letters.
            QCOMPARE(error.description, error.description.toLower());
        }
    }

    // In the last row six one-byte pieces, 100 ms apart, take about half a second. That is longer
    // than the 0.3 s limit, yet each pause is shorter, so the request must succeed.
    void timeOuts_data() {
        QTest::addColumn<double>("clientDefault");
        QTest::addColumn<double>("requestTimeout"); // 0: unset
        QTest::addColumn<FakeResponse>("reply");
        QTest::addColumn<bool>("timesOut");

        QTest::newRow("request's own, no answer") << 60.0 << 0.3 << FakeResponse::never() << true;
        QTest::newRow("client default, no answer") << 0.3 << 0.0 << FakeResponse::never() << true;
        // The pauses of 400 ms would break the client's 0.3 s default, so success shows that the
        // request's 60 s replaced it.
        QTest::newRow("request's own wins")
            << 0.3 << 60.0 << FakeResponse::ok("abc").inPieces(1, 400) << false;
        FakeResponse stalls = FakeResponse::ok("abcdef").inPieces(1, 60000);
        QTest::newRow("body stalls") << 60.0 << 0.3 << stalls << true;
        // The time-out counts silence, not the whole exchange.
        QTest::newRow("slow but steady")
            << 60.0 << 0.3 << FakeResponse::ok("abcdef").inPieces(1, 100) << false;
    }

    void timeOuts() {
        QFETCH(double, clientDefault);
        QFETCH(double, requestTimeout);
        QFETCH(FakeResponse, reply);
        QFETCH(bool, timesOut);

        FakeHttpServer server([reply](const fakes::RecordedRequest &) { return reply; });
        net::ClientOptions options;
        options.defaultTimeoutSeconds = clientDefault;
        net::QtHttpClient client(options);
        net::Request request = get(server.url());
        // Left unset for 0, so that the client's default applies.
        if (requestTimeout > 0) request.timeoutSeconds = requestTimeout;

        QElapsedTimer clock;
        clock.start();
        const auto result = sendAndWait(client, request);
        if (timesOut) {
            QVERIFY(std::holds_alternative<net::TransportError>(result));
            QCOMPARE(std::get<net::TransportError>(result).kind, Kind::TimedOut);
            QCOMPARE(std::get<net::TransportError>(result).description, QStringLiteral("timed out"));
            // The replies in these rows never come or pause for a minute, so ending within 5 s
            // shows that the 0.3 s limit was the one in force.
            QVERIFY2(clock.elapsed() < 5000, "the short time-out was not applied");
        } else {
            QVERIFY(std::holds_alternative<net::Response>(result));
            QCOMPARE(std::get<net::Response>(result).body, reply.body);
        }
    }

    void waitingRequestsEndCancelled_data() {
        QTest::addColumn<bool>("destroyClient");
        QTest::newRow("cancel all") << false;
        QTest::newRow("client destroyed") << true;
    }

    // A request still in flight must end with Cancelled, both on cancelAll() and when its client
    // is destroyed. No task may be left waiting forever.
    void waitingRequestsEndCancelled() {
        QFETCH(bool, destroyClient);
        FakeHttpServer server([](const fakes::RecordedRequest &) { return FakeResponse::never(); });
        auto client = std::make_unique<net::QtHttpClient>();
        auto first = client->send(get(server.url(QStringLiteral("/a"))));
        auto second = client->send(get(server.url(QStringLiteral("/b"))));
        // Both requests must have reached the server first, so that the cancellation meets them in
        // flight and not before they were sent.
        QTRY_COMPARE(server.requests().size(), 2);
        if (destroyClient)
            client.reset();
        else
            client->cancelAll();
        // The tasks are awaited after the client may be gone, so their results must not depend on
        // it still existing.
        for (auto *task : {&first, &second}) {
            const auto result = QCoro::waitFor(*task);
            QVERIFY(std::holds_alternative<net::TransportError>(result));
            QCOMPARE(std::get<net::TransportError>(result).kind, Kind::Cancelled);
        }
    }

    void localCacheOnlyWhereAllowed_data() {
        QTest::addColumn<bool>("noLocalCache");
        // How many of the two identical requests reach the server: one if the second is answered
        // from the cache, two if the cache is barred.
        QTest::addColumn<qsizetype>("requestsSeen");
        QTest::newRow("cache allowed") << false << qsizetype(1);
        QTest::newRow("never from cache") << true << qsizetype(2);
    }

    void localCacheOnlyWhereAllowed() {
        QFETCH(bool, noLocalCache);
        QFETCH(qsizetype, requestsSeen);
        int served = 0;
        FakeHttpServer server([&served](const fakes::RecordedRequest &) {
            // An hour of freshness allows a cache to answer the second request without asking the
            // server.
            return FakeResponse::ok(QByteArray::number(++served)).header("Cache-Control", "max-age=3600");
        });
        // Declared before the client, so the directory is removed only after the client using it
        // has been destroyed.
        QTemporaryDir cache;
        net::ClientOptions options;
        options.cacheDirectory = cache.path();
        options.noLocalCache = noLocalCache;
        net::QtHttpClient client(options);
        for (int i = 0; i < 2; ++i)
            QVERIFY(std::holds_alternative<net::Response>(sendAndWait(client, get(server.url()))));
        QCOMPARE(server.requests().size(), requestsSeen);
    }

    // The accessors return references to interfaces, so dynamic_cast is used to reach the concrete
    // client and its options. Comparing addresses shows that repeated calls yield the same object
    // and that catalog, shared and presence are separate ones.
    void processClientsAreKeptWithTheirSettings() {
        auto *catalog = dynamic_cast<net::QtHttpClient *>(&net::Clients::catalog());
        QVERIFY(catalog);
        QCOMPARE(&net::Clients::catalog(), catalog);
        QCOMPARE(catalog->options().defaultTimeoutSeconds, 40.0);
        QVERIFY(catalog->options().noLocalCache);

        auto *shared = dynamic_cast<net::QtHttpClient *>(&net::Clients::shared());
        QVERIFY(shared && shared != catalog);
        QCOMPARE(shared->options().defaultTimeoutSeconds, 60.0);

        auto *download = dynamic_cast<net::QtDownloadClient *>(&net::Clients::download());
        QVERIFY(download);
        QCOMPARE(&net::Clients::download(), download);
        QCOMPARE(download->options().defaultTimeoutSeconds, 60.0);

        auto *presence = dynamic_cast<net::QtHttpClient *>(&net::Clients::presence());
        QVERIFY(presence && presence != shared && presence != catalog);
        // Both accessors must lead to one object; the cast gives the two pointers a common type to
        // compare.
        QCOMPARE(dynamic_cast<net::QtHttpClient *>(&net::Clients::presenceSockets()), presence);
        QVERIFY(presence->options().cacheDirectory.isEmpty());
    }
};

// Supplies a main() with a QCoreApplication, which gives an event loop without needing a display.
// The .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
