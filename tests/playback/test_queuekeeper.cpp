// The play queue kept across runs: the record fitted to a changed catalog, the file's
// defences, and two runs of store and player on one data folder.

#include "playerfixture.h"
#include "platform/files.h"
#include "playback/queuekeeper.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace fixture;
using Ids = QList<qint64>;
Q_DECLARE_METATYPE(SavedQueue)

namespace {

// One run of the application on a data folder: store, player and keeper on the fake audio
// player, with the catalog applied before or after the keeper is made.
struct Run {
    fakes::FakeHttpClient http;
    VaultAPI api{http, endpoints};
    std::unique_ptr<AppStore> store;
    fakes::FakeAudioPlayer av;
    std::unique_ptr<Player> player;
    std::unique_ptr<QueueKeeper> keeper;

    Run(const QString &folder, ManualClock &clock, const QList<Song> &catalog, bool catalogFirst = true) {
        store = std::make_unique<AppStore>(api, clock, folder);
        if (catalogFirst) store->applyCatalog(catalog, clock.now());
        player = std::make_unique<Player>(av, nullptr, clock);
        player->setStore(store.get());
        player->setRandomSeed(3);
        keeper = std::make_unique<QueueKeeper>(*player, *store, clock);
        if (!catalogFirst) store->applyCatalog(catalog, clock.now());
    }
    ~Run() {
        keeper.reset();
        player.reset();
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
};

QList<Song> catalogWithout(const Ids &gone, qint64 upTo = 12) {
    QList<Song> list;
    for (qint64 id = 1; id <= upTo; ++id)
        if (!gone.contains(id)) list.append(song(id));
    return list;
}

SavedQueue record(const Ids &queue, int qIndex, int qAt = -1, double position = 0) {
    SavedQueue s;
    s.queue = queue;
    s.source = queue;
    s.qIndex = qIndex;
    s.qAt = qAt;
    s.ctxLabel = QStringLiteral("era two");
    s.position = position;
    return s;
}

std::optional<SavedQueue> onDisk(const QString &folder) {
    const auto bytes = files::read(folder + QStringLiteral("/queue.json"));
    return bytes ? decodeSavedQueue(*bytes) : std::nullopt;
}

} // namespace

class TestQueueKeeper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitToCatalog_data() {
        QTest::addColumn<SavedQueue>("saved");
        QTest::addColumn<Ids>("gone");
        QTest::addColumn<Ids>("queue");
        QTest::addColumn<int>("qIndex");
        QTest::addColumn<int>("qAt");
        QTest::addColumn<double>("position");

        QTest::newRow("all there") << record({4, 5, 6, 7}, 1, 3, 42) << Ids{} << Ids{4, 5, 6, 7} << 1 << 3
                                   << 42.0;
        QTest::newRow("an earlier song gone: same song, index and cursor follow")
            << record({4, 5, 6, 7}, 2, 3, 42) << Ids{4} << Ids{5, 6, 7} << 1 << 2 << 42.0;
        QTest::newRow("a later song gone")
            << record({4, 5, 6, 7}, 1, -1, 42) << Ids{7} << Ids{4, 5, 6} << 1 << -1 << 42.0;
        QTest::newRow("the current song gone: the next one from its start")
            << record({4, 5, 6, 7}, 1, -1, 42) << Ids{5} << Ids{4, 6, 7} << 1 << -1 << 0.0;
        QTest::newRow("the last song gone while current: the one before")
            << record({4, 5, 6, 7}, 3, -1, 42) << Ids{7} << Ids{4, 5, 6} << 2 << -1 << 0.0;
        QTest::newRow("duplicates keep their own entry")
            << record({4, 9, 4, 6}, 2, -1, 8) << Ids{9} << Ids{4, 4, 6} << 1 << -1 << 8.0;
        QTest::newRow("cursor past the end stays past it")
            << record({4, 5, 6}, 0, 3, 0) << Ids{5} << Ids{4, 6} << 0 << 2 << 0.0;
        QTest::newRow("nothing left") << record({4, 5}, 0, -1, 9) << Ids{4, 5} << Ids{} << -1 << -1 << 0.0;
    }
    void fitToCatalog() {
        QFETCH(SavedQueue, saved);
        QFETCH(Ids, gone);
        QFETCH(Ids, queue);
        QFETCH(int, qIndex);
        QFETCH(int, qAt);
        QFETCH(double, position);
        const QList<Song> catalog = catalogWithout(gone);
        const SavedQueue fitted = ::fitToCatalog(saved, SongIndex(catalog));
        QCOMPARE(fitted.queue, queue);
        QCOMPARE(fitted.qIndex, qIndex);
        QCOMPARE(fitted.qAt, qAt);
        QCOMPARE(fitted.position, position);
        Ids source;
        for (qint64 id : saved.source)
            if (!gone.contains(id)) source.append(id);
        QCOMPARE(fitted.source, queue.isEmpty() ? Ids{} : source);
    }

