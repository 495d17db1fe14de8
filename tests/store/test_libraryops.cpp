/*
 * Drives an AppStore through library edits, play counting, offline mode and a full reset, then
 * checks both its memory and the JSON files it leaves behind. Tests build their own Harness, so
 * they share no data folder, clock or secrets. The usual path is to seed state with setLib, call
 * one store operation, then compare lib(), the toast and a fresh load from disk. Seeding with
 * setLib writes no library file, so a file found afterwards came from an explicit save or from the
 * operation under test.
 */
#include "store/appstore.h"
#include "catalog/texts.h"
#include "fakes/fakehttpclient.h"
#include "fakes/fakesecretstore.h"
#include "library/secrets.h"
#include "library/userfiles.h"
#include "platform/files.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The .test domain is reserved and never resolves, so these addresses cannot reach a real server
// even if a request escaped the fake client.
const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")};

// Every field derives from the id or is constant, so two calls with the same id give equal songs.
// The offline tests rely on this when they compare a pick with a newly built makeSong(2).
Song makeSong(qint64 id) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("song %1").arg(id));
    s.setNm(s.title());
    s.setQ(searchKey(s.title()));
    s.setAuthor(QStringLiteral("someone"));
    s.setCat(QStringLiteral("misc"));
    s.setPath(QStringLiteral("a/%1.mp3").arg(id));
    return s;
}

// A store over a scratch data folder, a hand-driven clock and an in-memory secret store.
struct Harness {
    // Declaration order matters here: api needs http, and secrets needs keychain and dir. The
    // store comes last, so it is destroyed first, while the api, clock and secrets it was given
    // still exist.
    QTemporaryDir dir;
    fakes::FakeHttpClient http;
    VaultAPI api{http, endpoints};
    ManualClock clock;
    FakeSecretStore keychain;
    Secrets secrets{keychain, dir.path()};
    std::unique_ptr<AppStore> store;

    Harness() {
        store = std::make_unique<AppStore>(api, clock, dir.path());
        store->setSecrets(&secrets);
    }
    QString path(const QString &rel) const { return QDir(dir.path()).filePath(rel); }
    // Loads through a new LibraryFile, so comparing it with lib() proves what reached the disk and
    // not just what the store holds in memory.
    Library savedLibrary() const { return LibraryFile(path(QStringLiteral("library.json"))).load(); }
    Settings savedSettings() const { return SettingsFile(path(QStringLiteral("settings.json"))).load(); }
    // Checks existence only, so it tells whether an operation saved just when no library.json was
    // there before it.
    bool librarySaved() const { return QFile::exists(path(QStringLiteral("library.json"))); }
    AppStore::Toast toast() const {
        return store->toast().value_or(AppStore::Toast{QStringLiteral("<none>"), {}});
    }
};

// The fixed creation time keeps a seeded playlist equal to the one a test expects after an edit.
Playlist playlist(const QString &id, const QString &name, QList<qint64> songs) {
    return Playlist{id, name, std::move(songs), 1000};
}

} // namespace

// QTest::addColumn and QFETCH pass values through QVariant, so the toast column in
// playlistEdits_data needs this. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(AppStore::Toast)

