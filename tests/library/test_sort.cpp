/*
 * Checks the sort orders for song lists and the text that names them. Ordering rows build songs
 * from brace literals, run them through apply and compare the resulting ids, so position alone is
 * tested. Raw text becomes a Sort through fromRaw: with one argument it yields an optional, and
 * with a fallback it always yields a sort. The list preferences hold that same text, so the last
 * test ties their defaults to the spellings checked here.
 */
#include "library/listprefs.h"
#include "library/sort.h"

#include <QTest>

namespace {

// An aggregate filled by position (id, nm, created, plays, dur), so reordering the fields silently
// changes what the rows below mean.
struct Row {
    qint64 id;
    const char *nm;
    const char *created; // nullptr: absent
    qint64 plays;
    qint64 dur;
};

QList<Song> songs(std::initializer_list<Row> rows) {
    QList<Song> list;
    for (const Row &row : rows) {
        Song song;
        song.setId(row.id);
        song.setNm(QString::fromUtf8(row.nm));
        // nullptr leaves created unset, while "" sets it to an empty text. The sort sees two
        // different inputs, which one row below expects to tie.
        if (row.created) song.setCreated(QString::fromUtf8(row.created));
        song.setPlays(row.plays);
        song.setDur(row.dur);
        list.append(song);
    }
    return list;
}

QList<qint64> ids(const QList<Song> &list) {
    QList<qint64> out;
    for (const Song &song : list)
        out.append(song.id());
    return out;
}

} // namespace

class TestSort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordersAreStable_data() {
        // A string literal streamed into a data row is stored as a QString, so the column must be
        // declared as QString.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QList<Song>>("input");
        QTest::addColumn<QList<qint64>>("expected");

        // Ties everywhere, so every row also shows that equal songs keep their incoming order.
        const QList<Song> dated = songs({{1, "a", "2024-03-01", 0, 0},
                                         {2, "b", nullptr, 0, 0},
                                         {3, "c", "2025-01-10", 0, 0},
                                         {4, "d", "2024-03-01", 0, 0},
                                         {5, "e", nullptr, 0, 0}});
        QTest::newRow("default keeps order") << "default" << dated << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("newest, absent created last") << "newest" << dated << QList<qint64>{3, 1, 4, 2, 5};
        // Not the reverse of newest, which would be 2, 5, 4, 1, 3 read backwards within ties:
        // songs 2 and 5, and 1 and 4, still stand in incoming order.
        QTest::newRow("oldest, absent created first") << "oldest" << dated << QList<qint64>{2, 5, 1, 4, 3};
        // Character by character, whatever the characters, and an empty time ties with an absent one.
        QTest::newRow("newest, times beyond ASCII") << "newest"
                                                    << songs({{1, "a", "2024-z", 0, 0},
                                                              {2, "b", "2024-\u0100", 0, 0},
                                                              {3, "c", "", 0, 0},
                                                              {4, "d", "2024-\u00ff", 0, 0},
                                                              {5, "e", nullptr, 0, 0},
                                                              {6, "f", "2024-\u00e9", 0, 0}})
                                                    << QList<qint64>{2, 4, 6, 1, 3, 5};

        QTest::newRow("az ignores case")
            << "az"
            << songs(
                   {{1, "cherry", nullptr, 0, 0}, {2, "apple", nullptr, 0, 0}, {3, "Banana", nullptr, 0, 0}})
            << QList<qint64>{2, 3, 1};
        // Alpha, alpha and ALPHA count as one name, so 2, 3, 4 stay as they came in and only beta
        // moves, to the end.
        QTest::newRow("az names equal but for case") << "az"
                                                     << songs({{1, "beta", nullptr, 0, 0},
                                                               {2, "Alpha", nullptr, 0, 0},
                                                               {3, "alpha", nullptr, 0, 0},
                                                               {4, "ALPHA", nullptr, 0, 0}})
                                                     << QList<qint64>{2, 3, 4, 1};

        // Songs 1 and 3 agree in plays and length, as do 2 and 5, so each numeric order meets two
        // ties: plays read 90, 90, 5, 5, 0 and lengths 640, 200, 200, 31, 31.
        const QList<Song> counted = songs({{1, "a", nullptr, 5, 200},
                                           {2, "b", nullptr, 90, 31},
                                           {3, "c", nullptr, 5, 200},
                                           {4, "d", nullptr, 0, 640},
                                           {5, "e", nullptr, 90, 31}});
        QTest::newRow("plays") << "plays" << counted << QList<qint64>{2, 5, 1, 3, 4};
        QTest::newRow("longest") << "longest" << counted << QList<qint64>{4, 1, 3, 2, 5};
        QTest::newRow("shortest") << "shortest" << counted << QList<qint64>{2, 5, 1, 3, 4};
        QTest::newRow("empty list") << "az" << QList<Song>{} << QList<qint64>{};
    }
    void ordersAreStable() {
        QFETCH(QString, raw);
        QFETCH(QList<Song>, input);
        QFETCH(QList<qint64>, expected);
        const auto sort = Sort::fromRaw(raw);
        // QVERIFY leaves the function on failure, so the optional is not dereferenced below when
        // the text is unknown.
        QVERIFY(sort);
        QCOMPARE(ids(apply(*sort, input)), expected);
    }

    void rawValuesNameEveryCaseInMenuOrder() {
        QStringList raws;
        for (Sort sort : Sort::allCases()) {
            raws.append(sort.rawValue());
            QCOMPARE(Sort::fromRaw(sort.rawValue()), std::optional<Sort>(sort));
        }
        // Fixes both spelling and sequence. A new case, or a changed order in allCases, has to be
        // entered here too.
        QCOMPARE(raws, (QStringList{QStringLiteral("default"), QStringLiteral("newest"),
                                    QStringLiteral("oldest"), QStringLiteral("az"), QStringLiteral("plays"),
                                    QStringLiteral("longest"), QStringLiteral("shortest")}));
    }

    void unknownTextMeansTheListDefault_data() {
        QTest::addColumn<QString>("raw");
        // Sort values travel as int, which needs no metatype registration, and are cast back in
        // the test body.
        QTest::addColumn<int>("listDefault");
        QTest::addColumn<int>("expected");
        QTest::newRow("random") << "random" << int(Sort::Newest) << int(Sort::Newest);
        QTest::newRow("empty") << "" << int(Sort::Plays) << int(Sort::Plays);
        QTest::newRow("case matters") << "AZ" << int(Sort::Default) << int(Sort::Default);
        QTest::newRow("known text wins") << "shortest" << int(Sort::Newest) << int(Sort::Shortest);
        // "default" is a known text and not a missing choice, so it wins over a list whose own
        // default is Newest.
        QTest::newRow("explicit default") << "default" << int(Sort::Newest) << int(Sort::Default);
    }
    void unknownTextMeansTheListDefault() {
        QFETCH(QString, raw);
        QFETCH(int, listDefault);
        QFETCH(int, expected);
        QCOMPARE(Sort::fromRaw(raw, Sort::Value(listDefault)), Sort(Sort::Value(expected)));
    }

    void freshListPrefsCarryTheListDefault() {
        const ListPrefs prefs = ListPrefs::fresh(Sort::Oldest);
        QCOMPARE(prefs.sort, QStringLiteral("oldest"));
        QVERIFY(prefs.q.isEmpty() && !prefs.era && !prefs.lyr);
        QCOMPARE(ListPrefs().sort, QStringLiteral("default"));
    }
};

QTEST_GUILESS_MAIN(TestSort)
#include "test_sort.moc"
