/*
 * Runs net::QtDownloadClient against a scripted server and checks the calls its delegate gets:
 * progress while bytes arrive, finished once a whole answer is on disk, then completed, which
 * carries an error only on failure. Recorder is the delegate in all tests; it notes each call and
 * can run a hook inside it. A test sets the delegate before start(), lets the event loop run until
 * completed has come, and then inspects the recorder. The scratch directory must be empty at the
 * end, whether the download succeeded or not.
 */
#include "fakes/fakehttpserver.h"
#include "platform/net/qtdownloadclient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using fakes::FakeHttpServer;
using fakes::FakeResponse;
using Kind = net::TransportError::Kind;

// Needed for the "framing" column, whose values are stored in a QVariant.
Q_DECLARE_METATYPE(FakeResponse::Framing)

namespace {
// Records every delegate call in order and lets a test act inside them.
struct Recorder : net::DownloadDelegate {
    // The tests require expected to be -1 when the server announced no size.
    struct Progress {
        qint64 written;
        qint64 expected;
    };
    struct Finished {
        int status;
        QByteArray contents;
        QString description;
    };

    // Holds the order across all three kinds of call, which the separate lists below cannot show.
    QStringList calls;
    QList<Progress> progress;
    QList<Finished> finished;
    // An empty optional stands for success.
    QList<std::optional<net::TransportError>> completed;
    // Hooks are optional and run after the call has been recorded, so a hook that cancels or moves
    // the file doesn't disturb the record.
    std::function<void(net::DownloadTaskId, const QString &)> onFinished;
    std::function<void(net::DownloadTaskId)> onProgress;
    // Must be set before a download can finish, as downloadFinished calls through it without a
    // check. Not owned.
    net::DownloadClient *client = nullptr;

    void downloadProgress(net::DownloadTaskId task, qint64 written, qint64 expected) override {
        calls.append(QStringLiteral("progress"));
        progress.append({written, expected});
        if (onProgress) onProgress(task);
    }
    void downloadFinished(net::DownloadTaskId task, const net::Response &response,
                          const QString &path) override {
        calls.append(QStringLiteral("finished"));
        QFile file(path);
        finished.append({response.status,
                         file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>"),
                         client->description(task).value_or(QString())});
        // Closed before the hook runs, because some platforms refuse to rename a file that is
        // still open.
        file.close();
        if (onFinished) onFinished(task, path);
    }
    void downloadCompleted(net::DownloadTaskId, const std::optional<net::TransportError> &error) override {
        calls.append(QStringLiteral("completed"));
        completed.append(error);
    }
};

// Fills the buffer with a to z over and over: index 25 is 'z' and index 26 is 'a' again. Since
// 10000 is not a multiple of 26, losing or swapping a 10000-byte piece changes the pattern and is
// noticed.
QByteArray payload(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}
} // namespace

