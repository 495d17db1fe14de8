/*
 * Checks how one JSON row of the catalog turns into a Song, column by column, and how intValue
 * reads a single JSON value. Row text is parsed, passed to songFromRow together with a set of ids
 * that have lyrics, and the result is compared either as a whole Song or as one field turned into
 * text. Qt Test pairs a function ending in _data with the one of the same name: the first fills a
 * table, the second runs once per table row. The profile must be installed before a conversion
 * runs, because the expected fallbacks, such as the author "Test Artist", are checked with it in
 * place.
 */
#include "catalog/songrow.h"
#include "rowcolumns.h"
#include "testprofile.h"

#include <QTest>

namespace {

json::Document parsed(const QByteArray &text) {
    auto doc = json::parse(text);
    // A typing error in a fixture ends the run here with its text, so it can't pass for a row that
    // happens to give default values.
    if (!doc) qFatal("fixture is not json: %s", text.constData());
    return *doc;
}

Song fromRow(const QByteArray &row, const QSet<qint64> &lyricIds = {}) {
    // The document stays in a local because the object handed to songFromRow is reached through
    // its root and must be valid until the conversion returns.
    const json::Document doc = parsed(row);
    return songFromRow(doc.root.get_object().value(), lyricIds);
}

// Makes a null string visible. QCOMPARE treats a null and an empty QString as equal, so without
// the marker a column that became absent would pass where an empty text is expected, and the
// reverse.
QString shown(const QString &value) {
    return value.isNull() ? QStringLiteral("<absent>") : value;
}
QString shown(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// One field of a song as text, so a single table can check any of them.
QString fieldText(const Song &s, const QString &field) {
    // Fields passed through shown() are those where null and empty mean different things; title,
    // author, path, cat, nm and q go in bare, so a null there looks the same as an empty text. The
    // alt list is joined with a bar: the entries x and 7 read "x|7".
    const QHash<QString, QString> all = {
        {QStringLiteral("id"), QString::number(s.id())},
        {QStringLiteral("title"), s.title()},
        {QStringLiteral("author"), s.author()},
        {QStringLiteral("path"), s.path()},
        {QStringLiteral("img"), shown(s.img())},
        {QStringLiteral("dur"), QString::number(s.dur())},
        {QStringLiteral("len"), shown(s.len())},
        {QStringLiteral("cat"), s.cat()},
        {QStringLiteral("era"), shown(s.era())},
        {QStringLiteral("created"), shown(s.created())},
        {QStringLiteral("plays"), QString::number(s.plays())},
        {QStringLiteral("prod"), shown(s.prod())},
        {QStringLiteral("eng"), shown(s.eng())},
        {QStringLiteral("loc"), shown(s.loc())},
        {QStringLiteral("rec"), shown(s.rec())},
        {QStringLiteral("rel"), shown(s.rel())},
        {QStringLiteral("prev"), shown(s.prev())},
        {QStringLiteral("leaked"), shown(s.leaked())},
        {QStringLiteral("leakType"), shown(s.leakType())},
        {QStringLiteral("up"), shown(s.up())},
        {QStringLiteral("src"), shown(s.src())},
        {QStringLiteral("alt"), s.alt().join(QLatin1Char('|'))},
        {QStringLiteral("disp"), shown(s.disp())},
        {QStringLiteral("sub"), shown(s.sub())},
        {QStringLiteral("lyr"), shown(s.lyr())},
        {QStringLiteral("wt"), shown(s.wt())},
        {QStringLiteral("est"), shown(s.est())},
        {QStringLiteral("nm"), s.nm()},
        {QStringLiteral("q"), s.q()},
        {QStringLiteral("eraKey"), shown(s.eraKey())},
    };
    // value() on an unknown name would return a null string, which equals the empty text some
    // table rows expect. Stopping here keeps a misspelt field name from passing as a result.
    if (!all.contains(field)) qFatal("unknown field %s", qPrintable(field));
    return all.value(field);
}

// What a row without a single usable column becomes.
Song emptyRowSong() {
    Song s;
    s.setTitle(QStringLiteral("Untitled"));
    s.setAuthor(QStringLiteral("Test Artist"));
    s.setCat(QStringLiteral("misc"));
    // The display name and the search key follow from the fallback title, so another fallback has
    // to be changed in all three setters.
    s.setNm(QStringLiteral("Untitled"));
    s.setQ(QStringLiteral("untitled"));
    return s;
}


} // namespace

class TestSongRow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot once before the first test function, so the profile is in place for
    // all the conversions below.
    void initTestCase() { installTestProfile(); }

