/*
 * Builds lyrics search indexes from in-memory tracks, from folders of JSON files and through the
 * app's store, and compares the hits with expected lines. Most searches go through one helper that
 * ranks a list of songs, runs the query and prints each hit as text with the match in brackets, so
 * a single comparison covers order, chosen line and match position. The folder tests also save the
 * index to disk and read it back, checking it against a fingerprint of the folders. The last test
 * replaces the active vault profile, which is shared state, and puts the compiled one back at its
 * end.
 */
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "fakes/fakehttpclient.h"
#include "fakes/pagedtable.h"
#include "lyrics/lyricsindex.h"
#include "lyrics/lyricssearch.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/appstore.h"
#include "store/lyricssearchof.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace LyricsIndex;

namespace {

// Plays default to 0, so songs made from an id alone are level on plays and the order they are
// listed in settles equal matches.
Song song(qint64 id, qint64 plays = 0) {
    Song s;
    s.setId(id);
    s.setTitle(QStringLiteral("song %1").arg(id));
    s.setPlays(plays);
    return s;
}

// The track has offset 0 and none of its lines has a start time, so a hit in it has no seconds to
// report.
Track untimed(qint64 id, const QStringList &lines) {
    Track track{id, 0, {}};
    for (const QString &line : lines)
        track.lines.append(Line{std::nullopt, line});
    return track;
}

// The hits as "id: line" with the match in brackets, best first.
QStringList shown(const Index &index, const Found &found) {
    QStringList out;
    for (const Hit &hit : found.hits) {
        const auto line = index.shownLine(hit);
        // A hit whose line can't be recovered still gets an entry, so it shows up in a failed
        // comparison instead of silently shortening the list.
        if (!line) {
            out.append(QString::number(hit.id) + QStringLiteral(": <unreadable>"));
            continue;
        }
        QString text = line->text;
        // The closing bracket goes in first because inserting the opening one would shift every
        // later position by one. For "we glow" with a match at 3 of length 4, "]" goes in at 7 and
        // then "[" at 3, giving "we [glow]".
        if (line->matchLength > 0) {
            text.insert(line->matchFrom + line->matchLength, QLatin1Char(']'));
            text.insert(line->matchFrom, QLatin1Char('['));
        }
        out.append(QString::number(hit.id) + QStringLiteral(": ") + text);
    }
    return out;
}

// The lyrics must arrive as a JSON value with their own quotes, since they are pasted into the
// object unescaped. Writing the same id again replaces that song's file. A failing QVERIFY returns
// from this helper only, not from the test that called it.
void put(const QString &folder, qint64 id, const QByteArray &lyricsJson) {
    QVERIFY(files::writeAtomically(QDir(folder).filePath(QString::number(id) + QStringLiteral(".json")),
                                   "{\"lyrics\":" + lyricsJson + "}"));
}

// The folders of one run: a bundle and the user's stored files.
struct FolderRig {
    // Must stay declared before the folders, whose paths are computed from it during member
    // initialisation. Its destructor removes the whole tree when the test ends.
    QTemporaryDir dir;
    LyricsStore::Folders folders{dir.filePath(QStringLiteral("user")),
                                 dir.filePath(QStringLiteral("shipped"))};
    // The index file sits beside the two lyrics folders, not inside either, so saving it adds no
    // file to what is indexed.
    QString indexPath() const { return dir.filePath(QStringLiteral("lyricsindex.bin")); }
    FolderRig() {
        QDir().mkpath(folders.user);
        QDir().mkpath(folders.shipped);
    }
};

// The order of the ids stands in for catalog order, and an indexed song that is left out of them
// can't appear in the result. The limit of 50 is far above the handful of songs used here.
QStringList searchAll(const Index &index, const QString &text, const QList<qint64> &ids) {
    QList<Song> playable;
    for (const qint64 id : ids)
        playable.append(song(id));
    return shown(index, index.search(text, Ranking(index, playable), 50));
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own index or folders, so none relies on what another
// left behind.
class TestLyricsIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchRanksAndShowsTheMatchingLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");

        // The expected lines are in lower case although the tracks start with capitals, while
        // accents and punctuation survive. Only the comparison ignores those.
        QTest::newRow("whole word, then a word's start, then inside a word")
            << QStringLiteral("lant")
            << QStringList{QStringLiteral("3: we [lant] here"), QStringLiteral("1: the [lant]ern glows"),
                           QStringLiteral("2: a p[lant] grows")};
        // Song 4 holds "Glowing" and then "we glow". Stopping at the first line would rate it a
        // word start, level with "glows" in song 1; the whole word in its second line is what must
        // be ranked and shown.
        QTest::newRow("a whole word found later in a song beats its first, partial match")
            << QStringLiteral("glow")
            << QStringList{QStringLiteral("4: we [glow]"), QStringLiteral("1: the lantern [glow]s")};
        QTest::newRow("accents, case and punctuation fold as titles do")
            << QStringLiteral("CAFE, noir!") << QStringList{QStringLiteral("5: [café noir], à minuit")};
        QTest::newRow("what is typed may end inside a word and start inside one")
            << QStringLiteral("afé no") << QStringList{QStringLiteral("5: c[afé no]ir, à minuit")};
        QTest::newRow("several words in a row, across the line's punctuation")
            << QStringLiteral("noir a minuit") << QStringList{QStringLiteral("5: café [noir, à minuit]")};
        // "Glowing" and "we glow" are neighbouring lines of song 4, so this would match if lines
        // were simply joined by a space.
        QTest::newRow("a match never spans two lines") << QStringLiteral("glowing we") << QStringList{};
        QTest::newRow("a repeated line shows where it is first sung")
            << QStringLiteral("again and again") << QStringList{QStringLiteral("6: [again and again]")};
        QTest::newRow("nothing to search for") << QStringLiteral(" ?! ") << QStringList{};
        // "We" is a whole word in songs 3 and 4, so the empty result comes from the minimum length
        // and not from a lack of matches.
        QTest::newRow("two letters search nothing yet") << QStringLiteral("We") << QStringList{};
        QTest::newRow("three do, punctuation not counted")
            << QStringLiteral("We, l") << QStringList{QStringLiteral("3: [we l]ant here")};
    }
    void searchRanksAndShowsTheMatchingLine() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        const Index index = Index::build(QList<Track>{
            untimed(1, {QStringLiteral("The lantern glows")}),
            untimed(2, {QStringLiteral("A plant grows")}),
            untimed(3, {QStringLiteral("We lant here")}),
            untimed(4, {QStringLiteral("Glowing"), QStringLiteral("we glow")}),
            untimed(5, {QStringLiteral("Café noir, à minuit")}),
            untimed(6, {QStringLiteral("verse"), QStringLiteral("Again and again"),
                        QStringLiteral("Again and again")}),
        });
        QCOMPARE(searchAll(index, typed, {1, 2, 3, 4, 5, 6}), expected);
    }

    void equalFitsFollowTheTitleSearchOrderAndOnlyPlayableSongsShow() {
        const Index index = Index::build(
            QList<Track>{untimed(1, {QStringLiteral("ember")}), untimed(2, {QStringLiteral("ember")}),
                         untimed(3, {QStringLiteral("ember")}), untimed(4, {QStringLiteral("ember")})});
        // Catalog order 3, 1, 2; song 4 is no longer in the catalog. Plays count up to 5,000.
        const QList<Song> catalog{song(3, 0), song(1, 9000), song(2, 5000)};
        // With plays capped, songs 1 and 2 tie at 5,000 and catalog order puts 1 first. Song 3 has
        // no plays and comes last even though it leads the catalog.
        const Found found = index.search(QStringLiteral("ember"), Ranking(index, catalog), 50);
        QList<qint64> ids;
        for (const Hit &hit : found.hits)
            ids.append(hit.id);
        QCOMPARE(ids, (QList<qint64>{1, 2, 3}));
        QCOMPARE(found.total, 3);
        // The limit cuts the hits but not the total, which still counts all three playable
        // matches.
        QCOMPARE(index.search(QStringLiteral("ember"), Ranking(index, catalog), 2).hits.size(), 2);
        QCOMPARE(index.search(QStringLiteral("ember"), Ranking(index, catalog), 2).total, 3);
    }

    void aTimedLineStartsAtItsTimeWithTheTracksOffsets() {
        LyricsStore::Saved saved;
        saved.lyrics = QStringLiteral("[offset:250]\n[Chorus]\n[00:12.50]Ember light\n[00:03.00]Cold open\n"
                                      "[00:20.00]Ember light\nan untimed line");
        saved.offsetMs = -1000;
        const Track track = trackOf(9, saved);
        // The offset tag in the text and the saved offset add up: 250 - 1000 = -750. The line
        // times below stay as written but are sorted, so "Cold open" moves ahead of the line that
        // precedes it in the text.
        QCOMPARE(track.offsetMs, -750);
        // Headers and, in a timed text, untimed lines are not sung lines of the lyrics view.
        QCOMPARE(track.lines, (QList<Line>{{3.0, QStringLiteral("Cold open")},
                                           {12.5, QStringLiteral("Ember light")},
                                           {20.0, QStringLiteral("Ember light")}}));
        const Index index = Index::build(QList<Track>{track});
        const Found found = index.search(QStringLiteral("ember"), Ranking(index, {song(9)}), 5);
        QCOMPARE(found.hits.size(), 1);
        const auto line = index.shownLine(found.hits.first());
        QVERIFY(line);
        // Line numbers count from 0 in the sorted track, so 1 is the first "Ember light". The
        // offset is applied only here: 12.5 s - 0.75 s = 11.75 s.
        QCOMPARE(line->line, 1);
        QCOMPARE(line->seconds, std::optional(11.75));

        const Index plain = Index::build(QList<Track>{untimed(9, {QStringLiteral("ember light")})});
        const auto untimedLine =
            plain.shownLine(plain.search(QStringLiteral("light"), Ranking(plain, {song(9)}), 5).hits.first());
        QVERIFY(untimedLine);
        QCOMPARE(untimedLine->seconds, std::nullopt);
    }

    void keySourcesTraceEveryKeyUnitBack_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("sources");
        // Each number is the position in the text that one unit of the folded key came from. "Hi,
        // you" folds to "hi you": the comma and the blank become one space traced to the comma at
        // 2, and "y" comes from 4. These positions let a match in the key be marked in the
        // original line.
        QTest::newRow("ascii") << QStringLiteral("Hi, you") << QList<qsizetype>{0, 1, 2, 4, 5, 6};
        QTest::newRow("accented letters keep their place")
            << QStringLiteral("é ü") << QList<qsizetype>{0, 1, 2};
        QTest::newRow("a ligature becomes two units from one")
            << QStringLiteral("\uFB01ne") << QList<qsizetype>{0, 0, 1, 2};
        QTest::newRow("leading and trailing punctuation is dropped")
            << QStringLiteral("(oh)") << QList<qsizetype>{1, 2};
        // The letter takes two UTF-16 units, 2 and 3, but folds to one key unit traced to 2, so
        // the space after it is at 4.
        QTest::newRow("a letter beyond 16 bits counts as one character")
            << QStringLiteral("a \U0001D400 b") << QList<qsizetype>{0, 1, 2, 4, 5};
    }
    void keySourcesTraceEveryKeyUnitBack() {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, sources);
        QCOMPARE(keySources(text), std::optional(sources));
    }

    void theUsersFileWinsAndBothFoldersAreSearched() {
        FolderRig rig;
        put(rig.folders.shipped, 1, "\"shipped amber line\"");
        put(rig.folders.shipped, 2, "\"[00:05.00]bundled amber only\"");
        put(rig.folders.user, 1, "\"stored amber line\"");
        put(rig.folders.user, 3, "\"amber from the archive\"");
        // Neither this file, whose name is not a song id, nor the text file below may become a
        // track, so the count stays at 3 for songs 1, 2 and 3.
        QVERIFY(files::writeAtomically(QDir(rig.folders.user).filePath(QStringLiteral("index.json")),
                                       "{\"songs\":{\"1\":{}}}"));
        QVERIFY(
            files::writeAtomically(QDir(rig.folders.user).filePath(QStringLiteral("notes.txt")), "amber"));
        const Index index = Index::build(rig.folders);
        QCOMPARE(index.trackCount(), 3u);
        QCOMPARE(
            searchAll(index, QStringLiteral("amber"), {1, 2, 3}),
            (QStringList{QStringLiteral("1: stored [amber] line"), QStringLiteral("2: bundled [amber] only"),
                         QStringLiteral("3: [amber] from the archive")}));
        // Song 1's bundled text is replaced as a whole, not merged, so a word found only there
        // must give no hit.
        QCOMPARE(searchAll(index, QStringLiteral("shipped"), {1, 2, 3}), QStringList{});
    }

    void theSavedIndexIsReusedOnlyWhileItMatchesTheFolders() {
        FolderRig rig;
        put(rig.folders.shipped, 1, "\"amber line\"");
        QCOMPARE(
            searchAll(loadOrBuild(rig.folders, rig.indexPath(), true), QStringLiteral("amber"), {1}).size(),
            1);
        QVERIFY(QFile::exists(rig.indexPath()));
        const QByteArray saved = *files::read(rig.indexPath());

        // Same size, same time: the saved index answers, so it was not built again.
        const QString file = QDir(rig.folders.shipped).filePath(QStringLiteral("1.json"));
        const QDateTime stamp = QFileInfo(file).lastModified();
        // "amber" and "ember" have the same length, so the file size does not change. Once the
        // time is restored too, a hit for "amber" can only come from the saved index, as the file
        // no longer contains it.
        put(rig.folders.shipped, 1, "\"ember line\"");
        QFile touched(file);
        // setFileTime needs an open file, and ReadWrite opens it without truncating, which
        // WriteOnly alone would do and so change the size.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(stamp, QFileDevice::FileModificationTime));
        touched.close();
        QCOMPARE(
            searchAll(loadOrBuild(rig.folders, rig.indexPath(), true), QStringLiteral("amber"), {1}).size(),
            1);

        // A file added is a different folder: built again, and saved.
        put(rig.folders.user, 2, "\"ember glow\"");
        const Index rebuilt = loadOrBuild(rig.folders, rig.indexPath(), true);
        // Song 1 counts as well: the full rebuild also picks up its earlier edit to "ember line",
        // which the reused index had hidden.
        QCOMPARE(searchAll(rebuilt, QStringLiteral("ember"), {1, 2}).size(), 2);
        QVERIFY(*files::read(rig.indexPath()) != saved);
        QVERIFY(Index::decode(*files::read(rig.indexPath()), fingerprintOf(rig.folders)));
    }

    void aDamagedSavedIndexIsBuiltAgain_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("empty") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("one byte changed") << 2;
        QTest::newRow("not an index at all") << 3;
    }
    void aDamagedSavedIndexIsBuiltAgain() {
        QFETCH(int, damage);
        FolderRig rig;
        put(rig.folders.shipped, 1, "\"amber line\"");
        put(rig.folders.shipped, 2, "\"amber glow\"");
        loadOrBuild(rig.folders, rig.indexPath(), true);
        QByteArray bytes = *files::read(rig.indexPath());
        // The numbers match the rows above. The lyrics files are left alone, so the fingerprint
        // still fits and decode has to reject the bytes for their own content.
        switch (damage) {
        case 0:
            bytes.clear();
            break;
        case 1:
            bytes.chop(7);
            break;
        case 2:
            // Flips a single bit in the middle, leaving the length and both ends intact.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);
            break;
        default:
            bytes = QByteArray(4096, 'x');
        }
        QVERIFY(!Index::decode(bytes, fingerprintOf(rig.folders)));
        QVERIFY(files::writeAtomically(rig.indexPath(), bytes));
        QCOMPARE(searchAll(loadOrBuild(rig.folders, rig.indexPath(), true), QStringLiteral("amber"), {1, 2})
                     .size(),
                 2);
        // The rebuild must also overwrite the damaged file, or each later start would have to
        // build again.
        QVERIFY(Index::decode(*files::read(rig.indexPath()), fingerprintOf(rig.folders)));
    }

    void theStoresIndexFollowsALyricsRefreshAndAReset() {
        QTemporaryDir dir;
        VaultProfile profile = VaultProfile::compiled();
        profile.folder = dir.filePath(QStringLiteral("profile"));
        VaultProfile::setActive(profile);
        const QString shipped = dir.filePath(QStringLiteral("profile/Lyrics"));
        QDir().mkpath(shipped);
        put(shipped, 1, "\"bundled ember\"");

        fakes::PagedTable table;
        table.rows = 2;
        // Rows count from 0 while song ids start at 1, so the two rows refresh songs 1 and 2.
        table.row = [](qint64 i) {
            return QByteArrayLiteral("{\"id\":") + QByteArray::number(i + 1) +
                   QByteArrayLiteral(",\"title\":\"Song\",\"lyrics\":\"refreshed ember\"}");
        };
        // Only the lyrics sync query is answered from the table; any other request gets a 404. The
        // table is captured by reference and has to outlive the client.
        fakes::FakeHttpClient http([&table](const net::Request &request) {
            if (request.url.query() == LyricsStore::syncQuery()) return table.serve(request);
            return fakes::FakeHttpClient::response(404);
        });
        VaultAPI api(http, {QStringLiteral("https://rest.test/rest/v1/songs?"),
                            QStringLiteral("https://media.test/"),
                            QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k")});
        ManualClock clock;
        AppStore store(api, clock, dir.filePath(QStringLiteral("data")));
        store.applyCatalog({song(1), song(2)}, clock.now());
        LyricsSearch *search = lyricsSearchOf(store);
        QVERIFY(search);
        // The spy is attached before load so that no signal is missed. It keeps counting through
        // the test, which is why the later steps wait for totals of 2 and 3.
        QSignalSpy changed(search, &LyricsSearch::changed);
        search->load();
        QVERIFY(changed.wait());
        // Fetches the index anew on each call, so every check sees the one current after the
        // latest change signal.
        auto found = [&] { return searchAll(*search->index(), QStringLiteral("ember"), {1, 2}); };
        QCOMPARE(found(), QStringList{QStringLiteral("1: bundled [ember]")});

        // The refresh finishing does not mean the index is up to date, so the next line keeps
        // running the event loop until the second change signal arrives.
        QCoro::waitFor(store.refreshLyrics());
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(found(), (QStringList{QStringLiteral("1: refreshed [ember]"),
                                       QStringLiteral("2: refreshed [ember]")}));

        // The reset drops the refreshed lyrics but not the profile's bundled folder, so song 1
        // falls back to its bundled line and song 2 has none left.
        store.resetAppData();
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(found(), QStringList{QStringLiteral("1: bundled [ember]")});
        VaultProfile::setActive(VaultProfile::compiled());
    }
};

// Supplies main with a core application only: the waits above need an event loop but no window
// system. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestLyricsIndex)
#include "test_lyricsindex.moc"
