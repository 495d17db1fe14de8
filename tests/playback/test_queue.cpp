/*
 * Checks how the player builds, walks and edits its queue, on a fake engine that logs the calls it
 * gets. Most tests build a fresh Rig, start songs numbered from 1 at some index, perform an
 * operation, and compare the queue, the current index and the exact engine calls. Two lists are
 * followed throughout: the queue as played, and the source order that shuffle off returns to. A
 * third value, qAt, is the slot for the next in-line song, with -1 for none. The last tests change
 * the catalog or go offline under a queue that is already running.
 */
#include "playerfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace fixture;
using Ids = QList<qint64>;

namespace {

// Takes its list by value, so the caller's order survives. Comparing two sorted lists checks the
// same ids with the same number of repeats, whatever the shuffle did.
Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Repeated ids give repeated songs, which the rows with duplicates rely on.
QList<Song> songsOf(const Ids &ids) {
    QList<Song> list;
    for (qint64 id : ids)
        list.append(song(id));
    return list;
}

} // namespace

class TestQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playBuildsTheQueue_data() {
        QTest::addColumn<Ids>("items");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<bool>("starts");

        const Ids twenty = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        QTest::newRow("in order") << twenty << 4 << false << true;
        QTest::newRow("shuffled") << twenty << 4 << true << true;
        // Shuffling puts the tapped 3 first and drops its other copies, leaving 1, 2, 4, 5, 6 and
        // 7 to be mixed: six entries, just enough for the order check at the end of the test.
        QTest::newRow("shuffled, tapped id repeats") << Ids{3, 1, 3, 2, 3, 4, 5, 6, 7} << 2 << true << true;
        // Index 2 is the second 3. The index must stay 2 and not fall back to 0, where the same id
        // occurs first.
        QTest::newRow("in order, duplicates kept") << Ids{3, 1, 3, 2} << 2 << false << true;
        // With two items the last valid index is 1, so this start is refused, as are the next two.
        QTest::newRow("index past the end") << Ids{1, 2} << 2 << false << false;
        QTest::newRow("negative index") << Ids{1, 2} << -1 << true << false;
        QTest::newRow("no items") << Ids{} << 0 << false << false;
    }
    void playBuildsTheQueue() {
        QFETCH(Ids, items);
        QFETCH(int, index);
        QFETCH(bool, shuffle);
        QFETCH(bool, starts);
        Rig rig;
        rig.player->assignShuffle(shuffle);
        // An earlier queue whose in-line cursor the new start must drop.
        rig.start(1, 3, 0);
        // The current song is at index 0, so 9 lands at index 1 and the cursor moves to 2, the
        // slot behind it.
        rig.player->queueInLine(9);
        QCOMPARE(rig.player->qAt(), 2);
        const Ids before = rig.player->queue();
        rig.av.clearCalls();

        rig.player->play(songsOf(items), index, QStringLiteral("era one"));

        // A refused start leaves everything as it was: the queue, the label of the earlier start,
        // and the engine, which gets no call at all.
        if (!starts) {
            QCOMPARE(rig.player->queue(), before);
            QCOMPARE(rig.player->ctxLabel(), QStringLiteral("list"));
            QCOMPARE(rig.av.calls(), QStringList());
            return;
        }
        const qint64 tapped = items.at(index);
        // The source keeps the items as they were passed, repeats included, even where the
        // shuffled queue has dropped copies of the tapped song.
        QCOMPARE(rig.player->queueSource(), items);
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("era one"));
        QCOMPARE(rig.player->qAt(), -1);
        QCOMPARE(rig.player->current()->id(), tapped);
        QCOMPARE(rig.av.calls(), (QStringList{replaceOf(tapped), QStringLiteral("play")}));
        if (!shuffle) {
            QCOMPARE(rig.player->queue(), items);
            QCOMPARE(rig.player->qIndex(), index);
            return;
        }
        QCOMPARE(rig.player->qIndex(), 0);
        const Ids queue = rig.player->queue();
        QCOMPARE(queue.first(), tapped);
        Ids rest = items;
        rest.removeAll(tapped);
        QCOMPARE(sorted(queue.mid(1)), sorted(rest));
        // Six entries have 720 orders, so a shuffle that matches the source by chance is unlikely.
        // With fewer entries the check would say little and is left out.
        if (rest.size() >= 6) QVERIFY2(queue.mid(1) != rest, "the rest keeps its source order");
    }

    // Each run makes a new Rig, so the random draws begin again from the same point and the second
    // order must repeat the first.
    void shuffleDependsOnlyOnTheSeed() {
        Ids first;
        for (int run = 0; run < 2; ++run) {
            Rig rig;
            rig.player->assignShuffle(true);
            rig.player->play(songs(1, 20), 0, {});
            if (run == 0)
                first = rig.player->queue();
            else
                QCOMPARE(rig.player->queue(), first);
        }
    }

    // The columns from and to are queue indexes, while the calls name song ids. Songs are numbered
    // from 1, so index 2 is song 3 and a move to it expects load(3).
    void endOfQueue_data() {
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("trackEnded");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("calls");

        // Stopping pauses before it seeks, and the lists are compared in order, so swapping the
        // two calls would fail the rows that use this.
        const QStringList stopAtStart{QStringLiteral("pause"), QStringLiteral("seek 0")};
        // Repeating one song only rewinds it; there is no replace call, so the file is not loaded
        // again.
        const QStringList replay{QStringLiteral("seek 0"), QStringLiteral("play")};
        const auto load = [](qint64 id) { return QStringList{replaceOf(id), QStringLiteral("play")}; };
        QTest::newRow("off, ended in the middle") << "off" << true << 3 << 1 << 2 << load(3);
        QTest::newRow("off, ended on the last") << "off" << true << 3 << 2 << 2 << stopAtStart;
        // With repeat off, a next asked for on the last entry still wraps to the first. Only a
        // song that ends by itself stops there.
        QTest::newRow("off, next on the last") << "off" << false << 3 << 2 << 0 << load(1);
        QTest::newRow("all, ended on the last") << "all" << true << 3 << 2 << 0 << load(1);
        QTest::newRow("all, next on the last") << "all" << false << 3 << 2 << 0 << load(1);
        QTest::newRow("one, ended") << "one" << true << 3 << 1 << 1 << replay;
        QTest::newRow("one, ended on the last") << "one" << true << 3 << 2 << 2 << replay;
        // Repeat one holds the song only when it ends; an explicit next moves on, and wraps on the
        // last entry, as with the other modes.
        QTest::newRow("one, next moves on") << "one" << false << 3 << 1 << 2 << load(3);
        QTest::newRow("one, next on the last") << "one" << false << 3 << 2 << 0 << load(1);
        // Modes are matched by exact case, so "ALL" is not "all" and playback stops at the end.
        QTest::newRow("unknown mode acts as off") << "ALL" << true << 3 << 2 << 2 << stopAtStart;
        // Wrapping leads back to index 0, and the song is loaded afresh instead of being rewound.
        QTest::newRow("single entry, next restarts it") << "off" << false << 1 << 0 << 0 << load(1);
        QTest::newRow("single entry, ended") << "off" << true << 1 << 0 << 0 << stopAtStart;
    }
    void endOfQueue() {
        QFETCH(QString, repeat);
        QFETCH(bool, trackEnded);
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.player->setRepeatMode(repeat);
        // The calls are compared as a whole below, so start() has to leave the log empty for
        // next() to be the only source of entries.
        rig.start(1, count, from);

        rig.player->next(trackEnded);

        QCOMPARE(rig.player->qIndex(), to);
        QCOMPARE(rig.av.calls(), calls);
        QCOMPARE(rig.player->current()->id(), qint64(to + 1));
        QCOMPARE(rig.player->queue().size(), count);
    }

    // With nothing started the index is -1, and neither kind of next may move it or reach the
    // engine.
    void emptyQueueNextDoesNothing() {
        Rig rig;
        rig.player->next(false);
        rig.player->next(true);
        QCOMPARE(rig.player->qIndex(), -1);
        QVERIFY(rig.av.calls().isEmpty());
    }

    void previousAndStepBack_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("from");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("calls");

        const QStringList restart{QStringLiteral("seek 0")};
        const QStringList load2{replaceOf(2), QStringLiteral("play")};
        // The limit is three seconds inclusive: at 3.0 previous goes from index 2 to 1, at 3.01 it
        // rewinds the same song.
        QTest::newRow("previous at 3.0 s") << "previous" << 2 << 3.0 << 1 << load2;
        QTest::newRow("previous at 3.01 s") << "previous" << 2 << 3.01 << 2 << restart;
        QTest::newRow("previous on the first entry") << "previous" << 0 << 1.0 << 0 << restart;
        QTest::newRow("step back ignores the position") << "stepBack" << 2 << 60.0 << 1 << load2;
        // Here stepBack differs from previous: with no entry before, it does nothing, where
        // previous rewinds.
        QTest::newRow("step back on the first entry") << "stepBack" << 0 << 1.0 << 0 << QStringList();
    }
    void previousAndStepBack() {
        QFETCH(QString, op);
        QFETCH(int, from);
        QFETCH(double, position);
        QFETCH(int, to);
        QFETCH(QStringList, calls);
        for (const QString &repeat : {QStringLiteral("off"), QStringLiteral("all")}) {
            Rig rig;
            rig.player->setRepeatMode(repeat); // never wraps to the last entry
            rig.start(1, 5, from);
            // Sets the position that previous() decides by. The log is cleared afterwards so that
            // only the operation under test is compared.
            rig.av.tick(position);
            rig.av.clearCalls();
            if (op == QLatin1String("previous"))
                rig.player->previous();
            else
                rig.player->stepBack();
            QCOMPARE(rig.player->qIndex(), to);
            QCOMPARE(rig.av.calls(), calls);
        }
    }

    void jumpToRestartsEvenTheCurrentEntry() {
        Rig rig;
        rig.start(1, 5, 2);
        // Jumping to the entry already playing loads it again in full, so the tap is not ignored.
        rig.player->jumpTo(2);
        QCOMPARE(rig.av.calls(), (QStringList{replaceOf(3), QStringLiteral("play")}));
        rig.player->jumpTo(4);
        QCOMPARE(rig.player->qIndex(), 4);
        rig.av.clearCalls();
        // Five entries end at index 4, so both 5 and -1 are out of range and must change nothing.
        rig.player->jumpTo(5);
        rig.player->jumpTo(-1);
        QCOMPARE(rig.player->qIndex(), 4);
        QVERIFY(rig.av.calls().isEmpty());
    }

    void queueInLineThenPlayNext() {
        Rig rig(songs(1, 120));
        rig.start(1, 10, 4);
        rig.player->queueInLine(101);
        rig.player->queueInLine(102);
        QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4, 5, 101, 102, 6, 7, 8, 9, 10}));
        QCOMPARE(rig.store->toastText(), QStringLiteral("added to queue"));
        // Goes directly after the current song at index 4, ahead of the in-line songs, which shift
        // back by one.
        rig.player->playNext(103);
        QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4, 5, 103, 101, 102, 6, 7, 8, 9, 10}));
        QCOMPARE(rig.store->toastText(), QStringLiteral("playing next"));
        QCOMPARE(rig.store->toastKind(), QString());
        rig.player->addToQueue(104);
        QCOMPARE(rig.player->queue().last(), qint64(104));
        // Whatever place a song takes in the queue, the source gets it at the end, in the order of
        // the calls: 101, 102, 103, 104.
        QCOMPARE(rig.player->queueSource(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 101, 102, 103, 104}));
        QCOMPARE(rig.player->qIndex(), 4);
        QVERIFY(rig.av.calls().isEmpty()); // nothing reloads

        // The in-line cursor stays where the last in-line song went; play next does not move it.
        rig.player->queueInLine(105);
        // The cursor was 7 after 102 and remained 7 when 103 pushed the others back. So 105 goes
        // in at index 7, between 101 and 102, and the cursor becomes 8.
        QCOMPARE(rig.player->queue().mid(5, 4), (Ids{103, 101, 105, 102}));
        QCOMPARE(rig.player->qAt(), 8);
        // Once playback has passed the cursor, in-line goes right after the current song.
        for (int i = 0; i < 4; ++i)
            rig.player->next(false);
        QCOMPARE(rig.player->qIndex(), 8);
        // Current index and cursor are now both 8. Inserting at 8 would put 106 before the playing
        // song, so it goes to 9 instead.
        rig.player->queueInLine(106);
        QCOMPARE(rig.player->queue().indexOf(106), 9);
    }

    void insertingWithNothingStartedStartsIt_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("play next") << "playNext";
        QTest::newRow("add to queue") << "addToQueue";
        QTest::newRow("queue in line") << "queueInLine";
    }
    void insertingWithNothingStartedStartsIt() {
        QFETCH(QString, op);
        Rig rig;
        // The operation is called by its name through the meta-object, so it must be invokable
        // there. A name that doesn't resolve calls nothing, and the queue check below fails.
        QMetaObject::invokeMethod(rig.player.get(), op.toLatin1().constData(), Q_ARG(qint64, 7));
        QCOMPARE(rig.player->queue(), Ids{7});
        QCOMPARE(rig.player->queueSource(), Ids{7});
        QCOMPARE(rig.player->qIndex(), 0);
        // The song becomes the start of a new queue and not an insertion, so even queueInLine
        // leaves no cursor, and no toast is shown.
        QCOMPARE(rig.player->qAt(), -1);
        QCOMPARE(rig.player->ctxLabel(), QString());
        QCOMPARE(rig.av.calls(), (QStringList{replaceOf(7), QStringLiteral("play")}));
        QVERIFY(!rig.store->toastVisible());
    }

    void removeAndMoveKeepTheCurrentSong_data() {
        QTest::addColumn<QList<int>>("move"); // empty: remove
        QTest::addColumn<int>("at");          // the index removed, or the move's destination
        QTest::addColumn<Ids>("queue");
        QTest::addColumn<int>("qIndex");

        const Ids start{1, 2, 3, 4, 5, 6}; // song 4 is current
        // The current entry cannot be removed: the queue and the index stay as they are.
        QTest::newRow("remove the current entry") << QList<int>{} << 3 << start << 3;
        QTest::newRow("remove before it") << QList<int>{} << 1 << Ids{1, 3, 4, 5, 6} << 2;
        QTest::newRow("remove after it") << QList<int>{} << 5 << Ids{1, 2, 3, 4, 5} << 3;
        QTest::newRow("remove out of range") << QList<int>{} << 6 << start << 3;
        QTest::newRow("remove negative") << QList<int>{} << -1 << start << 3;
        // The destination counts in the queue as it was before the move, so 6 means behind the
        // last of six entries. Song 4 slides from index 3 to 2.
        QTest::newRow("move first to the end") << QList<int>{0} << 6 << Ids{2, 3, 4, 5, 6, 1} << 2;
        QTest::newRow("move last to the front") << QList<int>{5} << 0 << Ids{6, 1, 2, 3, 4, 5} << 4;
        QTest::newRow("move the current entry") << QList<int>{3} << 0 << Ids{4, 1, 2, 3, 5, 6} << 0;
        // Songs 3 and 1 are named in that order but keep their queue order, going in as 1, 3
        // before the entry that was at index 4, song 5. Song 4 ends up at index 1.
        QTest::newRow("move two around it") << QList<int>{2, 0} << 4 << Ids{2, 4, 1, 3, 5, 6} << 1;
        QTest::newRow("move onto itself") << QList<int>{1} << 2 << start << 3;
        // Offset 9 doesn't exist and is dropped; the valid 4 still moves song 5 to index 1.
        QTest::newRow("move with a bad offset") << QList<int>{9, 4} << 1 << Ids{1, 5, 2, 3, 4, 6} << 4;
    }
    void removeAndMoveKeepTheCurrentSong() {
        QFETCH(QList<int>, move);
        QFETCH(int, at);
        QFETCH(Ids, queue);
        QFETCH(int, qIndex);
        Rig rig;
        rig.start(1, 6, 3);
        // Adding 9 at index 4 and removing it there gives back the queue 1 to 6, but sets an
        // in-line cursor and extends the source. This way the checks below can tell whether an
        // edit disturbs either.
        rig.player->queueInLine(9);
        rig.player->removeFromQueue(4);
        const Ids source = rig.player->queueSource();
        const int qAt = rig.player->qAt();

        if (move.isEmpty())
            rig.player->removeFromQueue(at);
        else
            rig.player->moveInQueue(move, at);

        QCOMPARE(rig.player->queue(), queue);
        QCOMPARE(rig.player->qIndex(), qIndex);
        // Index and song are checked together: an edit may shift the index, but it must still
        // point at song 4.
        QCOMPARE(rig.player->queue().at(qIndex), qint64(4));
        QCOMPARE(rig.player->queueSource(), source);
        QCOMPARE(rig.player->qAt(), qAt);
        QVERIFY(rig.av.calls().isEmpty());
    }

    void shuffleOffRestoresTheSourceOrder() {
        Rig rig(songs(1, 60));
        rig.start(1, 8, 2);
        rig.player->setShuffle(true);
        // Turning shuffle on moves the current song 3 from index 2 to the front, with the others
        // mixed behind it.
        QCOMPARE(rig.player->qIndex(), 0);
        QCOMPARE(rig.player->queue().first(), qint64(3));
        QCOMPARE(sorted(rig.player->queue()), (Ids{1, 2, 3, 4, 5, 6, 7, 8}));

        rig.player->playNext(50);
        rig.player->addToQueue(51);
        rig.player->removeFromQueue(rig.player->queue().indexOf(6));
        // The queue now has nine entries, so this takes 50 from index 1 to the end. Like the
        // removal before it, the move touches the queue but not the source.
        rig.player->moveInQueue({1}, 9);
        rig.player->setShuffle(false);

        // The queue is rebuilt from the source: the removed 6 returns and the move is forgotten,
        // while the added 50 and 51 stay at the end. Song 3 is at index 2 again.
        QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 50, 51}));
        QCOMPARE(rig.player->qIndex(), 2);
        QVERIFY(!rig.player->shuffle());
        QVERIFY(rig.av.calls().isEmpty()); // the playing song carries on
    }

    void shuffleWithNothingStartedOnlySetsTheFlag() {
        Rig rig;
        // Counts queue signals, since with no entries to reorder the flag must change without
        // announcing a new queue.
        QSignalSpy queueSpy(rig.player.get(), &Player::queueChanged);
        rig.player->setShuffle(true);
        QVERIFY(rig.player->shuffle());
        QCOMPARE(queueSpy.count(), 0);
        QCOMPARE(rig.player->qIndex(), -1);
    }

    void autoplayExtendsTheQueue_data() {
        QTest::addColumn<int>("catalog");
        QTest::addColumn<QString>("repeat");
        // An upper bound on the new entries, not their exact number: the first row allows 10 but
        // lists 9, as one of the ten draws was already queued.
        QTest::addColumn<int>("added"); // -1: starts over at entry 0
        // The draws of the fixed seed: ten picks of the catalog, those already queued left out.
        QTest::addColumn<Ids>("picks");
        QTest::newRow("fresh picks") << 40 << "off" << 10 << Ids{15, 11, 29, 18, 20, 8, 27, 32, 10};
        // Picks 10 of 12, 6 are new at most.
        QTest::newRow("a few picks already queued") << 12 << "off" << 6 << Ids{12, 8, 11, 7, 10};
        // The catalog holds just the six queued songs, so no draw is new, and playback wraps to
        // the first entry even though repeat is off.
        QTest::newRow("every pick already queued") << 6 << "off" << -1 << Ids{};
        // With repeat all the queue wraps at its end, so autoplay never gets to add songs.
        QTest::newRow("repeat all wins") << 40 << "all" << -1 << Ids{};
    }
    void autoplayExtendsTheQueue() {
        QFETCH(int, catalog);
        QFETCH(QString, repeat);
        QFETCH(int, added);
        QFETCH(Ids, picks);
        Rig rig(songs(1, catalog));
        rig.player->setAutoplay(true);
        rig.player->setRepeatMode(repeat);
        // Index 5 is the last of six entries, so the song that ends next has nothing behind it.
        rig.start(1, 6, 5);

        rig.player->next(true);

        const Ids queue = rig.player->queue();
        // Starting over keeps the queue at six entries and its label, and loads song 1.
        if (added < 0) {
            QCOMPARE(queue.size(), 6);
            QCOMPARE(rig.player->qIndex(), 0);
            QCOMPARE(rig.player->ctxLabel(), QStringLiteral("list"));
            QCOMPARE(rig.av.calls(), (QStringList{replaceOf(1), QStringLiteral("play")}));
            return;
        }
        const Ids appended = queue.mid(6);
        QCOMPARE(appended, picks);
        QVERIFY(!appended.isEmpty());
        QVERIFY(appended.size() <= added);
        // A set drops repeats, so equal sizes show that no song was added twice.
        QCOMPARE(QSet<qint64>(appended.cbegin(), appended.cend()).size(), appended.size());
        for (qint64 id : appended)
            QVERIFY2(id > 6 && id <= catalog, qPrintable(QString::number(id)));
        // The additions go into the source as well, so they belong to the order that shuffle off
        // restores.
        QCOMPARE(rig.player->queueSource().mid(6), appended);
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("autoplay"));
        QCOMPARE(rig.player->qIndex(), 6);
        QCOMPARE(rig.av.calls(), (QStringList{replaceOf(appended.first()), QStringLiteral("play")}));
    }

    void cycleRepeat() {
        Rig rig;
        const QList<QPair<QString, QString>> steps{{QStringLiteral("off"), QStringLiteral("all")},
                                                   {QStringLiteral("all"), QStringLiteral("one")},
                                                   {QStringLiteral("one"), QStringLiteral("off")},
                                                   {QStringLiteral("shuffle"), QStringLiteral("off")}};
        // The last pair begins from a mode that is not in the cycle, which leads to "off".
        for (const auto &[from, to] : steps) {
            rig.player->setRepeatMode(from);
            rig.player->cycleRepeat();
            QCOMPARE(rig.player->repeatMode(), to);
        }
    }

    void neighbours_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<qint64>("prev"); // 0: none
        QTest::addColumn<qint64>("next");
        QTest::newRow("middle") << 3 << 1 << "off" << qint64(1) << qint64(3);
        QTest::newRow("first") << 3 << 0 << "off" << qint64(0) << qint64(2);
        // No neighbour is named after the last entry with repeat off, although an explicit next
        // would wrap to the first.
        QTest::newRow("last") << 3 << 2 << "off" << qint64(2) << qint64(0);
        QTest::newRow("last, repeat all") << 3 << 2 << "all" << qint64(2) << qint64(1);
        // A lone entry is not its own neighbour, even when repeat all would lead back to it.
        QTest::newRow("single entry, repeat all") << 1 << 0 << "all" << qint64(0) << qint64(0);
    }
    void neighbours() {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, repeat);
        QFETCH(qint64, prev);
        QFETCH(qint64, next);
        Rig rig;
        rig.player->setRepeatMode(repeat);
        rig.start(1, count, index);
        QCOMPARE(rig.player->prevSong() ? rig.player->prevSong()->id() : 0, prev);
        QCOMPARE(rig.player->nextSong() ? rig.player->nextSong()->id() : 0, next);
        // A missing key converts to 0, so the empty map of a missing neighbour matches the 0 in
        // the row.
        QCOMPARE(rig.player->nextSongMap().value(QStringLiteral("id")).toLongLong(), next);
        // The queue holds ids and songs are looked up in the store, so without a store there are
        // no neighbours to name.
        rig.player->setStore(nullptr);
        QVERIFY(!rig.player->prevSong());
        QVERIFY(!rig.player->nextSong());
    }

    void neighboursFollowACatalogRefresh() {
        Rig rig(songs(1, 3));
        rig.start(1, 3, 1);
        QSignalSpy spy(rig.player.get(), &Player::neighboursChanged);

        // A silent refresh renames the previous song and drops the next one.
        Song renamed = song(1);
        renamed.setNm(QStringLiteral("renamed"));
        // Song 3 is absent from the new catalog. Its id is still queued, but it no longer resolves
        // to a song, so the next neighbour becomes empty.
        rig.store->applyCatalog({renamed, song(2)}, rig.clock.now());

        QVERIFY(spy.count() > 0);
        QCOMPARE(rig.player->prevSongMap().value(QStringLiteral("nm")).toString(), QStringLiteral("renamed"));
        QVERIFY(rig.player->nextSongMap().isEmpty());

        // A store handed back no longer reaches the player.
        auto other = std::make_unique<AppStore>(rig.api, rig.clock, rig.dir.path());
        // From here the first store must be disconnected: the catalog applied to it below may not
        // cause a signal.
        rig.player->setStore(other.get());
        spy.clear();
        rig.store->applyCatalog(songs(1, 3), rig.clock.now());
        QCOMPARE(spy.count(), 0);
        // The second store is destroyed before the rig, so the player is given back the one that
        // outlives this scope.
        rig.player->setStore(rig.store.get());
    }

    void songsMissingFromTheCatalogAreSkippedSilently() {
        Rig rig(songs(1, 3));
        rig.start(1, 3, 0);
        // Song 99 is not in the catalog of 1 to 3, yet it is queued at index 1. The next step
        // moves the index there without loading anything.
        rig.player->playNext(99);
        rig.av.clearCalls();
        rig.player->next(false);
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.player->current()->id(), qint64(1)); // the previous song stays loaded
        QVERIFY(rig.av.calls().isEmpty());
    }

    // A queue built before going offline: next and previous pass over what is not on this
    // computer, the gapless hand-over does not stream it either, and with nothing on hand
    // ahead, the end of a song ends the queue.
    void offlineNextAndPreviousPassOverWhatWouldStream_data() {
        QTest::addColumn<bool>("autoplay");
        QTest::addColumn<qint64>("afterEnd");
        QTest::newRow("autoplay off: the queue ends") << false << qint64(4);
        // Autoplay draws from what is on hand, all of it queued already: the queue starts over.
        QTest::newRow("autoplay on: starts over") << true << qint64(1);
    }
    void offlineNextAndPreviousPassOverWhatWouldStream() {
        QFETCH(bool, autoplay);
        QFETCH(qint64, afterEnd);
        Rig rig(songs(1, 6));
        rig.player->setAutoplay(autoplay);
        rig.start(1, 6, 0);
        Library lib;
        // Only songs 1 and 4 are on hand. Both entries share one path; the key tells the songs
        // apart.
        for (qint64 id : {1, 4})
            lib.downloads.insert(songKey(id),
                                 DownloadInfo{QStringLiteral("downloads/x.mp3"), double(id), 10});
        rig.store->setLib(lib);
        rig.store->setOfflineOnly(true);

        // From index 0 this passes over 2 and 3 and lands on song 4. The index is 3, its real
        // place in the full queue, not its rank among the songs on hand.
        rig.player->next(false);
        QCOMPARE(rig.player->current()->id(), qint64(4));
        QCOMPARE(rig.player->qIndex(), 3);
        QCOMPARE(rig.player->queueList().size(), 6); // the entries stay, passed over
        rig.player->previous();
        QCOMPARE(rig.player->current()->id(), qint64(1));
        rig.player->next(false);
        QCOMPARE(rig.player->current()->id(), qint64(4));

        // 5 and 6 would stream.
        rig.player->next(true);
        QCOMPARE(rig.player->current()->id(), afterEnd);
        QVERIFY(rig.player->current()->id() != 5 && rig.player->current()->id() != 6);

        // Online again, the same queue plays through.
        rig.store->setOfflineOnly(false);
        // The passed-over entries count again: after song 4 comes 5, and after a fresh start at 1
        // comes 2.
        rig.player->next(false);
        QCOMPARE(rig.player->current()->id(), afterEnd + 1);
    }

    // The other ways along the queue, offline, with 1, 4 and 6 of 1..6 downloaded: the pages
    // beside the artwork name where a swipe goes, the swipe back passes over what would
    // stream, and a tap on such an entry says so instead of streaming it.
    void offlineNeighboursSwipeBackAndTapsStayOnThisComputer_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<qint64>("prev"); // 0: none
        QTest::addColumn<qint64>("next");
        QTest::addColumn<qint64>("afterSwipeBack");
        QTest::newRow("between two on hand") << 3 << "off" << qint64(1) << qint64(6) << qint64(1);
        // Nothing lies before song 1, so there is no previous page and the swipe back stays on 1.
        QTest::newRow("first on hand") << 0 << "off" << qint64(0) << qint64(4) << qint64(1);
        QTest::newRow("last, repeat off") << 5 << "off" << qint64(4) << qint64(0) << qint64(4);
        // Wrapping looks for the first entry on hand from the front, which here is song 1.
        QTest::newRow("last, repeat all: the first on hand")
            << 5 << "all" << qint64(4) << qint64(1) << qint64(4);
    }
    void offlineNeighboursSwipeBackAndTapsStayOnThisComputer() {
        QFETCH(int, at);
        QFETCH(QString, repeat);
        QFETCH(qint64, prev);
        QFETCH(qint64, next);
        QFETCH(qint64, afterSwipeBack);
        Rig rig(songs(1, 6));
        rig.player->setRepeatMode(repeat);
        rig.start(1, 6, at);
        Library lib;
        for (qint64 id : {1, 4, 6})
            lib.downloads.insert(songKey(id),
                                 DownloadInfo{QStringLiteral("downloads/x.mp3"), double(id), 10});
        rig.store->setLib(lib);
        // Set up before the switch to offline, because that alone changes which neighbours count,
        // with the queue untouched, and the pages have to be told.
        QSignalSpy neighbours(rig.player.get(), &Player::neighboursChanged);
        rig.store->setOfflineOnly(true);
        QVERIFY(neighbours.count() >= 1);

        const auto idOf = [](const std::optional<Song> &song) { return song ? song->id() : qint64(0); };
        QCOMPARE(idOf(rig.player->prevSong()), prev);
        QCOMPARE(idOf(rig.player->nextSong()), next);

        // Index 1 is song 2, which isn't downloaded: the index stays, a toast explains why, and no
        // load reaches the engine.
        rig.player->jumpTo(1);
        QCOMPARE(rig.player->qIndex(), at);
        QCOMPARE(rig.store->toastText(), QStringLiteral("not on this computer"));
        QVERIFY(rig.av.calls().filter(QStringLiteral("replace")).isEmpty());

        rig.player->stepBack();
        QCOMPARE(rig.player->current()->id(), afterSwipeBack);
        // Loads of 2, 3 or 5 would be streams. On the first entry the swipe loads nothing, so
        // there the loop has nothing to check.
        for (const QString &call : rig.av.calls().filter(QStringLiteral("replace")))
            QVERIFY2(call != replaceOf(2) && call != replaceOf(3) && call != replaceOf(5), qPrintable(call));
    }
};

QTEST_GUILESS_MAIN(TestQueue)
#include "test_queue.moc"
