// Runs the fuzzing entry in the normal build: over the seed corpus, then over seeded random
// mutations of it for a bounded time.

#include "fakes/bytemutator.h"
#include "lyricsfuzz.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <functional>

namespace {

// Reads the seeds in name order, so that an index picks the same seed in each run over the same
// folder. A file that cannot be opened is skipped and a missing folder gives an empty list, which
// is why both callers check for emptiness.
QList<QByteArray> loadCorpus() {
    QList<QByteArray> seeds;
    const QDir dir(QStringLiteral(AURELIN_LYRICS_CORPUS));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) seeds.append(f.readAll());
    }
    return seeds;
}

// Pieces that steer mutations toward the tag grammar rather than plain noise.
const char *const tokens[] = {"[",        "]",          ":",        ".",
                              "\n",       "\r\n",       "\r",       "\t",
                              " ",        "[00:",       "[0:0",     ":5",
                              ".123",     "[01:02.50]", "[00:75]",  "[offset:",
                              "[ar:",     "[Chorus]",   "\xc2\xa0", "\xe3\x80\x80",
                              "\xd9\xa1", "\xce\xa3",   "\xc4\xb0", "\xe2\x80\xa8",
                              "\xff",     "0",          "9",        "+",
                              "-"};

// Makes a failing input fit on one line of the test log and lets it be rebuilt byte for byte: a
// newline shows as %0A and a percent sign as %25, while the characters common in tags stay
// readable.
QString printable(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toPercentEncoding(" []:.+-"));
}

} // namespace

class TestLyricsFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seedCorpusKeepsTheProperties() {
        const QList<QByteArray> seeds = loadCorpus();
        // With no seeds the loop below would pass without checking anything.
        QVERIFY(!seeds.isEmpty());
        for (const QByteArray &seed : seeds) {
            const QString broken = lyricsfuzz::check(seed);
            QVERIFY2(broken.isEmpty(), qPrintable(broken + QStringLiteral(" in ") + printable(seed)));
        }
    }

    void randomMutationsKeepTheProperties() {
        const QList<QByteArray> seeds = loadCorpus();
        QVERIFY(!seeds.isEmpty());
        // A fixed seed repeats the same sequence of mutations from run to run; the deadline
        // decides only how far a run gets along it.
        QRandomGenerator rng(20261213);
        // A cap on both count and time keeps the sanitizer build quick on a busy machine.
        const QDeadlineTimer deadline(3000);
        // The seeds are handed over by address, so the list has to outlive the mutator.
        const ByteMutator mutate{tokens, 16, 24, &seeds};
        for (int i = 0; i < 5000 && !deadline.hasExpired(); ++i) {
            // bounded(n) yields 0 to n - 1, which is a valid index because the list was found
            // non-empty above.
            const QByteArray input = mutate(seeds[rng.bounded(quint32(seeds.size()))], rng);
            const QString broken = lyricsfuzz::check(input);
            QVERIFY2(broken.isEmpty(), qPrintable(broken + QStringLiteral(" in ") + printable(input)));
        }
    }

    // The properties must be able to fail, or the runs above prove nothing.
    void propertiesRejectBrokenOutput() {
        // The times are picked so that each rule has something to break. The start at 10 s calls
        // for intro dots, the pause before 30 s for gap dots, and the empty line at 31 s is an
        // instrumental. The items begin: dots, "one", dots, "two".
        const QString text = QStringLiteral("[00:10.00]One\n[00:30.00]Two\n[00:31.00]\n[Bridge]");
        const LRC::ParseResult good = LRC::parse(text);
        const QList<LyricItem> goodItems = LRC::makeItems(good.lines, good.timed);
        // The unbroken output has to pass first; otherwise the cases below could be rejected for a
        // reason of their own.
        QCOMPARE(lyricsfuzz::checkOutput(good, goodItems), QString());

        // Each entry spoils one thing, by the item order given above. For instance, an end of 16
        // makes the line at 10 s last 6 s, over the limit of 5.5, and swapping items 1 and 3 puts
        // the line at 30 s ahead of the gap dots.
        const std::pair<const char *, std::function<void(LRC::ParseResult &, QList<LyricItem> &)>> breaks[] =
            {
                {"timed flag cleared", [](auto &p, auto &) { p.timed = false; }},
                {"untrimmed text", [](auto &p, auto &) { p.lines[0].text += u' '; }},
                {"instrumental with text", [](auto &p, auto &) { p.lines[2].text = QStringLiteral("x"); }},
                {"intro dots missing", [](auto &, auto &items) { items.removeFirst(); }},
                {"gap dots missing", [](auto &, auto &items) { items.removeAt(2); }},
                {"items swapped", [](auto &, auto &items) { items.swapItemsAt(1, 3); }},
                {"upper-case text", [](auto &, auto &items) { items[1].text = QStringLiteral("One"); }},
                {"line too long", [](auto &, auto &items) { items[1].end = 16; }},
                {"header kept", [](auto &, auto &items) { items[1].kind = QStringLiteral("header"); }},
            };
        for (const auto &[name, breakIt] : breaks) {
            // Fresh copies for each case keep one break from hiding the next.
            LRC::ParseResult parsed = good;
            QList<LyricItem> items = goodItems;
            breakIt(parsed, items);
            QVERIFY2(!lyricsfuzz::checkOutput(parsed, items).isEmpty(), name);
        }
    }
};

QTEST_GUILESS_MAIN(TestLyricsFuzz)
#include "test_lyrics_fuzz.moc"
