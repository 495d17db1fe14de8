/*
 * Runs an AppStore against an in-memory archive, a hand-driven clock and a temporary folder, and
 * checks start-up, syncing, saved files, toasts, indexes, derived lists and search. Requests go
 * from the store through VaultAPI to a fake client such as FakeVault, which can answer, fail or
 * hold them, while the test moves ManualClock to make time pass. Files the store reads while it is
 * built, such as library.json, must be written before the constructor runs, and catalog.json
 * before start(). Cache writes, search keys and families are made on the global thread pool, so a
 * test waits for the pool or lets events run before it looks at them.
 */
#include "store/appstore.h"
#include "catalog/catalogcache.h"
#include "catalog/search.h"
#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "fakes/fakehttpclient.h"
#include "platform/files.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// The songs address ends in '?', so text appended to it lands in the query, the only part of a URL
// that FakeVault looks at.
const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")};

// What a test cares about in a song; the rest is filled in by makeSong. Tests fill it by position,
// so the order of the fields matters: {1, "x", {}, 0, "river road"} means no era, no plays and
// that author.
struct SongSpec {
    qint64 id;
    QString title;
    std::optional<QString> era = std::nullopt;
    qint64 plays = 0;
    // Search also looks in the credits, so a search text containing this word would match the
    // songs left with the default author.
    QString author = QStringLiteral("someone");
    std::optional<QString> prod = std::nullopt;
};

// Derives the search key and the era key with the catalog's own functions, so a made song is found
// and grouped by the same rules the tests rely on. A missing era or producer becomes an empty
// string.
Song makeSong(const SongSpec &spec) {
    Song s;
    s.setId(spec.id);
    s.setTitle(spec.title);
    s.setNm(spec.title);
    s.setQ(searchKey(spec.title));
    s.setAuthor(spec.author);
    s.setCat(QStringLiteral("misc"));
    s.setEra(spec.era.value_or(QString()));
    // Different spellings share one key: "SH" and "saltwater hymns" both end under "Saltwater
    // Hymns" in applyBuildsTheIndexes.
    s.setEraKey(eraKeyFor(spec.era).value_or(QString()));
    s.setPlays(spec.plays);
    s.setProd(spec.prod.value_or(QString()));
    return s;
}

// Keeps order and duplicates, so comparing the result checks the ranking or sorting as well as the
// contents. It is a template because the store hands out songs both as QList<Song> and as
// SongSlice.
template <typename Songs> QList<qint64> idsOf(const Songs &songs) {
    QList<qint64> ids;
    for (const Song &s : songs)
        ids.append(s.id());
    return ids;
}

} // namespace

// The archive as the store sees it: a few catalog rows, a switch to make every request fail
// with a status, and a gate that holds requests until the test releases them.
class FakeVault : public QObject, public net::HttpClient {
    Q_OBJECT
public:
    QList<qint64> rowIds{11, 12, 13};
    // 0 means success; another value is sent back as the status, with "{}" as the body.
    int failStatus = 0;
    bool hold = false;
    // Goes up when a request arrives, so held and failed ones are counted too.
    int requests = 0;

    // The gate opens before the signal goes out: a resumed sync may send its next request straight
    // away, and with hold still set that one would wait for a second release.
    void release() {
        hold = false;
        Q_EMIT released();
    }

    // The request is taken by value so that it lives in the coroutine's frame and is still valid
    // after the wait. failStatus and rowIds are read after the wait, so a held request is answered
    // with what they are at release.
    QCoro::Task<net::Result> send(net::Request request) override {
        ++requests;
        if (hold) co_await qCoro(this, &FakeVault::released);
        net::Response response;
        response.status = failStatus ? failStatus : 200;
        if (failStatus) {
            response.body = "{}";
            co_return response;
        }
        // The lyric ids are asked for separately from the catalog; here no song has any. The
        // trailing '&' matters: a longer select list that merely begins with id, such as
        // select=id,title, goes on to the rows below.
        if (request.url.query().startsWith(QLatin1String("select=id&"))) {
            response.body = "[]";
            co_return response;
        }
        // A body longer than the opening bracket already holds a row, which is how the loop knows
        // to put a comma first.
        QByteArray body = "[";
        for (qint64 id : rowIds)
            body += (body.size() > 1 ? "," : "") + QByteArrayLiteral("{\"id\":") + QByteArray::number(id) +
                    QByteArrayLiteral(",\"title\":\"row ") + QByteArray::number(id) + "\"}";
        response.body = body + ']';
        // The range of this page and the total, "0-2/3" for the three default rows. The range
        // reaches the total, so one catalog page is enough; oneSyncAtATime counts on that.
        response.headers.append({"Content-Range", "0-" + QByteArray::number(rowIds.size() - 1) + '/' +
                                                      QByteArray::number(rowIds.size())});
        co_return response;
    }

Q_SIGNALS:
    void released();
};

