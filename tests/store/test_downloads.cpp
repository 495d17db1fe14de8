/*
 * Drives AppStore's song downloads from request to end state and checks what is left in memory, on
 * disk and on screen. Apart from a table check of downloadExtension, the tests build a store over
 * a temporary folder, start or seed a download, let the event loop run until the song's id leaves
 * the progress map, then compare the library, its saved copy, the toast and the folder contents.
 * Leaving the progress map says only that a transfer ended, so success or failure is checked
 * separately. Most transfers are answered by an in-process server whose handler each test
 * supplies; one test runs against a separate demo vault process.
 */
#include "store/appstore.h"
#include "catalog/texts.h"
#include "fakes/demovaultprocess.h"
#include "fakes/fakehttpclient.h"
#include "fakes/fakehttpserver.h"
#include "library/downloadmanager.h"
#include "library/userfiles.h"
#include "platform/files.h"
#include "platform/net/qthttpclient.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using fakes::FakeHttpServer;
using fakes::FakeResponse;

// Makes the enum known to Qt's meta-type system, through which addColumn and QFETCH carry the
// framing column.
Q_DECLARE_METATYPE(FakeResponse::Framing)

namespace {

// The title is built from the id, so id 7 gives "Song 7", the name a test later expects inside the
// toast. The search key is derived from that same title to keep the two in step.
Song makeSong(qint64 id, const QString &path) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("Song %1").arg(id));
    s.setNm(s.title());
    s.setQ(searchKey(s.title()));
    s.setAuthor(QStringLiteral("someone"));
    s.setCat(QStringLiteral("misc"));
    s.setPath(path);
    return s;
}

