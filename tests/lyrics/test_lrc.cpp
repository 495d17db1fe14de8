/*
 * Checks the lyrics parser and the step that turns parsed lines into display items, by flattening
 * both results into short strings that a data row can spell out. Text goes through LRC::parse,
 * whose lines and timed flag then feed LRC::makeItems; the last test skips the parser and hands
 * makeItems lines built in code. The helpers at the top do the flattening, so their exact spacing
 * and number format are part of the expected strings below.
 */
#include "lyrics/lrc.h"

#include <QTest>

namespace {

// The 'g' format drops trailing zeros, so 12.50 prints as 12.5, and ten significant digits hide
// binary rounding in sums such as 4.99 + 5.5.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

// Besides making a carriage return readable in a failure message, this protects it: describe()
// trims its result, and trimmed() would strip a real trailing one.
QString visible(QString s) {
    return s.replace(u'\r', QLatin1String("\\r"));
}

// Keeps two states apart: no word list gives an empty string, while a list without words gives "
// {}".
QString wordsText(const std::optional<QList<WordTiming>> &words) {
    if (!words) return {};
    QStringList parts;
    for (const WordTiming &w : *words)
        parts << QStringLiteral("%1@%2-%3").arg(w.text, number(w.s), number(w.e));
    return QStringLiteral(" {") + parts.join(u' ') + u'}';
}

// One line per entry, "time kind text", "_" for no time; anything the parser must leave
// absent shows up as a suffix.
QString describe(const QList<LRC::Line> &lines) {
    QStringList out;
    for (const LRC::Line &l : lines) {
        // The multi-argument arg() fills the placeholders in one pass, so a percent sequence
        // inside the lyric text is not expanded again.
        QString s =
            QStringLiteral("%1 %2 %3").arg(l.t ? number(*l.t) : QStringLiteral("_"), l.kind, visible(l.text));
        if (l.words) s += QStringLiteral(" +words");
        if (l.end) s += QStringLiteral(" +end");
        // With empty text the pattern ends in a space; trimming it lets a row expect "60
        // instrumental".
        out << s.trimmed();
    }
    return out.join(QLatin1String(" | "));
}

// One item per entry, "kind start-end text".
QString describe(const QList<LyricItem> &items) {
    QStringList out;
    for (const LyricItem &i : items) {
        // The trim applies to the part before the words, so the space that opens wordsText()
        // survives. Dots have no text and shrink to "dots 0-10".
        out << QStringLiteral("%1 %2-%3 %4")
                       .arg(i.kind, i.t ? number(*i.t) : QStringLiteral("_"), number(i.end), visible(i.text))
                       .trimmed() +
                   wordsText(i.words);
    }
    return out.join(QLatin1String(" | "));
}

// Gives the nested braces in the rows a concrete list type, which then converts to the optional
// parameter of the line lambda.
QList<WordTiming> words(std::initializer_list<WordTiming> list) {
    return QList<WordTiming>(list);
}

} // namespace