class TestTransportDownload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void streamsIntoAFileTheDelegateTakes_data() {
        QTest::addColumn<FakeResponse::Framing>("framing");
        // Only a Content-Length tells the client the size in advance; the other two framings show
        // the end only when it comes.
        QTest::addColumn<bool>("sizeAnnounced");
        QTest::newRow("content-length") << FakeResponse::Framing::ContentLength << true;
        QTest::newRow("chunked, no size") << FakeResponse::Framing::Chunked << false;
        QTest::newRow("close-delimited, no size") << FakeResponse::Framing::CloseDelimited << false;
    }

    void streamsIntoAFileTheDelegateTakes() {
        QFETCH(FakeResponse::Framing, framing);
        QFETCH(bool, sizeAnnounced);
        const QByteArray body = payload(40000);
        FakeHttpServer server([&](const fakes::RecordedRequest &) {
            // The 40000 bytes leave in four pieces 150 ms apart, which gives the client time to
            // report progress before the last one.
            FakeResponse response = FakeResponse::ok(body, "audio/mp4").inPieces(10000, 150);
            response.framing = framing;
            return response;
        });
        // The client writes into scratch, and the delegate moves the result to library, so
        // leftovers and the kept file can be checked apart.
        QTemporaryDir scratch, library;
        net::DownloadOptions options;
        options.temporaryDirectory = scratch.path();
        net::QtDownloadClient client(options);
        Recorder recorder;
        recorder.client = &client;
        const QString destination = library.filePath(QStringLiteral("song.m4a"));
        // The delegate takes the file by moving it away during the call. After the call the client
        // removes whatever is still there.
        recorder.onFinished = [&](net::DownloadTaskId, const QString &path) {
            QFile::rename(path, destination);
        };
        client.setDelegate(&recorder);

        net::Request request;
        request.url = server.url(QStringLiteral("/songs/a.m4a"));
        request.header("X-Key", "k");
        const auto task = client.start(request, QStringLiteral("song-42"));
        QCOMPARE(client.description(task), std::optional<QString>(QStringLiteral("song-42")));
        // start() must not call the delegate before it returns, as the caller would not know the
        // task's id yet.
        QVERIFY(recorder.calls.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.completed.size(), 1, 10000);

        QCOMPARE(server.requests().first().header("X-Key"), QByteArray("k"));
        // Only the last two calls are compared, because the number of progress calls depends on
        // how the data arrives.
        QCOMPARE(recorder.calls.mid(recorder.calls.size() - 2),
                 (QStringList{QStringLiteral("finished"), QStringLiteral("completed")}));
        QCOMPARE(recorder.completed.first(), std::nullopt);
        QCOMPARE(recorder.finished.size(), 1);
        QCOMPARE(recorder.finished.first().status, 200);
        QCOMPARE(recorder.finished.first().description, QStringLiteral("song-42"));
        QCOMPARE(recorder.finished.first().contents, body);

        // Progress came while the body was still arriving.
        QVERIFY(recorder.progress.size() >= 2);
        QVERIFY(recorder.progress.first().written < body.size());
        qint64 previous = 0;
        for (const auto &p : std::as_const(recorder.progress)) {
            QCOMPARE(p.expected, sizeAnnounced ? body.size() : -1);
            // The count is a running total, so it may repeat but never fall, and never pass the
            // body's size.
            QVERIFY(p.written >= previous && p.written <= body.size());
            previous = p.written;
        }

        QFile moved(destination);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), body);
        QVERIFY(QDir(scratch.path()).isEmpty());
        // The client forgets a task once it has completed.
        QCOMPARE(client.description(task), std::nullopt);
    }

    // A 404 is a delivered answer, so it passes through finished and ends without an error. No
    // hook takes the file here, and the client has to delete it.
    void anyStatusFinishesAndAnUntakenFileIsRemoved() {
        FakeHttpServer server(
            [](const fakes::RecordedRequest &) { return FakeResponse::withStatus(404, "gone"); });
        QTemporaryDir scratch;
        net::DownloadOptions options;
        options.temporaryDirectory = scratch.path();
        net::QtDownloadClient client(options);
        Recorder recorder;
        recorder.client = &client;
        client.setDelegate(&recorder);

        net::Request request;
        request.url = server.url(QStringLiteral("/songs/missing.m4a"));
        client.start(request, QStringLiteral("x"));
        QTRY_COMPARE(recorder.completed.size(), 1);
        QCOMPARE(recorder.finished.size(), 1);
        QCOMPARE(recorder.finished.first().status, 404);
        QCOMPARE(recorder.finished.first().contents, QByteArray("gone"));
        QCOMPARE(recorder.completed.first(), std::nullopt);
        QVERIFY(QDir(scratch.path()).isEmpty());
    }

    // "/slow" gets no special treatment from the server. It is the plain paced reply, ended by the
    // cancel from the progress hook.
    void failuresCompleteWithAnErrorAndLeaveNoFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("cancelOnProgress");
        QTest::newRow("dropped mid-body") << "/drop" << int(Kind::NoConnection) << false;
        QTest::newRow("dropped, no size") << "/drop-chunked" << int(Kind::NoConnection) << false;
        QTest::newRow("stalls past the time-out") << "/stall" << int(Kind::TimedOut) << false;
        QTest::newRow("cancelled while arriving") << "/slow" << int(Kind::Cancelled) << true;
    }

    void failuresCompleteWithAnErrorAndLeaveNoFile() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(bool, cancelOnProgress);
        const QByteArray body = payload(30000);
        FakeHttpServer server([&](const fakes::RecordedRequest &request) {
            FakeResponse response = FakeResponse::ok(body).inPieces(10000, 150);
            // Matches "/drop-chunked" as well, so both replies stop after 20000 of 30000 bytes.
            // With chunked framing the missing final chunk is the only sign of the loss.
            if (request.target.startsWith("/drop")) response.dropAfter = 20000;
            if (request.target == "/drop-chunked") response.framing = FakeResponse::Framing::Chunked;
            if (request.target == "/stall") response.pieceDelayMs = 60000;
            return response;
        });
        QTemporaryDir scratch;
        net::DownloadOptions options;
        options.temporaryDirectory = scratch.path();
        // Longer than the normal pause of 150 ms but far shorter than the 60000 ms of "/stall", so
        // only that row times out.
        options.defaultTimeoutSeconds = 0.3;
        net::QtDownloadClient client(options);
        Recorder recorder;
        recorder.client = &client;
        // Cancels from inside a delegate call, so the client must cope with being re-entered while
        // it reports progress.
        if (cancelOnProgress) recorder.onProgress = [&](net::DownloadTaskId task) { client.cancel(task); };
        client.setDelegate(&recorder);

        net::Request request;
        request.url = server.url(path);
        const auto task = client.start(request, QStringLiteral("y"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.completed.size(), 1, 10000);
        QVERIFY(recorder.finished.isEmpty());
        QVERIFY(recorder.completed.first().has_value());
        QCOMPARE(int(recorder.completed.first()->kind), kind);
        QVERIFY(QDir(scratch.path()).isEmpty());
        QCOMPARE(client.description(task), std::nullopt);
        // A task that has ended stays ended.
        client.cancel(task);
        // Gives a wrongly queued second completion time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(recorder.completed.size(), 1);
    }

    // With no connection there is nothing to report but the failure: neither progress nor finished
    // may be called.
    void refusedConnectionCompletesWithAnError() {
        QTemporaryDir scratch;
        net::DownloadOptions options;
        options.temporaryDirectory = scratch.path();
        net::QtDownloadClient client(options);
        Recorder recorder;
        recorder.client = &client;
        client.setDelegate(&recorder);
        quint16 port = 0;
        {
            // The server lives only for this block, so its port is closed again by the time the
            // download starts.
            FakeHttpServer gone;
            port = gone.port();
        }
        net::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/a").arg(port));
        client.start(request, QStringLiteral("z"));
        QTRY_COMPARE(recorder.completed.size(), 1);
        QCOMPARE(recorder.calls, QStringList{QStringLiteral("completed")});
        QCOMPARE(recorder.completed.first()->kind, Kind::NoConnection);
        QVERIFY(QDir(scratch.path()).isEmpty());
    }
};

// The client and the fake server need an event loop but no display.
QTEST_GUILESS_MAIN(TestTransportDownload)
#include "test_transport_download.moc"
