// The queue sheet's rows: what they show of the player's queue, how a drag, a removal and a tap
// reach the player, and how each change of the queue is told to the view.
#include "playback/playerfixture.h"
#include "screens/nowplaying/queuemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using fixture::Rig;
using Ids = QList<qint64>;
using Step = std::function<void(Player &)>;
// Makes Step known to Qt's type system, so that a data column can hold a function. The macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Step)

namespace {

using Mode = QAbstractItemModelTester::FailureReportingMode;

// Songs 1..20; 8 carries an era, so its sub line joins author and era.
QList<Song> catalog() {
    QList<Song> songs = fixture::songs(1, 20);
    // The list counts from 0 and the ids from 1, so index 7 is song 8.
    songs[7].setEra(QStringLiteral("Delta"));
    return songs;
}

Ids rowIds(const QueueModel &model) {
    Ids ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), QueueModel::SongIdRole).toLongLong());
    return ids;
}

// The row's place in the player's queue. With song 4 of ten playing, row 0 stands for index 3 and
// row 1 for index 4.
QList<int> rowIndices(const QueueModel &model) {
    QList<int> indices;
    for (int row = 0; row < model.rowCount(); ++row)
        indices.append(model.data(model.index(row), QueueModel::QueueIndexRole).toInt());
    return indices;
}

QVariant at(const QueueModel &model, int row, QueueModel::Role role) {
    return model.data(model.index(row), role);
}

// What the rows must show of the player: the loaded song, then every entry after it.
void expectMirror(const QueueModel &model, const Player &player) {
    // The expected rows are built from the player alone, so any step the model missed shows as a
    // difference. A failing QCOMPARE leaves only this helper; the test is marked as failed, but
    // its caller goes on.
    Ids ids;
    QList<int> indices;
    // With nothing loaded there is no playing row, and the entries begin at row 0.
    if (player.current()) {
        ids << player.current()->id();
        indices << player.qIndex();
    }
    // The lower bound of 0 keeps the loop off negative positions when the player has no current
    // index.
    for (int i = std::max(player.qIndex() + 1, 0); i < player.queue().size(); ++i) {
        ids << player.queue().at(i);
        indices << i;
    }
    QCOMPARE(rowIds(model), ids);
    QCOMPARE(rowIndices(model), indices);
}

// Every structural change the model announces, in order, as short texts.
struct Told {
    QStringList log;
    // The lambdas keep this pointer for as long as the model lives, so a Told must not be copied
    // or moved, and the model must not change once the Told is gone. Create it after the set-up,
    // because it records from then on.
    explicit Told(QueueModel &model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int first, int last) {
                             log << QStringLiteral("inserted %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int first, int last) {
                             log << QStringLiteral("removed %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             // The target is told in Qt's terms, as the row before which the moved
                             // one lands, counted while it is still in its old place.
                             log << QStringLiteral("moved %1-%2 to %3").arg(first).arg(last).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
    }
};

} // namespace

// The tests share one pattern: a Rig with a real player and a recording audio fake, a QueueModel
// attached to it, and QAbstractItemModelTester checking that the signals agree with the rows.
// After a change expectMirror compares the model with the player, and Told shows which signals
// brought it there.
class TestQueueSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsAndHeadings_data() {
        QTest::addColumn<Step>("start");
        QTest::addColumn<Ids>("ids");
        QTest::addColumn<QString>("heading");

