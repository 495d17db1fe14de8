/*
 * Checks the text rules applied to song fields: credits, dates, display names, search keys, era
 * names, alternative titles, blocked words, instrumental variants, cover eras and category
 * lookups. Most tests are tables in which a _data function lists inputs with expected results and
 * its partner calls the rule once per row. An optional string separates "no value" from an empty
 * text, and rules that work on a whole Song get one built with just the fields they need. The era
 * names, aliases and blocked word used in the tables are expected to hold once the test profile is
 * installed, which happens before the first test.
 */
#include "catalog/categories.h"
#include "catalog/texts.h"
#include "testprofile.h"

#include <QTest>

using OptText = std::optional<QString>;
// Table columns and QFETCH pass values through Qt's type system, which needs both types
// registered. The macro specialises a Qt template, so it has to stay at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(Song)

namespace {

const OptText absent = std::nullopt;
// Takes a UTF-16 literal so that characters such as the middle dot arrive unchanged. The result
// holds a value even for an empty literal and so never equals absent.
OptText text(const char16_t *s) {
    return QString::fromUtf16(s);
}

// The starting fields don't contain the blocked word, and setup runs last so that it can overwrite
// them. The parameter is a plain function pointer: a lambda with captures won't convert to it.
Song songWith(void (*setup)(Song &)) {
    Song s;
    s.setTitle(QStringLiteral("Plain Title"));
    s.setAuthor(QStringLiteral("Someone"));
    s.setCat(QStringLiteral("unreleased"));
    setup(s);
    return s;
}

} // namespace

class TestTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installTestProfile(); }

    void creditText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<OptText>("expected");
        QTest::newRow("single name") << QStringLiteral("  Ann ") << text(u"Ann");
        QTest::newRow("crlf between names") << QStringLiteral("Ann\r\nBob") << text(u"Ann · Bob");
        QTest::newRow("spaced empty line") << QStringLiteral("Ann  \n \n  Bob") << text(u"Ann · Bob");
        // A lone carriage return separates names just as a line feed does.
        QTest::newRow("three lines") << QStringLiteral("A\nB\rC") << text(u"A · B · C");
        QTest::newRow("dots at the ends") << QStringLiteral("· Ann ·\n") << text(u"Ann");
        // Dots are stripped from the ends of a line, not from within it, so text that is already
        // joined comes through unchanged.
        QTest::newRow("inner dot kept") << QStringLiteral("Ann · Bob") << text(u"Ann · Bob");
        QTest::newRow("tab inside a line kept") << QStringLiteral("Ann\tBob") << text(u"Ann\tBob");
        QTest::newRow("only breaks") << QStringLiteral(" \n\r\n ") << absent;
        // Stripping dots and spaces from both ends leaves nothing, and a credit with nothing left
        // is absent rather than empty.
        QTest::newRow("only dots") << QStringLiteral("· ·") << absent;
        QTest::newRow("empty") << QString() << absent;
    }
    void creditText() {
        QFETCH(QString, input);
        QFETCH(OptText, expected);
        // The leading colons are needed: the test slot has the same name as the function under
        // test, and inside the class the plain name would find the slot. The other tests named
        // after their function do the same.
        QCOMPARE(::creditText(input), expected);
    }

    void dateListText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<OptText>("expected");
        QTest::newRow("iso date") << QStringLiteral("2020-01-31") << text(u"Jan 31, 2020");
        // The outer white space goes first, which brings the date to the start, and the time after
        // it is then dropped.
        QTest::newRow("time stamp") << QStringLiteral(" 2019-03-05T12:00:00Z\n") << text(u"Mar 5, 2019");
        QTest::newRow("bad month") << QStringLiteral("2020-13-01") << text(u"2020-13-01");
        QTest::newRow("free text") << QStringLiteral("Summer 2019") << text(u"Summer 2019");
        QTest::newRow("single line loses trailing dots")
            << QStringLiteral("Late 2019..") << text(u"Late 2019");
        QTest::newRow("labels, dots, duplicates")
            << QStringLiteral("Released:\n2020-01-31.\n2020-01-31") << text(u"Jan 31, 2020");
        // Labels match without regard to case, with or without a colon, and with a space before
        // it. Four of the five lines are labels, so one date remains.
        QTest::newRow("labels any case, spaced colon")
            << QStringLiteral("FIRST TEASED :\n  Teased\nPreviewed:\nadded\n2018-07-04")
            << text(u"Jul 4, 2018");
        // A label is dropped if it fills its line. Here "2018" follows it, and removing the line
        // would lose that year.
        QTest::newRow("label with content is kept")
            << QStringLiteral("Leaked: 2018\n2019-01-02") << text(u"Leaked: 2018 · Jan 2, 2019");
        QTest::newRow("33 characters starting with a date")
            << QStringLiteral("2020-01-31 and some words to pad it") << text(u"Jan 31, 2020");
        // A mix of line endings: a CRLF pair, then a lone carriage return. The middle line is a
        // tab and three dots, is stripped to nothing and leaves no empty entry between the
        // separators.
        QTest::newRow("dots and spaces stripped per line")
            << QStringLiteral("Early 2017 ..\r\n\t...\rMid 2017") << text(u"Early 2017 · Mid 2017");
        // When all the lines are labels no date is left, and the result is absent, not the
        // original text.
        QTest::newRow("only labels") << QStringLiteral("Recorded:\nDate") << absent;
        QTest::newRow("blank") << QStringLiteral(" \n\t ") << absent;
    }
    void dateListText() {
        QFETCH(QString, input);
        QFETCH(OptText, expected);
        QCOMPARE(::dateListText(input), expected);
    }

    void isoDateText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The day is written as a number, so "05" loses its zero.
        QTest::newRow("date") << QStringLiteral("2019-03-05") << QStringLiteral("Mar 5, 2019");
        // The date is taken from the leading characters as written. The time and the zone offset
        // play no part, so no conversion can move it to another day.
        QTest::newRow("tail ignored")
            << QStringLiteral("2019-12-25T23:59:59+09:00") << QStringLiteral("Dec 25, 2019");
        // Parts are expected at fixed positions, with two digits for month and day. A shorter text
        // can't be cut that way and comes back as it was.
        QTest::newRow("too short") << QStringLiteral("2019-3-5") << QStringLiteral("2019-3-5");
        // The month has to be 1 to 12 to have a name. Zero, like the 13 in the date list table,
        // returns the input.
        QTest::newRow("month zero") << QStringLiteral("2019-00-05") << QStringLiteral("2019-00-05");
        QTest::newRow("month not digits") << QStringLiteral("2019-xx-05") << QStringLiteral("2019-xx-05");
        // An unreadable day doesn't bring the input back as an unreadable month does: it counts as
        // 0.
        QTest::newRow("day not digits") << QStringLiteral("2019-02-xx") << QStringLiteral("Feb 0, 2019");
    }
    void isoDateText() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::isoDateText(input), expected);
    }

    void displayName_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral(" Plain ") << QStringLiteral("Plain");
        // The bracket group and the version go first, which leaves spaces before the comma; those
        // are then closed up to give "Word, Second".
        QTest::newRow("every step") << QStringLiteral("Word [x] (v2) , Second")
                                    << QStringLiteral("Word, Second");
        QTest::newRow("dotted version any case") << QStringLiteral("Song (V1.2.3)") << QStringLiteral("Song");
        // The parentheses stay because their content isn't a version, but the space before the
        // closing one is removed.
        QTest::newRow("other parentheses kept")
            << QStringLiteral("Song (feat. Someone )") << QStringLiteral("Song (feat. Someone)");
        // A group needs something between the brackets to be removed.
        QTest::newRow("empty brackets kept") << QStringLiteral("Song []") << QStringLiteral("Song []");
        QTest::newRow("only a bracket group")
            << QStringLiteral("\t[Snippet] ") << QStringLiteral("[Snippet]");
        QTest::newRow("line breaks collapse") << QStringLiteral("A \n B") << QStringLiteral("A B");
        // The letter v marks a version. A bare number in parentheses may belong to the title and
        // stays.
        QTest::newRow("version without v kept") << QStringLiteral("Song (2)") << QStringLiteral("Song (2)");
    }
    void displayName() {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(::displayName(title), expected);
    }

    void searchKey_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accents fold") << QStringLiteral("Café Ünïcode Ñ") << QStringLiteral("cafe unicode n");
        // Full-width letters and digits are folded to their ordinary forms before the lower-casing
        // shows, so "ＡＢＣ１２" can be found by typing abc12.
        QTest::newRow("full width") << QStringLiteral("ＡＢＣ１２") << QStringLiteral("abc12");
        QTest::newRow("keeps & and '") << QStringLiteral("Tom & Jerry's") << QStringLiteral("tom & jerry's");
        QTest::newRow("trailing full stop") << QStringLiteral("The End.") << QStringLiteral("the end");
        // A title made of separators alone has an empty key, not a single space.
        QTest::newRow("only dashes") << QStringLiteral("---") << QString();
        QTest::newRow("runs become one space") << QStringLiteral("  a -- (b)  ") << QStringLiteral("a b");
        // The sharp s has no accent to strip and no plain base letter, so it is treated like
        // punctuation and splits the word. A search for "strasse" wouldn't equal this key.
        QTest::newRow("unfoldable letters separate") << QStringLiteral("Straße") << QStringLiteral("stra e");
        QTest::newRow("empty") << QString() << QString();
    }
    void searchKey() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::searchKey(input), expected);
    }

    void eraKeyFor_data() {
        QTest::addColumn<OptText>("era");
        QTest::addColumn<OptText>("expected");
        QTest::newRow("absent") << absent << absent;
        // A blank era counts as no era, so callers don't get an empty key.
        QTest::newRow("blank") << text(u" \t ") << absent;
        QTest::newRow("alias") << text(u"AB") << text(u"Alpha Beta");
        QTest::newRow("case and spaces") << text(u"\t aLPHA bETA  ") << text(u"Alpha Beta");
        QTest::newRow("qualified alias") << text(u"Alpha Beta (Deluxe)") << text(u"Alpha Beta");
        // Outer spaces are trimmed but inner runs are not collapsed. With two spaces the text
        // matches no known name and is returned as it stands.
        QTest::newRow("inner spaces matter") << text(u"alpha  beta") << text(u"alpha  beta");
        QTest::newRow("unknown keeps case") << text(u"  Lost Tapes ") << text(u"Lost Tapes");
        QTest::newRow("known name, other case") << text(u"GAMMA rays ") << text(u"Gamma Rays");
        // Known names are matched without regard to case even when no alias leads to them.
        QTest::newRow("known name without alias") << text(u"delta") << text(u"Delta");
    }
    void eraKeyFor() {
        QFETCH(OptText, era);
        QFETCH(OptText, expected);
        QCOMPARE(::eraKeyFor(era), expected);
    }

    void altTitlesTriesCandidatesInOrder() {
        // Candidates by index: 0 an empty array, 1 a padded text, 2 a mixed array, 3 a bare
        // number, 4 an array holding null, 5 a text with just a tab. The calls below pick from
        // these by number, so a new entry belongs at the end.
        const auto doc = json::parse(QByteArrayLiteral(
            "[[], \" one \", [\" a \", \"a\", 7, 2.5, true, null, \"\", [\"x\"]], 5, [null], \"\\t\"]"));
        QVERIFY(doc);
        const json::Array a = doc->root.get_array().value();
        // Wraps an element in an optional because a candidate may also be a missing column, passed
        // as nullopt.
        auto at = [&a](size_t i) { return std::optional<json::Element>(a.at(i).value()); };
        QCOMPARE(altTitles({at(0), at(1)}), QStringList{QStringLiteral("one")});
        // " a " is trimmed and then equals the second "a", so one stays. Numbers become text,
        // while true, null, the empty text and the nested array are skipped. Candidate 1 isn't
        // reached because this one gave titles.
        QCOMPARE(altTitles({at(2), at(1)}),
                 (QStringList{QStringLiteral("a"), QStringLiteral("7"), QStringLiteral("2.5")}));
        // None of the first three gives a title: nothing, a bare number and an array of null. A
        // number counts inside an array, as above, but not as a candidate by itself.
        QCOMPARE(altTitles({std::nullopt, at(3), at(4), at(1)}), QStringList{QStringLiteral("one")});
        QCOMPARE(altTitles({at(0), at(5)}), QStringList());
        QCOMPARE(altTitles({}), QStringList());
    }

    void blockedWordInAnyCheckedField_data() {
        QTest::addColumn<Song>("song");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("clean") << songWith([](Song &) {}) << false;
        QTest::newRow("title, other case")
            << songWith([](Song &s) { s.setTitle(QStringLiteral("ZorBex mix")); }) << true;
        // The word is found inside a longer one, with letters on both sides, so the check is for a
        // substring and not for whole words.
        QTest::newRow("author") << songWith([](Song &s) { s.setAuthor(QStringLiteral("azorbexz")); }) << true;
        QTest::newRow("path") << songWith([](Song &s) { s.setPath(QStringLiteral("songs/zorbex.mp3")); })
                              << true;
        QTest::newRow("img") << songWith([](Song &s) { s.setImg(QStringLiteral("ZORBEX.jpg")); }) << true;
        // The word is in img while path has none, and both hold characters outside ASCII. A check
        // that gives up on such text, or ends after path, would miss it.
        QTest::newRow("path and img beyond ASCII") << songWith([](Song &s) {
            s.setPath(QStringLiteral("café/mix.mp3"));
            s.setImg(QStringLiteral("→ zorBex.jpg"));
        }) << true;
        QTest::newRow("path beyond ASCII")
            << songWith([](Song &s) { s.setPath(QStringLiteral("café/ZorBex.mp3")); }) << true;
        QTest::newRow("prod") << songWith([](Song &s) { s.setProd(QStringLiteral("zorbex")); }) << true;
        QTest::newRow("eng") << songWith([](Song &s) { s.setEng(QStringLiteral("zorbex")); }) << true;
        QTest::newRow("up") << songWith([](Song &s) { s.setUp(QStringLiteral("zorbex")); }) << true;
        QTest::newRow("disp") << songWith([](Song &s) { s.setDisp(QStringLiteral("zorbex")); }) << true;
        QTest::newRow("src") << songWith([](Song &s) { s.setSrc(QStringLiteral("zorbex")); }) << true;
        QTest::newRow("loc") << songWith([](Song &s) { s.setLoc(QStringLiteral("zorbex")); }) << true;
        QTest::newRow("leakType") << songWith([](Song &s) { s.setLeakType(QStringLiteral("zorbex")); })
                                  << true;
        // The first entry is harmless, so the check has to go on past it.
        QTest::newRow("second alt") << songWith([](Song &s) {
            s.setAlt({QStringLiteral("fine"), QStringLiteral("Zorbex")});
        }) << true;
        QTest::newRow("fields not checked") << songWith([](Song &s) {
            // The setters share one signature, which lets their member pointers form a single
            // list. A setter with another parameter type can't be added here.
            for (auto set : {&Song::setEra, &Song::setRel, &Song::setCreated, &Song::setNm, &Song::setQ})
                (s.*set)(QStringLiteral("zorbex"));
        }) << false;
        QTest::newRow("word split") << songWith([](Song &s) { s.setTitle(QStringLiteral("zor bex")); })
                                    << false;
    }
    void blockedWordInAnyCheckedField() {
        QFETCH(Song, song);
        QFETCH(bool, blocked);
        QCOMPARE(isBlocked(song), blocked);
    }

    void instrumentalVariant_data() {
        QTest::addColumn<OptText>("sub");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << absent << QStringLiteral("Song") << false;
        QTest::newRow("sub any case") << text(u"Instrumental") << QStringLiteral("Song") << true;
        QTest::newRow("sub acapella") << text(u"acapella") << QStringLiteral("Song") << true;
        QTest::newRow("other sub") << text(u"masters") << QStringLiteral("Song") << false;
        QTest::newRow("parenthesised") << absent << QStringLiteral("Song (INSTRUMENTAL)") << true;
        QTest::newRow("bracketed a cappella") << absent << QStringLiteral("Song [a cappella] x") << true;
        // The opening and closing brackets need not be of the same kind.
        QTest::newRow("mixed brackets") << absent << QStringLiteral("Song {Vocals Only)") << true;
        QTest::newRow("raw vocal") << absent << QStringLiteral("Song (raw vocal)") << true;
        QTest::newRow("word without brackets") << absent << QStringLiteral("Song - instrumental") << false;
        // The phrase has to fill the brackets. The extra word "version" is enough to make this an
        // ordinary title.
        QTest::newRow("longer group") << absent << QStringLiteral("Song (instrumental version)") << false;
    }
    void instrumentalVariant() {
        QFETCH(OptText, sub);
        QFETCH(QString, title);
        QFETCH(bool, expected);
        Song s;
        // Song takes a QString, so an absent value is handed over as a null string.
        s.setSub(sub.value_or(QString()));
        s.setTitle(title);
        QCOMPARE(isInstrumentalVariant(s), expected);
    }

    void coverEra_data() {
        QTest::addColumn<QString>("cat");
        QTest::addColumn<OptText>("era");
        QTest::addColumn<OptText>("eraKey");
        QTest::addColumn<OptText>("expected");
        // The category is decisive here: the era key has a cover, as the next row shows, yet a
        // released song gets none.
        QTest::newRow("released never")
            << QStringLiteral("released") << text(u"ab") << text(u"Alpha Beta") << absent;
        QTest::newRow("era key with a cover")
            << QStringLiteral("misc") << absent << text(u"Alpha Beta") << text(u"Alpha Beta");
        QTest::newRow("no era") << QStringLiteral("misc") << absent << text(u"Nowhere") << absent;
        // The key "x" has no cover, which forces the search through the era text. A long alias may
        // stand anywhere in that text, in any case.
        QTest::newRow("long alias contained") << QStringLiteral("misc") << text(u"  The GAMMA RAYS sessions")
                                              << text(u"x") << text(u"Gamma Rays");
        // The search doesn't end at "delta" but goes on to "alpha", which leads to a cover.
        QTest::newRow("alias without cover skipped")
            << QStringLiteral("misc") << text(u"delta alpha") << text(u"x") << text(u"Alpha Beta");
        QTest::newRow("short alias equal")
            << QStringLiteral("misc") << text(u"GR") << text(u"x") << text(u"Gamma Rays");
        QTest::newRow("short alias then space")
            << QStringLiteral("misc") << text(u"gr outtakes") << text(u"x") << text(u"Gamma Rays");
        QTest::newRow("short alias then parenthesis")
            << QStringLiteral("misc") << text(u"ab(v2)") << text(u"x") << text(u"Alpha Beta");
        // Short aliases have a stricter rule, since two letters turn up inside ordinary words.
        // They must be the whole text, or stand at its start with a space or an opening
        // parenthesis next: "gr outtakes" matches, but in "grove" the next character is a letter.
        QTest::newRow("short alias inside a word")
            << QStringLiteral("misc") << text(u"grove") << text(u"x") << absent;
        QTest::newRow("short alias not at the start")
            << QStringLiteral("misc") << text(u"the gr") << text(u"x") << absent;
    }
    void coverEra() {
        QFETCH(QString, cat);
        QFETCH(OptText, era);
        QFETCH(OptText, eraKey);
        QFETCH(OptText, expected);
        Song s;
        s.setCat(cat);
        s.setEra(era.value_or(QString()));
        s.setEraKey(eraKey.value_or(QString()));
        QCOMPARE(::coverEra(s), expected);
    }

    void categoryLookups() {
        QStringList browse;
        for (const Cat &c : browseCats())
            browse << c.key;
        // The comparison covers the order as well as the set of keys.
        QCOMPARE(browse,
                 (QStringList{QStringLiteral("all"), QStringLiteral("unreleased"), QStringLiteral("released"),
                              QStringLiteral("sessions"), QStringLiteral("misc")}));
        // Two more than the browse list has. The key "stems" is one that catFor resolves although
        // browsing doesn't offer it.
        QCOMPARE(allCats().size(), 7);
        QCOMPARE(catFor(QStringLiteral("stems")).name, QStringLiteral("stems"));
        QCOMPARE(catFor(QStringLiteral("sessions")).name, QStringLiteral("studio sessions"));
        // Keys are compared with case, so "Stems" isn't found and gets misc, the same fallback as
        // a null key. Callers have to pass the key as it is stored.
        QCOMPARE(catFor(QStringLiteral("Stems")).key, QStringLiteral("misc"));
        QCOMPARE(catFor(QString()).key, QStringLiteral("misc"));
        QCOMPARE(sourceCategoryMap().value(QStringLiteral("recording_session")), QStringLiteral("sessions"));
        QCOMPARE(subcategoryLabels().value(QStringLiteral("session_edit")), QStringLiteral("session edit"));
    }
};

// This macro defines main(), so this test and the song row test have to be built as separate
// programs.
QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
