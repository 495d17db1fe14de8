/*
 * Checks that settings and the library come back from disk as they were saved, and that a file
 * which cannot be used is kept and not overwritten. Some tests decode JSON text directly, others
 * go through SettingsFile and LibraryFile on paths in a temporary folder. The two formats differ
 * in strictness: a bad setting falls back alone, while one bad part makes the whole library load
 * as empty. The tests for moving files aside call load and then save on the same object, because
 * what load found decides what save does with the old file. The active profile is set before all
 * this, as default settings take their app id from it.
 */
#include "catalog/vaultprofile.h"
#include "library/userfiles.h"
#include "platform/files.h"
#include "platform/json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Lets QTest carry Settings through a data column and QFETCH.
Q_DECLARE_METATYPE(Settings)

namespace {

// The smallest library the decoder accepts. The failing rows change it in one place each, so the
// change is the reason for the refusal. The text has no spaces, and the replacements rely on that
// exact form.
const char emptyLibrary[] =
    "{\"likes\":[],\"likedAt\":{},\"playlists\":[],\"history\":[],\"playCounts\":{},\"downloads\":{}}";

const QString testAppId = QStringLiteral("1098765432109876543");

// If from did not occur, the text would stay a valid library and the row would test something
// else; the assert catches that in builds that have asserts on.
QByteArray withReplaced(QByteArray text, const char *from, const char *to) {
    Q_ASSERT(text.contains(from));
    return text.replace(from, to);
}

// Goes around SettingsFile and LibraryFile so that a test can put down bytes they would not write.
// A short write counts as failure.
bool writeRaw(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists plain files alone, so a folder that was moved aside does not show up here.
QStringList asideFiles(const QString &folder, const QString &name) {
    return QDir(folder).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// Values chosen to be easily damaged on the way to JSON and back; the comparison after loading has
// to find them unchanged.
Library sampleLibrary() {
    Library lib;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: an id that passed through one
    // would come back as 9007199254740992.
    lib.likes = {42, 7, 9007199254740993LL};
    lib.likedAt = {{QStringLiteral("42"), 1700000000.25}, {QStringLiteral("7"), 1700000100}};
    // Song 7 is in the first playlist twice, which must survive, and the name needs escaped quotes
    // and UTF-8. The second playlist has a null QString as its name, which must be written as
    // empty text because the decoder refuses a JSON null there.
    lib.playlists = {{QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                      QStringLiteral("Nächte \"unter\" Glas"),
                      {7, 42, 7},
                      1699999999.5},
                     {QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"), QString(), {}, 0}};
    lib.history = {{42, 1700000200.125}, {7, 1700000300}};
    lib.playCounts = {{QStringLiteral("42"), 3}, {QStringLiteral("7"), 1}};
    // 5000000000 is more than 32 bits can hold (4294967295 at most), so a size cut to 32 bits
    // would not compare equal.
    lib.downloads = {{QStringLiteral("42"), {QStringLiteral("downloads/42.m4a"), 1700000400.5, 5000000000LL}},
                     {QStringLiteral("7"), {QStringLiteral("downloads/7.mp3"), 1700000500, 0}}};
    return lib;
}

} // namespace

class TestUserFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this once before the first test and its data function, so the Settings built in
    // the tables below already carry testAppId.
    void initTestCase() {
        VaultProfile profile = VaultProfile::compiled();
        profile.discordAppId = testAppId;
        VaultProfile::setActive(profile);
    }

    // Each expected value starts from the defaults and changes just the fields the file should
    // set, so a key that wrongly takes effect fails as well as one that is lost.
    void settingsFallBackKeyByKey_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Settings>("expected");

        const Settings defaults;
        Settings offline;
        offline.offlineOnly = true;
        QTest::newRow("only offlineOnly") << QByteArray("{\"offlineOnly\": true}") << offline;
        QTest::newRow("empty object") << QByteArray("{}") << defaults;

        Settings mixed;
        mixed.shuffle = true;
        mixed.lastfmUser = QStringLiteral("mira");
        // Four keys have the wrong type and keep their defaults, while shuffle and lastfmUser
        // beside them are taken. Numbers do not stand in for booleans: lastfmEnabled stays true
        // although the file says 0.
        QTest::newRow("wrong type falls back alone")
            << QByteArray(
                   "{\"offlineOnly\":\"yes\",\"shuffle\":true,\"lastfmUser\":\"mira\",\"discordEnabled\":1,"
                   "\"discordAppId\":null,\"lastfmEnabled\":0}")
            << mixed;

        Settings repeatOne;
        repeatOne.repeatMode = QStringLiteral("one");
        QTest::newRow("repeat one") << QByteArray("{\"repeatMode\":\"one\"}") << repeatOne;
        QTest::newRow("unknown repeat mode") << QByteArray("{\"repeatMode\":\"twice\"}") << defaults;
        QTest::newRow("only one glass style") << QByteArray("{\"glass\":\"frosted\"}") << defaults;

        Settings off;
        off.discordEnabled = false;
        off.lastfmEnabled = false;
        off.discordAppId = QStringLiteral("1111111111111111111");
        Settings gateway;
        gateway.discordUseGateway = true;
        QTest::newRow("gateway opted in") << QByteArray("{\"discordUseGateway\":true}") << gateway;
        QTest::newRow("gateway opt-in not a boolean")
            << QByteArray("{\"discordUseGateway\":\"true\"}") << defaults;

        QTest::newRow("switches off, own app id, unknown key ignored")
            << QByteArray("{\"discordEnabled\":false,\"lastfmEnabled\":false,"
                          "\"discordAppId\":\"1111111111111111111\",\"theme\":\"dark\"}")
            << off;

        // Files from before the volume was kept have neither key: the "only offlineOnly" row.
        Settings quiet;
        quiet.volume = 0.35;
        quiet.muted = true;
        QTest::newRow("volume and mute") << QByteArray("{\"volume\":0.35,\"muted\":true}") << quiet;
        Settings silent;
        // Zero is a real volume and must not be mistaken for a missing one, which would load at
        // the full 1.0.
        silent.volume = 0;
        QTest::newRow("volume at silence") << QByteArray("{\"volume\":0}") << silent;
        QTest::newRow("volume above full") << QByteArray("{\"volume\":1.5}") << defaults;
        // A value out of range is dropped, not clamped: -0.2 loads as 1.0, where clamping would
        // give 0. The 1.5 row alone could not show this, as both ways end at 1.0.
        QTest::newRow("volume below silence") << QByteArray("{\"volume\":-0.2}") << defaults;
        QTest::newRow("volume as text, mute as number")
            << QByteArray("{\"volume\":\"0.5\",\"muted\":1}") << defaults;
    }
    void settingsFallBackKeyByKey() {
        QFETCH(QByteArray, file);
        QFETCH(Settings, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QVERIFY(writeRaw(path, file));
        SettingsFile settingsFile(path);
        const Settings loaded = settingsFile.load();
        QVERIFY2(loaded == expected, encodeSettings(loaded).constData());
        // Bad values inside a readable object do not make the file unreadable, so it is not one to
        // be moved aside.
        QVERIFY(!settingsFile.foundUnreadable());
    }

    // These are also the values an existing file gets for a key it lacks, so changing a default
    // changes how such files load.
    void settingsDefaultsTakeTheProfileAppId() {
        const Settings defaults;
        QCOMPARE(defaults.discordAppId, testAppId);
        QVERIFY(!defaults.offlineOnly && !defaults.shuffle);
        QVERIFY(defaults.discordEnabled && defaults.lastfmEnabled);
        QVERIFY(!defaults.discordUseGateway);
        QCOMPARE(defaults.glass, QStringLiteral("full"));
        QCOMPARE(defaults.repeatMode, QStringLiteral("off"));
        QVERIFY(defaults.lastfmApiKey.isEmpty() && defaults.lastfmUser.isEmpty());
        QCOMPARE(defaults.volume, 1.0);
        QVERIFY(!defaults.muted);
    }

    // Each field set here differs from its default, so one that is dropped in writing or reading
    // comes back as the default and fails the comparison. The glass field is left alone and is
    // covered by the list of keys at the end.
    void settingsRoundTripWritingEveryKey() {
        Settings s;
        s.offlineOnly = true;
        s.shuffle = true;
        s.repeatMode = QStringLiteral("all");
        s.discordEnabled = false;
        s.discordAppId = QStringLiteral("2222222222222222222");
        s.discordUseGateway = true;
        s.lastfmEnabled = false;
        s.lastfmApiKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        s.lastfmUser = QStringLiteral("Jön \"J\" Doe");
        s.volume = 0.15; // a sum of steps, which must come back exactly
        s.muted = true;

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QVERIFY(SettingsFile(path).save(s));
        // A second SettingsFile does the loading, so the values must come from disk and not from
        // the object that saved them.
        QCOMPARE(SettingsFile(path).load(), s);

        // Defaults are written out too, not left for the reader to assume.
        const auto doc = json::parse(encodeSettings(Settings()));
        QVERIFY(doc);
        const json::Object o = doc->root.get_object();
        // Kept by hand: a new setting is checked here once its key is added.
        for (const char *key :
             {"offlineOnly", "glass", "shuffle", "repeatMode", "discordEnabled", "discordAppId",
              "discordUseGateway", "lastfmEnabled", "lastfmApiKey", "lastfmUser", "volume", "muted"})
            QVERIFY2(json::field(o, key), key);
    }

    void libraryRoundTrips() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("library.json"));
        const Library lib = sampleLibrary();
        QVERIFY(LibraryFile(path).save(lib));
        LibraryFile file(path);
        QCOMPARE(file.load(), lib);
        QVERIFY(!file.foundUnreadable());

        // The empty library still writes every key, or it could not be read back.
        QVERIFY(LibraryFile(path).save(Library()));
        // Decoded directly, since load() also returns an empty library for a refused file and
        // could not tell the two apart.
        QCOMPARE(decodeLibrary(*files::read(path)), std::optional<Library>(Library()));
    }

    // Fixes the form on disk without using the encoder. A key renamed in both the encoder and the
    // decoder would still pass the round trip, but fails here. The text also has whole and
    // fractional times, an exponent (17e8 is 1.7e9) and an unknown key, all of which must be
    // accepted.
    void libraryReadsItsJsonForm() {
        const QByteArray text =
            "{\"likes\":[5,12],\"likedAt\":{\"5\":1700000000.5,\"12\":1700000001},"
            "\"playlists\":[{\"id\":\"a1\",\"name\":\"Road\",\"songs\":[12,5],\"created\":17e8}],"
            "\"history\":[{\"id\":12,\"at\":1700000002}],\"playCounts\":{\"12\":4},"
            "\"downloads\":{\"5\":{\"rel\":\"downloads/5.flac\",\"at\":1.5,"
            "\"size\":9007199254740993}},\"extra\":true}";
        QString error;
        const auto lib = decodeLibrary(text, &error);
        QVERIFY2(lib, qPrintable(error));
        QCOMPARE(lib->likes, (QList<qint64>{5, 12}));
        QCOMPARE(lib->likedAt.value(QStringLiteral("5")), 1700000000.5);
        QCOMPARE(lib->playlists.size(), 1);
        QCOMPARE(lib->playlists[0], (Playlist{QStringLiteral("a1"), QStringLiteral("Road"), {12, 5}, 1.7e9}));
        QCOMPARE(lib->history, (QList<HistoryEntry>{{12, 1700000002}}));
        QCOMPARE(lib->playCounts.value(songKey(12)), 4);
        // The size is again 2^53 + 1, so it has to be read as an integer; through a double it
        // would end in 2.
        QCOMPARE(lib->downloads.value(songKey(5)),
                 (DownloadInfo{QStringLiteral("downloads/5.flac"), 1.5, 9007199254740993LL}));
    }

    void incompleteLibraryIsNotLoaded_data() {
        QTest::addColumn<QByteArray>("file");
        const QByteArray base(emptyLibrary);
        // One row for each key the decoder requires. A new required key belongs here and in
        // emptyLibrary.
        for (const char *key : {"likes", "likedAt", "playlists", "history", "playCounts", "downloads"}) {
            const QByteArray quoted = '"' + QByteArray(key) + "\":";
            QByteArray text = base;
            // Renaming the key, "likes" to "likes_gone" for example, keeps the JSON valid, and
            // unknown keys are ignored, so the missing key is the one thing wrong.
            text.replace(quoted, '"' + QByteArray(key) + "_gone\":");
            QTest::newRow(qPrintable(QStringLiteral("missing ") + QLatin1String(key))) << text;
        }
        QTest::newRow("likes holds text") << withReplaced(base, "\"likes\":[]", "\"likes\":[\"5\"]");
        // A fraction is refused and not cut down to 5, which would name a different song.
        QTest::newRow("likes holds a fraction") << withReplaced(base, "\"likes\":[]", "\"likes\":[5.5]");
        QTest::newRow("likes is an object") << withReplaced(base, "\"likes\":[]", "\"likes\":{}");
        QTest::newRow("likedAt value is text")
            << withReplaced(base, "\"likedAt\":{}", "\"likedAt\":{\"5\":\"yesterday\"}");
        QTest::newRow("playlist lacks created") << withReplaced(
            base, "\"playlists\":[]", "\"playlists\":[{\"id\":\"a\",\"name\":\"n\",\"songs\":[]}]");
        // Null is not accepted as an empty name; compare the nameless playlist in sampleLibrary,
        // which has to be written as text.
        QTest::newRow("playlist name is null")
            << withReplaced(base, "\"playlists\":[]",
                            "\"playlists\":[{\"id\":\"a\",\"name\":null,\"songs\":[],\"created\":1}]");
        QTest::newRow("history entry lacks at")
            << withReplaced(base, "\"history\":[]", "\"history\":[{\"id\":5}]");
        QTest::newRow("play count is a fraction")
            << withReplaced(base, "\"playCounts\":{}", "\"playCounts\":{\"5\":1.5}");
        QTest::newRow("download size is text")
            << withReplaced(base, "\"downloads\":{}",
                            "\"downloads\":{\"5\":{\"rel\":\"downloads/5.mp3\",\"at\":1,\"size\":\"10\"}}");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("bad json") << QByteArray("{\"likes\":[1,2");
        QTest::newRow("empty file") << QByteArray();
    }
    // Puts the same bytes through the decoder, which must give an error text, and then through a
    // file.
    void incompleteLibraryIsNotLoaded() {
        QFETCH(QByteArray, file);
        QString error;
        QCOMPARE(decodeLibrary(file, &error), std::nullopt);
        QVERIFY(!error.isEmpty());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("library.json"));
        QVERIFY(writeRaw(path, file));
        LibraryFile libraryFile(path);
        // The result looks the same as for a real empty library; foundUnreadable is what tells the
        // caller that a file was there and was refused.
        QCOMPARE(libraryFile.load(), Library());
        QVERIFY(libraryFile.foundUnreadable());
    }