        // Index 6 is song 7. The heading counts the entries after the playing one: 8, 9 and 10.
        QTest::newRow("ten songs playing the seventh")
            << Step([](Player &p) { p.play(fixture::songs(1, 10), 6, QStringLiteral("list")); })
            << Ids{7, 8, 9, 10} << QStringLiteral("next up · 3");
        // With nothing left to play the heading drops its number instead of showing 0.
        QTest::newRow("the last entry playing")
            << Step([](Player &p) { p.play(fixture::songs(1, 10), 9, QStringLiteral("list")); }) << Ids{10}
            << QStringLiteral("next up");
        QTest::newRow("nothing loaded") << Step([](Player &) {}) << Ids{} << QStringLiteral("next up");
        // The catalog ends at 20, so 999 has no song behind it. Its row still counts and keeps its
        // place, so rows and queue indices stay in step.
        QTest::newRow("an entry the catalog does not know") << Step([](Player &p) {
            p.play(fixture::songs(1, 2), 0, QStringLiteral("list"));
            p.playNext(999);
        }) << Ids{1, 999, 2} << QStringLiteral("next up · 2");
    }
    void rowsAndHeadings() {
        QFETCH(Step, start);
        QFETCH(Ids, ids);
        QFETCH(QString, heading);
        Rig rig(catalog());
        QueueModel model;
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        // The player is attached while empty and starts afterwards, so the rows have to come from
        // its signals and not from a first reading.
        model.setPlayer(rig.player.get());
        start(*rig.player);

        QCOMPARE(rowIds(model), ids);
        expectMirror(model, *rig.player);
        QCOMPARE(model.nextUpHeading(), heading);
        QCOMPARE(model.hasNowPlaying(), !ids.isEmpty());
        // The checks below read row 0, which an empty queue does not have.
        if (ids.isEmpty()) return;
        // Stays 1 even when the playing song is the only row and no next-up entry exists.
        QCOMPARE(model.firstNextUpRow(), 1);
        QCOMPARE(at(model, 0, QueueModel::SectionRole).toString(), QStringLiteral("now playing"));
        QVERIFY(at(model, 0, QueueModel::CurrentRole).toBool());
        for (int row = 1; row < model.rowCount(); ++row) {
            QCOMPARE(at(model, row, QueueModel::SectionRole).toString(), QStringLiteral("next up"));
            QVERIFY(!at(model, row, QueueModel::CurrentRole).toBool());
        }
        // indexOf gives -1 where song 8 is not shown, so the check runs only in the table rows
        // that contain it.
        const int era = int(ids.indexOf(8));
        if (era > 0) {
            QCOMPARE(at(model, era, QueueModel::NameRole).toString(), QStringLiteral("song 8"));
            QCOMPARE(at(model, era, QueueModel::SubRole).toString(), QStringLiteral("someone · Delta"));
        }
        const int unknown = int(ids.indexOf(999));
        // An unknown song shows an empty name; its row is neither hidden nor filled from a
        // neighbour.
        if (unknown > 0) QCOMPARE(at(model, unknown, QueueModel::NameRole).toString(), QString());
    }

    // Song 4 of 1..10 plays, so rows 1..6 are the entries 4..9 of the queue.
    void aDragBecomesOneQueueMove_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Ids>("queue");
        QTest::addColumn<QString>("told");