    // The values are JSON source, not decoded values: "\"12\"" with inner quotes is a JSON string,
    // while 12.9 is a JSON number. Zero is the answer for whatever can't be read as an integer in
    // range.
    void intValueRules_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("leading zeros") << QByteArray("\"00123\"") << qint64(123);
        QTest::newRow("plus sign") << QByteArray("\"+5\"") << qint64(5);
        QTest::newRow("minus sign") << QByteArray("\"-42\"") << qint64(-42);
        // Text has to be a whole integer, an optional sign followed by digits. A stray character
        // anywhere spoils all of it: "12a" gives 0, not the leading 12.
        QTest::newRow("letters after digits") << QByteArray("\"12a\"") << qint64(0);
        QTest::newRow("leading space") << QByteArray("\" 12\"") << qint64(0);
        QTest::newRow("trailing space") << QByteArray("\"12 \"") << qint64(0);
        QTest::newRow("empty text") << QByteArray("\"\"") << qint64(0);
        QTest::newRow("sign alone") << QByteArray("\"-\"") << qint64(0);
        QTest::newRow("decimal text") << QByteArray("\"1.5\"") << qint64(0);
        // The bytes are the UTF-8 form of the full-width digits one and two. Unicode counts them
        // as digits, but the conversion accepts ASCII digits alone.
        QTest::newRow("full-width digits") << QByteArray("\"\xef\xbc\x91\xef\xbc\x92\"") << qint64(0);
        QTest::newRow("largest text")
            << QByteArray("\"9223372036854775807\"") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest text")
            << QByteArray("\"-9223372036854775808\"") << std::numeric_limits<qint64>::min();
        // One above the largest qint64. Overflowing text gives 0 and is neither clamped to the
        // limit nor wrapped to a negative number.
        QTest::newRow("text overflow") << QByteArray("\"9223372036854775808\"") << qint64(0);
        QTest::newRow("text far overflow") << QByteArray("\"99999999999999999999999\"") << qint64(0);
        QTest::newRow("fraction truncated") << QByteArray("12.9") << qint64(12);
        QTest::newRow("negative fraction toward zero") << QByteArray("-12.9") << qint64(-12);
        QTest::newRow("exponent") << QByteArray("1e3") << qint64(1000);
        QTest::newRow("huge double") << QByteArray("1e300") << qint64(0);
        // This case sits on the edge of a range check: the largest qint64 converted to double
        // rounds up to 2^63, so a test for "not greater than the maximum" would let this value
        // through to a cast that has no defined result.
        QTest::newRow("2^63 as double") << QByteArray("9223372036854775808.0") << qint64(0);
        // This is 2^64 - 1, which fits an unsigned 64-bit integer. Reinterpreted as signed it
        // would become -1; the rule asks for 0.
        QTest::newRow("above signed range") << QByteArray("18446744073709551615") << qint64(0);
        // This is 2^53 + 1, the first positive integer a double can't hold. Reading integers by
        // way of double would return 9007199254740992.
        QTest::newRow("exact large integer") << QByteArray("9007199254740993") << qint64(9007199254740993LL);
        QTest::newRow("true") << QByteArray("true") << qint64(1);
        QTest::newRow("false") << QByteArray("false") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("array") << QByteArray("[5]") << qint64(0);
        QTest::newRow("object") << QByteArray("{\"a\":5}") << qint64(0);
    }
    void intValueRules() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        // Wrapping the value in an array lets scalars, arrays and objects be parsed and fetched by
        // the same route, as element 0.
        const json::Document doc = parsed("[" + value + "]");
        const json::Element element = doc.root.at(0).value();
        QCOMPARE(intValue(element), expected);
        // A missing column arrives as nullopt and has to give the same 0 as a JSON null.
        QCOMPARE(intValue(std::nullopt), qint64(0));
    }

    void rowWithoutColumnsTakesEveryDefault() {
        const Song s = fromRow("{}", {0, 1});
        Song expected = emptyRowSong();
        expected.setLyr(true); // id 0 is in the lyric set given here
        QVERIFY2(s.sameFields(expected), qPrintable(s.title()));
        QVERIFY(fromRow("{}").sameFields(emptyRowSong()));
    }

    void mistypedColumnsTakeTheirDefaults_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("wt");
        // Every column present with the same wrong kind of value. "wtv" only asks for non-null.
        QTest::newRow("null") << QByteArray("null") << false;
        // The object carries its own "title", so a lookup that reached into nested values would
        // show up as the title "x" instead of the fallback.
        QTest::newRow("object") << QByteArray("{\"title\":\"x\"}") << true;
        // The entries are themselves an array and an object because a flat ["x"] is valid input
        // for alt and would give a title.
        QTest::newRow("nested array") << QByteArray("[[\"x\"],{}]") << true;
        QTest::newRow("false") << QByteArray("false") << true;
        // Zero and false suit this table since intValue turns both into 0, the default. A 1 or
        // true would be read as a real number and change the numeric fields.
        QTest::newRow("zero") << QByteArray("0") << true;
    }
    void mistypedColumnsTakeTheirDefaults() {
        QFETCH(QByteArray, value);
        QFETCH(bool, wt);
        QByteArray row = "{";
        for (const char *column : rowColumns)
            row += QByteArray("\"") + column + "\":" + value + ",";
        // Overwrites the comma left by the last column with the closing brace. This relies on
        // rowColumns having at least one entry: with none, the opening brace would be replaced and
        // the parse would stop the run.
        row.back() = '}';
        Song expected = emptyRowSong();
        expected.setWt(wt);
        const Song s = fromRow(row);
        QVERIFY2(s.sameFields(expected), row.constData());
    }

    void columnRules_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        auto add = [](const char *name, const char *row, const char *field, const QString &expected) {
            QTest::newRow(name) << QByteArray(row) << QString::fromLatin1(field) << expected;
        };
        // Must be spelled exactly as shown() writes a null string, since the comparison is between
        // texts.
        const QString absent = QStringLiteral("<absent>");

        add("id from text", "{\"id\":\"00123\"}", "id", QStringLiteral("123"));
        add("no length, zero duration", "{\"duration_seconds\":0}", "len", absent);
        add("length from duration", "{\"duration_seconds\":61}", "len", QStringLiteral("1:01"));
        // 3725 seconds are 62 minutes and 5 seconds. There is no hour part, and the seconds are
        // padded to two digits. The duration is given as text here, so it also passes through the
        // integer rules.
        add("long duration stays in minutes", "{\"duration_seconds\":\"3725\"}", "len",
            QStringLiteral("62:05"));
        add("negative duration", "{\"duration_seconds\":-5}", "len", absent);
        // An empty length is still text and therefore wins over the duration. The null QString
        // expected here equals an empty one, whereas a null len would read "<absent>" and fail.
        add("empty length kept", "{\"length\":\"\",\"duration_seconds\":61}", "len", QString());
        add("length text wins", "{\"length\":\"3:00\",\"duration_seconds\":61}", "len",
            QStringLiteral("3:00"));

        add("stem in any case", "{\"subc\":\"StEm\",\"source_category\":\"released\"}", "cat",
            QStringLiteral("stems"));
        add("stem sub lower-cased", "{\"subc\":\"STEM\"}", "sub", QStringLiteral("stem"));
        // Whether subc2 is consulted depends on the type of subc, not on its content: the empty
        // text blocks it, while the number 5 further down lets "Raw" through.
        add("empty subc blocks subc2", "{\"subc\":\"\",\"subc2\":\"stem\",\"source_category\":\"released\"}",
            "cat", QStringLiteral("released"));
        add("empty subc gives no sub", "{\"subc\":\"\",\"subc2\":\"stem\"}", "sub", absent);
        add("non-text subc falls back", "{\"subc\":5,\"subc2\":\"Raw\"}", "sub", QStringLiteral("raw"));
        add("sub is not trimmed", "{\"subc\":\" Stem\"}", "sub", QStringLiteral(" stem"));
        // Case is folded but spaces stay, so " Stem" becomes " stem", doesn't equal "stem", and
        // source_category decides the category.
        add("padded stem is not a stem", "{\"subc\":\" Stem\",\"source_category\":\"released\"}", "cat",
            QStringLiteral("released"));
        add("session in any case", "{\"source_category\":\"Recording_SESSION\"}", "cat",
            QStringLiteral("sessions"));
        add("miscellaneous", "{\"source_category\":\"miscellaneous\"}", "cat", QStringLiteral("misc"));
        add("unknown source", "{\"source_category\":\"bootleg\"}", "cat", QStringLiteral("misc"));
        add("padded source is unknown", "{\"source_category\":\" released\"}", "cat", QStringLiteral("misc"));

        // Trimming from the end removes the space and the tab, then stops at the line break, which
        // is neither. A general white space trim would remove the break too.
        add("title trimmed of spaces and tabs only", "{\"title\":\" \\tName\\n\\t \"}", "title",
            QStringLiteral("Name\n"));
        add("title not text", "{\"title\":[\"x\"]}", "title", QStringLiteral("Untitled"));
        // The fallback title is for a column that isn't text. A blank one is text, is trimmed to
        // nothing and stays empty.
        add("empty title stays empty", "{\"title\":\"  \"}", "title", QString());
        add("author trimmed", "{\"author\":\"\\t Someone \"}", "author", QStringLiteral("Someone"));
        add("author not text", "{\"author\":7}", "author", QStringLiteral("Test Artist"));
        add("path kept as is", "{\"song_path\":\" a/b.mp3 \"}", "path", QStringLiteral(" a/b.mp3 "));
        add("path not text", "{\"song_path\":1}", "path", QString());
        add("image kept", "{\"image_path\":\"img/x.jpg\"}", "img", QStringLiteral("img/x.jpg"));
        add("created kept", "{\"created_at\":\"2021-04-01T10:00:00+00:00\"}", "created",
            QStringLiteral("2021-04-01T10:00:00+00:00"));
        add("plays from text", "{\"weekly_plays\":\"+77\"}", "plays", QStringLiteral("77"));
        add("source kept", "{\"source\":\" note \\n\"}", "src", QStringLiteral(" note \n"));
        add("disp kept", "{\"disp\":\"Released\"}", "disp", QStringLiteral("Released"));

        add("blank era", "{\"era\":\" \\t \"}", "era", absent);
        add("blank era has no key", "{\"era\":\" \\t \"}", "eraKey", absent);
        add("era trimmed", "{\"era\":\" Alpha Beta\\t\"}", "era", QStringLiteral("Alpha Beta"));
        // The alias lookup ignores case and outer spaces, and returns the name in its listed
        // spelling. Without a match, the next row shows the trimmed input coming back with its own
        // case.
        add("era alias any case", "{\"era\":\"  ALPHA beta (Deluxe) \"}", "eraKey",
            QStringLiteral("Alpha Beta"));
        add("unknown era keeps case", "{\"era\":\" Lost Tapes \"}", "eraKey", QStringLiteral("Lost Tapes"));

        // The text is split at line breaks, the pieces are trimmed and empty ones dropped, so "
        // Ann  ", "", "  Bob " and "" leave two names to join with a middle dot.
        add("producers over an empty line", "{\"producers\":\" Ann  \\n\\n  Bob \\r\\n\"}", "prod",
            QStringLiteral("Ann \u00B7 Bob"));
        add("credit of only white space", "{\"engineers\":\" \\n \\r\\n \"}", "eng", absent);
        add("credit number", "{\"recording_locations\":5}", "loc", absent);
        add("leak type", "{\"leak_type\":\"Snippet\"}", "leakType", QStringLiteral("Snippet"));
        add("uploader", "{\"uploaded_by\":\"\\u00b7 someone \\u00b7\"}", "up", QStringLiteral("someone"));

        add("iso release date", "{\"release_date\":\"2020-01-31\"}", "rel", QStringLiteral("Jan 31, 2020"));
        add("month out of range", "{\"release_date\":\"2020-13-01\"}", "rel", QStringLiteral("2020-13-01"));
        add("label, dotted and repeated date", "{\"preview_date\":\"Released:\\n2020-01-31.\\n2020-01-31\"}",
            "prev", QStringLiteral("Jan 31, 2020"));
        // The text opens with an ISO date but has a second line, so treating it as one date would
        // lose "summer 2019". Line by line, the first is cut down to its date and the second is
        // kept.
        add("long text takes the line path",
            "{\"record_dates\":\"2019-05-01 at the lake house, then\\nsummer 2019\"}", "rec",
            QStringLiteral("May 1, 2019 \u00B7 summer 2019"));
        add("date not text", "{\"date_leaked\":20200131}", "leaked", absent);

        add("empty alt array falls to alt2", "{\"alt\":[],\"alt2\":\"  Word  \"}", "alt",
            QStringLiteral("Word"));
        // The repeated "x" is taken once, the number becomes text, null and "" are dropped. As
        // that leaves two titles, alt2 isn't consulted.
        add("alt array entries", "{\"alt\":[\"x\",\"x\",7,null,\"\"],\"alt2\":\"y\"}", "alt",
            QStringLiteral("x|7"));
        add("alt text", "{\"alt\":\" One \"}", "alt", QStringLiteral("One"));

        add("lyrics listed", "{\"id\":7}", "lyr", QStringLiteral("true"));
        add("lyrics not listed", "{\"id\":8}", "lyr", QStringLiteral("false"));
        add("word timing present", "{\"wtv\":0}", "wt", QStringLiteral("true"));
        add("word timing null", "{\"wtv\":null}", "wt", QStringLiteral("false"));
        add("estimated number", "{\"est\":1}", "est", QStringLiteral("true"));
        // Guards against reading this flag as an integer: 0.5 would truncate to 0 and come out
        // false.
        add("estimated fraction", "{\"est\":0.5}", "est", QStringLiteral("true"));
        add("estimated zero", "{\"est\":0.0}", "est", QStringLiteral("false"));
        add("estimated true", "{\"est\":true}", "est", QStringLiteral("true"));
        add("estimated text", "{\"est\":\"1\"}", "est", QStringLiteral("false"));

        add("display name", "{\"title\":\"Word [x] (v2) , Second\"}", "nm", QStringLiteral("Word, Second"));
        // Removing the group would leave no name at all, so the trimmed title is used with its
        // brackets.
        add("only a bracket group", "{\"title\":\" [tag] \"}", "nm", QStringLiteral("[tag]"));
        // Accents and full-width letters fold to plain ones, the hyphen turns into a space, and
        // the title and the alternative titles are joined with spaces.
        add("search key of title and alts",
            "{\"title\":\"Caf\\u00e9 Nights\",\"alt\":[\"\\uff26ull\",\"B-Side\"]}", "q",
            QStringLiteral("cafe nights full b side"));
    }
    void columnRules() {
        QFETCH(QByteArray, row);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Id 7 is the one id with lyrics for the whole table. Rows without an id column get 0 and
        // are not in the set.
        QCOMPARE(fieldText(fromRow(row, {7}), field), expected);
    }

    void firstOfDuplicateKeysWins() {
        // Copying the object into a map by plain assignment would keep the later values, "Second"
        // and 4. A text and a number column are both repeated so that the two kinds of lookup are
        // covered.
        const Song s = fromRow("{\"title\":\"First\",\"id\":3,\"title\":\"Second\",\"id\":4}");
        QCOMPARE(s.title(), QStringLiteral("First"));
        QCOMPARE(s.id(), 3);
    }
};

// Defines main() with a core application, so no display is needed. The moc include below it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSongRow)
#include "test_songrow.moc"
