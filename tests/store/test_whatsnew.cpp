#include "playback/playerfixture.h"
#include "store/appstore.h"
#include "store/whatsnew.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Catalog order, newest upload first, as the archive lists them.
QList<Song> catalogOf(const QList<qint64> &ids) {
    QList<Song> songs;
    for (qint64 id : ids)
        songs.append(fixture::song(id));
    return songs;
}

QList<qint64> numbers(const QStringList &words) {
    QList<qint64> ids;
    for (const QString &word : words)
        ids.append(word.toLongLong());
    return ids;
}

template <typename Songs> QList<qint64> idsOf(const Songs &songs) {
    QList<qint64> ids;
    for (const Song &song : songs)
        ids.append(song.id());
    return ids;
}

// One data folder and the runs of the player over it, on a clock the test moves.
struct Runs {
    QTemporaryDir dir;
    fakes::FakeHttpClient http;
    VaultAPI api{http, fixture::endpoints};
    ManualClock clock;
    std::unique_ptr<AppStore> store;
    QList<qint64> catalog;

    Runs() { start(); }
    void start() {
        store.reset();
        store = std::make_unique<AppStore>(api, clock, dir.path());
    }
    QString memoryPath() const { return dir.filePath(QStringLiteral("lastlook.json")); }
};

} // namespace

