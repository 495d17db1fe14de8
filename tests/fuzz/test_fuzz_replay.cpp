// Replays the fuzz corpora in the normal build: every seed and every input a fuzz run kept
// (the faults it found among them) must keep the properties of its reader. A short seeded
// mutation run over the same seeds follows, so the checks also meet inputs nobody stored.

#include "fakes/bytemutator.h"
#include "readersfuzz.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

QList<QPair<QString, QByteArray>> loadCorpus(const char *target) {
    QList<QPair<QString, QByteArray>> inputs;
    const QDir dir(QStringLiteral(AURELIN_FUZZ_CORPUS "/") + QLatin1String(target));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) inputs.append({name, f.readAll()});
    }
    return inputs;
}

// Pieces of the archive's and the services' JSON that steer mutations toward the readers.
const char *const tokens[] = {
    "{",     "}",       "[",        "]",     ",",         ":",          "\"",        "null",  "true",
    "false", "0",       "-1",       "1e400", "1.5",       "\"id\"",     "\"op\"",    "\"d\"", "\"s\"",
    "\"t\"", "\\u0000", "\xc3\xa9", "\"\"",  "\"words\"", "\"lyrics\"", "\"songs\"", "\n",    "\xff"};

const ByteMutator mutate{tokens, 12, 16};

QString printable(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.left(400).toPercentEncoding(" []{}:,\"._-"));
}

} // namespace

class TestFuzzReplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void corpusKeepsTheProperties_data() {
        QTest::addColumn<int>("target");
        for (int i = 0; i < readersfuzz::targets().size(); ++i)
            QTest::newRow(readersfuzz::targets()[i].name) << i;
    }
    void corpusKeepsTheProperties() {
        QFETCH(int, target);
        const readersfuzz::Target &t = readersfuzz::targets()[target];
        const auto inputs = loadCorpus(t.name);
        QVERIFY2(!inputs.isEmpty(), "every target has seeds");
        QSet<readersfuzz::Path> paths;
        for (const auto &[name, bytes] : inputs) {
            readersfuzz::takePath();
            const QString broken = t.check(bytes);
            QVERIFY2(broken.isEmpty(), qPrintable(name + QStringLiteral(": ") + broken));
            paths.insert(readersfuzz::takePath());
        }
        // A target proves it reaches its reader: some seed is taken and some is turned away.
        QVERIFY2(paths.contains(readersfuzz::Path::Accepted), "no seed reaches the reader's accept path");
        QVERIFY2(paths.contains(readersfuzz::Path::Rejected), "no seed reaches the reader's reject path");
    }

    void randomMutationsKeepTheProperties_data() { corpusKeepsTheProperties_data(); }
    void randomMutationsKeepTheProperties() {
        QFETCH(int, target);
        const readersfuzz::Target &t = readersfuzz::targets()[target];
        const auto inputs = loadCorpus(t.name);
        QVERIFY(!inputs.isEmpty());
        QRandomGenerator rng(20261214 + quint32(target));
        // Capped by count and time, so the sanitizer build stays quick on a busy machine.
        const QDeadlineTimer deadline(1500);
        for (int i = 0; i < 400 && !deadline.hasExpired(); ++i) {
            const QByteArray input = mutate(inputs[rng.bounded(quint32(inputs.size()))].second, rng);
            const QString broken = t.check(input);
            QVERIFY2(broken.isEmpty(), qPrintable(broken + QStringLiteral(" in ") + printable(input)));
        }
    }

    // The checks must be able to fail, or the runs above prove nothing.
    void checksRejectBrokenReaders_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("untrimmed title") << QStringLiteral("title");
        QTest::newRow("lyrics flag") << QStringLiteral("lyr");
        QTest::newRow("unknown category") << QStringLiteral("cat");
        QTest::newRow("search key") << QStringLiteral("q");
        QTest::newRow("repeated alternative") << QStringLiteral("alt");
        QTest::newRow("length lost") << QStringLiteral("len");
    }
    void checksRejectBrokenReaders() {
        QFETCH(QString, fault);
        Song song;
        song.setId(3);
        song.setTitle(QStringLiteral("Atlas"));
        song.setNm(QStringLiteral("Atlas"));
        song.setAuthor(QStringLiteral("Someone"));
        song.setCat(QStringLiteral("misc"));
        song.setQ(QStringLiteral("atlas"));
        QCOMPARE(readersfuzz::checkSong(song, {}), QString());
        if (fault == QLatin1String("title")) {
            song.setTitle(QStringLiteral("Atlas "));
            song.setNm(QStringLiteral("Atlas "));
        }
        if (fault == QLatin1String("lyr")) song.setLyr(true);
        if (fault == QLatin1String("cat")) song.setCat(QStringLiteral("all"));
        if (fault == QLatin1String("q")) song.setQ(QStringLiteral("atlas."));
        if (fault == QLatin1String("alt")) song.setAlt({QStringLiteral("x"), QStringLiteral("x")});
        if (fault == QLatin1String("len")) song.setDur(61);
        QVERIFY(!readersfuzz::checkSong(song, {}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "test_fuzz_replay.moc"