// Qt Test calls init and cleanup around each test and each data row, so they never see one
// another's files. Within a test the store is declared after the vault, API and clock it is given
// and is therefore destroyed before them.
class TestAppStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Usable only between init and cleanup.
    QString folder() const { return m_dir->path(); }

    // fetched is in seconds on the test clock's scale, so clock.now() - 299 makes a cache 299
    // seconds old. Call it before start(), which reads the file.
    void writeCache(double fetched, const QList<Song> &songs) {
        QVERIFY(writeCatalogCache(folder() + QStringLiteral("/catalog.json"), CatalogCache{fetched, songs}));
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() {
        // Cache writes run on the pool; let them land before the folder goes.
        QThreadPool::globalInstance()->waitForDone();
        m_dir.reset();
    }

    // The store's details come from the archive with the user's lyrics laid over them.
    void detailsCarryTheLyricsTheUserHolds() {
        fakes::FakeHttpClient http([](const net::Request &) {
            return fakes::FakeHttpClient::response(
                200, "[{\"id\":7,\"lyrics\":\"archive words\",\"producers\":\"Someone\"}]");
        });
        VaultAPI api(http, endpoints);
        ManualClock clock;
        AppStore store(api, clock, folder());
        // The store names the folder for the user's lyrics, so it has to exist first. The file is
        // named after the song's id.
        QVERIFY(files::writeAtomically(QDir(store.lyricsFolders().user).filePath(QStringLiteral("7.json")),
                                       "{\"lyrics\":\"[00:01.00] saved words\",\"offsetMs\":40}"));

        const auto detail = QCoro::waitFor(store.loadDetail(7));

        QVERIFY(detail);
        // The saved words replace "archive words", while the producers still come through from the
        // archive's row.
        QCOMPARE(detail->lyrics, std::optional<QString>(QStringLiteral("[00:01.00] saved words")));
        QCOMPARE(detail->offsetMs, qint64(40));
        QCOMPARE(detail->prod, std::optional<QString>(QStringLiteral("Someone")));
        QCOMPARE(detail->fetchedAt, clock.now());
        QCOMPARE(http.requests().size(), 1);
        QVERIFY(store.detailCache().contains(7));
    }

    // The limit lies between 299 and 301 seconds: a younger cache is used without a request, an
    // older one is shown and then synced. Toasts appear only when there was no cache to show; with
    // one, a failed sync is reported through loadError alone.
    void startUpPaths_data() {
        QTest::addColumn<double>("cacheAge"); // < 0: no cache file
        QTest::addColumn<bool>("vaultDown");
        QTest::addColumn<bool>("syncs");
        QTest::addColumn<QList<qint64>>("songs");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("toastKind");
        QTest::addColumn<QString>("loadError");
        const QList<qint64> cached{1, 2};
        const QList<qint64> fetched{13, 12, 11}; // rows without created keep the server order
        QTest::newRow("no files, vault down")
            << -1.0 << true << true << QList<qint64>{} << "could not reach the vault"
            << "err"
            << "vault replied 503";
        QTest::newRow("no files, vault up")
            << -1.0 << false << true << QList<qint64>{11, 12, 13} << "synced with the vault"
            << "ok"
            << "";
        // The vault is down here on purpose: a request sent by mistake would leave "vault replied
        // 503" in loadError.
        QTest::newRow("cache 299 s old") << 299.0 << true << false << cached << ""
                                         << ""
                                         << "";
        QTest::newRow("cache 301 s old, vault down") << 301.0 << true << true << cached << ""
                                                     << ""
                                                     << "vault replied 503";
        QTest::newRow("cache 301 s old, vault up")
            << 301.0 << false << true << QList<qint64>{11, 12, 13} << ""
            << ""
            << "";
    }
    void startUpPaths() {
        QFETCH(double, cacheAge);
        QFETCH(bool, vaultDown);
        QFETCH(bool, syncs);
        QFETCH(QList<qint64>, songs);
        QFETCH(QString, toast);
        QFETCH(QString, toastKind);
        QFETCH(QString, loadError);
        ManualClock clock;
        if (cacheAge >= 0)
            writeCache(clock.now() - cacheAge,
                       {makeSong({1, QStringLiteral("one")}), makeSong({2, QStringLiteral("two")})});
        FakeVault vault;
        vault.failStatus = vaultDown ? 503 : 0;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        // The constructor makes these folders, before start() is called.
        QVERIFY(QDir(folder() + QStringLiteral("/details")).exists());
        QVERIFY(QDir(folder() + QStringLiteral("/downloads")).exists());
        QCOMPARE(store.lib(), Library{});
        QCOMPARE(store.settings(), Settings{});

        QCoro::waitFor(store.start());
        // Only whether a sync took place is compared, not how many requests it needed.
        QCOMPARE(vault.requests > 0, syncs);
        QVERIFY(!store.loading());
        QCOMPARE(idsOf(store.songs()), songs);
        QCOMPARE(store.toastText(), toast);
        QCOMPARE(store.toastKind(), toastKind);
        QCOMPARE(store.toastVisible(), !toast.isEmpty());
        QCOMPARE(store.loadError(), loadError);
        if (syncs && !vaultDown) {
            QCOMPARE(store.fetchedAt(), clock.now());
            // The new catalog is written on the pool, so the file may not be there yet when
            // start() finishes.
            QThreadPool::globalInstance()->waitForDone();
            const auto saved = readCatalogCache(store.catalogPath());
            QVERIFY(saved);
            QCOMPARE(saved->fetched, clock.now());
            QCOMPARE(idsOf(saved->songs), idsOf(store.songs()));
        } else if (cacheAge >= 0) {
            // A failed sync leaves the cache's own time in place: with the vault down, the 301
            // second row still reads now minus 301, so the catalog goes on counting as old.
            QCOMPARE(store.fetchedAt(), clock.now() - cacheAge);
        } else {
            QCOMPARE(store.fetchedAt(), 0.0);
        }
    }

    // The files range from broken JSON to well-formed JSON without the needed parts. An empty song
    // list is refused as well.
    void unusableCacheCountsAsNone_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no songs") << QByteArray("{\"fetched\":1,\"songs\":[]}");
        QTest::newRow("not json") << QByteArray("{\"fetched\":");
        QTest::newRow("song missing keys") << QByteArray("{\"fetched\":1,\"songs\":[{\"id\":1}]}");
        QTest::newRow("fetched missing") << QByteArray("{\"songs\":[]}");
    }
    void unusableCacheCountsAsNone() {
        QFETCH(QByteArray, bytes);
        QVERIFY(files::writeAtomically(folder() + QStringLiteral("/catalog.json"), bytes));
        ManualClock clock;
        FakeVault vault;
        vault.failStatus = 500;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        QCoro::waitFor(store.start());
        // A request alone would not tell a refused file from an old one, since both lead to a
        // sync. The toast does: startUpPaths shows that a usable but old cache fails without one.
        QVERIFY(vault.requests > 0);
        QCOMPARE(store.toastText(), QStringLiteral("could not reach the vault"));
    }

    // A catalog installed while the saved one is still being read (a sync that finished
    // first) is newer: the saved one arriving after it is not laid over it.
    void theSavedCatalogDoesNotReplaceANewerOne() {
        ManualClock clock;
        // Ten seconds old is fresh enough that start() sends no request, so only the saved catalog
        // and the applied one compete.
        writeCache(clock.now() - 10,
                   {makeSong({1, QStringLiteral("one")}), makeSong({2, QStringLiteral("two")})});
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        auto starting = store.start(); // the file is read off the main thread
        store.applyCatalog({makeSong({7, QStringLiteral("fresh")})}, clock.now());
        QCoro::waitFor(std::move(starting));
        QCOMPARE(idsOf(store.songs()), QList<qint64>{7});
        QCOMPARE(store.fetchedAt(), clock.now());
    }

    // With songs in the store a failed sync says the saved catalog is still shown, unlike the
    // "could not reach the vault" of an empty start.
    void failedSyncKeepsTheCatalogAndSaysSo() {
        ManualClock clock;
        FakeVault vault;
        vault.failStatus = 401;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        // The time 100 is there to be checked afterwards: a sync that fails must not move
        // fetchedAt.
        store.applyCatalog({makeSong({5, QStringLiteral("kept")})}, 100);
        QCoro::waitFor(store.syncCatalog(false));
        QCOMPARE(store.toastText(), QStringLiteral("offline, showing the saved catalog"));
        QCOMPARE(store.toastKind(), QStringLiteral("err"));
        QCOMPARE(store.loadError(), QStringLiteral("vault replied 401"));
        QCOMPARE(idsOf(store.songs()), QList<qint64>{5});
        QCOMPARE(store.fetchedAt(), 100.0);

        // The next sync clears the error as it starts.
        vault.failStatus = 0;
        // Holding the request keeps the sync halfway, the only moment at which loading is on and
        // the old error is already gone.
        vault.hold = true;
        store.requestSync(true);
        QVERIFY(store.loading());
        QCOMPARE(store.loadError(), QString());
        vault.release();
        QTRY_VERIFY(!store.loading());
        QCOMPARE(idsOf(store.songs()), (QList<qint64>{11, 12, 13}));
    }

    void oneSyncAtATime() {
        ManualClock clock;
        FakeVault vault;
        vault.hold = true;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        QSignalSpy loading(&store, &AppStore::loadingChanged);
        QSignalSpy progress(&store, &AppStore::loadProgressChanged);
        store.requestSync(false);
        QVERIFY(store.loading());
        QCOMPARE(vault.requests, 1);
        // Were this second sync to send a request of its own, it would wait at the closed gate and
        // waitFor would not return.
        QCoro::waitFor(store.syncCatalog(false)); // returns at once
        QCOMPARE(vault.requests, 1);
        QCOMPARE(loading.size(), 1);
        vault.release();
        QTRY_VERIFY(!store.loading());
        QCOMPARE(vault.requests, 2); // the lyric ids and one catalog page
        // Progress counts rows, three here. It may arrive after loading has ended, so it is waited
        // for.
        QTRY_COMPARE(store.loadProgress(), 3);
        QCOMPARE(progress.size(), 1);
        // Once on and once off; the refused second sync adds no signal.
        QCOMPARE(loading.size(), 2);
        QCOMPARE(store.catalogVersion(), 1);
    }

    // The sync is suspended inside send() when the store goes away, and release() then resumes it.
    // What remains must neither touch the store nor save a catalog. The vault and the API outlive
    // the store, so the resumed request still has them.
    void storeGoneDuringSyncIsHarmless() {
        ManualClock clock;
        FakeVault vault;
        vault.hold = true;
        VaultAPI api(vault, endpoints);
        auto store = std::make_unique<AppStore>(api, clock, folder());
        store->requestSync(false);
        store.reset();
        vault.release();
        // Runs the event loop long enough for the resumed sync to finish.
        QTest::qWait(20);
        QVERIFY(!QFile::exists(folder() + QStringLiteral("/catalog.json")));
    }

    void vanishedDownloadsAreDropped() {
        Library library;
        // Both downloads are recorded as three bytes long, but only 1.mp3 is put on disk, so the
        // constructor has to drop the second. The like for song 2 must survive, as it does not
        // depend on the file.
        library.downloads.insert(QStringLiteral("1"), DownloadInfo{QStringLiteral("downloads/1.mp3"), 10, 3});
        library.downloads.insert(QStringLiteral("2"), DownloadInfo{QStringLiteral("downloads/2.mp3"), 20, 3});
        library.likes = {2};
        const QString path = folder() + QStringLiteral("/library.json");
        QVERIFY(files::writeAtomically(path, encodeLibrary(library)));
        QVERIFY(files::writeAtomically(folder() + QStringLiteral("/downloads/1.mp3"), "abc"));
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        {
            AppStore store(api, clock, folder());
            QCOMPARE(store.lib().downloads.keys(), QList<QString>{QStringLiteral("1")});
            QCOMPARE(store.lib().likes, QList<qint64>{2});
        }
        // The cleaned library is also saved, not just changed in memory.
        const auto saved = decodeLibrary(*files::read(path));
        QVERIFY(saved);
        QCOMPARE(saved->downloads.keys(), QList<QString>{QStringLiteral("1")});

        // Nothing missing: the file is left exactly as it was.
        const QByteArray before = *files::read(path);
        // A space after the JSON changes nothing for the reader, but would be lost if the store
        // wrote the file again. Its survival shows that nothing was written.
        QVERIFY(files::writeAtomically(path, before + ' '));
        AppStore again(api, clock, folder());
        QCOMPARE(*files::read(path), before + ' ');
        QCOMPARE(vault.requests, 0);
    }

    void toastsReplaceEachOtherAndExpire() {
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        QSignalSpy changed(&store, &AppStore::toastChanged);
        store.showToast(QStringLiteral("one"), QStringLiteral("ok"));
        clock.advance(0.4);
        store.showToast(QStringLiteral("two"), QStringLiteral("err"));
        clock.advance(0.4);
        store.showToast(QStringLiteral("three"));
        QCOMPARE(store.toast(),
                 std::optional<AppStore::Toast>(AppStore::Toast{QStringLiteral("three"), QString()}));
        // Three toasts leave one timer, so a replaced toast's timer is gone and cannot hide its
        // successor early.
        QCOMPARE(clock.pendingTimers(), 1);
        // A toast lives about 2.2 seconds from when it was last shown: still there after 2.19,
        // gone after 2.21.
        clock.advance(2.19);
        QVERIFY(store.toastVisible());
        clock.advance(0.02);
        QVERIFY(!store.toastVisible());
        // Three toasts and one disappearance.
        QCOMPARE(changed.size(), 4);

        // The same banner again notifies nobody but still restarts its life.
        store.showToast(QStringLiteral("same"));
        clock.advance(2.0);
        store.showToast(QStringLiteral("same"));
        // Four seconds after the first showing, but only two after the second, so it is still up;
        // 0.3 more takes it past 2.2.
        clock.advance(2.0);
        QVERIFY(store.toastVisible());
        QCOMPARE(changed.size(), 5);
        clock.advance(0.3);
        QVERIFY(!store.toastVisible());
    }

    void applyBuildsTheIndexes() {
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        // Taken from the active profile, so the test holds whatever word that profile blocks.
        const QString blocked = VaultProfile::active().blockedWord;
        QSignalSpy version(&store, &AppStore::catalogVersionChanged);
        QSignalSpy fetched(&store, &AppStore::fetchedAtChanged);
        // Holds id 1 twice under two spellings of one era, a song without an era, a blocked title
        // and an era of its own.
        const QList<Song> list{
            makeSong({1, QStringLiteral("first"), QStringLiteral("SH"), 5}),
            makeSong({2, QStringLiteral("loose")}),
            makeSong({1, QStringLiteral("first again"), QStringLiteral("saltwater hymns"), 50}),
            makeSong({3, QStringLiteral("x ") + blocked, QStringLiteral("sh"), 99}),
            makeSong({4, QStringLiteral("own era"), QStringLiteral("Garden Tapes"), 7}),
        };
        store.applyCatalog(list, 42);
        // Only the blocked song is left out. The repeated id stays in the list, while byId keeps
        // one entry for it, the later one.
        QCOMPARE(idsOf(store.songs()), (QList<qint64>{1, 2, 1, 4}));
        QCOMPARE(store.byId().size(), 3);
        QCOMPARE(store.byId().value(1).title(), QStringLiteral("first again"));
        QCOMPARE(store.eras().size(), 2);
        const EraInfo hymns = store.eras().value(QStringLiteral("Saltwater Hymns"));
        QCOMPARE(hymns.key, QStringLiteral("Saltwater Hymns"));
        // Both rows with id 1 count. The blocked song would have made it three, and its spelling
        // "sh" is missing from raw for the same reason.
        QCOMPARE(hymns.count, 2);
        QCOMPARE(hymns.raw, (QSet<QString>{QStringLiteral("SH"), QStringLiteral("saltwater hymns")}));
        QCOMPARE(hymns.songs[0].plays(), 50); // most played first
        QCOMPARE(store.eras().value(QStringLiteral("Garden Tapes")).count, 1);
        QCOMPARE(store.catalogVersion(), 1);

        store.applyCatalog(list, 42);
        QCOMPARE(store.catalogVersion(), 2);
        QCOMPARE(version.size(), 2);
        // The second install has the same time, 42, so fetchedAt stays silent although the version
        // goes up.
        QCOMPARE(fetched.size(), 1);
    }

    void derivedListsFollowTheLibrary() {
        Library library;
        // Pairs of song id and time, oldest first. Read from the end and taking an id once, they
        // give 2, 3, 99, 1; 99 is not in the catalog, so recentSongs is 2, 3, 1.
        library.history = {{3, 1}, {1, 2}, {99, 3}, {3, 4}, {2, 5}};
        // "x" is no song id and 77 is not in the catalog, so despite the highest counts neither
        // may appear in mostPlayed.
        library.playCounts = {{QStringLiteral("1"), 4},
                              {QStringLiteral("2"), 9},
                              {QStringLiteral("x"), 50},
                              {QStringLiteral("77"), 80}};
        library.likedAt = {{QStringLiteral("2"), 300}, {QStringLiteral("3"), 100}};
        // The files have to exist, since the constructor drops downloads whose file is gone.
        // Newest first the order is 3 at 70, 4 at 60, 1 at 50.
        for (auto [id, at] : {std::pair{1, 50.0}, {3, 70.0}, {4, 60.0}}) {
            const QString rel = QStringLiteral("downloads/%1.mp3").arg(id);
            QVERIFY(files::writeAtomically(folder() + QLatin1Char('/') + rel, "x"));
            library.downloads.insert(QString::number(id), DownloadInfo{rel, at, 1});
        }
        QVERIFY(files::writeAtomically(folder() + QStringLiteral("/library.json"), encodeLibrary(library)));
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        QList<Song> catalog;
        for (int id = 1; id <= 3; ++id)
            catalog.append(makeSong({id, QStringLiteral("song %1").arg(id)}));
        store.applyCatalog(catalog, 1);

        QCOMPARE(idsOf(store.recentSongs()), (QList<qint64>{2, 3, 1}));
        QCOMPARE(idsOf(store.downloadedSongs()), (QList<qint64>{3, 1})); // 4 is not in the catalog
        const auto most = store.mostPlayed();
        QCOMPARE(most.size(), 2);
        QCOMPARE(most[0].first.id(), 2);
        QCOMPARE(most[0].second, 9);
        QCOMPARE(most[1].first.id(), 1);
        // Latest like first: 2 at 300, then 3 at 100. Song 1 has no time and goes last.
        QCOMPARE(idsOf(store.likedOrder(catalog)), (QList<qint64>{2, 3, 1}));

        QCOMPARE(idsOf(store.playableSongs()), (QList<qint64>{1, 2, 3}));
        Settings offline = store.settings();
        offline.offlineOnly = true;
        store.setSettings(offline);
        // Offline keeps the downloaded songs but in catalog order, not in the download order 3, 1
        // seen above.
        QCOMPARE(idsOf(store.playableSongs()), (QList<qint64>{1, 3}));
        QCOMPARE(idsOf(store.search(QStringLiteral("song"))), (QList<qint64>{1, 3}));
    }

    void picksAreDrawnOncePerCatalog() {
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        QList<Song> catalog;
        for (int id = 1; id <= 40; ++id) {
            Song s = makeSong({id, QStringLiteral("s")});
            // The flags overlap on multiples of 4. Song 2 has only the first one and stays out of
            // the lyr list.
            s.setLyr(id % 2 == 0);
            s.setWt(id % 4 == 0);
            s.setCat(id <= 10 ? QStringLiteral("unreleased") : QStringLiteral("released"));
            // Snippets need a known length under 75: songs 1 to 5 have 74 and are in, 6 to 8 have
            // 75 and are out. Songs 9 and 10 share the category, but their length of 0 does not
            // count as short.
            s.setDur(id <= 5 ? 74 : (id <= 8 ? 75 : 0));
            catalog.append(s);
        }
        store.applyCatalog(catalog, 1);
        const AppStore::Picks first = store.pickLists();
        // The draw order is random, so only the membership can be compared.
        auto sorted = [](const SongSlice &songs) {
            QList<qint64> ids = idsOf(songs);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        QCOMPARE(sorted(first.lyr), (QList<qint64>{4, 8, 12, 16, 20, 24, 28, 32, 36, 40}));
        QCOMPARE(sorted(first.snippets), (QList<qint64>{1, 2, 3, 4, 5}));
        QCOMPARE(sorted(first.random), idsOf(catalog));
        // Asking again without a new catalog returns the same draw, not a fresh shuffle.
        QCOMPARE(idsOf(store.pickLists().random), idsOf(first.random));

        // A new catalog draws again; with 40 songs the same order twice is all but impossible.
        bool reshuffled = false;
        for (int attempt = 0; attempt < 5 && !reshuffled; ++attempt) {
            store.applyCatalog(catalog, 1);
            reshuffled = idsOf(store.pickLists().random) != idsOf(first.random);
        }
        QVERIFY(reshuffled);
    }

    // The expected ids are in rank order, and a song missing from them must not be found at all.
    void searchRanking_data() {
        QTest::addColumn<QList<Song>>("songs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("expected");
        const auto s = [](SongSpec spec) { return makeSong(spec); };
        QTest::newRow("exact with no plays beats a popular prefix")
            << QList<Song>{s({1, QStringLiteral("blue moon"), {}, 100000}), s({2, QStringLiteral("Blue")})}
            << "blue" << QList<qint64>{2, 1};
        // The text is reduced to "night drive". Song 4 is that exactly, 5 begins with it, 2 has it
        // inside, 3 has both words apart and 1 has it only in the author.
        QTest::newRow("prefix, inside, all words, credits")
            << QList<Song>{s({1, QStringLiteral("x"), {}, 0, QStringLiteral("night drive crew")}),
                           s({2, QStringLiteral("late night drive")}),
                           s({3, QStringLiteral("drive home night")}), s({4, QStringLiteral("night drive")}),
                           s({5, QStringLiteral("night drive two")})}
            << "Night-Drive!" << QList<qint64>{4, 5, 2, 3, 1};
        // Each word may be found in a different place, here title and era, but all must be found:
        // song 2 has no "paper" and is out.
        QTest::newRow("words split between title and credits")
            << QList<Song>{s({1, QStringLiteral("ocean"), QStringLiteral("Paper Lanterns")}),
                           s({2, QStringLiteral("ocean")})}
            << "ocean paper" << QList<qint64>{1};
        // Song 4 has both words in its title and so comes before song 3, which needs its era for
        // "paper". Songs 1 and 2 each lack a word.
        QTest::newRow("credits shared by some songs, words split with the title")
            << QList<Song>{s({1, QStringLiteral("tide"), QStringLiteral("Paper Lanterns")}),
                           s({2, QStringLiteral("ocean")}),
                           s({3, QStringLiteral("ocean"), QStringLiteral("Paper Lanterns")}),
                           s({4,
                              QStringLiteral("paper ocean"),
                              {},
                              0,
                              QStringLiteral("someone"),
                              QStringLiteral("lantern")})}
            << "ocean paper" << QList<qint64>{4, 3};
        // Sets the key directly, bypassing what searchKey would make of the title.
        const auto keyed = [](qint64 id, const QString &key) {
            Song song = makeSong({id, QStringLiteral("x")});
            song.setQ(key);
            return song;
        };
        // Keys a file may bring beyond what the player makes: each still ends where it should.
        QTest::newRow("keys beyond ASCII")
            << QList<Song>{keyed(1, QStringLiteral("naïve ocean")), keyed(2, QStringLiteral("東京 ocean")),
                           keyed(3, QStringLiteral("ocean")), keyed(4, QStringLiteral("é"))}
            << "ocean" << QList<qint64>{3, 1, 2};
        // Song 1 matches wholly in the credits for 12, song 2 across title and credits for 10.
        // 2001 plays must add more than 2, as a tie would leave song 1 first.
        QTest::newRow("popularity lifts a 10 over a 12")
            << QList<Song>{s({1, QStringLiteral("x"), {}, 0, QStringLiteral("river road")}),
                           s({2, QStringLiteral("road"), {}, 2001, QStringLiteral("river")})}
            << "river road" << QList<qint64>{2, 1};
        // Even 999999 plays do not close a gap of 13, because the bonus is capped.
        QTest::newRow("popularity never lifts a 12 over a 25")
            << QList<Song>{s({1, QStringLiteral("x"), {}, 999999, QStringLiteral("river road")}),
                           s({2, QStringLiteral("road by the river")})}
            << "river road" << QList<qint64>{2, 1};
        // Both are prefix matches with the full bonus, so they tie and stay in catalog order
        // despite 90000 against 5000 plays.
        QTest::newRow("bonus stops at 5000 plays")
            << QList<Song>{s({1, QStringLiteral("aa"), {}, 5000}), s({2, QStringLiteral("ab"), {}, 90000})}
            << "a" << QList<qint64>{1, 2};
        QTest::newRow("ties keep catalog order")
            << QList<Song>{s({3, QStringLiteral("echo b")}), s({1, QStringLiteral("echo a")})} << "echo"
            << QList<qint64>{3, 1};
        // Songs 1 and 3 are exact, 4 has the text inside, and 2, whose title leaves an empty key,
        // is found through its era alone.
        QTest::newRow("neighbouring songs, an empty key and the last song")
            << QList<Song>{s({1, QStringLiteral("ab")}),
                           s({2, QStringLiteral("?"), QStringLiteral("ab side")}),
                           s({3, QStringLiteral("ab")}), s({4, QStringLiteral("x ab")})}
            << "ab" << QList<qint64>{1, 3, 4, 2};
        QTest::newRow("a repeated word is found once")
            << QList<Song>{s({1, QStringLiteral("la vie")}), s({2, QStringLiteral("vie")})} << "la la"
            << QList<qint64>{1};
        QTest::newRow("accents fold")
            << QList<Song>{s({1, QStringLiteral("cafe")})} << QString::fromUtf8("CAFÉ") << QList<qint64>{1};
        // An empty text finds nothing rather than the whole catalog.
        QTest::newRow("empty text") << QList<Song>{s({1, QStringLiteral("a")})} << "" << QList<qint64>{};
        QTest::newRow("punctuation only")
            << QList<Song>{s({1, QStringLiteral("a")})} << "?!-" << QList<qint64>{};
        QTest::newRow("no match") << QList<Song>{s({1, QStringLiteral("a")})} << "zebra" << QList<qint64>{};
    }
    void searchRanking() {
        QFETCH(QList<Song>, songs);
        QFETCH(QString, text);
        QFETCH(QList<qint64>, expected);
        // Ranking without prepared keys and with them must give the same answer; the keys are made
        // from the very list they are used with.
        QCOMPARE(idsOf(rankSearch(songs, text)), expected);
        const SearchKeys keys = SearchKeys::of(songs);
        QCOMPARE(idsOf(rankSearch(songs, text, &keys)), expected);
    }

    void storeSearchFollowsTheCatalogAndOfflineMode() {
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        // This catalog and the next both hold two songs, so a size check alone could not reveal
        // stale keys.
        store.applyCatalog(
            {makeSong({1, QStringLiteral("harbor lights")}), makeSong({2, QStringLiteral("harbor")})}, 100);
        QCOMPARE(idsOf(store.search(QStringLiteral("harbor"))), (QList<qint64>{2, 1}));
        // The keys prepared by the first search must not outlive the catalog they were made for.
        store.applyCatalog({makeSong({3, QStringLiteral("tidal")}), makeSong({4, QStringLiteral("harbors")})},
                           200);
        QCOMPARE(idsOf(store.search(QStringLiteral("harbor"))), QList<qint64>{4});
        QCOMPARE(idsOf(store.search(QStringLiteral("tidal"))), QList<qint64>{3});
        Library lib = store.lib();
        // No file is written for song 3: once the store is running, the library's entry is enough
        // to make it count as downloaded.
        lib.downloads.insert(QStringLiteral("3"), DownloadInfo{QStringLiteral("downloads/3.mp3"), 1, 1});
        store.setLib(lib);
        Settings settings = store.settings();
        settings.offlineOnly = true;
        store.setSettings(settings);
        // "harbors" matches but is not downloaded, so offline mode hides it.
        QCOMPARE(idsOf(store.search(QStringLiteral("harbor"))), QList<qint64>{});
        QCOMPARE(idsOf(store.search(QStringLiteral("tidal"))), QList<qint64>{3});
    }

    // Keys are prepared in the background after each catalog change; one made for a catalog
    // that was replaced meanwhile must never be taken, even when it is the same size.
    void backgroundSearchKeysFollowTheLatestCatalog() {
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        // Which job finishes first varies from run to run, so the race is tried many times.
        for (int round = 0; round < 20; ++round) {
            store.applyCatalog({makeSong({1, QStringLiteral("alpha")})}, 100);
            store.applyCatalog({makeSong({1, QStringLiteral("beta")})}, 200);
            // First the jobs end, then their results are delivered on the main thread. The second
            // pass takes care of events the first one posted.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(idsOf(store.search(QStringLiteral("beta"))), QList<qint64>{1});
            // Keys left over from the first catalog would still find "alpha" here, and miss "beta"
            // above.
            QCOMPARE(idsOf(store.search(QStringLiteral("alpha"))), QList<qint64>{});
        }
    }

    // The families arrive from the thread pool for the catalog they were made of; a catalog
    // replaced before its families are ready never gets them.
    void familiesFollowTheLatestCatalog() {
        ManualClock clock;
        FakeVault vault;
        VaultAPI api(vault, endpoints);
        AppStore store(api, clock, folder());
        QSignalSpy ready(&store, &AppStore::familiesChanged);
        // Replaced at once by the next catalog, so its Harbor family must never show up.
        store.applyCatalog(
            {makeSong({1, QStringLiteral("Harbor")}), makeSong({2, QStringLiteral("Harbor [Demo]")})}, 100);
        store.applyCatalog({makeSong({3, QStringLiteral("Lantern (v2)")}),
                            makeSong({4, QStringLiteral("Comet")}), makeSong({5, QStringLiteral("Lantern")})},
                           200);
        QCOMPARE(idsOf(store.versionsOf(3)), QList<qint64>{}); // not ready yet
        QTRY_COMPARE(store.families().count(), 1);
        // Gives a late result for the first catalog its chance to arrive before the count is
        // checked again.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(store.families().count(), 1);
        // The answer includes the song asked about and follows catalog order. A song without other
        // versions, such as 4, gets an empty list, not one holding itself.
        QCOMPARE(idsOf(store.versionsOf(5)), (QList<qint64>{3, 5}));
        QCOMPARE(idsOf(store.versionsOf(4)), QList<qint64>{});
        QCOMPARE(idsOf(store.versionsOf(1)), QList<qint64>{}); // gone with its catalog
        QVERIFY(ready.size() >= 3); // each install, then the families of the last one
    }
};

// Provides an application object without a GUI, which the event loop behind waitFor and QTRY
// needs. The moc output is included below because classes with Q_OBJECT are defined in this source
// file.
QTEST_GUILESS_MAIN(TestAppStore)
#include "test_appstore.moc"