class TestWhatsNew : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each step: "catalog <ids>" installs a catalog (a start's or a sync's), "home" and "away"
    // move the home screen in and out of view, "wait <s>" moves the clock, "look" is the home
    // in view long enough and then left, "glance" the home in view too briefly, "restart" a
    // new run over the same files with the last catalog saved, "restart without catalog" one
    // whose saved catalog was lost, "reset" the reset of the app data, "offline <ids>" offline
    // mode with those songs downloaded, "expect <ids>" the new songs in order (none: nothing).
    void newSongsFollowSyncsAndLooks_data() {
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](std::initializer_list<const char *> list) {
            QStringList out;
            for (const char *step : list)
                out.append(QString::fromLatin1(step));
            return out;
        };
        QTest::newRow("first start: nothing is new")
            << steps({"catalog 3 2 1", "expect", "restart", "expect"});
        QTest::newRow("a sync adds and removes: the added, newest first")
            << steps({"catalog 3 2 1", "catalog 6 5 3 1", "expect 6 5"});
        QTest::newRow("a song that left and came back after a look is new again")
            << steps({"catalog 3 2 1", "catalog 3 1", "look", "catalog 4 3 2 1", "expect 4 2"});
        QTest::newRow("the songs stay new until a look")
            << steps({"catalog 2 1", "catalog 3 2 1", "glance", "expect 3", "look", "expect"});
        QTest::newRow("the home keeps showing them until it is left")
            << steps({"catalog 2 1", "catalog 3 2 1", "home", "wait 5", "expect 3", "away", "expect"});
        QTest::newRow("what a sync brings mid-look must be in view a moment too")
            << steps({"catalog 2 1", "home", "wait 1", "catalog 3 2 1", "wait 1.5", "away", "expect 3"});
        QTest::newRow("a look sees only what was there: a later sync's songs stay new") << steps(
            {"catalog 2 1", "catalog 3 2 1", "home", "wait 2", "away", "catalog 5 4 3 2 1", "expect 5 4"});
        QTest::newRow("new songs are kept across restarts")
            << steps({"catalog 2 1", "catalog 4 3 2 1", "restart", "expect 4 3", "restart", "expect 4 3"});
        QTest::newRow("seen songs stay seen across restarts")
            << steps({"catalog 2 1", "catalog 4 3 2 1", "look", "restart", "expect", "catalog 5 4 3 2 1",
                      "restart", "expect 5"});
        QTest::newRow("a look at an empty home remembers nothing")
            << steps({"catalog 2 1", "restart without catalog", "look", "catalog 3 2 1", "expect 3"});
        QTest::newRow("a reset forgets: nothing is new")
            << steps({"catalog 2 1", "catalog 3 2 1", "reset", "expect", "restart", "expect"});
        QTest::newRow("offline: only the downloaded new songs")
            << steps({"catalog 2 1", "catalog 5 4 3 2 1", "offline 4 1", "expect 4"});
    }

    void newSongsFollowSyncsAndLooks() {
        QFETCH(QStringList, steps);
        Runs runs;
        const auto look = [&runs](double seconds) {
            runs.store->whatsNew().setHomeInView(true);
            runs.clock.advance(seconds);
            runs.store->whatsNew().setHomeInView(false);
        };
        for (const QString &step : std::as_const(steps)) {
            QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString verb = words.takeFirst();
            if (verb == QLatin1String("catalog")) {
                runs.catalog = numbers(words);
                runs.store->applyCatalog(catalogOf(runs.catalog), runs.clock.now());
            } else if (verb == QLatin1String("home") || verb == QLatin1String("away")) {
                runs.store->whatsNew().setHomeInView(verb == QLatin1String("home"));
            } else if (verb == QLatin1String("wait")) {
                runs.clock.advance(words.first().toDouble());
            } else if (verb == QLatin1String("look")) {
                look(WhatsNew::lookSeconds);
            } else if (verb == QLatin1String("glance")) {
                look(WhatsNew::lookSeconds - 0.5);
            } else if (verb == QLatin1String("restart")) {
                runs.start();
                if (words.isEmpty()) runs.store->applyCatalog(catalogOf(runs.catalog), runs.clock.now());
            } else if (verb == QLatin1String("reset")) {
                runs.store->resetAppData();
            } else if (verb == QLatin1String("offline")) {
                Library lib = runs.store->lib();
                for (qint64 id : numbers(words))
                    lib.downloads.insert(songKey(id), DownloadInfo{QStringLiteral("downloads/x"), 1, 1});
                runs.store->setLib(lib);
                Settings settings = runs.store->settings();
                settings.offlineOnly = true;
                runs.store->setSettings(settings);
            } else if (verb == QLatin1String("expect")) {
                const WhatsNew &news = runs.store->whatsNew();
                QCOMPARE(idsOf(news.offered()), numbers(words));
                // Marks follow every new song, downloaded or not.
                const QList<qint64> marked = idsOf(news.songs());
                QCOMPARE(news.ids(), QSet<qint64>(marked.cbegin(), marked.cend()));
                for (qint64 id : numbers(words))
                    QVERIFY(news.isNew(id));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    // The memory's file is read strictly: anything but a list of integer ids counts as no
    // memory, which shows nothing as new; the bytes are kept aside, never lost.
    void aDamagedMemoryShowsNothingNewAndIsKept_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{\"ids\":[1,2");
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("ids missing") << QByteArray("{\"known\":[1,2]}");
        QTest::newRow("an id that is text") << QByteArray("{\"ids\":[1,\"2\"]}");
        QTest::newRow("an id with a fraction") << QByteArray("{\"ids\":[1,2.5]}");
    }

    void aDamagedMemoryShowsNothingNewAndIsKept() {
        QFETCH(QByteArray, bytes);
        Runs runs;
        {
            QFile file(runs.memoryPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        runs.start();
        runs.store->applyCatalog(catalogOf({3, 2, 1}), runs.clock.now());
        QVERIFY(runs.store->whatsNew().songs().isEmpty());
        // The catalog first held became the memory: the next sync's song is new.
        runs.store->applyCatalog(catalogOf({4, 3, 2, 1}), runs.clock.now());
        QCOMPARE(idsOf(runs.store->whatsNew().songs()), QList<qint64>{4});

        const QStringList aside =
            QDir(runs.dir.path()).entryList({QStringLiteral("lastlook.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(runs.dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QFile memory(runs.memoryPath());
        QVERIFY(memory.open(QIODevice::ReadOnly));
        QCOMPARE(decodeLastLook(memory.readAll()), (LastLook{{1, 2, 3}}));
    }
};

QTEST_GUILESS_MAIN(TestWhatsNew)
#include "test_whatsnew.moc"
