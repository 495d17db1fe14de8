/*
 * Checks a SongIndex built over a list of songs against a plain QHash holding the last position of
 * each id. Each data row supplies a list of ids, and every song carries its own list position as
 * its play count, so a lookup that lands on an earlier duplicate can be told from the right one.
 * The list stays alive and unchanged while the index is queried, because find must return a
 * pointer into it.
 */
#include "catalog/songindex.h"

#include <QTest>
#include <limits>

namespace {

Song songWith(qint64 id, int mark) {
    Song s;
    s.setId(id);
    s.setPlays(mark);
    return s;
}

} // namespace

class TestSongIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Ids of every shape, some of them repeated: each found at its last place, none invented.
    void findsEveryIdAtItsLastPlace_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QList<qint64> steps, wide, clustered;
        for (qint64 i = 0; i < 3000; ++i) {
            steps << 1000 + i * 1024; // ids that share their low bits
            // Multiplied as quint64, where overflow wraps; in qint64 it would be undefined. The
            // cast back gives negative ids too, such as for i = 1.
            wide << qint64(quint64(i) * 0x9E3779B97F4A7C15ull ^ (quint64(i) << 40));
            clustered << i / 2; // every id twice, neighbours in a row
        }
        QTest::newRow("in steps") << steps;
        QTest::newRow("all over the range") << wide;
        QTest::newRow("each twice") << clustered;
        QTest::newRow("extremes") << QList<qint64>{0, -1, std::numeric_limits<qint64>::min(),
                                                   std::numeric_limits<qint64>::max(), 0};
        QTest::newRow("one") << QList<qint64>{7};
        QTest::newRow("none") << QList<qint64>{};
    }
    void findsEveryIdAtItsLastPlace() {
        QFETCH(QList<qint64>, ids);
        QList<Song> songs;
        QHash<qint64, qsizetype> last;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            songs.append(songWith(ids[i], int(i)));
            last.insert(ids[i], i);
        }
        const SongIndex index(songs);
        QCOMPARE(index.size(), last.size());
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            QCOMPARE(index.positionOf(it.key()), std::optional<qsizetype>(it.value()));
            QVERIFY(index.contains(it.key()));
            QCOMPARE(index.find(it.key()), songs.constData() + it.value()); // the list's own song
            QCOMPARE(index.value(it.key()).plays(), qint64(it.value()));
        }
        for (qint64 missing : {qint64(-5), qint64(1), qint64(999), qint64(123456789)}) {
            // The row of doubled ids runs from 0 to 1499 and so really holds 1 and 999.
            if (last.contains(missing)) continue;
            QVERIFY(!index.contains(missing));
            QCOMPARE(index.positionOf(missing), std::nullopt);
            QCOMPARE(index.value(missing).id(), 0);
        }
    }
};

QTEST_MAIN(TestSongIndex)
#include "test_songindex.moc"