// Songs 1-3, of which only 2 has its file on disk.
static void catalogOfThreeWithTheSecondDownloaded(Harness &h) {
    h.store->applyCatalog({makeSong(1), makeSong(2), makeSong(3)}, h.clock.now());
    // QFile::open creates no missing folders, so this relies on downloads/ existing by now. The
    // file stays empty: the picks need its presence, not its content.
    QFile file(h.path(QStringLiteral("downloads/2.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Library lib;
    // Keyed by the id as text, with a path relative to the data folder. Both must match the file
    // made above for song 2 to count as downloaded.
    lib.downloads.insert(QStringLiteral("2"), DownloadInfo{QStringLiteral("downloads/2.mp3"), 1, 0});
    h.store->setLib(lib);
}

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestLibraryOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void likingTogglesOnceAndStampsTheTime() {
        Harness h;
        QSignalSpy changed(h.store.get(), &AppStore::libChanged);
        const double t0 = h.clock.now();
        // Song 4 starts out liked at time 5.0, so the test can tell a new like appended after it
        // and, later, a replaced time stamp.
        h.store->setLib(Library{{4}, {{QStringLiteral("4"), 5.0}}, {}, {}, {}, {}});

        h.store->toggleLike(7);
        QCOMPARE(h.store->lib().likes, (QList<qint64>{4, 7}));
        QCOMPARE(h.store->lib().likedAt.value(QStringLiteral("7")), t0);
        QCOMPARE(h.toast(), (AppStore::Toast{QStringLiteral("added to liked songs"), QStringLiteral("ok")}));
        QCOMPARE(h.savedLibrary(), h.store->lib());

        h.clock.advance(10);
        h.store->toggleLike(7);
        // Unliking has to drop the id and its time together; a stamp left in likedAt would
        // describe a song that is no longer liked.
        QCOMPARE(h.store->lib().likes, QList<qint64>{4});
        QVERIFY(!h.store->lib().likedAt.contains(QStringLiteral("7")));
        QCOMPARE(h.toast(), (AppStore::Toast{QStringLiteral("removed from liked songs"), QString()}));
        QCOMPARE(h.savedLibrary(), h.store->lib());

        // Liked again: once, at the end, with the new time.
        h.store->toggleLike(4);
        h.clock.advance(10);
        h.store->toggleLike(4);
        QCOMPARE(h.store->lib().likes, QList<qint64>{4});
        // The clock moved by 10 before song 7 was unliked and by 10 more just now, hence t0 + 20.
        // The original 5.0 must not survive an unlike and a new like.
        QCOMPARE(h.store->lib().likedAt.value(QStringLiteral("4")), t0 + 20);
        QCOMPARE(h.savedLibrary(), h.store->lib());
        QCOMPARE(changed.count(), 4 + 1); // the setLib above and one per toggle
    }

    void playsAreCountedAndHistoryKeepsTheLast500_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<qint64>("oldestAfter"); // the id the oldest remaining entry carries
        // With no earlier entries, the play of song 7 is itself the oldest one.
        QTest::newRow("empty") << 0 << 1 << qint64(7);
        QTest::newRow("499 held: the 500th stays") << 499 << 500 << qint64(1);
        QTest::newRow("500 held: the 501st drops the oldest") << 500 << 500 << qint64(2);
        // Trimming goes down to the cap and does not just drop one entry: 503 + 1 = 504, so ids 1
        // to 4 go and 5 becomes the oldest.
        QTest::newRow("over the cap from an old file") << 503 << 500 << qint64(5);
    }

    void playsAreCountedAndHistoryKeepsTheLast500() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(qint64, oldestAfter);
        Harness h;
        Library lib;
        // Ids run from 1 upwards in play order, so the id of the first remaining entry tells how
        // many were dropped. Longer rows already hold song 7, which shows that a repeated play is
        // appended and not merged.
        for (int i = 1; i <= before; ++i)
            lib.history.append(HistoryEntry{qint64(i), double(i)});
        lib.playCounts.insert(QStringLiteral("7"), 600); // counts have no cap
        h.store->setLib(lib);

        h.store->recordPlay(makeSong(7));
        const auto &history = h.store->lib().history;
        QCOMPARE(history.size(), after);
        QCOMPARE(history.first().id, oldestAfter);
        QCOMPARE(history.last(), (HistoryEntry{7, h.clock.now()}));
        QCOMPARE(h.store->lib().playCounts.value(QStringLiteral("7")), 601);
        QCOMPARE(h.savedLibrary(), h.store->lib());

        h.store->recordPlay(makeSong(8));
        // A song without a count starts at 1, and its play leaves the count of song 7 alone.
        QCOMPARE(h.store->lib().playCounts.value(QStringLiteral("8")), 1);
        QCOMPARE(h.store->lib().history.last().id, qint64(8));
    }

    // Neither the spaces around the name nor the repeated song 3 is tidied away, unlike
    // addToPlaylist, which skips songs the list already has.
    void createdPlaylistsKeepNameAndSongsAsGiven() {
        Harness h;
        h.clock.setNow(1'700'000'123.5);
        const Playlist made = h.store->createPlaylist(QStringLiteral("  Night Drive "), {3, 1, 3});
        // The id must be a lowercase UUID without braces; the anchors reject anything around it.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(made.id)
                    .hasMatch());
        QCOMPARE(made.name, QStringLiteral("  Night Drive "));
        QCOMPARE(made.songs, (QList<qint64>{3, 1, 3}));
        QCOMPARE(made.created, 1'700'000'123.5);
        // An empty name and an empty song list are accepted too, and the new playlist goes after
        // the earlier one.
        const Playlist second = h.store->createPlaylist(QString(), {});
        QVERIFY(second.id != made.id);
        QCOMPARE(h.store->lib().playlists, (QList<Playlist>{made, second}));
        QCOMPARE(h.savedLibrary(), h.store->lib());
        QVERIFY(!h.store->toast()); // the prompt shows its own banner
    }

    void playlistEdits_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QList<Playlist>>("expected");
        QTest::addColumn<AppStore::Toast>("toast"); // text "<none>": no banner
        QTest::addColumn<bool>("saves");

        const AppStore::Toast none{QStringLiteral("<none>"), {}};
        // Builds the whole expected list, in which "p1" occurs twice. Add, remove and rename touch
        // just the first match, so "Twin" with song 9 must come through unchanged.
        const auto others = [](QList<qint64> first, QString firstName = QStringLiteral("Mix")) {
            return QList<Playlist>{playlist(QStringLiteral("p1"), firstName, std::move(first)),
                                   playlist(QStringLiteral("p2"), QStringLiteral("Other"), {1}),
                                   playlist(QStringLiteral("p1"), QStringLiteral("Twin"), {9})};
        };
        // The second 1 is skipped even though the list was empty at the start: {1, 2, 1} becomes
        // {1, 2}.
        QTest::newRow("add with a repeat, to an empty list")
            << "add"
            << "p1" << QList<qint64>{1, 2, 1} << others({1, 2})
            << AppStore::Toast{QStringLiteral("added to Mix"), QStringLiteral("ok")} << true;
        // Nothing is added, yet the library is still written. Only the toast text and its empty
        // kind tell this apart from a real addition.
        QTest::newRow("add what is there already")
            << "add-again"
            << "p1" << QList<qint64>{2, 1} << others({1, 2})
            << AppStore::Toast{QStringLiteral("already in Mix"), QString()} << true;
        QTest::newRow("add to an unknown playlist")
            << "add"
            << "nope" << QList<qint64>{1} << others({}) << none << false;
        // The list starts as {5, 6, 5, 7}; both copies of 5 go and the order of the rest is kept.
        QTest::newRow("remove every copy") << "remove"
                                           << "p1" << QList<qint64>{5} << others({6, 7}) << none << true;
        // A known playlist is saved even when the removal finds nothing; an unknown id, as in the
        // next row, writes no file.
        QTest::newRow("remove a song that is not there")
            << "remove"
            << "p1" << QList<qint64>{8} << others({5, 6, 5, 7}) << none << true;
        QTest::newRow("remove from an unknown playlist")
            << "remove"
            << "nope" << QList<qint64>{5} << others({5, 6, 5, 7}) << none << false;
        QTest::newRow("rename the first of two with one id")
            << "rename"
            << "p1" << QList<qint64>{} << others({}, QStringLiteral("Renamed")) << none << true;
        QTest::newRow("rename an unknown playlist")
            << "rename"
            << "nope" << QList<qint64>{} << others({}) << none << false;
        // Deletion matches by id throughout the list, so "Twin" goes as well, whereas a rename
        // stops at the first match.
        QTest::newRow("delete removes every playlist with the id")
            << "delete"
            << "p1" << QList<qint64>{}
            << QList<Playlist>{playlist(QStringLiteral("p2"), QStringLiteral("Other"), {1})} << none << true;
    }

    void playlistEdits() {
        QFETCH(QString, op);
        QFETCH(QString, target);
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<Playlist>, expected);
        QFETCH(AppStore::Toast, toast);
        QFETCH(bool, saves);
        Harness h;
        Library lib;
        const QList<qint64> first =
            op == QLatin1String("remove") ? QList<qint64>{5, 6, 5, 7} : QList<qint64>{};
        lib.playlists = {playlist(QStringLiteral("p1"), QStringLiteral("Mix"), first),
                         playlist(QStringLiteral("p2"), QStringLiteral("Other"), {1}),
                         playlist(QStringLiteral("p1"), QStringLiteral("Twin"), {9})};
        h.store->setLib(lib);
        // The first call puts songs 1 and 2 in place. Its saved file is then deleted, so that
        // librarySaved() below reports on the second call alone.
        if (op == QLatin1String("add-again")) {
            h.store->addToPlaylist(target, {1, 2});
            QFile::remove(h.path(QStringLiteral("library.json")));
        }

        if (op.startsWith(QLatin1String("add")))
            h.store->addToPlaylist(target, ids);
        else if (op == QLatin1String("remove"))
            h.store->removeFromPlaylist(target, ids.first());
        else if (op == QLatin1String("rename"))
            h.store->renamePlaylist(target, QStringLiteral("Renamed"));
        else
            h.store->deletePlaylist(target);

        QCOMPARE(h.store->lib().playlists, expected);
        QCOMPARE(h.toast(), toast);
        QCOMPARE(h.librarySaved(), saves);
        if (saves) QCOMPARE(h.savedLibrary(), h.store->lib());
    }

    // Saving and notifying are separate: some of these calls still write the file, as
    // playlistEdits shows, but listeners hear nothing when the values stay equal.
    void onlyRealChangesNotify() {
        Harness h;
        h.store->setLib(
            Library{{}, {}, {playlist(QStringLiteral("p1"), QStringLiteral("Mix"), {1})}, {}, {}, {}});
        // The spies start after setLib, which emits libChanged itself and would spoil the zero
        // count.
        QSignalSpy libChanged(h.store.get(), &AppStore::libChanged);
        QSignalSpy settingsChanged(h.store.get(), &AppStore::settingsChanged);
        h.store->renamePlaylist(QStringLiteral("p1"), QStringLiteral("Mix"));
        h.store->addToPlaylist(QStringLiteral("p1"), {1});
        h.store->removeFromPlaylist(QStringLiteral("p1"), 2);
        h.store->deletePlaylist(QStringLiteral("nope"));
        h.store->setOfflineOnly(false);
        QCOMPARE(libChanged.count(), 0);
        QCOMPARE(settingsChanged.count(), 0);
        h.store->setOfflineOnly(true);
        // Repeating the value is silent, so two calls give one signal.
        h.store->setOfflineOnly(true);
        QCOMPARE(settingsChanged.count(), 1);
    }

    // The picks follow the mode at once in both directions, without a new catalog: three songs
    // online, just the downloaded song 2 offline, then three again.
    void offlineOnlyIsSavedAndRedrawsThePicks() {
        Harness h;
        catalogOfThreeWithTheSecondDownloaded(h);
        QCOMPARE(h.store->pickLists().random.size(), 3);

        h.store->setOfflineOnly(true);
        QVERIFY(h.store->settings().offlineOnly);
        QVERIFY(h.savedSettings().offlineOnly);
        QCOMPARE(h.store->pickLists().random.toList(), QList<Song>{makeSong(2)});

        h.store->setOfflineOnly(false);
        QVERIFY(!h.savedSettings().offlineOnly);
        QCOMPARE(h.store->pickLists().random.size(), 3);
    }

    // The reset turns offline mode off but keeps the catalog, so the picks must be drawn again;
    // otherwise they would still show just song 2.
    void resetRedrawsThePicksOfTheOfflineMode() {
        Harness h;
        catalogOfThreeWithTheSecondDownloaded(h);
        h.store->setOfflineOnly(true);
        QCOMPARE(h.store->pickLists().random.toList(), QList<Song>{makeSong(2)});

        h.store->resetAppData();

        QVERIFY(!h.store->settings().offlineOnly);
        QCOMPARE(h.store->pickLists().random.size(), 3);
    }

    void resetWithAKeyringThatDoesNotAnswer() {
        Harness h;
        h.secrets.writeSecret(QStringLiteral("discord.token"), QStringLiteral("t"));
        h.secrets.writeSecret(QStringLiteral("lastfm.session"), QStringLiteral("s"));
        // Set after the writes, so both tokens are already in the keychain when it stops accepting
        // removals.
        h.keychain.refuseAll = true;

        h.store->resetAppData();

        QCOMPARE(h.toast().kind, QStringLiteral("err"));
        h.keychain.refuseAll = false; // answers again, still holding the tokens
        QCOMPARE(h.keychain.items.size(), 2);
        // The keychain still holds two of these, but the reset recorded their removal, so reads
        // give an empty string. The third was never written and reads the same way.
        for (const char *name : {"discord.token", "lastfm.secret", "lastfm.session"})
            QCOMPARE(h.secrets.readSecret(QString::fromLatin1(name)), QString());

        // The next start finishes the job.
        AppStore next(h.api, h.clock, h.dir.path());
        // Handing over the secrets lets a new store carry out the recorded removals; once this
        // returns, the keychain has to be empty.
        next.setSecrets(&h.secrets);
        QVERIFY(h.keychain.items.isEmpty());
        // The record of the pending removal must be gone too, or later starts would go on treating
        // the names as removed.
        QVERIFY(!files::read(Secrets::fallbackPath(h.dir.path()))->contains("token"));
    }

    // Neither the keyring nor the fallback file takes the removals (a full disk): the reset
    // says the tokens stay, and promises no later removal that nothing has recorded.
    void resetWhereNothingCanRecordTheRemoval() {
        Harness h;
        // The secrets' folder is a plain file, so no file can be written inside it.
        QVERIFY(files::writeAtomically(h.path(QStringLiteral("full")), "x"));
        Secrets unwritable{h.keychain, h.path(QStringLiteral("full"))};
        // This write succeeds despite the unusable folder because the keychain still accepts it,
        // so the fallback file is not needed.
        QVERIFY(unwritable.writeSecret(QStringLiteral("discord.token"), QStringLiteral("t")));
        h.store->setSecrets(&unwritable);
        h.keychain.refuseAll = true;

        h.store->resetAppData();

        QCOMPARE(h.toast().kind, QStringLiteral("err"));
        QVERIFY(h.toast().text.contains(QLatin1String("could not be removed")));
        QVERIFY(!h.toast().text.contains(QLatin1String("when it does")));
        h.keychain.refuseAll = false;
        // With no removal recorded anywhere, the token is readable again once the keychain
        // answers. The previous test gets an empty string here because its removal was recorded.
        QCOMPARE(unwritable.readSecret(QStringLiteral("discord.token")), QStringLiteral("t"));
    }

    void resetClearsLibrarySettingsSecretsAndDownloads() {
        Harness h;
        const QList<Song> catalog{makeSong(1), makeSong(2)};
        h.store->applyCatalog(catalog, h.clock.now());
        // Gives the same row for any request, enough for loadDetail(1) to fill the detail cache
        // that the reset must empty.
        h.http.setHandler([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, "[{\"id\":1,\"lyrics\":\"la\"}]");
        });
        QVERIFY(QCoro::waitFor(h.store->loadDetail(1)));
        QVERIFY(h.store->detailCache().contains(1));
        // The content need not be a real catalog; it is a marker compared byte for byte after the
        // reset.
        QVERIFY(files::writeAtomically(h.store->catalogPath(), "{\"kept\":1}"));
        QVERIFY(files::writeAtomically(h.path(QStringLiteral("details/1.json")), "{}"));
        QVERIFY(files::writeAtomically(h.path(QStringLiteral("downloads/1.mp3")), "audio"));
        // No library entry mentions this file, so its removal shows that the reset empties the
        // folder itself and does not just follow the recorded downloads.
        QVERIFY(files::writeAtomically(h.path(QStringLiteral("downloads/nested/stray.bin")), "x"));
        const QString userLyrics = h.store->lyricsFolders().user;
        QVERIFY(files::writeAtomically(QDir(userLyrics).filePath(QStringLiteral("1.json")), "{}"));

        Library lib;
        lib.likes = {1};
        lib.likedAt.insert(QStringLiteral("1"), 3);
        lib.playlists = {playlist(QStringLiteral("p1"), QStringLiteral("Mix"), {1})};
        lib.history = {HistoryEntry{1, 2}};
        lib.playCounts.insert(QStringLiteral("1"), 4);
        lib.downloads.insert(QStringLiteral("1"), DownloadInfo{QStringLiteral("downloads/1.mp3"), 5, 5});
        h.store->setLib(lib);
        // setLib changes memory alone. Saving first puts old data on disk, so the later check
        // proves that the reset overwrote it.
        h.store->saveLibrary();
        Settings settings;
        // These values are set away from the defaults, for example both enabled flags to false, so
        // that a field the reset missed would show in the comparison with Settings{}.
        settings.offlineOnly = true;
        settings.discordEnabled = false;
        settings.discordAppId = QStringLiteral("123");
        settings.lastfmEnabled = false;
        settings.lastfmApiKey = QStringLiteral("key");
        settings.lastfmUser = QStringLiteral("user");
        settings.repeatMode = QStringLiteral("one");
        h.store->setSettings(settings);
        h.store->saveSettings();
        h.secrets.writeSecret(QStringLiteral("discord.token"), QStringLiteral("t"));
        h.secrets.writeSecret(QStringLiteral("lastfm.session"), QStringLiteral("s"));
        h.keychain.refuseAdds = true; // this one lands in the fallback file
        h.secrets.writeSecret(QStringLiteral("lastfm.secret"), QStringLiteral("x"));
        h.keychain.refuseAdds = false;
        // Confirms the secret really went to the fallback file; without this, the check that the
        // reset cleans that file would prove nothing.
        QVERIFY(files::read(Secrets::fallbackPath(h.dir.path()))->contains("lastfm.secret"));

        h.store->resetAppData();

        QCOMPARE(h.store->lib(), Library{});
        QCOMPARE(h.store->settings(), Settings{});
        // Spells out that the services are on by default, which comparing with another
        // default-built Settings could not show.
        QVERIFY(h.store->settings().discordEnabled && h.store->settings().lastfmEnabled);
        QCOMPARE(h.store->settings().discordAppId, Settings::defaultDiscordAppId());
        QCOMPARE(h.savedLibrary(), Library{});
        QCOMPARE(h.savedSettings(), Settings{});
        for (const char *name : {"discord.token", "lastfm.secret", "lastfm.session"})
            QCOMPARE(h.secrets.readSecret(QString::fromLatin1(name)), QString());
        QVERIFY(h.keychain.items.isEmpty());
        QVERIFY(!files::read(Secrets::fallbackPath(h.dir.path()))->contains("lastfm"));

        const QDir downloads(h.path(QStringLiteral("downloads")));
        QVERIFY(downloads.exists());
        // QDir::Hidden makes leftover dot files count too. The emptied folder itself has to
        // remain, ready for later downloads.
        QVERIFY(downloads.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(h.store->localFileURL(catalog.first()), std::nullopt);

        // Unlike downloads/, the folder of the user's lyrics is removed together with its files.
        QVERIFY(!QDir(userLyrics).exists());
        QCOMPARE(h.store->lyricsStatus().user, 0);
        // Details are dropped from memory only; the file under details/ is among the things that
        // stay, as checked below.
        QVERIFY(h.store->detailCache().isEmpty());

        // What the reset leaves alone.
        QCOMPARE(files::read(h.store->catalogPath()), std::optional<QByteArray>("{\"kept\":1}"));
        QVERIFY(QFile::exists(h.path(QStringLiteral("details/1.json"))));
        QCOMPARE(h.store->songs().size(), 2);
        QCOMPARE(h.toast(), (AppStore::Toast{QStringLiteral("app data cleared"), QStringLiteral("ok")}));
    }
};

// Runs on QCoreApplication, so no display is needed, while QCoro::waitFor still has an application
// for its event loop.
QTEST_GUILESS_MAIN(TestLibraryOps)
#include "test_libraryops.moc"
