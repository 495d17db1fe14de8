/*
 * Tests the lyrics kept on disk, from the parsing of one saved object up to the application store
 * that uses them. The first tests write small JSON files by hand and read them back through
 * LyricsStore. The next run a paged refresh against an in-memory table by way of runSync, and
 * check both what was requested and what reached the disk. The AppStore tests go through StoreRig,
 * which points the active profile at a scratch folder, so a rig has to exist before its store and
 * outlive it. The last two tests use the shipped bundle and a demo server process.
 */
#include "catalog/songrow.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "fakes/countinghttpclient.h"
#include "fakes/demovaultprocess.h"
#include "fakes/fakehttpclient.h"
#include "fakes/pagedtable.h"
#include "lyrics/lyricsstore.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/net/qthttpclient.h"
#include "store/appstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

// QTest carries table columns as QVariant, so each type used with addColumn and QFETCH that Qt
// does not already know has to be declared here, outside any namespace.
Q_DECLARE_METATYPE(DetailLyrics)
Q_DECLARE_METATYPE(std::optional<DetailLyrics>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(net::Result)

char *toString(const DetailLyrics &saved) {
    // QCOMPARE prints a mismatch through this overload. An absent word list falls back to an empty
    // one for the loop, and the text below marks it "<absent>", so absent and empty lists can be
    // told apart in a failure message.
    QString words;
    for (const WordTiming &w : saved.words.value_or(QList<WordTiming>()))
        words += QStringLiteral("[%1,%2,%3]").arg(w.s).arg(w.e).arg(w.text);
    // Three strings go in with one arg call, which fills %1 to %3 in a single pass, so a "%2"
    // inside the lyrics is not taken for the place of the next argument. A word {1.5, 2, "hey"}
    // appears as [1.5,2,hey].
    const QString text =
        QStringLiteral("lyrics=%1 words=%2%3 offsetMs=%4 estimated=%5 startSec=%6 source=%7")
            .arg(saved.lyrics.value_or(QStringLiteral("<absent>")),
                 saved.words ? QString() : QStringLiteral("<absent>"), words)
            .arg(saved.offsetMs)
            .arg(int(saved.estimated))
            .arg(saved.startSec ? QString::number(*saved.startSec) : QStringLiteral("<absent>"),
                 saved.lyricsSource.value_or(QStringLiteral("<absent>")));
    // QTest frees the returned text with delete[], so it needs its own copy; the byte array it
    // comes from is gone at the end of this statement.
    return qstrdup(text.toUtf8().constData());
}

namespace {

using LyricsStore::Folders;
using LyricsStore::Saved;

// The fraction shows which times are floored: a refresh stores 1700000123, while a detail's
// fetchedAt keeps the .75.
constexpr double now = 1'700'000'123.75;

// The other fields keep their defaults, which is what the tests expect the reader to give for keys
// that are missing or unusable.
DetailLyrics lyricsOnly(const QString &text) {
    DetailLyrics saved;
    saved.lyrics = text;
    return saved;
}

// A failed QVERIFY marks the test as failed but returns from this helper alone, so the calling
// test runs on. Many callers name a folder that does not exist yet and rely on writeAtomically to
// make it.
void put(const QString &folder, const QString &name, const QByteArray &bytes) {
    QVERIFY(files::writeAtomically(QDir(folder).filePath(name), bytes));
}

// Broken fixture text stops the whole run through qFatal, because a function that returns a value
// cannot use QVERIFY. The document is moved out, not copied.
json::Document parsed(const QByteArray &bytes) {
    auto document = json::parse(bytes);
    if (!document) qFatal("fixture is not json");
    return std::move(*document);
}

// The archive's table of lyric rows, each with a title and lyrics unless a test says otherwise.
struct LyricTable : fakes::PagedTable {
    // Row indexes start at 0 and ids at 1, so row 0 has id 1 and row 299, the last of the first
    // page, has id 300.
    LyricTable() {
        row = [](qint64 i) {
            return QByteArrayLiteral("{\"id\":") + QByteArray::number(i + 1) +
                   QByteArrayLiteral(",\"title\":\"Song\",\"lyrics\":\"la la\"}");
        };
    }
};

// Every 50th row has words; the others are blank and skipped, but still count as rows
// handled (and spare the disk hundreds of synced writes).
QByteArray sparseRow(qint64 i) {
    // Rows 0, 50, 100 and so on have words, giving ids 1, 51, 101. A table of 650 rows therefore
    // yields 13 files, from rows 0 to 600. The blank rows hold spaces around an escaped newline,
    // not an empty string.
    return QByteArrayLiteral("{\"id\":") + QByteArray::number(i + 1) + QByteArrayLiteral(",\"lyrics\":") +
           (i % 50 == 0 ? QByteArrayLiteral("\"la la\"}") : QByteArrayLiteral("\" \\n \"}"));
}

// The rest base ends in "?", so a request's address is the base with the query straight after it;
// runSync compares addresses on that footing. In these tests the fake client answers, so the hosts
// are never contacted.
const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k3y")};

// What one refresh returned, reported and asked for. The ranges list also carries complaints from
// runSync: a wrong query or overlapping requests add an entry that no test expects, so comparing
// the list with the expected ranges fails and shows the reason.
struct SyncRun {
    LyricsStore::SyncResult result;
    QList<QPair<qint64, qint64>> progress;
    QList<QByteArray> ranges;
};

SyncRun runSync(const LyricTable &table, const Folders &folders, int delayMs = 0) {
    // The table is captured by reference, which holds because the refresh is waited for before
    // this function returns. The client keeps its requests for the checks below.
    fakes::FakeHttpClient http([&table](const net::Request &request) { return table.serve(request); });
    http.setDelayMs(delayMs);
    fakes::CountingHttpClient counting(http);
    VaultAPI api(counting, endpoints);
    ManualClock clock(now);
    SyncRun run;
    // waitFor runs an event loop until the task has finished, so the api, the clock and the
    // callback's reference to run stay valid for as long as the refresh needs them.
    run.result = QCoro::waitFor(LyricsStore::sync(
        api, folders,
        [&run](qint64 n, qint64 t) {
            run.progress.append({n, t});
        },
        clock));
    for (const net::Request &request : http.requests()) {
        // Problems go into the list instead of a QVERIFY, whose bare return would not compile in a
        // function that returns a value.
        if (request.url.toString() != endpoints.restBase + LyricsStore::syncQuery())
            run.ranges.append("wrong query: " + request.url.toEncoded());
        // A request without a Range header adds nothing, so the list comes out shorter than
        // expected and the comparison fails.
        for (const auto &[name, value] : request.headers)
            if (name == "Range") run.ranges.append(value);
    }
    // Pages have to be fetched one after another; the counting client sits between the api and the
    // fake to record the highest number of requests open together.
    if (counting.mostInFlight() > 1)
        run.ranges.append("requests at once: " + QByteArray::number(counting.mostInFlight()));
    return run;
}

// Everything the store asks the archive, routed by query: the lyrics refresh, the lyric-id
// and catalog reads of a catalog sync, and one track's details.
struct Archive {
    LyricTable lyrics;
    std::optional<net::Result> everything; // when set, every request gets this answer
    // Any status other than 200 makes the lyric-id read fail while the catalog read still
    // succeeds, which storeCatalogSyncMarksStoredLyricIds depends on.
    int lyricIdStatus = 200;
    // The text of a whole JSON array, unlike the detail rows below, which are single objects that
    // serve wraps in brackets.
    QByteArray catalogRows = "[]";
    QHash<qint64, QByteArray> details; // id -> row

    net::Result serve(const net::Request &request) const {
        // Checked before any routing, so a test can make the archive fail as a whole and later
        // reset the value to bring it back.
        if (everything) return *everything;
        const QString query = request.url.query();
        if (query == LyricsStore::syncQuery()) return lyrics.serve(request);
        if (query == VaultAPI::lyricIdQuery)
            return fakes::FakeHttpClient::response(lyricIdStatus, lyricIdStatus == 200 ? "[]" : "{}");
        if (query == VaultAPI::catalogQuery) return fakes::FakeHttpClient::response(200, catalogRows);
        const QString id = QUrlQuery(request.url).queryItemValue(QStringLiteral("id"));
        // For "eq.51" the text from position 3 is "51". The whole query is then compared with the
        // one built for id 51, so a detail request with an extra or missing parameter is not
        // accepted and falls through to the 400 below.
        if (id.startsWith(QLatin1String("eq.")) && query == VaultAPI::detailQuery(id.mid(3).toLongLong())) {
            const auto row = details.constFind(id.mid(3).toLongLong());
            // A track the archive does not have is a successful answer with an empty array, not an
            // error status.
            return fakes::FakeHttpClient::response(200, row == details.cend() ? "[]" : "[" + *row + "]");
        }
        // A query that matches none of the routes gets an error, so a changed request shows up as
        // a failure and not as an empty result.
        return fakes::FakeHttpClient::response(400, "{}");
    }
};

// A store over a scratch data folder, with the active profile's bundle in a scratch folder too.
struct StoreRig {
    // The member order matters: each one uses those above it, with the client reading the archive
    // and the api using the client. They are built in this order and destroyed in reverse. The
    // client's handler captures this, so it reads whatever a test has put into the archive by the
    // time of the request.
    QTemporaryDir dir;
    Archive archive;
    fakes::FakeHttpClient http{[this](const net::Request &request) { return archive.serve(request); }};
    VaultAPI api{http, endpoints};
    ManualClock clock{now};

    StoreRig() {
        // Members are built before the constructor body runs, so the scratch folder already exists
        // here. Only the folder of the compiled profile is changed; its other values, such as the
        // default artist, stay as they were.
        VaultProfile profile = VaultProfile::compiled();
        profile.folder = dir.filePath(QStringLiteral("profile"));
        VaultProfile::setActive(profile);
    }
    // The active profile is shared by the whole process, so it has to be put back, or later tests
    // would read a profile whose folder has been deleted.
    ~StoreRig() { VaultProfile::setActive(VaultProfile::compiled()); }

    // Nothing is created here. Tests hand this path to AppStore, whose lyrics then live in the
    // lyrics folder below it.
    QString data() const { return dir.filePath(QStringLiteral("data")); }
    QString user() const { return dir.filePath(QStringLiteral("data/lyrics")); }
    QString shipped() const { return dir.filePath(QStringLiteral("profile/Lyrics")); }

    // Compares the query part alone and exactly, so a request that differs in one parameter is not
    // counted.
    int requestsFor(const QString &query) const {
        int n = 0;
        for (const net::Request &request : http.requests())
            if (request.url.query() == query) ++n;
        return n;
    }
};

} // namespace

// QTest runs each private slot as a test, feeding it the rows of the slot with the same name plus
// _data if there is one. A failed check ends that slot or row, and the next one still runs.
class TestLyricsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readSavedAcceptsEveryWrittenAndOlderForm_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<DetailLyrics>("expected");

        DetailLyrics full;
        // The fixture has a blank first line and two trailing newlines around this text. Both ends
        // are trimmed, while the line break between the two lines stays.
        full.lyrics = QStringLiteral("[00:01.00] hey\n[00:02.00] you");
        full.words = QList<WordTiming>{{1.5, 2.0, QStringLiteral("hey")}};
        full.offsetMs = 120;
        full.estimated = true;
        full.startSec = 1.25;
        full.lyricsSource = QStringLiteral("fan sync");
        // The object also holds id, title, author, dur and saved, which have no place in
        // DetailLyrics and must not disturb the reading.
        QTest::newRow("as the refresh writes it")
            << QByteArray(
                   "{\"lyrics\":\" \\n[00:01.00] hey\\n[00:02.00] you\\n\\n\",\"offsetMs\":120,"
                   "\"estimated\":true,\"id\":4,\"title\":\"T\",\"author\":\"A\",\"dur\":3,\"saved\":1,"
                   "\"words\":[[1.5,2.0,\"hey\"]],\"startSec\":1.25,\"lyricsSource\":\"fan sync\"}")
            << full;

        DetailLyrics hey = lyricsOnly(QStringLiteral("x"));
        hey.words = QList<WordTiming>{{1.5, 2.0, QStringLiteral("hey")}};
        QTest::newRow("word as an object with long names")
            << QByteArray("{\"lyrics\":\"x\",\"words\":[{\"start\":1.5,\"end\":2.0,\"word\":\"hey\"}]}")
            << hey;
        // With both spellings present, s gives 1.5 over start's 9, e gives 2 over end's 9, and
        // text gives "hey" over word's "no".
        QTest::newRow("short names win over long ones")
            << QByteArray(
                   "{\"lyrics\":\"x\",\"words\":[{\"s\":1.5,\"start\":9,\"e\":2,\"end\":9,\"text\":\"hey\","
                   "\"word\":\"no\"}]}")
            << hey;
        // The first entry has a valid start of 1.5, but its s is text, and a present short key
        // settles the matter. The long key is not tried and the entry is dropped, leaving the
        // second word alone.
        QTest::newRow("a present key that is not a number skips the word")
            << QByteArray("{\"lyrics\":\"x\",\"words\":[{\"s\":\"x\",\"start\":1.5,\"e\":2.0},"
                          "{\"s\":1.5,\"e\":2.0,\"text\":\"hey\"}]}")
            << hey;

        DetailLyrics odd = lyricsOnly(QStringLiteral("x"));
        // Bad entries are dropped one by one without giving up on the list. {"s":3,"e":4} stays
        // with an empty text, {"start":1} goes for want of an end, the bare 7, null and "w" go
        // too, and in the last entry text beats word.
        odd.words = QList<WordTiming>{{1, 2, QString()}, {3, 4, QString()}, {5, 6, QStringLiteral("ok")}};
        QTest::newRow("unusable words skipped, missing texts empty")
            << QByteArray("{\"lyrics\":\"x\",\"words\":[[1,2],[\"1\",2,\"a\"],7,null,\"w\",[1,2,3],{\"s\":3,"
                          "\"e\":4},"
                          "{\"start\":1},{\"s\":5,\"e\":6,\"text\":\"ok\",\"word\":\"no\"}]}")
            << odd;
        // The result is an absent list, not an empty one. The two compare as different, and code
        // that asks whether a track has word timing tests for presence.
        QTest::newRow("no usable word means no words")
            << QByteArray("{\"lyrics\":\"x\",\"words\":[[1],{\"e\":2}]}") << lyricsOnly(QStringLiteral("x"));
        QTest::newRow("words not an array") << QByteArray("{\"lyrics\":\"x\",\"words\":{\"s\":1,\"e\":2}}")
                                            << lyricsOnly(QStringLiteral("x"));

        // The fraction is cut towards zero: -250.9 becomes -250, where rounding down would give
        // -251. The text "true" does not count as a true value.
        DetailLyrics cut = lyricsOnly(QStringLiteral("x"));
        cut.offsetMs = -250;
        QTest::newRow("offset fraction cut, estimated as text is false")
            << QByteArray("{\"lyrics\":\"x\",\"offsetMs\":-250.9,\"estimated\":\"true\"}") << cut;
        // A number other than zero, here 2, reads as true, while an offset given as the text "300"
        // is ignored and stays at 0.
        DetailLyrics numeric = lyricsOnly(QStringLiteral("x"));
        numeric.estimated = true;
        QTest::newRow("estimated as a number, offset as text")
            << QByteArray("{\"lyrics\":\"x\",\"estimated\":2,\"offsetMs\":\"300\"}") << numeric;

        // Blank lyrics do not void the rest of the object: the offset of 40 is kept. A startSec
        // given as text and a lyricsSource given as a number are both treated as absent.
        DetailLyrics none;
        none.offsetMs = 40;
        QTest::newRow("blank lyrics are absent")
            << QByteArray(
                   "{\"lyrics\":\" \\r\\n\\t \",\"offsetMs\":40,\"startSec\":\"2\",\"lyricsSource\":3}")
            << none;
        QTest::newRow("lyrics not text") << QByteArray("{\"lyrics\":[\"x\"]}") << DetailLyrics{};
    }

    void readSavedAcceptsEveryWrittenAndOlderForm() {
        // The root is taken as an object without an error check, so every fixture in the table has
        // to be a JSON object.
        QFETCH(QByteArray, object);
        QFETCH(DetailLyrics, expected);
        const json::Document document = parsed(object);
        QCOMPARE(LyricsStore::readSaved(document.root.get_object().value_unsafe()), expected);
    }

    void lookupTriesUserThenShippedFile_data() {
        QTest::addColumn<QByteArray>("user"); // "-" for no file
        QTest::addColumn<QByteArray>("shipped");
        QTest::addColumn<std::optional<DetailLyrics>>("expected");

        const QByteArray mine = "{\"lyrics\":\"mine\"}";
        const QByteArray bundled = "{\"lyrics\":\"bundled\",\"offsetMs\":7}";
        DetailLyrics fromBundle = lyricsOnly(QStringLiteral("bundled"));
        fromBundle.offsetMs = 7;
        // Expected when the user's object has an offset but no lyrics: a result that is present,
        // with its lyrics absent.
        DetailLyrics bare;
        bare.offsetMs = 5;

        QTest::newRow("user file wins")
            << mine << bundled << std::optional(lyricsOnly(QStringLiteral("mine")));
        QTest::newRow("no user file") << QByteArray("-") << bundled << std::optional(fromBundle);
        // Unlike "-", this row creates a file of zero bytes. It is as unusable as broken JSON, so
        // the search goes on to the shipped file.
        QTest::newRow("empty user file") << QByteArray("") << bundled << std::optional(fromBundle);
        QTest::newRow("user file not json")
            << QByteArray("{\"lyrics\":") << bundled << std::optional(fromBundle);
        QTest::newRow("user file not an object")
            << QByteArray("[{\"lyrics\":\"mine\"}]") << bundled << std::optional(fromBundle);
        // Any JSON object in the user's file settles the lookup, lyrics or not. The result carries
        // the offset of 5, and the bundled text is not used to fill the gap.
        QTest::newRow("object without lyrics ends the search")
            << QByteArray("{\"offsetMs\":5}") << bundled << std::optional(bare);
        QTest::newRow("neither file") << QByteArray("-") << QByteArray("-") << std::optional<DetailLyrics>();
        // Both texts are valid JSON, but neither is an object, so nothing is found.
        QTest::newRow("neither usable")
            << QByteArray("null") << QByteArray("7") << std::optional<DetailLyrics>();
    }

    void lookupTriesUserThenShippedFile() {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, shipped);
        QFETCH(std::optional<DetailLyrics>, expected);
        QTemporaryDir dir;
        const Folders folders{dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("shipped"))};
        // Both folders are made even when a row has no file for them, so "-" tests a missing file;
        // missing folders have their own test.
        QDir().mkpath(folders.user);
        QDir().mkpath(folders.shipped);
        if (user != "-") put(folders.user, QStringLiteral("42.json"), user);
        if (shipped != "-") put(folders.shipped, QStringLiteral("42.json"), shipped);
        QCOMPARE(LyricsStore::lookup(folders, 42), expected);
        // Another id's files are never consulted.
        QCOMPARE(LyricsStore::lookup(folders, 4), std::nullopt);
    }

    void lookupWithoutShippedFolder() {
        QTemporaryDir dir;
        put(dir.path(), QStringLiteral("9.json"), "{\"lyrics\":\"mine\"}");
        // A shipped folder that is not set and one that is not on disk have to behave alike: the
        // user's file is still found, and a miss is an empty result, not an error.
        for (const QString &shipped : {QString(), dir.filePath(QStringLiteral("absent"))}) {
            const Folders folders{dir.path(), shipped};
            QCOMPARE(LyricsStore::lookup(folders, 9), std::optional(lyricsOnly(QStringLiteral("mine"))));
            QCOMPARE(LyricsStore::lookup(folders, 10), std::nullopt);
        }
    }

    void applySavedReplacesAllSixFieldsOrNone() {
        QTemporaryDir dir;
        const Folders folders{dir.path(), QString()};
        // All six lyric fields get a value that differs from the default, so a field that was not
        // replaced would be noticed. prod is outside the six and must survive.
        Detail archive;
        archive.id = 3;
        archive.lyrics = QStringLiteral("archive text");
        archive.words = QList<WordTiming>{{1, 2, QStringLiteral("archive")}};
        archive.offsetMs = 90;
        archive.estimated = true;
        archive.startSec = 4;
        archive.lyricsSource = QStringLiteral("archive");
        archive.prod = QStringLiteral("producer");

        // No file, and a file without usable lyrics: the archive's fields stay.
        QCOMPARE(LyricsStore::applySaved(folders, archive), archive);
        // The file is a valid object, so lookup would return it, but applySaved also needs lyrics
        // that are not blank. Neither the offset of 1 nor the false may leak into the archive's
        // fields.
        put(folders.user, QStringLiteral("3.json"), "{\"lyrics\":\"  \",\"offsetMs\":1,\"estimated\":false}");
        QCOMPARE(LyricsStore::applySaved(folders, archive), archive);

        // Stored text replaces all six, the absent ones included; the rest is untouched.
        put(folders.user, QStringLiteral("3.json"), "{\"lyrics\":\"stored\",\"offsetMs\":-20}");
        Detail expected = archive;
        DetailLyrics stored = lyricsOnly(QStringLiteral("stored"));
        stored.offsetMs = -20;
        // The stored object sets lyrics and offset only, so words, startSec and lyricsSource
        // become absent and estimated goes back to false.
        expected.setLyricFields(stored);
        QCOMPARE(LyricsStore::applySaved(folders, archive), expected);
        // Checks the expectation itself. If setLyricFields left out the absent fields, expected
        // and the result could be wrong in the same way and the comparison above would still pass.
        QVERIFY(!expected.words && !expected.startSec && !expected.lyricsSource && !expected.estimated);
    }

    void readStatusCountsTrackFilesAndReadsSynced_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("index"); // "-" for no index file
        QTest::addColumn<qint64>("count");
        QTest::addColumn<std::optional<double>>("synced");

        // One track file counts; notes.txt and index.json itself do not.
        QTest::newRow("track file, index and a note")
            << QStringList{QStringLiteral("12.json"), QStringLiteral("notes.txt")}
            << QByteArray("{\"synced\":1700000000,\"count\":1}") << qint64(1) << std::optional(1700000000.0);
        // The name has to be a whole number followed by ".json" in lower case, with nothing around
        // it. That leaves +4, -3 and 0, so the count is 3.
        QTest::newRow("signs count, other names do not")
            << QStringList{QStringLiteral("+4.json"),    QStringLiteral("-3.json"), QStringLiteral("0.json"),
                           QStringLiteral("1a.json"),    QStringLiteral(".json"),   QStringLiteral("+.json"),
                           QStringLiteral("7.json.tmp"), QStringLiteral("8.JSON"),  QStringLiteral(" 9.json")}
            << QByteArray("{\"synced\":1.5}") << qint64(3) << std::optional(1.5);
        // The count comes from the file names, so an index with an unusable time costs the time
        // and not the count.
        QTest::newRow("synced not a number")
            << QStringList{QStringLiteral("1.json")} << QByteArray("{\"synced\":\"1700000000\"}") << qint64(1)
            << std::optional<double>();
        QTest::newRow("index not an object")
            << QStringList{} << QByteArray("[{\"synced\":1}]") << qint64(0) << std::optional<double>();
        QTest::newRow("index not json")
            << QStringList{} << QByteArray("{\"synced\":1") << qint64(0) << std::optional<double>();
        QTest::newRow("no index") << QStringList{QStringLiteral("5.json")} << QByteArray("-") << qint64(1)
                                  << std::optional<double>();
    }

    void readStatusCountsTrackFilesAndReadsSynced() {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, index);
        QFETCH(qint64, count);
        QFETCH(std::optional<double>, synced);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("lyrics"));
        QDir().mkpath(folder);
        // The content is an empty object without lyrics and the file still counts, because the
        // name alone decides.
        for (const QString &name : names)
            put(folder, name, "{}");
        if (index != "-") put(folder, QStringLiteral("index.json"), index);

        // The same rules apply to either folder; the other one is missing.
        const LyricsStore::Status asUser =
            LyricsStore::readStatus({folder, dir.filePath(QStringLiteral("none"))});
        // The fields are the user count, the bundled count, the user index's time and the bundled
        // index's time. Swapping the folders below has to move the same two values to the other
        // pair.
        QCOMPARE(asUser, (LyricsStore::Status{count, 0, synced, std::nullopt}));
        const LyricsStore::Status asShipped =
            LyricsStore::readStatus({dir.filePath(QStringLiteral("none")), folder});
        QCOMPARE(asShipped, (LyricsStore::Status{0, count, std::nullopt, synced}));
    }

    void knownIdsComeFromBothIndexes() {
        QTemporaryDir dir;
        const Folders folders{dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("shipped"))};
        // Neither folder exists yet, which means no ids and not a failure.
        QCOMPARE(LyricsStore::knownIds(folders), QSet<qint64>());

        put(folders.shipped, QStringLiteral("index.json"),
            "{\"synced\":1,\"count\":2,\"songs\":{\"1\":{\"t\":\"a\"},\"2\":{}}}");
        // Together with the shipped index this gives 1, 2, 30 and -4: id 2 is in both and appears
        // once, while "x", "5b" and the empty key are not whole numbers and are left out.
        put(folders.user, QStringLiteral("index.json"),
            "{\"songs\":{\"2\":{},\"30\":{},\"-4\":{},\"x\":{},\"5b\":{},\"\":{}}}");
        // Only the indexes are read: a track file alone does not make an id known.
        put(folders.user, QStringLiteral("77.json"), "{\"lyrics\":\"x\"}");
        QCOMPARE(LyricsStore::knownIds(folders), (QSet<qint64>{1, 2, 30, -4}));

        // The songs value has the wrong type here, and the text below is cut off before its last
        // brace. Either way the user's index adds nothing, and the shipped one is still read.
        put(folders.user, QStringLiteral("index.json"), "{\"songs\":[\"8\"]}");
        QCOMPARE(LyricsStore::knownIds(folders), (QSet<qint64>{1, 2}));
        put(folders.user, QStringLiteral("index.json"), "{\"songs\":{\"8\":{}}");
        QCOMPARE(LyricsStore::knownIds(folders), (QSet<qint64>{1, 2}));
    }

    void clearRemovesOnlyTheUserFolder() {
        QTemporaryDir dir;
        const Folders folders{dir.filePath(QStringLiteral("data/lyrics")),
                              dir.filePath(QStringLiteral("shipped"))};
        put(folders.user, QStringLiteral("1.json"), "{\"lyrics\":\"x\"}");
        // A file in a subfolder that is no track file, to show that clear removes the whole tree
        // and not just the numbered files.
        put(folders.user, QStringLiteral("nested/other.txt"), "x");
        put(folders.shipped, QStringLiteral("1.json"), "{\"lyrics\":\"y\"}");
        LyricsStore::clear(folders);
        QVERIFY(!QFileInfo::exists(folders.user));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("data"))));
        // With the user's copy gone, the lookup falls back to the shipped one, which also proves
        // that file was left alone.
        QCOMPARE(LyricsStore::lookup(folders, 1), std::optional(lyricsOnly(QStringLiteral("y"))));
        LyricsStore::clear(folders); // already gone: nothing happens
        // There is no user folder to remove in this call, and the shipped one must outlive it.
        LyricsStore::clear({QString(), folders.shipped});
        QVERIFY(QFileInfo::exists(folders.shipped));
    }

    void syncPagesByThreeHundred_data() {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<bool>("reportTotal");
        QTest::addColumn<QList<QByteArray>>("ranges");
        QTest::addColumn<QList<QPair<qint64, qint64>>>("progress");
        QTest::addColumn<qint64>("written");

        using P = QPair<qint64, qint64>;
        // The third request asks for rows 600 to 899 and gets 50, so progress ends at 650 of 650.
        // Progress counts the rows handled, blank ones included, while the last column counts the
        // files written: one for each 50 rows, 13 in all.
        QTest::newRow("650 rows, last page short")
            << qint64(650) << true << QList<QByteArray>{"0-299", "300-599", "600-899"}
            << QList<P>{{300, 650}, {600, 650}, {650, 650}} << qint64(13);
        // After the second page 600 of 600 rows are handled, so the known total ends the refresh
        // without a third request.
        QTest::newRow("600 rows, total reached")
            << qint64(600) << true << QList<QByteArray>{"0-299", "300-599"}
            << QList<P>{{300, 600}, {600, 600}} << qint64(12);
        // Without a total, reported as -1, a full second page cannot show that it was the last. A
        // third request is made, and its empty answer reports 600 a second time.
        QTest::newRow("600 rows, no total: an empty page ends it")
            << qint64(600) << false << QList<QByteArray>{"0-299", "300-599", "600-899"}
            << QList<P>{{300, -1}, {600, -1}, {600, -1}} << qint64(12);
        // An empty table still costs one request and gives one progress call of 0 out of 0.
        QTest::newRow("no rows") << qint64(0) << true << QList<QByteArray>{"0-299"} << QList<P>{{0, 0}}
                                 << qint64(0);
    }

    void syncPagesByThreeHundred() {
        QFETCH(qint64, rows);
        QFETCH(bool, reportTotal);
        QFETCH(QList<QByteArray>, ranges);
        using P = QPair<qint64, qint64>;
        // The alias keeps a comma out of the macro: QPair<qint64, qint64> written inside QFETCH
        // would be split into separate arguments.
        QFETCH(QList<P>, progress);
        QFETCH(qint64, written);

        QTemporaryDir dir;
        // Neither data nor the lyrics folder in it exists, so the refresh has to make both.
        const Folders folders{dir.filePath(QStringLiteral("data/lyrics")), QString()};
        LyricTable table;
        table.rows = rows;
        table.reportTotal = reportTotal;
        table.row = sparseRow;
        const SyncRun run = runSync(table, folders);
        QVERIFY(run.result.ok());
        QCOMPARE(run.result.written, written);
        QCOMPARE(run.ranges, ranges);
        QCOMPARE(run.progress, progress);
        const LyricsStore::Status status = LyricsStore::readStatus(folders);
        QCOMPARE(status.user, written);
        // The clock reads .75 past the second, and the index holds the whole second.
        QCOMPARE(status.synced, std::optional(std::floor(now)));
        QSet<qint64> ids;
        // Goes over the rows that have words: 0, 50, 100 and so on, whose ids are one higher.
        // Blank rows must not be in the index, or the catalog would mark them as having lyrics.
        for (qint64 i = 0; i < rows; i += 50)
            ids.insert(i + 1);
        QCOMPARE(LyricsStore::knownIds(folders), ids);
    }

    void syncWritesTrackFilesAndIndex() {
        QTemporaryDir dir;
        const Folders folders{dir.filePath(QStringLiteral("lyrics")), QString()};
        // A file from an earlier refresh stays, although the new index leaves it out.
        put(folders.user, QStringLiteral("9999.json"), "{\"lyrics\":\"old\"}");
        put(folders.user, QStringLiteral("index.json"), "{\"synced\":5,\"count\":1,\"songs\":{\"9999\":{}}}");

        LyricTable table;
        table.rows = 4;
        table.row = [](qint64 i) -> QByteArray {
            switch (i) {
            case 0:
                // Exercises the clean-up of a full row: title, author and lyrics lose the white
                // space at their ends, 187.9 seconds become 187, and the timing nested in
                // source_metadata moves to the top level of the saved file.
                return "{\"id\":11,\"title\":\" \\tFirst Light \",\"author\":\"\\tGuest  "
                       "\",\"era\":\"Northbound\","
                       "\"duration_seconds\":187.9,\"lyrics\":\"\\r\\n[00:01.50] hey\\r\\n\","
                       "\"source_metadata\":{\"lyricsWordTiming\":{\"words\":[{\"start\":1.5,\"end\":2,"
                       "\"text\":\"hey\"}]},\"lyricsTimingOffsetMs\":-40,\"lyricsTimingEstimated\":true,"
                       "\"lyricsStartTimeSeconds\":1.5,\"lyricsSource\":\"fan sync\"}}";
            case 1:
                // A row with gaps: the null title becomes an empty text, the missing author
                // becomes the profile's default artist, and the empty era counts as none.
                return "{\"id\":12,\"title\":null,\"era\":\"\",\"lyrics\":\"plain words\"}";
            case 2:
                return "{\"id\":13,\"title\":\"Blank\",\"lyrics\":\" \\n \\n\\t\"}";
            default:
                // The duration is given as text here and is still read as 61.
                return "{\"id\":14,\"title\":\"Last\",\"author\":\"Band\",\"duration_seconds\":\"61\","
                       "\"lyrics\":\"end\"}";
            }
        };
        const SyncRun run = runSync(table, folders);
        QVERIFY(run.result.ok());
        QCOMPARE(run.result.written, qint64(3)); // the blank row is skipped
        QVERIFY(!QFileInfo::exists(QDir(folders.user).filePath(QStringLiteral("13.json"))));
        QVERIFY(QFileInfo::exists(QDir(folders.user).filePath(QStringLiteral("9999.json"))));

        const auto first = files::read(QDir(folders.user).filePath(QStringLiteral("11.json")));
        QVERIFY(first);
        const json::Document track = parsed(*first);
        // The file is parsed and written out again before the comparison, so spacing does not
        // matter but key order, values and number forms do. The row's word end of 2, for instance,
        // is saved as 2.0.
        json::Writer expectedTrack;
        expectedTrack.element(track.root);
        QCOMPARE(expectedTrack.bytes(),
                 QByteArray("{\"lyrics\":\"[00:01.50] hey\",\"offsetMs\":-40,\"estimated\":true,\"id\":11,"
                            "\"title\":\"First Light\",\"author\":\"Guest\",\"dur\":187,\"saved\":1700000123,"
                            "\"words\":[[1.5,2.0,\"hey\"]],\"startSec\":1.5,\"lyricsSource\":\"fan sync\","
                            "\"era\":\"Northbound\"}"));
        // Reading the file back has to give the same fields the archive sent, so the writing and
        // the reading side are checked against each other.
        DetailLyrics firstSaved = lyricsOnly(QStringLiteral("[00:01.50] hey"));
        firstSaved.words = QList<WordTiming>{{1.5, 2, QStringLiteral("hey")}};
        firstSaved.offsetMs = -40;
        firstSaved.estimated = true;
        firstSaved.startSec = 1.5;
        firstSaved.lyricsSource = QStringLiteral("fan sync");
        QCOMPARE(LyricsStore::lookup(folders, 11), std::optional(firstSaved));

        const auto second = files::read(QDir(folders.user).filePath(QStringLiteral("12.json")));
        QVERIFY(second);
        json::Writer secondBytes;
        // The parsed document is a temporary that lives until the end of this statement, long
        // enough for the writer to go through its root.
        secondBytes.element(parsed(*second).root);
        // words, startSec, lyricsSource and era are left out when there is no value, while the
        // keys before them are written every time, with 0, false or an empty text. The artist is
        // inserted as it stands, so this holds for a name that needs no JSON escaping.
        QCOMPARE(secondBytes.bytes(),
                 QByteArray("{\"lyrics\":\"plain words\",\"offsetMs\":0,\"estimated\":false,\"id\":12,"
                            "\"title\":\"\",\"author\":\"") +
                     VaultProfile::active().defaultArtist.toUtf8() +
                     QByteArray("\",\"dur\":0,\"saved\":1700000123}"));

        const auto index = files::read(QDir(folders.user).filePath(QStringLiteral("index.json")));
        QVERIFY(index);
        json::Writer indexBytes;
        indexBytes.element(parsed(*index).root);
        // The index is replaced, not merged: it lists the three songs of this refresh and drops
        // 9999. Unlike the track file, it writes a missing era as null, and w says whether the
        // track has word timing.
        QCOMPARE(
            indexBytes.bytes(),
            QByteArray(
                "{\"synced\":1700000123,\"count\":3,\"songs\":{"
                "\"11\":{\"t\":\"First Light\",\"a\":\"Guest\",\"e\":\"Northbound\",\"d\":187,\"w\":true},"
                "\"12\":{\"t\":\"\",\"a\":\"") +
                VaultProfile::active().defaultArtist.toUtf8() +
                QByteArray("\",\"e\":null,\"d\":0,\"w\":false},"
                           "\"14\":{\"t\":\"Last\",\"a\":\"Band\",\"e\":null,\"d\":61,\"w\":false}}}"));
        // Status counts the files on disk, so it gives 4 although the index says 3.
        QCOMPARE(LyricsStore::readStatus(folders).user, qint64(4)); // 9999.json is still there
    }

    // A refresh stopped midway by a failed page, while the files of the page before are being
    // written: the old index stays, every page before the failed one is on disk whole, nothing
    // from it or after it is, and nothing is written once the refresh has ended.
    void failedPageKeepsFilesAndOldIndex_data() {
        // Pages are numbered from 0, so 1 is the second page. The LL suffix makes the values match
        // the column's qint64 type, which addColumn and newRow require to be the same.
        QTest::addColumn<qint64>("failingPage");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("second of three") << 1LL << 0;
        QTest::newRow("second of three, answers taking a while") << 1LL << 3;
        QTest::newRow("third of three, answers taking a while") << 2LL << 3;
    }
    void failedPageKeepsFilesAndOldIndex() {
        QFETCH(qint64, failingPage);
        QFETCH(int, delayMs);
        QTemporaryDir dir;
        const Folders folders{dir.filePath(QStringLiteral("lyrics")), QString()};
        const QByteArray oldIndex = "{\"synced\":1600000000,\"count\":1,\"songs\":{\"5000\":{}}}";
        put(folders.user, QStringLiteral("index.json"), oldIndex);

        LyricTable table;
        table.rows = 650;
        // The table starts to fail at this row: for page 1 that is row 300, so the request for
        // rows 300 to 599 gets the error.
        table.failFrom = failingPage * 300;
        table.row = sparseRow;
        const SyncRun run = runSync(table, folders, delayMs);
        QVERIFY(!run.result.ok());
        QCOMPARE(run.result.error, std::optional(QStringLiteral("vault replied 500")));
        QList<QByteArray> ranges;
        QList<QPair<qint64, qint64>> progress;
        QStringList files{QStringLiteral("index.json")};
        // Builds the expected outcome page by page. The failing page is requested, so its range is
        // listed, but it brings no progress and no files. With page 1 failing that means two
        // ranges, one progress call of 300 out of 650, and the files 1, 51, 101, 151, 201 and 251.
        for (qint64 page = 0; page <= failingPage; ++page) {
            ranges.append(QByteArray::number(page * 300) + '-' + QByteArray::number(page * 300 + 299));
            if (page == failingPage) break;
            progress.append({(page + 1) * 300, 650});
            for (qint64 i = page * 300; i < (page + 1) * 300; i += 50)
                files.append(QString::number(i + 1) + QStringLiteral(".json"));
        }
        QCOMPARE(run.ranges, ranges);
        QCOMPARE(run.progress, progress);
        // One less than the list, which also holds index.json.
        QCOMPARE(run.result.written, qint64(files.size() - 1));

        // Hidden files are listed too, so a temporary file left behind by a write would be seen.
        const auto listing = [&folders] {
            QStringList names = QDir(folders.user).entryList(QDir::Files | QDir::Hidden);
            names.sort();
            return names;
        };
        files.sort();
        // Checked first as things stand when the refresh returns: by then the files of the earlier
        // pages must already be complete.
        QCOMPARE(listing(), files);
        // Lets work still in the thread pool finish, then runs the event loop for a moment so that
        // queued steps can act. A late write would change the second listing.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
        QCOMPARE(listing(), files);
        QCOMPARE(files::read(QDir(folders.user).filePath(QStringLiteral("index.json"))),
                 std::optional(oldIndex));
        for (const QString &name : std::as_const(files))
            if (name != QLatin1String("index.json"))
                QCOMPARE(LyricsStore::lookup(folders, name.chopped(5).toLongLong()),
                         std::optional(lyricsOnly(QStringLiteral("la la"))));
        // The two sources now differ on purpose: the count covers the new files, while the time
        // and the known ids still come from the old index, which a failed refresh must not
        // replace.
        const LyricsStore::Status status = LyricsStore::readStatus(folders);
        QCOMPARE(status.user, qint64(files.size() - 1));
        QCOMPARE(status.synced, std::optional(1600000000.0));
        QCOMPARE(LyricsStore::knownIds(folders), QSet<qint64>{5000});
    }

    void syncFailsWhenTheFolderCannotBeMade() {
        QTemporaryDir dir;
        // A plain file named data makes it impossible to create data/lyrics.
        put(dir.path(), QStringLiteral("data"), "a file where the folder should be");
        const Folders folders{dir.filePath(QStringLiteral("data/lyrics")), QString()};
        LyricTable table;
        table.rows = 3;
        const SyncRun run = runSync(table, folders);
        QCOMPARE(run.result.error, std::optional(QStringLiteral("could not create the lyrics folder")));
        // The folder is made before the first request, so this failure costs no network traffic
        // and reports no progress.
        QVERIFY(run.ranges.isEmpty());
        QVERIFY(run.progress.isEmpty());
    }
    void storeRefreshesLyricsAndReportsProgress() {
        StoreRig rig;
        put(rig.shipped(), QStringLiteral("1.json"), "{\"lyrics\":\"bundled\"}");
        put(rig.shipped(), QStringLiteral("2.json"), "{\"lyrics\":\"bundled\"}");
        // The songs object is empty although two files exist. The bundled count of 2 has to come
        // from the file names.
        put(rig.shipped(), QStringLiteral("index.json"), "{\"synced\":1234,\"count\":2,\"songs\":{}}");
        rig.archive.lyrics.rows = 650;
        rig.archive.lyrics.row = sparseRow;
        // Id 51 is row 50 of the table, one of the rows with words, so the refresh will write a
        // file for the same track.
        rig.archive.details.insert(51, "{\"id\":51,\"lyrics\":\"archive\"}");

        AppStore store(rig.api, rig.clock, rig.data());
        QCOMPARE(store.lyricsStatus(), (LyricsStore::Status{0, 2, std::nullopt, 1234.0}));
        // The user's time is absent and its key is left out of the map, not set to an empty value.
        QCOMPARE(store.property("lyricsStatus").toMap(),
                 (QVariantMap{{QStringLiteral("user"), qint64(0)},
                              {QStringLiteral("bundled"), qint64(2)},
                              {QStringLiteral("bundledAt"), 1234.0}}));
        // Details held in memory were merged with the old files; a refresh drops them.
        QVERIFY(QCoro::waitFor(store.loadDetail(51)));
        QVERIFY(store.detailCache().contains(51));

        QList<AppStore::LyricsProgress> seen;
        // Records each change as it is signalled, so an extra signal or a skipped page would show
        // in the list.
        connect(&store, &AppStore::lyricsProgressChanged, &store,
                [&seen, &store] { seen.append(store.lyricsProgress()); });
        QSignalSpy busy(&store, &AppStore::lyricsBusyChanged);
        QSignalSpy error(&store, &AppStore::lyricsErrorChanged);

        // The task starts at once and runs until its first wait, so the store is already busy on
        // the next line, before anything has waited for it.
        auto refreshing = store.refreshLyrics();
        QVERIFY(store.lyricsBusy());
        QCoro::waitFor(store.refreshLyrics()); // ignored while one runs
        QCoro::waitFor(refreshing);

        QCOMPARE(seen, (QList<AppStore::LyricsProgress>{{300, 650}, {600, 650}, {650, 650}}));
        QCOMPARE(store.property("lyricsProgress").toMap(),
                 (QVariantMap{{QStringLiteral("n"), qint64(650)}, {QStringLiteral("t"), qint64(650)}}));
        // Three pages for 650 rows. The second call above must not have added any, or there would
        // be more.
        QCOMPARE(rig.requestsFor(LyricsStore::syncQuery()), 3);
        // One change to busy and one back; the ignored call signals nothing.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!store.lyricsBusy());
        QCOMPARE(error.count(), 0);
        // The user side has the 13 new files and the floored time, while the bundled side is
        // untouched.
        QCOMPARE(store.lyricsStatus(), (LyricsStore::Status{13, 2, std::floor(now), 1234.0}));
        QCOMPARE(store.toast(), std::optional(AppStore::Toast{QStringLiteral("lyrics refreshed for 13 songs"),
                                                              QStringLiteral("ok")}));
        QVERIFY(store.detailCache().isEmpty());
        // The refreshed file now wins over the archive's text.
        const auto merged = QCoro::waitFor(store.loadDetail(51));
        QVERIFY(merged);
        QCOMPARE(merged->lyrics, std::optional(QStringLiteral("la la")));
    }

    void storeReportsAFailedRefresh_data() {
        QTest::addColumn<net::Result>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("status") << net::Result(fakes::FakeHttpClient::response(503, "{}"))
                                << QStringLiteral("vault replied 503");
        // The transport's own text is shown in lower case, in keeping with the other messages.
        QTest::newRow("transport") << net::Result(net::TransportError{net::TransportError::Kind::NoConnection,
                                                                      QStringLiteral("Host Unreachable")})
                                   << QStringLiteral("host unreachable");
    }

    void storeReportsAFailedRefresh() {
        QFETCH(net::Result, answer);
        QFETCH(QString, message);
        StoreRig rig;
        // An earlier refresh's file and index, which a failed refresh has to leave in place.
        put(rig.user(), QStringLiteral("8.json"), "{\"lyrics\":\"kept\"}");
        put(rig.user(), QStringLiteral("index.json"), "{\"synced\":99,\"songs\":{\"8\":{}}}");
        rig.archive.everything = answer;
        AppStore store(rig.api, rig.clock, rig.data());
        QSignalSpy status(&store, &AppStore::lyricsStatusChanged);

        QCoro::waitFor(store.refreshLyrics());
        QCOMPARE(store.lyricsError(), std::optional(message));
        QCOMPARE(store.property("lyricsError").toString(), message);
        QCOMPARE(store.toast(),
                 std::optional(AppStore::Toast{QStringLiteral("lyrics refresh failed: ") + message,
                                               QStringLiteral("err")}));
        QVERIFY(!store.lyricsBusy());
        // The count of 1 and the old time of 99 are still there after the failure.
        QCOMPARE(store.lyricsStatus(), (LyricsStore::Status{1, 0, 99.0, std::nullopt}));
        QCOMPARE(status.count(), 0); // read again, and unchanged

        // The next refresh clears the error as it starts.
        rig.archive.everything.reset();
        QCoro::waitFor(store.refreshLyrics());
        QCOMPARE(store.lyricsError(), std::nullopt);
        // The archive's table was given no rows, so the refresh succeeds with nothing written.
        QCOMPARE(store.toast(), std::optional(AppStore::Toast{QStringLiteral("lyrics refreshed for 0 songs"),
                                                              QStringLiteral("ok")}));
        // An empty refresh still replaces the index, so the time moves from 99 to the clock's.
        QCOMPARE(store.lyricsStatus().synced, std::optional(std::floor(now)));
    }

    void storeDetailsTakeStoredLyrics() {
        StoreRig rig;
        // Track 5 has lyrics in all three places, archive, user and shipped, each with its own
        // text, so the result names its source. Track 6 has a shipped file alone.
        rig.archive.details.insert(5, "{\"id\":5,\"lyrics\":\"archive words\",\"producers\":\"Someone\","
                                      "\"source_metadata\":{\"lyricsTimingOffsetMs\":300}}");
        put(rig.user(), QStringLiteral("5.json"), "{\"lyrics\":\"stored words\"}");
        put(rig.shipped(), QStringLiteral("5.json"), "{\"lyrics\":\"bundled words\"}");
        put(rig.shipped(), QStringLiteral("6.json"), "{\"lyrics\":\"bundled words\",\"offsetMs\":12}");
        AppStore store(rig.api, rig.clock, rig.data());

        const auto five = QCoro::waitFor(store.loadDetail(5));
        QVERIFY(five);
        QCOMPARE(five->lyrics, std::optional(QStringLiteral("stored words")));
        // The archive says 300, but the stored file has no offset, and stored lyrics bring their
        // own timing: the missing value becomes 0. Keeping 300 would shift text it was not
        // measured for.
        QCOMPARE(five->offsetMs, qint64(0));
        QCOMPARE(five->prod, std::optional(QStringLiteral("Someone")));
        QCOMPARE(five->fetchedAt, now);
        QCOMPARE(store.detailCache().value(5), *five);
        // The track's file keeps what the archive said; stored lyrics are applied on the way out.
        const auto file = files::read(QDir(rig.data()).filePath(QStringLiteral("details/5.json")));
        QVERIFY(file);
        // The saved detail has to hold the archive's text and offset. If the merged result were
        // saved, the archive's lyrics would be lost once the user's file was cleared.
        const auto kept = decodeDetail(*file);
        QVERIFY(kept);
        QCOMPARE(kept->lyrics, std::optional(QStringLiteral("archive words")));
        QCOMPARE(kept->offsetMs, qint64(300));
        // One details request, without any range headers.
        QCOMPARE(rig.requestsFor(VaultAPI::detailQuery(5)), 1);
        // The detail for track 5 is the last request made so far, so this must stay ahead of the
        // next loadDetail.
        for (const auto &[name, value] : rig.http.requests().constLast().headers)
            QVERIFY2(name != "Range" && name != "Range-Unit" && name != "Prefer", name.constData());

        // No row in the archive and no catalog entry: the bundled lyrics alone make a detail.
        Detail six;
        // Nothing came from the archive, so fetchedAt stays at its default, and the comparison
        // would fail if the store filled it in.
        six.id = 6;
        six.lyrics = QStringLiteral("bundled words");
        six.offsetMs = 12;
        QCOMPARE(QCoro::waitFor(store.loadDetail(6)), std::optional(six));
        // A detail made from local lyrics alone is handed out but not kept in memory.
        QVERIFY(!store.detailCache().contains(6));
        QCOMPARE(QCoro::waitFor(store.loadDetail(7)), std::nullopt);
    }

    void storeCatalogSyncMarksStoredLyricIds() {
        StoreRig rig;
        // The archive refuses to list the lyric ids, so the marks can come from the two local
        // indexes alone. The catalog sync itself still has to succeed.
        rig.archive.lyricIdStatus = 401;
        rig.archive.catalogRows =
            "[{\"id\":1,\"title\":\"A\"},{\"id\":2,\"title\":\"B\"},{\"id\":3,\"title\":\"C\"}]";
        // Only the indexes are written, without any track files, because the marks are taken from
        // the known ids. Track 2 is in the user's index, 3 in the shipped one and 1 in neither.
        put(rig.user(), QStringLiteral("index.json"), "{\"songs\":{\"2\":{}}}");
        put(rig.shipped(), QStringLiteral("index.json"), "{\"songs\":{\"3\":{}}}");
        AppStore store(rig.api, rig.clock, rig.data());
        QCoro::waitFor(store.syncCatalog(true));
        QCOMPARE(store.loadError(), QString());
        QCOMPARE(store.byId().size(), 3);
        QVERIFY(!store.byId().value(1).lyr());
        QVERIFY(store.byId().value(2).lyr());
        QVERIFY(store.byId().value(3).lyr());
    }

    void storeClearsUserLyricsOnReset() {
        StoreRig rig;
        put(rig.user(), QStringLiteral("1.json"), "{\"lyrics\":\"mine\"}");
        put(rig.user(), QStringLiteral("index.json"), "{\"synced\":50,\"songs\":{\"1\":{}}}");
        put(rig.shipped(), QStringLiteral("1.json"), "{\"lyrics\":\"bundled\"}");
        rig.archive.details.insert(1, "{\"id\":1,\"lyrics\":\"archive\"}");
        AppStore store(rig.api, rig.clock, rig.data());
        // The shipped folder has a track file but no index, so it has a count and no time.
        QCOMPARE(store.lyricsStatus(), (LyricsStore::Status{1, 1, 50.0, std::nullopt}));
        // The user's text wins over both the bundled and the archive's. This load also fills the
        // memory cache, which the clear has to empty.
        QCOMPARE(QCoro::waitFor(store.loadDetail(1))->lyrics, std::optional(QStringLiteral("mine")));

        QSignalSpy status(&store, &AppStore::lyricsStatusChanged);
        store.clearLyricsState();
        QVERIFY(!QFileInfo::exists(rig.user()));
        // The clear changes several values but signals the status once.
        QCOMPARE(status.count(), 1);
        QCOMPARE(store.lyricsStatus(), (LyricsStore::Status{0, 1, std::nullopt, std::nullopt}));
        QVERIFY(store.detailCache().isEmpty());
        // The bundled text comes next in line, still ahead of the archive's. The old "mine" here
        // would mean that a cached detail had survived.
        QCOMPARE(QCoro::waitFor(store.loadDetail(1))->lyrics, std::optional(QStringLiteral("bundled")));
    }
    // A reset while a refresh runs: the refresh writes nothing more, so no index names a file
    // the reset removed, and it ends saying why.
    void resetDuringRefreshLeavesNoIndexOrFiles() {
        StoreRig rig;
        // The default row has words on every line, so all 900 rows would be written, over three
        // pages.
        rig.archive.lyrics.rows = 900;
        rig.http.setDelayMs(3);
        AppStore store(rig.api, rig.clock, rig.data());
        bool reset = false;
        connect(&store, &AppStore::lyricsProgressChanged, &store, [&store, &reset] {
            // Waits for the first progress that counts rows, when the refresh is under way, and
            // then resets once. The flag is set before the call, so a progress signal raised by
            // the reset itself does not start another.
            if (reset || store.lyricsProgress().n == 0) return;
            reset = true;
            store.resetAppData();
        });

        QCoro::waitFor(store.refreshLyrics());
        // Without this the test could pass with no reset having happened during the refresh.
        QVERIFY(reset);
        // Writes handed to the thread pool get time to finish, so one that recreated the folder or
        // a file would be caught below.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!QFileInfo::exists(QDir(rig.user()).filePath(QStringLiteral("index.json"))));
        // Leaves the shipped folder unset, so the checks see the user's side alone.
        const Folders user{rig.user(), QString()};
        QCOMPARE(LyricsStore::readStatus(user), LyricsStore::Status{});
        QVERIFY(LyricsStore::knownIds(user).isEmpty());
        QVERIFY(!store.lyricsBusy());
        QCOMPARE(store.lyricsError(), std::optional(QStringLiteral("the lyrics were cleared while it ran")));
        QCOMPARE(store.lyricsStatus().user, qint64(0));

        // The next refresh fills the folder again.
        QCoro::waitFor(store.refreshLyrics());
        QCOMPARE(store.lyricsError(), std::nullopt);
        // The same table is read again from the start, so all 900 tracks are written, including
        // those of the page the reset interrupted.
        QCOMPARE(LyricsStore::readStatus(user).user, qint64(900));
        QCOMPARE(LyricsStore::knownIds(user).size(), 900);
    }
    void shippedBundleIsComplete() {
        QTemporaryDir dir;
        // Uses the compiled profile's own shipped folder, so the bundle has to be on disk where
        // that profile points. The data folder is an empty scratch one, which means the lookups
        // below can be answered by the bundle alone.
        const Folders folders = Folders::of(dir.path(), VaultProfile::compiled());
        const LyricsStore::Status status = LyricsStore::readStatus(folders);
        QVERIFY(status.bundled > 0);
        QVERIFY(status.bundledAt);
        const auto indexBytes = files::read(QDir(folders.shipped).filePath(QStringLiteral("index.json")));
        QVERIFY(indexBytes);
        const json::Document index = parsed(*indexBytes);
        const json::Object root = index.root.get_object().value_unsafe();
        // Three counts have to agree: the index's count, the number of track files, and, below,
        // the number of distinct ids among its songs.
        QCOMPARE(json::int64Field(root, "count"), std::optional(status.bundled));
        const QSet<qint64> ids = LyricsStore::knownIds(folders);
        QCOMPARE(qint64(ids.size()), status.bundled);
        const auto songs = json::objectField(root, "songs");
        QVERIFY(songs);
        // Goes through the index entry by entry: each needs a track file with usable lyrics, and
        // its w has to match whether that file has word timing.
        for (const auto member : *songs) {
            const qint64 id = json::toQString(member.key).toLongLong();
            const auto saved = LyricsStore::lookup(folders, id);
            QVERIFY2(saved && saved->lyrics, member.key.data());
            const auto hasWords = json::boolField(member.value.get_object().value_unsafe(), "w");
            QCOMPARE(hasWords, std::optional(saved->words.has_value()));
        }
    }

    void syncAgainstTheDemoVault() {
        // Enough tracks for two pages of lyric rows.
        DemoVaultProcess vault({QStringLiteral("--tracks"), QStringLiteral("600")});
        QVERIFY2(vault.isRunning(), qPrintable(vault.error()));
        net::QtHttpClient transport;
        fakes::CountingHttpClient http(transport);
        // The addresses come from the running process's profile, so this test goes through the
        // real HTTP transport, with the counter in between.
        VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
        QTemporaryDir dir;
        const Folders folders{dir.filePath(QStringLiteral("lyrics")), QString()};

        QList<QPair<qint64, qint64>> progress;
        const auto result = QCoro::waitFor(LyricsStore::sync(
            api, folders,
            [&progress](qint64 n, qint64 t) {
                progress.append({n, t});
            },
            Clock::system()));
        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(http.mostInFlight(), 1);

        // The refresh covers exactly the rows the archive lists as having lyrics.
        auto listing = QCoro::waitFor(api.fetchPage(VaultAPI::lyricIdQuery, 0, 999));
        QVERIFY(listing);
        const qint64 rows = listing.value().total;
        QCOMPARE(qint64(listing.value().rows.size()), rows);
        // Checks the demo data, not the store: the progress expected below, one full page and then
        // the rest, holds for more than one page and at most two.
        QVERIFY2(rows > LyricsStore::syncPageSize && rows <= 2 * LyricsStore::syncPageSize,
                 "the demo vault should give two pages of lyric rows");
        QCOMPARE(progress, (QList<QPair<qint64, qint64>>{{LyricsStore::syncPageSize, rows}, {rows, rows}}));
        QSet<qint64> lyricIds;
        for (const json::Object &row : listing.value().rows)
            lyricIds.insert(intValue(json::field(row, "id")));

        // The index, the files on disk and the refresh's own result have to give the same number.
        const QSet<qint64> written = LyricsStore::knownIds(folders);
        QCOMPARE(qint64(written.size()), result.written);
        QCOMPARE(LyricsStore::readStatus(folders).user, result.written);
        QVERIFY(result.written > 0);
        // Each stored file reads back as the archive's own detail; a row left out has no usable
        // lyrics in its detail either.
        QVERIFY(lyricIds.contains(written));
        for (const qint64 id : std::as_const(lyricIds)) {
            // Each listed track is fetched once more as a detail, a different query from the
            // refresh's. Comparing all its lyric fields shows that both ways of reading a row
            // agree, offset and word timing included.
            auto detail = QCoro::waitFor(api.fetchDetail(id));
            QVERIFY2(detail, qPrintable(QString::number(id)));
            if (written.contains(id))
                QCOMPARE(LyricsStore::lookup(folders, id), std::optional(detail.value().lyricFields()));
            else
                QCOMPARE(detail.value().lyrics, std::nullopt);
        }
    }
};

// Creates a core application without a GUI, which the event loops behind waitFor and qWait need.
// The moc file is included because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestLyricsStore)
#include "test_lyricsstore.moc"