    // A file that could not be used at start must survive the first write under another name.
    void unusableFileIsMovedAsideBeforeTheFirstWrite_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("library bad json") << "library.json" << QByteArray("{\"likes\":[1,2,3], oops");
        // Valid JSON that lacks downloads. The library loads as empty, so the like of song 8 lives
        // on only in the file that is moved aside.
        QTest::newRow("library missing key") << "library.json"
                                             << QByteArray("{\"likes\":[8],\"likedAt\":{},\"playlists\":[],"
                                                           "\"history\":[],\"playCounts\":{}}");
        QTest::newRow("settings bad json") << "settings.json" << QByteArray("{\"offlineOnly\":tru");
        QTest::newRow("settings not an object") << "settings.json" << QByteArray("[{\"offlineOnly\":true}]");
    }
    void unusableFileIsMovedAsideBeforeTheFirstWrite() {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeRaw(path, file));

        const bool isLibrary = name == QLatin1String("library.json");
        // Both objects name the same path, but only the one that fits the row loads and saves.
        LibraryFile libraryFile(path);
        SettingsFile settingsFile(path);
        // The new contents differ from what the failed load returned, so reading them back later
        // proves that the save took effect.
        Settings changed;
        changed.shuffle = true;
        Library liked;
        liked.likes = {1};

        if (isLibrary)
            QCOMPARE(libraryFile.load(), Library());
        else
            QCOMPARE(settingsFile.load(), Settings());
        // Loading alone leaves the file where it is.
        QCOMPARE(files::read(path), std::optional<QByteArray>(file));
        QVERIFY(asideFiles(dir.path(), name).isEmpty());

        // Uses the same object at each call, so the later saves show that the old file is moved
        // once and not on each write.
        const auto save = [&] { return isLibrary ? libraryFile.save(liked) : settingsFile.save(changed); };
        QVERIFY(save());
        const QStringList aside = asideFiles(dir.path(), name);
        QCOMPARE(aside.size(), 1);
        // The name must match from end to end: the original name, ".unreadable-" and at least ten
        // digits, as in library.json.unreadable-1700000000. Escaping keeps the dot in the name
        // from matching any character.
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(name) +
                                                                   QStringLiteral("\\.unreadable-\\d{10,}")))
                .match(aside[0])
                .hasMatch(),
            qPrintable(aside[0]));
        QCOMPARE(files::read(dir.filePath(aside[0])), std::optional<QByteArray>(file));
        if (isLibrary)
            QCOMPARE(LibraryFile(path).load(), liked);
        else
            QCOMPARE(SettingsFile(path).load(), changed);

        // Only the file found at start is kept; later writes just replace the file.
        QVERIFY(save());
        QVERIFY(save());
        // Compares names and not just the count, so an aside file replaced by one with a new
        // number would fail too.
        QCOMPARE(asideFiles(dir.path(), name), aside);
        QCOMPARE(files::read(dir.filePath(aside[0])), std::optional<QByteArray>(file));
    }

    // A missing file is the normal first start: it loads as empty without being reported as
    // unreadable, and the first save has nothing to move.
    void usableOrMissingFilesAreNotMovedAside() {
        QTemporaryDir dir;
        LibraryFile missing(dir.filePath(QStringLiteral("library.json")));
        QCOMPARE(missing.load(), Library());
        QVERIFY(!missing.foundUnreadable());
        QVERIFY(missing.save(sampleLibrary()));

        const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
        QVERIFY(writeRaw(settingsPath, "{\"shuffle\":\"sometimes\"}")); // readable, one key falls back
        SettingsFile settings(settingsPath);
        QCOMPARE(settings.load(), Settings());
        QVERIFY(settings.save(Settings()));

        // Lists the folder's files in name order, so an aside file or a visible leftover from
        // writing would show up as an extra entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("library.json"), QStringLiteral("settings.json")}));
    }

    // A path that exists but cannot be read as a file (here a folder in its place) is kept as well.
    void unreadablePathIsMovedAside() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("library.json"));
        QVERIFY(QDir().mkpath(path));
        // The inner file proves later that the folder was moved whole, and not deleted or made
        // anew under the other name.
        QVERIFY(writeRaw(path + QStringLiteral("/inner.txt"), "kept"));
        LibraryFile file(path);
        QCOMPARE(file.load(), Library());
        QVERIFY(file.foundUnreadable());

        QVERIFY(file.save(sampleLibrary()));
        // After the save the path holds the file just written, so the finding from load no longer
        // applies.
        QVERIFY(!file.foundUnreadable());
        // Looks for folders, which asideFiles leaves out.
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("library.json.unreadable-*")}, QDir::Dirs);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(files::read(dir.filePath(aside[0] + QStringLiteral("/inner.txt"))),
                 std::optional<QByteArray>("kept"));
        QCOMPARE(LibraryFile(path).load(), sampleLibrary());
    }

    // /proc does not let even root create folders, so both writes fail whoever runs the test. The
    // failure must come back as false from save.
    void failedWriteIsReportedNotFatal() {
        QVERIFY(!LibraryFile(QStringLiteral("/proc/aurelin-none/library.json")).save(sampleLibrary()));
        QVERIFY(!SettingsFile(QStringLiteral("/proc/aurelin-none/settings.json")).save(Settings()));
    }
};

// Provides a main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestUserFiles)
#include "test_userfiles.moc"
