/*
 * Checks how songs are gathered into families of versions, first the key a title is reduced to and
 * then the grouping built on it. Songs with equal keys belong together, and an alternative title
 * can link two keys when some song really carries that title. Small catalogs are written as rows
 * of text, turned into songs by songsFrom() and read back by labels() as one letter per song. A
 * last pair of tests covers random titles and repeated ids, where the forward lookup (familyAt)
 * and the member lists (family) must still agree.
 */
#include "catalog/families.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// "Title | alt; alt" -> a song with that title and those alternative titles.
QList<Song> songsFrom(const QStringList &rows) {
    QList<Song> songs;
    for (const QString &row : rows) {
        Song song;
        // The size before appending gives ids 1, 2, 3 and so on, so no two rows share an id unless
        // a test changes one.
        song.setId(songs.size() + 1);
        const qsizetype bar = row.indexOf(QLatin1String(" | "));
        song.setTitle(bar < 0 ? row : row.left(bar));
        // The 3 is the length of " | ". In "Harbor | Lantern" the bar is found at 6, so the title
        // is the first six characters and the alternatives start at 9.
        if (bar >= 0) song.setAlt(row.mid(bar + 3).split(QLatin1String("; ")));
        songs.append(song);
    }
    return songs;
}

// One letter per song: songs of one family share a letter, "-" is a song alone.
QString labels(const SongFamilies &families, qsizetype count) {
    // Letters follow the order in which families first appear, so the expected text doesn't depend
    // on how the families are numbered. Family numbers 1, -1, 0, 1 read "a - b a".
    QStringList out;
    QList<std::int32_t> seen;
    for (qsizetype i = 0; i < count; ++i) {
        const std::int32_t f = families.familyAt(i);
        if (f < 0) {
            out << QStringLiteral("-");
            continue;
        }
        if (!seen.contains(f)) seen.append(f);
        out << QString(QChar(char16_t(u'a' + seen.indexOf(f))));
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestFamilies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A group in brackets or a tail after a spaced dash is dropped when it names a version.
    // Outside those, only features, numbered takes and version numbers are dropped; other words
    // stay in the key.
    void familyKey_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain, folded")
            << QStringLiteral("Éclair  Harbor!") << QStringLiteral("eclair harbor");
        QTest::newRow("feature in parentheses")
            << QStringLiteral("Harbor (feat. Mara Quill)") << QStringLiteral("harbor");
        QTest::newRow("feature bare") << QStringLiteral("Harbor ft. Mara Quill") << QStringLiteral("harbor");
        QTest::newRow("with a guest")
            << QStringLiteral("Harbor (with Juno Falk)") << QStringLiteral("harbor");
        QTest::newRow("demo in brackets") << QStringLiteral("Harbor [Demo]") << QStringLiteral("harbor");
        QTest::newRow("snippet") << QStringLiteral("Harbor (Snippet)") << QStringLiteral("harbor");
        QTest::newRow("take") << QStringLiteral("Harbor (Take 3)") << QStringLiteral("harbor");
        QTest::newRow("take bare") << QStringLiteral("Harbor Take 4") << QStringLiteral("harbor");
        QTest::newRow("remaster tail")
            << QStringLiteral("Harbor - 2011 Remaster") << QStringLiteral("harbor");
        QTest::newRow("remastered") << QStringLiteral("Harbor (Remastered)") << QStringLiteral("harbor");
        QTest::newRow("session edit in braces")
            << QStringLiteral("Harbor {Session Edit}") << QStringLiteral("harbor");
        QTest::newRow("v2") << QStringLiteral("Harbor (v2)") << QStringLiteral("harbor");
        QTest::newRow("V3.1") << QStringLiteral("Harbor (V3.1)") << QStringLiteral("harbor");
        QTest::newRow("v2 bare") << QStringLiteral("Harbor v2") << QStringLiteral("harbor");
        QTest::newRow("V3.1 bare") << QStringLiteral("Harbor V3.1") << QStringLiteral("harbor");
        QTest::newRow("every marker at once")
            << QStringLiteral("Harbor (feat. Tobin Ashe) [CDQ] (v2) - Rough Mix") << QStringLiteral("harbor");
        // Each group is judged by itself: "(Part 2)" stays as plain words while "[Demo]" goes.
        QTest::newRow("a part is its own song")
            << QStringLiteral("Harbor (Part 2) [Demo]") << QStringLiteral("harbor part 2");
        // One word that makes it another song keeps the whole group, even with a version word
        // beside it.
        QTest::newRow("a reprise demo is its own song")
            << QStringLiteral("Harbor (Reprise Demo)") << QStringLiteral("harbor reprise demo");
        QTest::newRow("a group naming no version stays")
            << QStringLiteral("Harbor (Night)") << QStringLiteral("harbor night");
        QTest::newRow("a tail naming no version stays")
            << QStringLiteral("Harbor - Lights") << QStringLiteral("harbor lights");
        QTest::newRow("a bare word is no marker")
            << QStringLiteral("Harbor Demo") << QStringLiteral("harbor demo");
        // Only the dash with spaces around it starts a tail, here " - Live". The one inside
        // "Re-Up" merely becomes a space.
        QTest::newRow("a joined dash is no tail")
            << QStringLiteral("Re-Up - Live") << QStringLiteral("re up");
        QTest::newRow("a number alone stays") << QStringLiteral("Harbor 2") << QStringLiteral("harbor 2");
        // Dropping the take would leave nothing of this title, so it is kept, unlike "Harbor Take
        // 4" where a name remains.
        QTest::newRow("a title that is a take") << QStringLiteral("Take 5") << QStringLiteral("take 5");
        // Without its closer the parenthesis opens no group, and "Demo" is then a bare word, which
        // stays.
        QTest::newRow("an unclosed parenthesis")
            << QStringLiteral("Harbor (Demo") << QStringLiteral("harbor demo");
        QTest::newRow("nested groups") << QStringLiteral("Harbor ((Demo) [v2])") << QStringLiteral("harbor");
        QTest::newRow("a closer before its opener")
            << QStringLiteral("Harbor )Demo( Lights") << QStringLiteral("harbor demo lights");
        // A bracketed marker is dropped even when nothing else is left, so the key can be empty.
        // The grouping must not join songs on such a key.
        QTest::newRow("only a marker") << QStringLiteral("[Demo]") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void familyKey() {
        QFETCH(QString, title);
        QFETCH(QString, key);
        // The leading colons are needed: inside this class the plain name means the test method,
        // which hides the function under test.
        QCOMPARE(QString::fromStdString(::familyKey(title)), key);
    }

    void grouping_data() {
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<QString>("families");
        QTest::newRow("version markers join") << QStringList{QStringLiteral("Harbor"),
                                                             QStringLiteral("Harbor [Demo]"),
                                                             QStringLiteral("Harbor (feat. X)"),
                                                             QStringLiteral("Harbor (v2)"),
                                                             QStringLiteral("Harbor - Remastered"),
                                                             QStringLiteral("HARBOR (Live)")}
                                              << QStringLiteral("a a a a a a");
        // The second song ties two keys together: its title gives "harbor", shared with the third,
        // and its alternative gives "lantern", the key of the first.
        QTest::newRow("a working title listed as alternative joins")
            << QStringList{QStringLiteral("Lantern [Snippet]"), QStringLiteral("Harbor | Lantern"),
                           QStringLiteral("Harbor (Demo)"), QStringLiteral("Comet")}
            << QStringLiteral("a a a -");
        // Both list "Night Bus", but no song has it as its title, so there is nothing for the link
        // to lead to.
        QTest::newRow("an alternative naming no song joins nothing")
            << QStringList{QStringLiteral("Harbor | Night Bus"), QStringLiteral("Garden | Night Bus")}
            << QStringLiteral("- -");
        QTest::newRow("a title that is a prefix of another stays apart")
            << QStringList{QStringLiteral("Harbor"), QStringLiteral("Harbor Lights"),
                           QStringLiteral("Harbor Lights (Demo)")}
            << QStringLiteral("- a a");
        QTest::newRow("a shared common word stays apart")
            << QStringList{QStringLiteral("Amber Harbor"), QStringLiteral("Amber Lantern"),
                           QStringLiteral("Golden Harbor"), QStringLiteral("The Harbor")}
            << QStringLiteral("- - - -");
        // Both "Part 2" songs reduce to "harbor part 2" and join each other, but neither the plain
        // "harbor" nor "harbor reprise".
        QTest::newRow("a part and a reprise stay apart")
            << QStringList{QStringLiteral("Harbor"), QStringLiteral("Harbor (Part 2)"),
                           QStringLiteral("Harbor (Part 2) [Demo]"), QStringLiteral("Harbor (Reprise)")}
            << QStringLiteral("- a a -");
        // Equal keys aren't enough for titles that name no particular song. That holds with a
        // number too: both "Untitled 3" rows have the same key and still stay alone, as do the two
        // with an empty key.
        QTest::newRow("placeholder titles stay apart") << QStringList{QStringLiteral("Untitled"),
                                                                      QStringLiteral("Untitled"),
                                                                      QStringLiteral("Untitled 3 [Demo]"),
                                                                      QStringLiteral("Untitled 3"),
                                                                      QStringLiteral("Intro"),
                                                                      QStringLiteral("Intro"),
                                                                      QStringLiteral("[Demo]"),
                                                                      QStringLiteral("[Demo]")}
                                                       << QStringLiteral("- - - - - - - -");
        // A placeholder title only rules out joining by that title; a real alternative still links
        // the song.
        QTest::newRow("a placeholder joins through its alternative")
            << QStringList{QStringLiteral("Untitled | Harbor"), QStringLiteral("Harbor")}
            << QStringLiteral("a a");
        // An alternative that is a placeholder is ignored, even though a song with exactly that
        // title exists.
        QTest::newRow("a placeholder alternative joins nothing")
            << QStringList{QStringLiteral("Harbor | Untitled"), QStringLiteral("Untitled"),
                           QStringLiteral("Comet | Intro"), QStringLiteral("Intro")}
            << QStringLiteral("- - - -");
        QTest::newRow("three titles sharing an alternative join")
            << QStringList{QStringLiteral("Signal | Harbor"), QStringLiteral("Garden | Harbor"),
                           QStringLiteral("Comet | Harbor"), QStringLiteral("Harbor")}
            << QStringLiteral("a a a a");
        // A fourth title listing "Harbor" passes the limit, and all links through it are dropped,
        // not just the last. The two "Signal" songs still join because their own titles give the
        // same key.
        QTest::newRow("an alternative shared by four titles is too common")
            << QStringList{QStringLiteral("Signal | Harbor"), QStringLiteral("Garden | Harbor"),
                           QStringLiteral("Comet | Harbor"),  QStringLiteral("Ember | Harbor"),
                           QStringLiteral("Harbor"),          QStringLiteral("Signal [Demo]")}
            << QStringLiteral("a - - - - a");
        // Each link is plausible alone, but together they would merge five different titles, so
        // none of them is used. "Atlas (v2)" joins the first song by its key, which needs no link.
        QTest::newRow("a chain of five titles is not trusted")
            << QStringList{QStringLiteral("Atlas | Comet"),  QStringLiteral("Comet | Ember"),
                           QStringLiteral("Ember | Garden"), QStringLiteral("Garden | Harbor"),
                           QStringLiteral("Harbor"),         QStringLiteral("Atlas (v2)")}
            << QStringLiteral("a - - - - a");
        // One title fewer than the row above, and the whole chain is accepted: four titles is the
        // most that links may merge.
        QTest::newRow("a chain of four titles joins")
            << QStringList{QStringLiteral("Atlas | Comet"), QStringLiteral("Comet | Ember"),
                           QStringLiteral("Ember | Garden"), QStringLiteral("Garden")}
            << QStringLiteral("a a a a");
    }
    void grouping() {
        QFETCH(QStringList, songs);
        QFETCH(QString, families);
        const SongFamilies found = SongFamilies::of(songsFrom(songs));
        QCOMPARE(labels(found, songs.size()), families);
        // Each family lists its songs once, in catalog order, and only songs that belong to it.
        for (qsizetype f = 0; f < found.count(); ++f) {
            const auto members = found.family(f);
            // A song without other versions has no family at all, rather than a family of one.
            QVERIFY(members.size() >= 2);
            QVERIFY(std::is_sorted(members.begin(), members.end()));
            // Comparing neighbours is enough to find a repeated position because the list was just
            // found to be sorted.
            QVERIFY(std::adjacent_find(members.begin(), members.end()) == members.end());
            for (std::int32_t position : members)
                QCOMPARE(found.familyAt(position), std::int32_t(f));
        }
    }

    // Titles made of brackets, dashes, markers and odd characters in any order: the grouping
    // never fails and its families stay well formed.
    void oddTitlesKeepTheFamiliesWellFormed() {
        // Among the pieces are a no-break space, an em dash and half of a surrogate pair, which is
        // not valid text by itself.
        const QStringList pieces{
            QStringLiteral("("),        QStringLiteral(")"),      QStringLiteral("["),
            QStringLiteral("]"),        QStringLiteral("{"),      QStringLiteral(" - "),
            QStringLiteral("-"),        QStringLiteral("v2"),     QStringLiteral("demo"),
            QStringLiteral("feat"),     QStringLiteral("part"),   QStringLiteral("Harbor"),
            QStringLiteral("é"),        QStringLiteral("\u00a0"), QStringLiteral(" "),
            QStringLiteral("untitled"), QStringLiteral("3"),      QString(QChar(0xd83d)),
            QStringLiteral("\u2014")};
        // The fixed seed makes the same titles on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        QList<Song> songs;
        for (int i = 0; i < 3000; ++i) {
            Song song;
            // The last 500 songs take the ids 0 to 499 again, so the grouping also meets rows
            // whose id comes back later.
            song.setId(i % 2500); // some ids twice
            // n starts between 0 and 7 and the loop includes 0, so a title has one to eight pieces
            // and is never without any.
            for (int n = int(random.bounded(8)); n >= 0; --n)
                song.setTitle(song.title() + pieces.at(random.bounded(pieces.size())));
            if (random.bounded(4) == 0)
                song.setAlt({pieces.at(random.bounded(pieces.size())) + QStringLiteral("Harbor")});
            songs.append(song);
        }
        const SongFamilies found = SongFamilies::of(songs);
        qsizetype members = 0;
        for (qsizetype f = 0; f < found.count(); ++f) {
            const auto family = found.family(f);
            QVERIFY(family.size() >= 2);
            QVERIFY(std::is_sorted(family.begin(), family.end()));
            for (std::int32_t position : family)
                QCOMPARE(found.familyAt(position), std::int32_t(f));
            members += qsizetype(family.size());
        }
        qsizetype inFamilies = 0;
        for (qsizetype i = 0; i < songs.size(); ++i)
            inFamilies += found.familyAt(i) >= 0;
        // Both sides count the songs in families, one from the lists and one from familyAt. A song
        // missing from its family's list, or listed twice, would make them differ.
        QCOMPARE(inFamilies, members);
        // If nothing were grouped, the loops above would have nothing to check and pass for no
        // reason.
        QVERIFY(found.count() > 0);
    }

    void anEarlierRowOfAnIdIsLeftOut() {
        QList<Song> songs = songsFrom({QStringLiteral("Harbor"), QStringLiteral("Harbor [Demo]"),
                                       QStringLiteral("Lantern"), QStringLiteral("Lantern (v2)")});
        // The first two songs now both have id 2. Only the later row counts, which leaves "Harbor
        // [Demo]" without a partner, so the labels are "- - a a" and not "a a b b".
        songs[0].setId(songs[1].id()); // the index keeps the later row
        const SongFamilies found = SongFamilies::of(songs);
        QCOMPARE(labels(found, songs.size()), QStringLiteral("- - a a"));
        QVERIFY(found.versionsAt(1).empty());
        // A position beyond the four songs gives -1, the same answer as for a song alone.
        QCOMPARE(found.familyAt(99), -1);
    }
};

QTEST_GUILESS_MAIN(TestFamilies)
#include "test_families.moc"