    void damagedRecordsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = encodeSavedQueue(record({1, 2}, 1, -1, 3.5));
        QVERIFY(decodeSavedQueue(good));
        QTest::newRow("not json") << QByteArray("{\"queue\":[1,2");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("id as text") << QByteArray(good).replace("[1,2]", "[1,\"2\"]");
        QTest::newRow("field missing") << QByteArray(good).replace("\"shuffle\":false,", "");
        QTest::newRow("empty file") << QByteArray();
    }
    void damagedRecordsAreRefused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!decodeSavedQueue(bytes));
    }

    // An index outside the queue costs the place in the song, never the queue: it is brought
    // back to the nearest entry, and the position and scrobble mark it carried are dropped.
    void aBadIndexIsRepaired_data() {
        QTest::addColumn<QByteArray>("qIndex");
        QTest::addColumn<int>("repaired");
        QTest::newRow("the length of the queue") << QByteArray("2") << 1;
        QTest::newRow("far past the queue") << QByteArray("9000000000") << 1;
        QTest::newRow("below -1") << QByteArray("-2") << -1;
    }
    void aBadIndexIsRepaired() {
        QFETCH(QByteArray, qIndex);
        QFETCH(int, repaired);
        SavedQueue saved = record({1, 2}, 1, -1, 3.5);
        saved.scrobbled = true;
        const auto decoded =
            decodeSavedQueue(encodeSavedQueue(saved).replace("\"qIndex\":1", "\"qIndex\":" + qIndex));
        QVERIFY(decoded);
        QCOMPARE(decoded->queue, (Ids{1, 2}));
        QCOMPARE(decoded->qIndex, repaired);
        QCOMPARE(decoded->position, 0.0);
        QVERIFY(!decoded->scrobbled);

        // And a run restores that queue instead of moving the file aside.
        QTemporaryDir dir;
        ManualClock clock;
        QVERIFY(
            files::writeAtomically(dir.filePath(QStringLiteral("queue.json")), encodeSavedQueue(*decoded)));
        Run run(dir.path(), clock, catalogWithout({}));
        QCOMPARE(run.player->queue(), (Ids{1, 2}));
        QVERIFY(run.player->qIndex() >= 0 && run.player->qIndex() < 2);
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("queue.json.unreadable-*")}).isEmpty());
    }

    // A long song scrobbled before the quit is not scrobbled again in the next run, however
    // long it is heard then; one that was not scrobbled yet still can be.
    void theScrobbleMarkSurvivesARestart_data() {
        QTest::addColumn<double>("heard");
        QTest::addColumn<bool>("scrobbled");
        QTest::newRow("past four minutes") << 245.0 << true;
        QTest::newRow("short of it") << 200.0 << false;
    }
    void theScrobbleMarkSurvivesARestart() {
        QFETCH(double, heard);
        QFETCH(bool, scrobbled);
        QTemporaryDir dir;
        ManualClock clock;
        QList<Song> catalog = catalogWithout({});
        catalog[0].setDur(600);
        {
            Run first(dir.path(), clock, catalog);
            first.player->play(songs(1, 3), 0, QStringLiteral("era two"));
            first.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
            for (double t = 0.25; t <= heard; t += 0.25) {
                clock.advance(0.25);
                first.av.tick(t);
            }
            QCOMPARE(first.player->scrob()->done, scrobbled);
            first.keeper->flush();
        }
        QCOMPARE(onDisk(dir.path())->scrobbled, scrobbled);
        Run second(dir.path(), clock, catalog);
        QCOMPARE(second.player->current()->id(), 1);
        QVERIFY(second.player->scrob());
        QCOMPARE(second.player->scrob()->done, scrobbled);
    }

    // Quit in the middle of a song, start again: paused on the same song at the same place,
    // with the same queue, order and modes; a song the catalog lost meanwhile is skipped.
    void aRestartComesBackPausedWhereItWas() {
        QTemporaryDir dir;
        ManualClock clock;
        Ids queue, source;
        {
            Run first(dir.path(), clock, catalogWithout({}));
            first.player->play(songs(1, 8), 2, QStringLiteral("era two"));
            first.player->setShuffle(true);
            first.player->queueInLine(11);
            first.player->queueInLine(12);
            first.player->cycleRepeat();
            first.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
            for (double t = 0.25; t <= 42; t += 0.25) {
                clock.advance(0.25);
                first.av.tick(t);
            }
            QVERIFY(first.player->counted());
            queue = first.player->queue();
            source = first.player->queueSource();
            QCOMPARE(first.player->qIndex(), 0);
            QCOMPARE(first.player->qAt(), 3);
            first.keeper->flush();
        }
        // Song 5 leaves the catalog; it sits somewhere after the current song 3.
        const qsizetype fiveAt = queue.indexOf(5);
        QVERIFY(fiveAt > 0);
        queue.removeAt(fiveAt);
        source.removeAll(5);

        clock.advance(3600);
        Run second(dir.path(), clock, catalogWithout({5}), false);
        QVERIFY(second.keeper->restored());
        QCOMPARE(second.player->current()->id(), 3);
        QCOMPARE(second.player->state(), Player::State::Paused);
        QCOMPARE(second.player->queue(), queue);
        QCOMPARE(second.player->queueSource(), source);
        QCOMPARE(second.player->qIndex(), 0);
        QCOMPARE(second.player->qAt(), 3); // the two in-line songs sit before song 5
        QCOMPARE(second.player->ctxLabel(), QStringLiteral("era two"));
        QVERIFY(second.player->shuffle());
        QCOMPARE(second.player->repeatMode(), QStringLiteral("all"));
        // Loaded without playing, then moved to the saved place.
        QCOMPARE(second.av.calls(), (QStringList{replaceOf(3), QStringLiteral("seek 42")}));
        QCOMPARE(second.player->currentTime(), 42.0);
        // Played past five seconds last run: resuming does not count it again.
        second.av.completeSeek();
        second.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        second.av.tick(42.25);
        QCOMPARE(second.store->lib().history.size(), 1);
    }

    void anUnreadableFileIsMovedAsideAndNothingIsRestored() {
        QTemporaryDir dir;
        ManualClock clock;
        const QString path = dir.filePath(QStringLiteral("queue.json"));
        QVERIFY(files::writeAtomically(path, QByteArrayLiteral("{\"queue\": [1, 2], \"qIndex\": \"one\"}")));

        Run run(dir.path(), clock, catalogWithout({}));
        QVERIFY(run.keeper->restored());
        QVERIFY(!run.player->hasCurrent());
        QVERIFY(run.player->queue().isEmpty());
        QVERIFY(run.av.calls().isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("queue.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(files::read(dir.filePath(aside.first())),
                 std::optional(QByteArrayLiteral("{\"queue\": [1, 2], \"qIndex\": \"one\"}")));
    }

    // Writes follow the queue at once but never twice in a second; while playing the position
    // is written every few seconds, a pause writes it, and nothing is written before the restore
    // or after a reset until the queue changes again.
    void whenTheFileIsWritten() {
        QTemporaryDir dir;
        ManualClock clock;
        Run run(dir.path(), clock, catalogWithout({}), false);
        QVERIFY(!onDisk(dir.path()));

        run.player->play(songs(1, 6), 1, QStringLiteral("list"));
        QVERIFY(!onDisk(dir.path())); // the operation finishes before anything is written
        clock.advance(0);
        QCOMPARE(onDisk(dir.path())->queue, (Ids{1, 2, 3, 4, 5, 6}));
        QCOMPARE(onDisk(dir.path())->qIndex, 1);

        run.player->addToQueue(9);
        clock.advance(0.5);
        QCOMPARE(onDisk(dir.path())->queue.size(), 6); // within a second of the last write
        clock.advance(0.5);
        QCOMPARE(onDisk(dir.path())->queue.size(), 7);

        run.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        double t = 0;
        auto play = [&](double seconds) {
            for (double end = t + seconds; t < end;) {
                t += 0.25;
                clock.advance(0.25);
                run.av.tick(t);
            }
            clock.advance(0);
        };
        play(4);
        QCOMPARE(onDisk(dir.path())->position, 0.0);
        play(1.5);
        QVERIFY(onDisk(dir.path())->position >= 5);
        play(2);
        QVERIFY(onDisk(dir.path())->position < 7);
        run.av.setStatus(AudioPlayer::TimeControlStatus::Paused);
        clock.advance(1);
        QCOMPARE(onDisk(dir.path())->position, t);

        run.store->resetAppData();
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("queue.json"))));
        run.player->seek(60);
        clock.advance(2);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("queue.json"))));
        run.player->playNext(3);
        clock.advance(1);
        QVERIFY(onDisk(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TestQueueKeeper)
#include "test_queuekeeper.moc"