// Repeats a to z, so byte 26 is 'a' again and shifted or truncated data differs from the original.
// The buffer starts uninitialized, which is why the loop has to write each byte before it is
// returned.
QByteArray payload(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// A store whose media host is an in-process server answering from a handler.
struct Harness {
    // Member order matters. The server and the http client must exist before api, whose
    // initializer uses both, and the store comes last so that it is destroyed first, while the
    // api, the clock and the folder are still there.
    QTemporaryDir dir;
    FakeHttpServer server;
    fakes::FakeHttpClient http;
    VaultAPI api;
    ManualClock clock;
    std::unique_ptr<AppStore> store;

    // Only the second endpoint leads to the in-process server, so a request counted there is one
    // for audio. The tests see it arrive as "/songs/" followed by the song's path.
    explicit Harness(FakeHttpServer::Handler handler)
        : server(std::move(handler)),
          api(http, VaultAPI::Endpoints{QStringLiteral("https://rest.test/rest/v1/songs?"),
                                        server.url(QStringLiteral("/")).toString(),
                                        QStringLiteral("https://site.test/_next/image?url="),
                                        QStringLiteral("k")}) {
        // Held by pointer so that a test can destroy the store in the middle of a transfer while
        // the server and the folder live on.
        store = std::make_unique<AppStore>(api, clock, dir.path());
    }

    QString path(const QString &rel) const { return QDir(dir.path()).filePath(rel); }
    // Everything in the data folder apart from the two folders made at start, the library and
    // the memory of the catalog as the home last saw it.
    QStringList strayFiles() const {
        // Looks at the top level only, hidden entries included, so a partial file left beside the
        // library shows up here even under a dotted name. What lies inside the two known folders
        // is not examined.
        QStringList found;
        for (const QString &name :
             QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name != QLatin1String("details") && name != QLatin1String("downloads") &&
                name != QLatin1String("library.json") && name != QLatin1String("lastlook.json"))
                found.append(name);
        return found;
    }
    // A missing folder also gives an empty list, so an empty result means "no files", not "the
    // folder exists".
    QStringList downloadedFiles() const {
        return QDir(path(QStringLiteral("downloads")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // True after success and failure alike, and also before a download has begun. Call it after
    // download(), which enters the id in the map before it returns.
    bool settled(qint64 id) const { return !store->downloadProgress().contains(id); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. A test with rows runs once per row and builds its Harness anew, so no folder or store
// is shared between rows.
class TestDownloads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extensionComesFromThePath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        // The last dot of the whole string sits in the query, so getting "m4a" and not "wav" shows
        // that the query is cut off before the extension is looked for, and that the result is
        // lower-cased.
        QTest::newRow("upper case with a query") << "a/Track.M4A?sig=Z.WAV"
                                                 << "m4a";
        QTest::newRow("plain") << "a/b.flac"
                               << "flac";
        QTest::newRow("last of several dots") << "a/b.live.ogg"
                                              << "ogg";
        QTest::newRow("no extension") << "a/track"
                                      << "mp3";
        // The text after the last dot is "0b/track". The slash in it means the dot belongs to a
        // folder name, so the default applies.
        QTest::newRow("last dot followed by a slash") << "v1.0b/track"
                                                      << "mp3";
        // One character is too short and six, in the next row, are too many, while "ogg" and
        // "flac" above pass with three and four.
        QTest::newRow("one letter") << "a/b.x"
                                    << "mp3";
        QTest::newRow("six letters") << "a/b.abcdef"
                                     << "mp3";
        // "m-4a" has an acceptable length of four, so the hyphen alone is what sends it to the
        // default.
        QTest::newRow("not letters or digits") << "a/b.m-4a"
                                               << "mp3";
    }

    void extensionComesFromThePath() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QCOMPARE(downloadExtension(path), extension);
    }

    // The file name comes from the song's id and the extension, not from its path: id 7 with
    // "a/x.ogg" must land in "downloads/7.ogg".
    void finishedTransferIsRecordedSavedAndAnnounced_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("rel");
        QTest::addColumn<bool>("oldFileOnDisk"); // a file from a record that was lost
        QTest::addColumn<bool>("leavesCatalog"); // the song is gone by the time the file lands
        QTest::newRow("upper-case extension with a query") << "a/Track.M4A?sig=1"
                                                           << "downloads/7.m4a" << false << false;
        QTest::newRow("no extension") << "a/track"
                                      << "downloads/7.mp3" << false << false;
        QTest::newRow("file of a lost record is replaced") << "a/x.ogg"
                                                           << "downloads/7.ogg" << true << false;
        QTest::newRow("song left the catalog meanwhile") << "a/x.mp3"
                                                         << "downloads/7.mp3" << false << true;
    }

    void finishedTransferIsRecordedSavedAndAnnounced() {
        QFETCH(QString, path);
        QFETCH(QString, rel);
        QFETCH(bool, oldFileOnDisk);
        QFETCH(bool, leavesCatalog);
        const QByteArray body = payload(20000);
        // The handler captures body by reference, so body has to be declared before the harness in
        // order to outlive the server.
        Harness h([&](const fakes::RecordedRequest &) { return FakeResponse::ok(body, "audio/mpeg"); });
        const Song song = makeSong(7, path);
        h.store->applyCatalog({song}, h.clock.now());
        // The old content differs from the served body, so the later read tells a replaced file
        // from one that was kept.
        if (oldFileOnDisk) QVERIFY(files::writeAtomically(h.path(rel), "an older, different file"));
        // Created after the catalog is applied, so that only changes caused by the download are
        // counted.
        QSignalSpy libChanged(h.store.get(), &AppStore::libChanged);

        h.store->download(song);
        // The fallback of -1 tells a missing entry from a real 0.0. The entry must be there as
        // soon as download() returns, before the event loop has had a turn.
        QCOMPARE(h.store->downloadProgress().value(7, -1), 0.0);
        // Empties the catalog before the event loop runs again, so the store handles the finished
        // transfer without finding the song there.
        if (leavesCatalog) h.store->applyCatalog({}, h.clock.now());
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(7), 10000);

        QCOMPARE(h.server.requests().size(), 1);
        const auto &request = h.server.requests().first();
        // The path goes out unchanged, with its upper case and its query. Only the local file name
        // is normalized.
        QCOMPARE(request.target, QByteArray("/songs/") + path.toUtf8());
        QCOMPARE(request.header("User-Agent"), QByteArray("Aurelin/1.0 (ios)"));

        QCOMPARE(files::read(h.path(rel)), std::optional<QByteArray>(body));
        // The test never moves the manual clock, so now() here still equals the time stored in the
        // record. The size is the byte count received, 20000.
        const DownloadInfo expected{rel, h.clock.now(), body.size()};
        QCOMPARE(h.store->lib().downloads, (QHash<QString, DownloadInfo>{{QStringLiteral("7"), expected}}));
        // Reading the library back from disk shows that the record was saved and not merely held
        // in memory.
        QCOMPARE(LibraryFile(h.path(QStringLiteral("library.json"))).load(), h.store->lib());
        QCOMPARE(libChanged.count(), 1);
        // Once the song has left the catalog its title cannot be looked up, and the toast falls
        // back to the word "track".
        const QString name = leavesCatalog ? QStringLiteral("track") : QStringLiteral("Song 7");
        QCOMPARE(h.store->toast(), std::optional(AppStore::Toast{QStringLiteral("saved \"%1\"").arg(name),
                                                                 QStringLiteral("ok")}));
        QCOMPARE(h.store->localFileURL(song), std::optional(QUrl::fromLocalFile(h.path(rel))));
        // Cuts "downloads/7.m4a" down to "7.m4a". It must be the only entry, so no temporary file
        // may remain beside it.
        QCOMPARE(h.downloadedFiles(), QStringList{rel.mid(rel.indexOf(QLatin1Char('/')) + 1)});
        QCOMPARE(h.strayFiles(), QStringList{});
    }

    void progressIsReportedWhileATransferRuns_data() {
        QTest::addColumn<FakeResponse::Framing>("framing");
        QTest::addColumn<bool>("sizeAnnounced");
        QTest::newRow("size announced") << FakeResponse::Framing::ContentLength << true;
        // Chunked framing carries no total length, so no fraction can be worked out until the
        // transfer ends.
        QTest::newRow("size not announced") << FakeResponse::Framing::Chunked << false;
    }

    void progressIsReportedWhileATransferRuns() {
        QFETCH(FakeResponse::Framing, framing);
        QFETCH(bool, sizeAnnounced);
        const QByteArray body = payload(50000);
        Harness h([&](const fakes::RecordedRequest &) {
            // 50000 bytes in pieces of 10000 make five spaced-out pieces, which leaves room to
            // observe the transfer between its start and its end.
            FakeResponse response = FakeResponse::ok(body, "audio/mpeg").inPieces(10000, 150);
            response.framing = framing;
            return response;
        });
        const Song song = makeSong(3, QStringLiteral("a/slow.mp3"));
        QList<double> seen;
        // The placeholder makes the later comparison with an empty list fail if a second progress
        // value never arrives.
        QStringList downloadsMidway{QStringLiteral("<not seen>")};
        connect(h.store.get(), &AppStore::downloadProgressChanged, this, [&] {
            // The signal may also come once the entry is gone. Reading the value then would give
            // 0.0 and break the rising order checked below.
            if (!h.store->downloadProgress().contains(3)) return;
            seen.append(h.store->downloadProgress().value(3));
            // The first value is the 0.0 of the start, so the second is the earliest moment at
            // which data is known to be arriving.
            if (seen.size() == 2) downloadsMidway = h.downloadedFiles();
        });

        h.store->download(song);
        h.store->download(song); // a second ask while in flight starts nothing
        QVERIFY(h.store->downloader().isRunning(3));
        // The map variant uses the id as a string key, "3", where downloadProgress() uses the
        // number.
        QCOMPARE(h.store->downloadProgressMap(), (QVariantMap{{QStringLiteral("3"), 0.0}}));
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(3), 10000);
        QVERIFY(!h.store->downloader().isRunning(3));
        // Two calls to download() but one request: the second call was dropped, not queued.
        QCOMPARE(h.server.requests().size(), 1);
        QVERIFY(h.store->lib().downloads.contains(QStringLiteral("3")));

        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), 0.0);
        if (sizeAnnounced) {
            // The downloads folder sees only the finished file.
            QCOMPARE(downloadsMidway, QStringList{});
            QVERIFY2(std::any_of(seen.cbegin(), seen.cend(), [](double f) { return f > 0 && f < 1; }),
                     "no fraction between 0 and 1 while the body arrived");
            // Equal neighbours are allowed; what must not happen is a fraction that goes back.
            QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        } else {
            // Without a known size, every reported value has to stay at 0.0 and not show an
            // invented fraction.
            QCOMPARE(seen, QList<double>(seen.size(), 0.0));
        }
        QCOMPARE(h.store->downloadProgressMap(), QVariantMap{});

        // Downloaded already: asking again does nothing.
        h.store->download(song);
        // Checked straight after the call, with no event loop in between: download() enters a new
        // transfer in the map at once, so an absent id means none was started.
        QVERIFY(h.settled(3));
        QVERIFY(!h.store->downloader().isRunning(3));
    }

    void failuresLeaveNoRecordAndNoFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("toast");
        QTest::newRow("404") << "/songs/a/missing.mp3"
                             << "download failed: vault replied 404";
        QTest::newRow("dropped mid-transfer") << "/songs/a/drop.mp3"
                                              << "download failed: connection lost";
        // The same cut as in the row above, but without an announced length to compare with, so
        // the loss has to be noticed from the unfinished chunked body.
        QTest::newRow("dropped, no size") << "/songs/a/drop-chunked.mp3"
                                          << "download failed: connection lost";
    }

    void failuresLeaveNoRecordAndNoFile() {
        QFETCH(QString, target);
        QFETCH(QString, toast);
        const QByteArray body = payload(40000);
        Harness h([&](const fakes::RecordedRequest &request) {
            // The reply carries a text body, which must not end up saved as the song.
            if (request.target.contains("missing")) return FakeResponse::withStatus(404, "no such song");
            FakeResponse response = FakeResponse::ok(body, "audio/mpeg").inPieces(10000, 100);
            // Cuts the connection after 20000 of 40000 bytes, so a partial body really exists and
            // has to be cleaned up.
            response.dropAfter = 20000;
            if (request.target.contains("chunked")) response.framing = FakeResponse::Framing::Chunked;
            return response;
        });
        // The store adds the "/songs/" prefix itself, so "/songs/a/missing.mp3" becomes the song
        // path "a/missing.mp3".
        const Song song = makeSong(5, target.mid(QStringLiteral("/songs/").size()));
        h.store->applyCatalog({song}, h.clock.now());

        h.store->download(song);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(5), 10000);
        QCOMPARE(h.store->toast(), std::optional(AppStore::Toast{toast, QStringLiteral("err")}));
        QVERIFY(h.store->lib().downloads.isEmpty());
        // The library is not written at all when nothing was recorded. Applying the catalog does
        // not create the file either.
        QVERIFY(!QFile::exists(h.path(QStringLiteral("library.json"))));
        QCOMPARE(h.downloadedFiles(), QStringList{});
        QCOMPARE(h.strayFiles(), QStringList{});
        QVERIFY(!h.store->downloader().isRunning(5));
        QCOMPARE(h.store->localFileURL(song), std::nullopt);
    }

    // The transfer itself succeeds here; it is the last step, putting the file in place, that
    // fails. That must be reported like a network failure, with no record and no leftover
    // temporary file.
    void aFileThatCannotBeMovedIntoPlaceFails() {
        Harness h([](const fakes::RecordedRequest &) { return FakeResponse::ok("audio", "audio/mpeg"); });
        // A folder in the way of the file: it can be neither removed nor replaced by a rename.
        QVERIFY(files::writeAtomically(h.path(QStringLiteral("downloads/2.mp3/keep")), "mine"));
        h.store->download(makeSong(2, QStringLiteral("a/2.mp3")));
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(2), 10000);
        const auto toast = h.store->toast();
        QVERIFY(toast);
        QCOMPARE(toast->kind, QStringLiteral("err"));
        // The wording of the reason is left open. Only the prefix is fixed, and something has to
        // follow it.
        QVERIFY2(toast->text.startsWith(QLatin1String("download failed: ")) &&
                     toast->text.size() > QStringLiteral("download failed: ").size(),
                 qPrintable(toast->text));
        QVERIFY(h.store->lib().downloads.isEmpty());
        // What stood in the way must survive the failed move untouched.
        QCOMPARE(files::read(h.path(QStringLiteral("downloads/2.mp3/keep"))),
                 std::optional<QByteArray>("mine"));
        QCOMPARE(h.strayFiles(), QStringList{});
    }

    // The archive's own path shapes, end to end: each usable one lands under its extension with
    // the bytes the media host serves; a path the host does not know fails with its status.
    void downloadsFromTheDemoVault() {
        DemoVaultProcess vault;
        QVERIFY2(vault.isRunning(), qPrintable(vault.error()));
        net::QtHttpClient http(net::ClientOptions{40, true, {}});
        VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
        QTemporaryDir dir;
        ManualClock clock;
        AppStore store(api, clock, dir.path());
        QCoro::waitFor(store.syncCatalog(true));
        // The searches below need a filled catalog. If the sync brought nothing, the store's own
        // load error explains why.
        QVERIFY2(store.songCount() > 0, qPrintable(store.loadError()));

        // Each shape pairs a test on the song path with the extension its file should get. The
        // first matching song in the catalog is taken.
        struct Shape {
            const char *name;
            std::function<bool(const QString &)> matches;
            QString extension;
        };
        const QList<Shape> shapes{
            {"plain",
             [](const QString &p) {
                 // Comparisons are case-sensitive, so ".WAV" does not count as plain. Full
                 // addresses, spaces and leading slashes are shut out to keep this an ordinary
                 // relative path.
                 return p.endsWith(QLatin1String(".wav")) && !p.startsWith(QLatin1String("http")) &&
                        !p.contains(QLatin1Char(' ')) && !p.startsWith(QLatin1Char('/'));
             },
             QStringLiteral("wav")},
            {"upper case with a query",
             [](const QString &p) { return p.endsWith(QLatin1String(".WAV?dl=1")); }, QStringLiteral("wav")},
            {"no extension", [](const QString &p) { return !p.contains(QLatin1Char('.')); },
             QStringLiteral("mp3")},
            {"full address", [](const QString &p) { return p.startsWith(QLatin1String("HTTP")); },
             QStringLiteral("wav")},
        };
        QList<QPair<Song, QString>> picked;
        for (const Shape &shape : shapes) {
            const auto song = std::find_if(store.songs().cbegin(), store.songs().cend(),
                                           [&](const Song &s) { return shape.matches(s.path()); });
            QVERIFY2(song != store.songs().cend(), shape.name);
            // Keeps a copy of the song, so the checks below do not depend on an iterator into the
            // store's list.
            picked.append({*song, shape.extension});
            store.download(*song);
        }
        // The downloads were started one after another without waiting, so this waits for the
        // whole batch. An empty map does not prove success; the record count that follows does,
        // and it also requires that the shapes picked different songs.
        QTRY_VERIFY_WITH_TIMEOUT(store.downloadProgress().isEmpty(), 60000);
        QCOMPARE(store.lib().downloads.size(), picked.size());
        for (const auto &[song, extension] : std::as_const(picked)) {
            const QString rel = QStringLiteral("downloads/%1.%2").arg(song.id()).arg(extension);
            const DownloadInfo info = store.lib().downloads.value(songKey(song.id()));
            QCOMPARE(info.rel, rel);
            net::Request request;
            // Fetches the same address directly through the client, giving a reference body that
            // did not pass through the download code.
            request.url = *api.audioURL(song);
            const net::Result served = QCoro::waitFor(http.send(request));
            QVERIFY(std::holds_alternative<net::Response>(served));
            const QByteArray body = std::get<net::Response>(served).body;
            // WAV data begins with "RIFF", so this rules out two identical error pages passing as
            // a match. It holds for the song without an extension too, which is stored as .mp3:
            // the extension follows the path, not the content.
            QVERIFY(body.startsWith("RIFF"));
            QCOMPARE(info.size, body.size());
            QVERIFY2(files::read(QDir(dir.path()).filePath(rel)) == body, qPrintable(song.path()));
        }
        // A copy of a working song with a new id and path, so that the unknown path is what makes
        // the request fail.
        Song unknown = picked.first().first;
        unknown.setId(999'999'999);
        unknown.setPath(QStringLiteral("tracks/999999999.wav"));
        store.download(unknown);

        QTRY_VERIFY_WITH_TIMEOUT(store.downloadProgress().isEmpty(), 10000);
        QCOMPARE(store.toast(),
                 std::optional(AppStore::Toast{QStringLiteral("download failed: vault replied 404"),
                                               QStringLiteral("err")}));
        QVERIFY(!store.lib().downloads.contains(songKey(unknown.id())));
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("downloads/999999999.wav"))));
    }

    void songWithoutAnAudioAddressIsSkippedSilently() {
        // No request should reach the server, so the handler can stay empty.
        Harness h({});
        QSignalSpy progress(h.store.get(), &AppStore::downloadProgressChanged);
        // "%zz" is not a valid percent escape, which leaves the song without a usable audio
        // address.
        h.store->download(makeSong(9, QStringLiteral("a/%zz.mp3")));
        // An absence cannot be waited for, so the event loop gets a little time in which a late
        // signal or request would show itself.
        QTest::qWait(100);
        QCOMPARE(progress.count(), 0);
        QVERIFY(!h.store->toast());
        QVERIFY(h.server.requests().isEmpty());
    }

    void removingADownloadDeletesItsFileAndRecord_data() {
        QTest::addColumn<QString>("rel");
        QTest::addColumn<bool>("fileDeleted");
        QTest::newRow("file in the downloads folder") << "downloads/4.mp3" << true;
        // A record may name a path outside the downloads folder. Removing it drops the record but
        // must leave that file alone.
        QTest::newRow("record pointing out of the folder") << "details/4.json" << false;
    }

    void removingADownloadDeletesItsFileAndRecord() {
        QFETCH(QString, rel);
        QFETCH(bool, fileDeleted);
        Harness h({});
        const Song song = makeSong(4, QStringLiteral("a/4.mp3"));
        QVERIFY(files::writeAtomically(h.path(rel), "bytes"));
        Library lib;
        lib.downloads.insert(QStringLiteral("4"), DownloadInfo{rel, 1, 5});
        // This record has no file on disk. It serves the missing-file check below and then shows
        // that removing id 4 leaves other records in place.
        lib.downloads.insert(QStringLiteral("8"), DownloadInfo{QStringLiteral("downloads/8.mp3"), 1, 5});
        h.store->setLib(lib);
        QCOMPARE(h.store->localFileURL(song), std::optional(QUrl::fromLocalFile(h.path(rel))));
        // A record whose file has gone is no local file.
        QCOMPARE(h.store->localFileURL(makeSong(8, QStringLiteral("a/8.mp3"))), std::nullopt);

        h.store->removeDownload(4);
        // The file has to be gone in the first row and still present in the second.
        QCOMPARE(QFile::exists(h.path(rel)), !fileDeleted);
        QCOMPARE(h.store->lib().downloads.keys(), QStringList{QStringLiteral("8")});
        QCOMPARE(LibraryFile(h.path(QStringLiteral("library.json"))).load(), h.store->lib());
        // In the second row the file still exists, so this answer must come from the missing
        // record and not from a missing file.
        QCOMPARE(h.store->localFileURL(song), std::nullopt);
        QVERIFY(!h.store->toast());
    }

    // Destroying the store has to end its transfer and take the partial file with it, although
    // nobody is left to handle a result.
    void aStoreGoneMidTransferLeavesNothingBehind() {
        const QByteArray body = payload(40000);
        Harness h([&](const fakes::RecordedRequest &) {
            return FakeResponse::ok(body, "audio/mpeg").inPieces(5000, 100);
        });
        h.store->download(makeSong(6, QStringLiteral("a/6.mp3")));
        // The store may go only after the request has reached the server; otherwise there would be
        // no transfer to interrupt.
        QTRY_COMPARE(h.server.requests().size(), 1);
        // Lets some of the eight pieces of 5000 bytes arrive, but not the whole body.
        QTest::qWait(150);
        h.store.reset();
        // Keeps the event loop running after the store is gone, so that late network events are
        // delivered before the folder is checked.
        QTest::qWait(300);
        QCOMPARE(h.downloadedFiles(), QStringList{});
        QCOMPARE(h.strayFiles(), QStringList{});
    }
};

// Runs the tests under a core application, with no display needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDownloads)
#include "test_downloads.moc"