        // "to" is the row where the entry ends up, while the signal names the row it lands before.
        // Going down they differ by one: from 1 to 2 is told as "to 3". Going up they agree, as in
        // "moved 5-5 to 3".
        QTest::newRow("down one") << 1 << 2 << Ids{1, 2, 3, 4, 6, 5, 7, 8, 9, 10} << "moved 1-1 to 3";
        QTest::newRow("first to last") << 1 << 6 << Ids{1, 2, 3, 4, 6, 7, 8, 9, 10, 5} << "moved 1-1 to 7";
        QTest::newRow("up two") << 5 << 3 << Ids{1, 2, 3, 4, 5, 6, 9, 7, 8, 10} << "moved 5-5 to 3";
        QTest::newRow("last to first") << 6 << 1 << Ids{1, 2, 3, 4, 10, 5, 6, 7, 8, 9} << "moved 6-6 to 1";
        QTest::newRow("onto itself") << 3 << 3 << Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << "";
        // Row 0 belongs to the playing song, so a drop there is taken as row 1: song 7 lands right
        // after song 4.
        QTest::newRow("above the playing song lands first")
            << 3 << 0 << Ids{1, 2, 3, 4, 7, 5, 6, 8, 9, 10} << "moved 3-3 to 1";
        // 40 is limited to the last row, 6, and told as 7 like any other downward move.
        QTest::newRow("past the end lands last")
            << 2 << 40 << Ids{1, 2, 3, 4, 5, 7, 8, 9, 10, 6} << "moved 2-2 to 7";
        QTest::newRow("the playing song stays") << 0 << 3 << Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << "";
    }
    void aDragBecomesOneQueueMove() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Ids, queue);
        QFETCH(QString, told);
        Rig rig;
        rig.start(1, 10, 3);
        QueueModel model;
        model.setPlayer(rig.player.get());
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        Told log(model);

        model.move(from, to);

        QCOMPARE(rig.player->queue(), queue);
        // The entries move behind the playing one, so its index must not change.
        QCOMPARE(rig.player->qIndex(), 3);
        // One drag may give one signal at most. A removal with an insertion, or a reset, would
        // leave the same rows but fail here.
        QCOMPARE(log.log, told.isEmpty() ? QStringList{} : QStringList{told});
        expectMirror(model, *rig.player);
        QVERIFY(rig.av.calls().isEmpty()); // the playing song carries on
    }

    void removingANextUpEntryKeepsTheSongPlaying() {
        Rig rig;
        rig.start(1, 10, 6);
        // The fake reports that it is playing, so the state compared after the removal is that of
        // a running song.
        rig.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        const Player::State state = rig.player->state();
        QueueModel model;
        model.setPlayer(rig.player.get());
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        Told log(model);
        QSignalSpy count(&model, &QueueModel::countChanged);

        // Song 7 is row 0, so row 2 is queue index 8, song 9.
        model.remove(2);
        QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 10}));
        QCOMPARE(rig.player->qIndex(), 6);
        QCOMPARE(rig.player->current()->id(), qint64(7));
        QCOMPARE(rig.player->state(), state);
        // No command may reach the audio player, or the removal of a later song would be heard in
        // the current one.
        QVERIFY(rig.av.calls().isEmpty());
        QCOMPARE(log.log, QStringList{QStringLiteral("removed 2-2")});
        QCOMPARE(model.nextUpHeading(), QStringLiteral("next up · 2"));
        QCOMPARE(count.count(), 1);
        expectMirror(model, *rig.player);

        // The playing song's own row cannot be removed.
        model.remove(0);
        QCOMPARE(rig.player->queue().size(), 9);
        QCOMPARE(log.log.size(), 1);
    }

    void aTapPlaysItsEntry_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("qIndex");
        QTest::addColumn<QStringList>("told");
        // The same song stays in row 0, so the rows do not change; only the audio player is told
        // to start over.
        QTest::newRow("the playing song starts again") << 0 << 2 << QStringList{};
        // The rows were songs 3, 4, 5 and 6. Row 2 is song 5, which moves up into row 0, so two
        // rows go and songs 5 and 6 remain.
        QTest::newRow("a later entry") << 2 << 4 << QStringList{QStringLiteral("removed 1-2")};
    }
    void aTapPlaysItsEntry() {
        QFETCH(int, row);
        QFETCH(int, qIndex);
        QFETCH(QStringList, told);
        Rig rig;
        rig.start(1, 6, 2);
        rig.player->seek(40);
        // The seek leaves a call in the fake's record; cleared here, the list compared below holds
        // only what the tap caused.
        rig.av.clearCalls();
        QueueModel model;
        model.setPlayer(rig.player.get());
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        Told log(model);

        model.jump(row);
        QCOMPARE(rig.player->qIndex(), qIndex);
        // The songs run from 1, so the id is the index plus one. A tap replaces the loaded item
        // and then plays, in that order, and does the same for the song already playing.
        QCOMPARE(rig.av.calls(), (QStringList{fixture::replaceOf(qIndex + 1), QStringLiteral("play")}));
        QCOMPARE(log.log, told);
        expectMirror(model, *rig.player);
    }

    // Whatever changes the queue, the rows follow it one change at a time; only a queue made
    // anew resets them.
    void queueChangesAreToldRowByRow_data() {
        QTest::addColumn<Step>("change");
        QTest::addColumn<QStringList>("told");
        // Songs 1..6 with 2 playing: rows 0 (song 2) and 1..4 (songs 3..6).
        QTest::newRow("next") << Step([](Player &p) { p.next(false); })
                              << QStringList{QStringLiteral("removed 1-1")};
        // Song 1 becomes row 0 and song 2 returns as the first entry after it.
        QTest::newRow("back one") << Step([](Player &p) { p.stepBack(); })
                                  << QStringList{QStringLiteral("inserted 1-1")};
        QTest::newRow("play next") << Step([](Player &p) { p.playNext(15); })
                                   << QStringList{QStringLiteral("inserted 1-1")};
        // Rows 0 to 4 exist, so the new last row is 5.
        QTest::newRow("add to queue")
            << Step([](Player &p) { p.addToQueue(15); }) << QStringList{QStringLiteral("inserted 5-5")};
        // Song 1 has no row, so no row comes or goes; the shift in queue indices is not
        // structural.
        QTest::newRow("remove before the playing song")
            << Step([](Player &p) { p.removeFromQueue(0); }) << QStringList{};
        // The target 4 is counted before song 2 is taken out. The queue becomes 1, 3, 4, 2, 5, 6,
        // and songs 3 and 4, now before the playing one, lose their rows.
        QTest::newRow("move the playing song")
            << Step([](Player &p) { p.moveInQueue({1}, 4); }) << QStringList{QStringLiteral("removed 1-2")};
        // The queue is equal to the old one, so this counts as a jump: song 5 plays, song 6
        // follows, and three of the five rows go.
        QTest::newRow("the same list from another song")
            << Step([](Player &p) { p.play(fixture::songs(1, 6), 4, QStringLiteral("list")); })
            << QStringList{QStringLiteral("removed 1-3")};
        QTest::newRow("a new list") << Step([](Player &p) {
            p.play(fixture::songs(11, 13), 0, QStringLiteral("new"));
        }) << QStringList{QStringLiteral("reset")};
        QTest::newRow("shuffle on") << Step([](Player &p) { p.setShuffle(true); })
                                    << QStringList{QStringLiteral("reset")};
    }
    void queueChangesAreToldRowByRow() {
        QFETCH(Step, change);
        QFETCH(QStringList, told);
        Rig rig;
        rig.start(1, 6, 1);
        QueueModel model;
        model.setPlayer(rig.player.get());
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        // Made after the player is attached, so that the log holds the effect of the change alone.
        Told log(model);

        change(*rig.player);
        QCOMPARE(log.log, told);
        expectMirror(model, *rig.player);
    }

    // The rows that stay put but stand for other queue indices say so.
    void queueIndicesFollowAnEarlierRemoval() {
        Rig rig;
        rig.start(1, 6, 3);
        QueueModel model;
        model.setPlayer(rig.player.get());
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Song 4 plays at index 3, and the removal of song 2 before it shifts the three shown
        // entries from 3, 4, 5 to 2, 3, 4. The songs in the rows stay the same, so only
        // dataChanged can tell a view about it.
        rig.player->removeFromQueue(1);
        QCOMPARE(rowIndices(model), (QList<int>{2, 3, 4}));
        // The rows are gathered in a set, since it does not matter whether one signal covers them
        // all or several do, as long as none is left out.
        QSet<int> told;
        for (const QList<QVariant> &args : std::as_const(changed))
            for (int row = args.at(0).toModelIndex().row(); row <= args.at(1).toModelIndex().row(); ++row)
                told.insert(row);
        QCOMPARE(told, (QSet<int>{0, 1, 2}));
    }

    void aNewPlayerOrNoneResets() {
        Rig rig;
        rig.start(1, 4, 0);
        QueueModel model;
        // Attached before the first player, so that the tester also follows the change to a player
        // and back to none.
        QAbstractItemModelTester tester(&model, Mode::QtTest);
        model.setPlayer(rig.player.get());
        QCOMPARE(model.rowCount(), 4);
        // Without a player the rows go at once, and the heading falls back to its form without a
        // number.
        model.setPlayer(nullptr);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.nextUpHeading(), QStringLiteral("next up"));
        // Nothing to act on: no crash, no effect.
        model.jump(0);
        model.remove(1);
        model.move(1, 2);
        // The rig's player still has its queue, so a call that reached it through an old pointer
        // would show here.
        QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4}));
    }
};

QTEST_GUILESS_MAIN(TestQueueSheet)
#include "test_queuesheet.moc"
