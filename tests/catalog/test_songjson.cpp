/*
 * Checks that songs survive being written as JSON and read back, and that damaged or mistyped
 * input is refused. Songs built by hand go through writeSong, and the resulting bytes are wrapped
 * as a catalog file with one song and given to decodeCatalogCache, so the tests use the same
 * decoder as a whole file. Most negative cases start from valid output and alter one spot, which
 * ties a refusal to that spot. The last test builds random rows from a fixed seed and sends them
 * through songFromRow and then the same round trip.
 */
#include "catalog/catalogcache.h"
#include "catalog/songjson.h"
#include "catalog/songrow.h"
#include "catalog/texts.h"
#include "rowcolumns.h"
#include "testprofile.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Gives all fields a value that differs from a default Song, so a field dropped on the way shows
// up. The flags are true for the same reason, and the title and source carry a quote, a backslash,
// a non-ASCII letter and a line break to exercise escaping.
Song everyField() {
    Song s;
    s.setId(std::numeric_limits<qint64>::max());
    s.setTitle(QStringLiteral("Title \"quoted\" \\ é"));
    s.setAuthor(QStringLiteral("Author"));
    s.setPath(QStringLiteral("songs/a.mp3"));
    s.setImg(QStringLiteral("images/a.jpg"));
    s.setDur(61);
    s.setLen(QStringLiteral("1:01"));
    s.setCat(QStringLiteral("unreleased"));
    s.setEra(QStringLiteral("alpha beta"));
    s.setCreated(QStringLiteral("2021-04-01T10:00:00+00:00"));
    s.setPlays(-3);
    s.setProd(QStringLiteral("P · Q"));
    s.setEng(QStringLiteral("E"));
    s.setLoc(QStringLiteral("L"));
    s.setRec(QStringLiteral("Jan 1, 2020"));
    s.setRel(QStringLiteral("Feb 2, 2020"));
    s.setPrev(QStringLiteral("Mar 3, 2020"));
    s.setLeaked(QStringLiteral("Apr 4, 2020"));
    s.setLeakType(QStringLiteral("Snippet"));
    s.setUp(QStringLiteral("U"));
    s.setSrc(QStringLiteral("S\nline"));
    s.setAlt({QStringLiteral("one"), QStringLiteral("two")});
    s.setDisp(QStringLiteral("D"));
    s.setSub(QStringLiteral("raw"));
    s.setLyr(true);
    s.setWt(true);
    s.setEst(true);
    s.setNm(QStringLiteral("Title"));
    s.setQ(QStringLiteral("title quoted e one two"));
    s.setEraKey(QStringLiteral("Alpha Beta"));
    return s;
}

// Leaves the optional texts null, which the writer omits, while required texts that are null are
// written as empty strings.
Song requiredOnly() {
    Song s;
    s.setId(-7);
    s.setCat(QStringLiteral("misc"));
    return s;
}

QByteArray written(const Song &s) {
    json::Writer w;
    writeSong(w, s);
    return w.bytes();
}

// A song read as the catalog file reads it: the one song of a file.
std::optional<Song> read(const QByteArray &bytes) {
    // A decoding failure and a song count other than one both come back as nullopt, so callers
    // can't tell them apart. Empty bytes, for instance, make a valid file with no songs and still
    // give nullopt.
    const auto cache = decodeCatalogCache("{\"fetched\":0,\"songs\":[" + bytes + "]}");
    if (!cache || cache->songs.size() != 1) return std::nullopt;
    return cache->songs.first();
}

