// Word timings attached to lyric lines: by time and by what the words spell.
#include "lyrics/wordmatch.h"

#include <QTest>

namespace {

// "hello@1 world@1.5": words starting then, each lasting 0.4 s.
QList<WordTiming> wordsFrom(const QString &listed) {
    QList<WordTiming> words;
    for (const QString &part : listed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString text = part.section(QLatin1Char('@'), 0, 0);
        const double s = part.section(QLatin1Char('@'), 1).toDouble();
        words.append({s, s + 0.4, text});
    }
    return words;
}

QString fitName(LRC::WordFit fit) {
    switch (fit) {
    case LRC::WordFit::NotALine:
        return QStringLiteral("notaline");
    case LRC::WordFit::NoWords:
        return QStringLiteral("none");
    case LRC::WordFit::Matched:
        return QStringLiteral("matched");
    case LRC::WordFit::Mismatched:
        return QStringLiteral("mismatched");
    case LRC::WordFit::BuiltFromWords:
        return QStringLiteral("built");
    case LRC::WordFit::Unplaced:
        return QStringLiteral("unplaced");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new one isn't handled here.
    return {};
}

// One entry per line: "fit time [words]", "_" for no time.
QString describe(const LRC::WordAttachment &attached) {
    QStringList out;
    // Lines and fits are parallel: entry i of fits belongs to line i, so fits must be at least as
    // long as lines.
    for (qsizetype i = 0; i < attached.parsed.lines.size(); ++i) {
        const LRC::Line &line = attached.parsed.lines.at(i);
        // Ten significant digits with 'g' drop trailing zeros and hide floating-point residue, so
        // 1.0 prints as "1" and 1.5 + 0.4 as "1.9".
        QString entry = fitName(attached.fits.at(i)) + QLatin1Char(' ') +
                        (line.t ? QString::number(*line.t, 'g', 10) : QStringLiteral("_"));
        // Brackets appear only when the optional is set, so a line given an empty list would show
        // " []" and one given none shows nothing.
        if (line.words) {
            QStringList texts;
            for (const WordTiming &word : *line.words)
                texts << word.text;
            entry += QStringLiteral(" [") + texts.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        out << entry;
    }
    return out.join(QLatin1String(" | "));
}

} // namespace

// Qt Test pairs attach_data() with attach() by name and runs attach() once for each row, fetching
// columns by the names declared there.
class TestWordMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void attach_data() {
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QString>("expected");

        QTest::newRow("exact") << "[00:01.00]Hello world\n[00:05.00]Second line"
                               << "hello@1 world@1.5 second@5 line@5.5" << true
                               << "matched 1 [hello world] | matched 5 [second line]";
        // Comparison ignores case, accents and punctuation, yet the attached words keep the
        // spelling they came with.
        QTest::newRow("punctuation, case and accents")
            << "[00:01.00]Héllo, World!"
            << "HELLO@1 world...@1.5" << true << "matched 1 [HELLO world...]";
        QTest::newRow("a word missing at the start")
            << "[00:01.00]oh hello world"
            << "hello@1 world@1.5" << true << "matched 1 [hello world]";
        QTest::newRow("a word extra at the end")
            << "[00:01.00]hello world"
            << "hello@1 world@1.5 yeah@1.9" << true << "matched 1 [hello world yeah]";
        // Unlike the gaps at either edge above, a gap in the middle rejects the line, which then
        // carries no words.
        QTest::newRow("a word missing inside") << "[00:01.00]hello big world"
                                               << "hello@1 world@1.5" << true << "mismatched 1";
        QTest::newRow("one word each, different") << "[00:01.00]hello"
                                                  << "goodbye@1" << true << "mismatched 1";
        // Words go to lines by time first: 2 and 2.5 lie between 1 and 5, so they count for the
        // first line even though they spell the second.
        QTest::newRow("the words of the next line, early")
            << "[00:01.00]first part\n[00:05.00]second part"
            << "second@2 part@2.5" << true << "mismatched 1 | none 5";
        QTest::newRow("one bad line leaves the rest")
            << "[00:01.00]one two\n[00:03.00]three four\n[00:05.00]five six"
            << "one@1 two@1.5 three@3 wrong@3.5 five@5 six@5.5" << true
            << "matched 1 [one two] | mismatched 3 | matched 5 [five six]";
        // The line stays at 1 rather than moving by the 500 ms, so the word at 0.5 falls before it
        // and is left out.
        QTest::newRow("offset tag: both sides in the archive's time")
            << "[offset:+500]\n[00:01.00]hello world"
            << "early@0.5 hello@1.2 world@1.6" << true << "matched 1 [hello world]";
        // The empty line at 5 still closes the one before it, so "hum" at 5.5 isn't added to "la
        // la".
        QTest::newRow("headers and pauses take no words")
            << "[00:01.00][Chorus]\n[00:02.00]la la\n[00:05.00]"
            << "la@2 la@2.5 hum@5.5" << true << "notaline 1 | matched 2 [la la] | notaline 5";
        QTest::newRow("a repeated line, each time its own words")
            << "[00:01.00][00:10.00]hey there"
            << "hey@1 there@1.5 hey@10 there@10.5" << true
            << "matched 1 [hey there] | matched 10 [hey there]";
        QTest::newRow("no words at all") << "[00:01.00]hello\n[00:03.00][Bridge]"
                                         << "" << true << "none 1 | notaline 3";

        QTest::newRow("untimed, spelled line by line") << "Hello world\nSecond line"
                                                       << "hello@1 world@1.5 second@4 line@4.5" << true
                                                       << "built 1 [hello world] | built 4 [second line]";
        // The unspelled line takes the end of the last word placed before it: 1.5 + 0.4 = 1.9.
        QTest::newRow("untimed, a line no words spell")
            << "hello world\nnot sung\nsecond line"
            << "hello@1 world@1.5 second@4 line@4.5" << true
            << "built 1 [hello world] | unplaced 1.9 | built 4 [second line]";
        // The line starts at its own first word, 1, and not at the first word in the list, 0.
        QTest::newRow("untimed, a count-in skipped")
            << "hello world"
            << "one@0 two@0.5 hello@1 world@1.5" << true << "built 1 [hello world]";
        // With no line spelled there is no time to borrow, so the lines keep none and the result
        // stays untimed.
        QTest::newRow("untimed, nothing spelled stays untimed")
            << "abc\ndef"
            << "xyz@1" << false << "unplaced _ | unplaced _";
        QTest::newRow("untimed, no words") << "abc\n[Chorus]"
                                           << "" << false << "none _ | notaline _";
    }

    void attach() {
        QFETCH(QString, lyrics);
        QFETCH(QString, words);
        QFETCH(bool, timed);
        QFETCH(QString, expected);
        const LRC::ParseResult parsed = LRC::parse(lyrics);
        // An empty column stands for no word list at all (nullopt), not for a list with nothing in
        // it.
        const std::optional<QList<WordTiming>> given =
            words.isEmpty() ? std::nullopt : std::optional(wordsFrom(words));
        const LRC::WordAttachment attached = LRC::attachWords(parsed, given);
        QCOMPARE(describe(attached), expected);
        QCOMPARE(attached.parsed.timed, timed);
        // The offset is passed through unchanged, neither applied nor cleared by attaching.
        QCOMPARE(attached.parsed.offsetMs, parsed.offsetMs);
    }

    // What the view gets: matched lines carry their words lower-cased and end with the last one.
    void itemsCarryTheirWords() {
        const LRC::WordAttachment attached =
            LRC::attachWords(LRC::parse(QStringLiteral("[00:01.00]Hello World\n[00:04.00]no words here")),
                             wordsFrom(QStringLiteral("Hello@1 World@1.5")));
        const QList<LyricItem> items = LRC::makeItems(attached.parsed.lines, attached.parsed.timed);
        QCOMPARE(items.size(), 2);
        // Checked before the optional is dereferenced below; a failed check leaves the test
        // function at once.
        QVERIFY(items.at(0).words);
        QCOMPARE(items.at(0).words->size(), 2);
        QCOMPARE(items.at(0).words->at(1).text, QStringLiteral("world"));
        // The end comes from the last word, 1.5 + 0.4, and not from the next line's start at 4.
        QCOMPARE(items.at(0).end, 1.9);
        QVERIFY(!items.at(1).words);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWordMatch)
#include "test_wordmatch.moc"