class TestLrc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot first and then calls parsesTagsAndText() once per row. Column names
    // and types must match the QFETCH calls there.
    void parsesTagsAndText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("timed");

        QTest::newRow("one fraction digit")
            << QStringLiteral("[00:12.5]hello") << QStringLiteral("12.5 line hello") << true;
        QTest::newRow("colon before three digits")
            << QStringLiteral("[00:12:500]hello") << QStringLiteral("12.5 line hello") << true;
        QTest::newRow("two digits pad to tenths")
            << QStringLiteral("[00:12.50]x") << QStringLiteral("12.5 line x") << true;
        // The digits count as a decimal fraction, so the zero matters: 05 is five hundredths and
        // gives 12.05, not 12.5.
        QTest::newRow("leading zero fraction")
            << QStringLiteral("[00:12.05]x") << QStringLiteral("12.05 line x") << true;
        // 1 * 60 + 2 + 0.123 = 62.123.
        QTest::newRow("milliseconds")
            << QStringLiteral("[01:02.123]x") << QStringLiteral("62.123 line x") << true;
        QTest::newRow("no fraction, one-digit minute")
            << QStringLiteral("[0:05]x") << QStringLiteral("5 line x") << true;
        QTest::newRow("seconds not range-checked")
            << QStringLiteral("[00:75]x") << QStringLiteral("75 line x") << true;
        // A tag that does not fit the pattern is kept whole as text, not cut to three digits, and
        // the result is then untimed.
        QTest::newRow("four fraction digits stay text")
            << QStringLiteral("[00:12.5000]x") << QStringLiteral("_ line [00:12.5000]x") << false;
        QTest::newRow("three-digit minutes stay text")
            << QStringLiteral("[100:00]x") << QStringLiteral("_ line [100:00]x") << false;
        // Arabic-Indic digits for 01:02.5, so 60 + 2 + 0.5.
        QTest::newRow("other decimal digits")
            << QStringLiteral("[\u0660\u0661:\u0660\u0662.\u0665]x") << QStringLiteral("62.5 line x") << true;
        // The parser repeats the text for both tags and leaves 20 after 50; sorting happens in
        // makeItems.
        QTest::newRow("tags in order, unsorted across lines")
            << QStringLiteral("[00:10.00][00:50.00]chorus\n[00:20.00]verse")
            << QStringLiteral("10 line chorus | 50 line chorus | 20 line verse") << true;
        QTest::newRow("tag inside the text keeps inner spaces")
            << QStringLiteral("a [00:01.00] b") << QStringLiteral("1 line a  b") << true;
        // Two tags without text give one entry, not two.
        QTest::newRow("only tags: instrumental at the first tag")
            << QStringLiteral("[01:00.00][01:30.00]") << QStringLiteral("60 instrumental") << true;
        QTest::newRow("timed header")
            << QStringLiteral("[00:30.00][Bridge]") << QStringLiteral("30 header [Bridge]") << true;
        QTest::newRow("untimed header and line")
            << QStringLiteral("[Chorus]\nla la") << QStringLiteral("_ header [Chorus] | _ line la la")
            << false;
        QTest::newRow("digit first is no header")
            << QStringLiteral("[1st verse]") << QStringLiteral("_ line [1st verse]") << false;
        // The shape name:value alone does not make metadata; the name has to be a known one, as in
        // the next row, where upper case also matches.
        QTest::newRow("unknown tag name is a header")
            << QStringLiteral("[xx:yy]") << QStringLiteral("_ header [xx:yy]") << false;
        QTest::newRow("metadata lines produce nothing")
            << QStringLiteral("[ar:someone]\n[length: 03:20]\n[TI:Title]\n[00:01.00]a")
            << QStringLiteral("1 line a") << true;
        QTest::newRow("metadata with text after it is text")
            << QStringLiteral("[ar:someone] sings") << QStringLiteral("_ line [ar:someone] sings") << false;
        QTest::newRow("blanks trimmed, blank lines skipped")
            << QStringLiteral(" \t[00:01.00]\u00a0 hi\t\u3000\n\t\n\u2003\n\n") << QStringLiteral("1 line hi")
            << true;
        // A carriage return is not a blank: it stays in the text, yet tags before it still count.
        QTest::newRow("crlf endings")
            << QStringLiteral("[ar:x]\r\n[00:01.00]hello\r\n[Chorus]\r\n[00:02.00]\r\n")
            << QStringLiteral("1 line hello\\r | _ header [Chorus]\\r | 2 line \\r") << true;
        QTest::newRow("empty text") << QString() << QString() << false;
    }

    void parsesTagsAndText() {
        QFETCH(QString, text);
        QFETCH(QString, lines);
        QFETCH(bool, timed);
        // No row here has an offset tag, so the offset must stay 0 throughout.
        const LRC::ParseResult result = LRC::parse(text);
        QCOMPARE(describe(result.lines), lines);
        QCOMPARE(result.timed, timed);
        QCOMPARE(result.offsetMs, 0);
    }

    // The values are wrapped in qint64 because a row's data must have exactly the column's type.
    void readsOffset_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("offsetMs");

        QTest::newRow("plus sign") << QStringLiteral("[offset:+250]") << qint64(250);
        QTest::newRow("upper case, padded") << QStringLiteral("[OFFSET: -100 ]") << qint64(-100);
        QTest::newRow("tab padded") << QStringLiteral("[offset:\t42\t]") << qint64(42);
        QTest::newRow("fraction is no integer") << QStringLiteral("[offset:1.5]") << qint64(0);
        QTest::newRow("empty value") << QStringLiteral("[offset:]") << qint64(0);
        QTest::newRow("two signs") << QStringLiteral("[offset:+-5]") << qint64(0);
        // This is 2^63, one above the largest qint64; overflow gives 0 rather than a clamped
        // value. The next row, -2^63, still fits.
        QTest::newRow("too large") << QStringLiteral("[offset:9223372036854775808]") << qint64(0);
        QTest::newRow("most negative")
            << QStringLiteral("[offset:-9223372036854775808]") << std::numeric_limits<qint64>::min();
        QTest::newRow("later tag wins") << QStringLiteral("[offset:-100]\n[offset:300]") << qint64(300);
        // A value that cannot be read counts as 0 and still replaces the earlier 500.
        QTest::newRow("later bad tag resets") << QStringLiteral("[offset:500]\n[offset:abc]") << qint64(0);
        QTest::newRow("crlf") << QStringLiteral("[offset:120]\r\n") << qint64(120);
    }

    void readsOffset() {
        QFETCH(QString, text);
        QFETCH(qint64, offsetMs);
        const LRC::ParseResult result = LRC::parse(text);
        QCOMPARE(result.offsetMs, offsetMs);
        // An offset tag yields no line, even when its value is invalid.
        QVERIFY(result.lines.isEmpty());
        QVERIFY(!result.timed);
    }

    void buildsItems_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("items");

        // Without a later line to cut it, a line lasts 5.5 s, so 10 ends at 15.5. The gap from
        // there to 20 is 4.5 s and gets no dots, while 25.5 to 50 does. Items are also
        // lower-cased.
        QTest::newRow("multi-tag chorus with intro and gap dots")
            << QStringLiteral("[00:10.00][00:50.00]Chorus\n[00:20.00]Verse")
            << QStringLiteral("dots 0-10 | line 10-15.5 chorus | line 20-25.5 verse | dots 25.5-50 | "
                              "line 50-55.5 chorus");
        QTest::newRow("first line at 4.99 s: no intro")
            << QStringLiteral("[00:04.99]a") << QStringLiteral("line 4.99-10.49 a");
        // The 5 s limit for the intro is inclusive; 4.99 in the row above falls just short.
        QTest::newRow("first line at 5.0 s: intro")
            << QStringLiteral("[00:05.00]a") << QStringLiteral("dots 0-5 | line 5-10.5 a");
        QTest::newRow("next line cuts the end short")
            << QStringLiteral("[00:10.00]a\n[00:14.00]b")
            << QStringLiteral("dots 0-10 | line 10-14 a | line 14-19.5 b");
        // Gaps are measured from the end of the line, not its start: 21 - 15.5 = 5.5.
        QTest::newRow("gap of 5.5 s")
            << QStringLiteral("[00:10.00]a\n[00:21.00]b")
            << QStringLiteral("dots 0-10 | line 10-15.5 a | dots 15.5-21 | line 21-26.5 b");
        QTest::newRow("gap of exactly 5 s")
            << QStringLiteral("[00:10.00]a\n[00:20.50]b")
            << QStringLiteral("dots 0-10 | line 10-15.5 a | dots 15.5-20.5 | line 20.5-26 b");
        // 11.4 - 6.5 = 4.9, just below the limit.
        QTest::newRow("gap under 5 s") << QStringLiteral("[00:01.00]a\n[00:11.40]b")
                                       << QStringLiteral("line 1-6.5 a | line 11.4-16.9 b");
        // The intro and the instrumental stay separate items even though they touch at 60.
        QTest::newRow("instrumental up to the next line")
            << QStringLiteral("[01:00.00]\n[01:15.00]Back")
            << QStringLiteral("dots 0-60 | dots 60-75 | line 75-80.5 back");
        QTest::newRow("instrumental at the end lasts 8 s")
            << QStringLiteral("[00:01.00]a\n[01:00.00]")
            << QStringLiteral("line 1-6.5 a | dots 6.5-60 | dots 60-68");
        // The instrumental runs until 30, so no gap is left to fill, and a start at 0 needs no
        // intro.
        QTest::newRow("no gap dots after an instrumental")
            << QStringLiteral("[00:00.00]\n[00:30.00]a") << QStringLiteral("dots 0-30 | line 30-35.5 a");
        // The sort must be stable. The first of two lines at 2 is cut by the second and ends up
        // with zero length.
        QTest::newRow("sorted by time, ties keep file order")
            << QStringLiteral("[00:02.00]b\n[00:01.00]a\n[00:02.00]c")
            << QStringLiteral("line 1-2 a | line 2-2 b | line 2-7.5 c");
        // Once the text is timed, even a header with its own time is dropped, and it does not
        // count as a next line either: no dots lead up to 30.
        QTest::newRow("timed text drops headers and untimed lines")
            << QStringLiteral("[Chorus]\nplain\n[00:30.00][Bridge]\n[00:01.00]x")
            << QStringLiteral("line 1-6.5 x");
        QTest::newRow("only a timed header") << QStringLiteral("[00:30.00][Bridge]") << QString();
        // Untimed items have no start and an end of 0. The bracketed verse is a line, not a
        // header, so it keeps its brackets.
        QTest::newRow("untimed text keeps file order, no times, no dots")
            << QStringLiteral("[Chorus]\nHello World\n\n[1st Verse]\n[00:12.5000] Ä")
            << QStringLiteral("header _-0 chorus | line _-0 hello world | line _-0 [1st verse] | "
                              "line _-0 [00:12.5000] ä");
        // Only the outer pair goes, so "[[Outro]" keeps one bracket. The closing bracket is
        // removed even with a carriage return behind it.
        QTest::newRow("header brackets stripped once")
            << QStringLiteral("[[Outro]\n[Chorus]\r")
            << QStringLiteral("header _-0 [outro | header _-0 chorus\\r");
        QTest::newRow("unicode lower-casing")
            << QStringLiteral("[00:01.00]\u0130STANBUL \u039F\u0394\u039F\u03A3 \u03A3\u039F\u03A3.")
            << QStringLiteral("line 1-6.5 i\u0307stanbul \u03BF\u03B4\u03BF\u03C2 \u03C3\u03BF\u03C2.");
    }

    void buildsItems() {
        QFETCH(QString, text);
        QFETCH(QString, items);
        const LRC::ParseResult result = LRC::parse(text);
        QCOMPARE(describe(LRC::makeItems(result.lines, result.timed)), items);
    }

    // The parser never attaches words, but lines that carry them come from elsewhere.
    void linesWithWords_data() {
        QTest::addColumn<QList<LRC::Line>>("lines");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QString>("items");

        // Fills the fields in declaration order and leaves the line's own end empty, so the end
        // has to come from the words or the time.
        const auto line = [](std::optional<double> t, const char *text, std::optional<QList<WordTiming>> w) {
            return LRC::Line{t, QString::fromUtf8(text), QStringLiteral("line"), w, std::nullopt};
        };
        // The last word ends at 2.25, and 8 - 2.25 = 5.75 earns dots. With the default end of 6.5
        // the gap would be 1.5 and there would be none. Word texts are lower-cased too.
        QTest::newRow("end from the last word, gap measured from it")
            << QList<LRC::Line>{line(1, "Hi There",
                                     words({{1, 1.5, QStringLiteral("Hi")},
                                            {1.5, 2.25, QStringLiteral("There")}})),
                                line(8, "next", std::nullopt)}
            << true
            << QStringLiteral(
                   "line 1-2.25 hi there {hi@1-1.5 there@1.5-2.25} | dots 2.25-8 | line 8-13.5 next");
        // An end taken from words is not cut by the next line: the item runs to 9 although the
        // next starts at 3, so items may overlap.
        QTest::newRow("words past the next line")
            << QList<LRC::Line>{line(1, "Long", words({{1, 9, QStringLiteral("LONG")}})),
                                line(3, "b", std::nullopt)}
            << true << QStringLiteral("line 1-9 long {long@1-9} | line 3-8.5 b");
        // With no last word to read, the end is 1 + 5.5, yet the empty list is still passed on.
        QTest::newRow("empty word list falls back to the time")
            << QList<LRC::Line>{line(1, "a", QList<WordTiming>())} << true
            << QStringLiteral("line 1-6.5 a {}");
        // The words set the end to 3 even though the line has no start, unlike the 0 of other
        // untimed items.
        QTest::newRow("untimed line with words")
            << QList<LRC::Line>{line(std::nullopt, "a", words({{2, 3, QStringLiteral("A")}}))} << false
            << QStringLiteral("line _-3 a {a@2-3}");
    }

    void linesWithWords() {
        QFETCH(QList<LRC::Line>, lines);
        QFETCH(bool, timed);
        QFETCH(QString, items);
        QCOMPARE(describe(LRC::makeItems(lines, timed)), items);
    }
};

// Runs the tests on a QCoreApplication, so no display or GUI platform is needed.
QTEST_GUILESS_MAIN(TestLrc)
#include "test_lrc.moc"