// A written song with one key's value replaced (or the key removed when value is empty).
QByteArray withKey(const QByteArray &key, const QByteArray &value) {
    // The elements copied in the loop are views into this parsed document, so it has to live until
    // the loop is done.
    const auto doc = json::parse(written(everyField()));
    json::Writer w;
    w.startObject();
    const json::Object object = doc->root.get_object().value();
    for (auto [k, v] : object) {
        // A key the song doesn't have matches nothing, and the song is then copied as it was.
        if (k != std::string_view(key.constData(), size_t(key.size()))) {
            w.key(k).element(v);
        } else if (!value.isEmpty()) {
            // The value must itself be valid JSON, as the result is used unchecked: a text needs
            // its own quotes, so x is passed as "x".
            const auto replacement = json::parse(value);
            w.key(k).element(replacement->root);
        }
    }
    w.endObject();
    return w.bytes();
}

} // namespace

class TestSongJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installTestProfile(); }

    void roundTripKeepsEveryField_data() {
        QTest::addColumn<bool>("full");
        QTest::newRow("optionals present") << true;
        QTest::newRow("optionals absent") << false;
    }
    void roundTripKeepsEveryField() {
        QFETCH(bool, full);
        const Song song = full ? everyField() : requiredOnly();
        const QByteArray bytes = written(song);
        const auto back = read(bytes);
        QVERIFY2(back, bytes.constData());
        QVERIFY2(back->sameFields(song), bytes.constData());
        // Writing the decoded song again must give identical bytes, which also pins the key order
        // and keeps absent texts absent.
        QCOMPARE(written(*back), bytes);
    }

    // The catalog file decoder shares repeating texts between songs; every song must still
    // come back with its own values.
    void catalogFileRoundTripKeepsEverySong() {
        Song second = everyField();
        second.setId(7);
        second.setAuthor(QStringLiteral("someone else"));
        second.setEra(QStringLiteral("another era"));
        second.setCat(QStringLiteral("stems"));
        // The sparse song stands between two full ones, so an optional text carried over from a
        // neighbour would appear where none belongs. The first song returns at the end to check
        // that texts shared earlier can be reused.
        const QList<Song> songs{everyField(), requiredOnly(), second, everyField()};
        const auto back = decodeCatalogCache(encodeCatalogCache(CatalogCache{42.5, songs}));
        QVERIFY(back);
        QCOMPARE(back->fetched, 42.5);
        QCOMPARE(back->songs.size(), songs.size());
        for (qsizetype i = 0; i < songs.size(); ++i)
            QVERIFY2(back->songs.at(i).sameFields(songs.at(i)), qPrintable(QString::number(i)));
    }

    // A fetch time is read back as written, however the number is spelt.
    void fetchTimesReadBackAsWritten_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<double>("fetched");
        QTest::newRow("long decimal") << QByteArray("101192772000000000.0") << 101192772000000000.0;
        QTest::newRow("exponent") << QByteArray("101192772e9") << 101192772e9;
        // This is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one; the
        // nearest double is 2^64. Together with the next row it covers fetch times spelt as
        // integers rather than decimals.
        QTest::newRow("past int64") << QByteArray("18446744073709551615") << 18446744073709551615.0;
        QTest::newRow("int64 minimum") << QByteArray("-9223372036854775808") << -9223372036854775808.0;
        QTest::newRow("small fraction") << QByteArray("1e-7") << 1e-7;
        QTest::newRow("plain seconds") << QByteArray("1700000000.25") << 1700000000.25;
    }

    void fetchTimesReadBackAsWritten() {
        QFETCH(QByteArray, number);
        QFETCH(double, fetched);
        const auto back = decodeCatalogCache("{\"fetched\":" + number + ",\"songs\":[]}");
        QVERIFY(back);
        QCOMPARE(back->fetched, fetched);
    }

    void absentOptionalsAreLeftOut() {
        const QByteArray bytes = written(requiredOnly());
        // The literal pins the key order and the compact form without spaces, so a change to
        // either in the writer fails here.
        QCOMPARE(
            bytes,
            QByteArray("{\"id\":-7,\"title\":\"\",\"author\":\"\",\"path\":\"\",\"dur\":0,\"cat\":\"misc\","
                       "\"plays\":0,\"alt\":[],\"lyr\":false,\"wt\":false,\"est\":false,\"nm\":\"\","
                       "\"q\":\"\"}"));
    }

    void sameFieldsSeesEveryField() {
        // Change each field in turn through the JSON form; every change must be noticed.
        const Song base = everyField();
        // Each value is JSON text and has to differ from what everyField sets, or the change would
        // go unnoticed: the flags turn false, and alt loses its second entry.
        const QList<QPair<QByteArray, QByteArray>> changes = {
            {"id", "1"},       {"title", "\"x\""},   {"author", "\"x\""},   {"path", "\"x\""},
            {"img", "\"x\""},  {"dur", "2"},         {"len", "\"x\""},      {"cat", "\"x\""},
            {"era", "\"x\""},  {"created", "\"x\""}, {"plays", "2"},        {"prod", "\"x\""},
            {"eng", "\"x\""},  {"loc", "\"x\""},     {"rec", "\"x\""},      {"rel", "\"x\""},
            {"prev", "\"x\""}, {"leaked", "\"x\""},  {"leakType", "\"x\""}, {"up", "\"x\""},
            {"src", "\"x\""},  {"alt", "[\"one\"]"}, {"disp", "\"x\""},     {"sub", "\"x\""},
            {"lyr", "false"},  {"wt", "false"},      {"est", "false"},      {"nm", "\"x\""},
            {"q", "\"x\""},    {"eraKey", "\"x\""},
        };
        QCOMPARE(changes.size(), 30); // one per field of Song
        for (const auto &[key, value] : changes) {
            const auto changed = read(withKey(key, value));
            QVERIFY2(changed, key.constData());
            QVERIFY2(!changed->sameFields(base), key.constData());
            QVERIFY(*changed == base || key == "id"); // identity is the id alone
        }
    }

    void rejectsMissingOrMistypedKeys_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        // These rows pass an empty value, which makes withKey drop the key altogether.
        for (const char *key :
             {"id", "title", "author", "path", "dur", "cat", "plays", "alt", "lyr", "wt", "est", "nm", "q"})
            QTest::addRow("missing %s", key) << QByteArray(key) << QByteArray();
        QTest::newRow("id as text") << QByteArray("id") << QByteArray("\"1\"");
        QTest::newRow("id fractional") << QByteArray("id") << QByteArray("1.5");
        // A valid JSON integer, 2^64 - 1, yet too large for the qint64 id; it must be refused
        // rather than wrapped to -1.
        QTest::newRow("id above signed range") << QByteArray("id") << QByteArray("18446744073709551615");
        QTest::newRow("dur null") << QByteArray("dur") << QByteArray("null");
        QTest::newRow("plays bool") << QByteArray("plays") << QByteArray("true");
        QTest::newRow("title number") << QByteArray("title") << QByteArray("3");
        QTest::newRow("cat null") << QByteArray("cat") << QByteArray("null");
        QTest::newRow("alt text") << QByteArray("alt") << QByteArray("\"one\"");
        QTest::newRow("alt with a number") << QByteArray("alt") << QByteArray("[\"one\",2]");
        QTest::newRow("lyr number") << QByteArray("lyr") << QByteArray("1");
        QTest::newRow("est text") << QByteArray("est") << QByteArray("\"true\"");
        QTest::newRow("optional img number") << QByteArray("img") << QByteArray("5");
        // An optional key may be left out, but once present it must hold a text; null doesn't
        // count as absent.
        QTest::newRow("optional era null") << QByteArray("era") << QByteArray("null");
        QTest::newRow("optional eraKey object") << QByteArray("eraKey") << QByteArray("{}");
    }
    void rejectsMissingOrMistypedKeys() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        // Control case: the same rewriting with no key changed must be accepted, so a refusal
        // below comes from the altered key.
        QVERIFY(read(withKey("nothing", {})));
        const QByteArray bytes = withKey(key, value);
        QVERIFY2(!read(bytes), bytes.constData());
    }

    // The file is read lazily, value by value; whatever a whole parse refuses must still make the
    // whole file fail, wherever the damage sits.
    void damagedCatalogFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        Song second = everyField();
        second.setId(8);
        const QByteArray file = encodeCatalogCache(CatalogCache{42.5, {everyField(), second}});
        // Points just past the opening brace of the first song, which is why the inserted pieces
        // end in a comma. The intact second song shows that one bad song is enough to refuse the
        // file.
        const qsizetype song = file.indexOf("{\"id\"") + 1;
        const auto inSong = [&](const QByteArray &what) { return QByteArray(file).insert(song, what); };
        const auto inRoot = [&](const QByteArray &what) { return QByteArray(file).insert(1, what); };
        QTest::newRow("unknown key, array missing a comma") << inSong("\"later\":[1 2],");
        QTest::newRow("unknown key, broken literal") << inSong("\"later\":tru,");
        // Well formed as JSON grammar, but beyond the largest double, about 1.8e308.
        QTest::newRow("unknown key, number out of range") << inSong("\"later\":1e400,");
        QTest::newRow("unknown key, integer beyond 64 bits") << inSong("\"later\":123456789012345678901,");
        QTest::newRow("unknown key, bad escape") << inSong("\"later\":\"\\q\",");
        QTest::newRow("unknown key, half a surrogate pair") << inSong("\"later\":\"\\ud800\",");
        // 1100 levels go past simdjson's default depth limit of 1024.
        QTest::newRow("unknown key, nested too deep")
            << inSong("\"later\":" + QByteArray(1100, '[') + QByteArray(1100, ']') + ",");
        QTest::newRow("unknown key in the root, object missing a colon") << inRoot("\"later\":{\"a\" 1},");
        QTest::newRow("unknown key, bad escape in a key") << inSong("\"la\\qter\":1,");
        QTest::newRow("repeated key, second value broken") << inSong("\"id\":1,\"id\":[1,,2],");
        // Removes the closing brace of the root, adds a second songs key with a broken array, and
        // closes the root again.
        QTest::newRow("repeated root key, second value broken") << file.chopped(1) + ",\"songs\":[{]}";
        QTest::newRow("trailing garbage") << file + " x";
        QTest::newRow("trailing closing brace") << file + "}";
        QTest::newRow("cut after a song") << file.chopped(2);
        // Ten bytes from the key's opening quote cover "path", the colon, the opening quote of the
        // value and two letters, so the file ends after "so".
        QTest::newRow("cut inside a text") << file.left(file.indexOf("\"path\"") + 10);
    }
    void damagedCatalogFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QVERIFY2(!decodeCatalogCache(bytes), bytes.left(300).constData());
    }

    void unknownKeysAreIgnored() {
        QByteArray bytes = written(everyField());
        // Position 1 is just inside the song's opening brace. The value is nested, so the decoder
        // has to step over a whole object and not just a single token.
        bytes.insert(1, "\"future\":{\"a\":[1]},");
        const auto back = read(bytes);
        QVERIFY(back);
        QVERIFY(back->sameFields(everyField()));
    }

    // Random and truncated rows must never crash the decoders, and whatever a row becomes
    // must survive the trip through the catalog copy unchanged.
    void randomAndTruncatedInputNeverCrashes() {
        // The fixed seed makes a failing row come back on the next run. Adding or reordering draws
        // changes all the rows that follow.
        QRandomGenerator rng(20241213);
        QList<QByteArray> keys;
        for (const char *column : rowColumns)
            keys.append(column);
        keys += {
            "dur",
            "cat",
            "plays",
            "lyr",
            "nm",
            "q",
            "sub",
            "eraKey",
            "x",
        };
        // The pieces are spliced between quotes as they are, so they must already be in JSON's
        // escaped form. The surrogate pair is kept as one piece because half of it would make the
        // text invalid.
        const QList<QByteArray> pieces = {
            "2020-01-31", "Released:",
            "\\n",        "\\r\\n",
            " ",          "\\t",
            ".",          "[x]",
            "(v2)",       "(instrumental)",
            "stem",       "\\u00e9",
            "\\uff21",    "\\u00b7",
            "zorbex",     "ab",
            "-",          "+",
            "9",          "&",
            "'",          ",",
            ")",          "\\ud83c\\udfb5",
        };
        std::function<QByteArray(int)> value = [&](int depth) -> QByteArray {
            // Arrays and objects are draws 7 and 8. Deeper than level 2 only 0 to 6 can come up,
            // all plain values, so the recursion ends.
            switch (rng.bounded(depth > 2 ? 7 : 9)) {
            case 0:
                return "null";
            case 1:
                return rng.bounded(2) ? "true" : "false";
            case 2:
                return QByteArray::number(qint64(rng.generate64()));
            case 3:
                // The upper bound is exclusive, so exponents run from -5 to 329. From 309 on the
                // power overflows to infinity, which prints as something that isn't JSON, and the
                // row is dropped at the parse below.
                return QByteArray::number(rng.generateDouble() * std::pow(10.0, rng.bounded(-5, 330)), 'g',
                                          17);
            case 4:
                return QList<QByteArray>{"9223372036854775807", "-9223372036854775808", "1e308", "-0.0",
                                         "0"}[rng.bounded(5)];
            case 5:
            case 6: {
                QByteArray s = "\"";
                for (int n = rng.bounded(8); n > 0; --n)
                    s += pieces[rng.bounded(pieces.size())];
                return s + "\"";
            }
            case 7: {
                QByteArray a = "[";
                // Counting down lets n > 1 mean that another element follows, so the last one gets
                // no comma; zero elements give [].
                for (int n = rng.bounded(4); n > 0; --n)
                    a += value(depth + 1) + (n > 1 ? "," : "");
                return a + "]";
            }
            default: {
                QByteArray o = "{";
                for (int n = rng.bounded(4); n > 0; --n)
                    o +=
                        "\"" + keys[rng.bounded(keys.size())] + "\":" + value(depth + 1) + (n > 1 ? "," : "");
                return o + "}";
            }
            }
        };

        int decoded = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray row = "{";
            for (int n = rng.bounded(12); n > 0; --n)
                row += "\"" + keys[rng.bounded(keys.size())] + "\":" + value(0) + (n > 1 ? "," : "");
            row += "}";
            // Modes 0 and 3 leave the row whole, so about half the rows are undamaged. A row has
            // at least its two braces, so the bounds below are never zero and a truncated row
            // really loses something.
            const int mode = rng.bounded(4);
            if (mode == 1)
                row.truncate(rng.bounded(row.size()));
            else if (mode == 2)
                row[rng.bounded(row.size())] = char(rng.bounded(256));

            const auto doc = json::parse(row);
            json::Object object;
            // Rows that don't parse, or that damage turned into something other than an object,
            // end here and aren't counted.
            if (!doc || doc->root.get(object) != simdjson::SUCCESS) continue;
            ++decoded;
            const Song song = songFromRow(object, {1, 2, 3});
            // The results of these three calls and of the read that follows are ignored: they only
            // have to return for any song or bytes.
            isBlocked(song);
            isInstrumentalVariant(song);
            coverEra(song);
            read(row);
            const auto back = read(written(song));
            QVERIFY2(back, row.constData());
            QVERIFY2(back->sameFields(song), row.constData());
        }
        QVERIFY(decoded > 1000); // the generator must mostly produce rows, or the test proves little
    }
};

// Starts a QCoreApplication without a GUI, so nothing tested here may need QGuiApplication.
QTEST_GUILESS_MAIN(TestSongJson)
#include "test_songjson.moc"
