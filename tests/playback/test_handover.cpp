// Gapless transitions on the fake audio player: which song is handed over ahead of time as the
// queue and its modes change, and what the player's state does when the audio player switches.

#include "playerfixture.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>

using namespace fixture;
using Ids = QList<qint64>;
using Step = std::function<void(Player &)>;
Q_DECLARE_METATYPE(Step)

namespace {

QUrl urlOf(qint64 id) {
    return QUrl(QStringLiteral("https://media.test/songs/") + QString::number(id) + QStringLiteral(".mp3"));
}

// Lets the hand-over, which waits for the current operation to end, catch up.
void settle() {
    QCoreApplication::processEvents();
}

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theNextSongIsHandedOverAhead_data() {
        QTest::addColumn<int>("index");       // started at this entry of songs 1..5
        QTest::addColumn<Step>("change");     // what happens after the first hand-over
        QTest::addColumn<qint64>("expected"); // the song handed over; 0 for none

        const Step nothing = [](Player &) {};
        QTest::newRow("the following entry") << 1 << nothing << qint64(3);
        QTest::newRow("the last entry, repeat off") << 4 << nothing << qint64(0);
        QTest::newRow("the last entry, repeat all")
            << 4 << Step([](Player &p) { p.setRepeatMode(QStringLiteral("all")); }) << qint64(1);
        QTest::newRow("repeat one: the same song")
            << 1 << Step([](Player &p) { p.setRepeatMode(QStringLiteral("one")); }) << qint64(2);
        QTest::newRow("play next inserted late") << 1 << Step([](Player &p) { p.playNext(9); }) << qint64(9);
        QTest::newRow("queued in line late") << 1 << Step([](Player &p) { p.queueInLine(9); }) << qint64(9);
        QTest::newRow("the next entry removed")
            << 1 << Step([](Player &p) { p.removeFromQueue(2); }) << qint64(4);
        QTest::newRow("the next entry moved away")
            << 1 << Step([](Player &p) { p.moveInQueue({2}, 5); }) << qint64(4);
        QTest::newRow("added at the end of the last entry")
            << 4 << Step([](Player &p) { p.addToQueue(7); }) << qint64(7);
        QTest::newRow("a song not in the catalog is left to the usual step")
            << 1 << Step([](Player &p) { p.playNext(999); }) << qint64(0);
        QTest::newRow("shuffle on") << 1 << Step([](Player &p) { p.setShuffle(true); }) << qint64(-1);
    }
    void theNextSongIsHandedOverAhead() {
        QFETCH(int, index);
        QFETCH(Step, change);
        QFETCH(qint64, expected);
        Rig rig;
        rig.start(1, 5, index);
        settle();
        QCOMPARE(rig.av.nextUrl(), index < 4 ? urlOf(index + 2) : QUrl());

        change(*rig.player);
        settle();
        if (expected == -1) expected = rig.player->queue().at(rig.player->qIndex() + 1);
        QCOMPARE(rig.av.nextUrl(), expected ? urlOf(expected) : QUrl());
        QCOMPARE(rig.av.nextItem() != 0, expected != 0);
        // Loading another song is never part of handing one over.
        QCOMPARE(rig.av.calls().filter(QStringLiteral("replace")), QStringList{});
    }

    // At the end of the queue under autoplay the extension is drawn ahead: its first song is
    // handed over, and the switch appends the draw as the end of the queue would have.
    void autoplayIsDrawnAhead_data() {
        QTest::addColumn<int>("catalog");
        QTest::addColumn<bool>("extends"); // false: every pick is queued already, entry 0 follows
        QTest::newRow("fresh picks") << 40 << true;
        QTest::newRow("every pick already queued") << 5 << false;
    }
    void autoplayIsDrawnAhead() {
        QFETCH(int, catalog);
        QFETCH(bool, extends);
        Rig rig(songs(1, catalog));
        rig.start(1, 5, 4);
        rig.player->setAutoplay(true);
        settle();
        QVERIFY(rig.av.nextItem() != 0);
        const QString handed = rig.av.nextUrl().fileName();
        QCOMPARE(rig.player->queue().size(), 5); // nothing is appended before the switch

        rig.av.playToEnd();
        QCOMPARE(rig.av.calls().filter(QStringLiteral("replace")), QStringList{});
        QCOMPARE(QString::number(rig.player->current()->id()) + QStringLiteral(".mp3"), handed);
        if (!extends) {
            QCOMPARE(rig.player->qIndex(), 0);
            QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4, 5}));
            QCOMPARE(rig.player->ctxLabel(), QStringLiteral("list"));
            return;
        }
        const Ids appended = rig.player->queue().mid(5);
        QVERIFY(!appended.isEmpty() && appended.size() <= Player::autoplayPicks);
        for (qint64 id : appended)
            QVERIFY(id > 5 && id <= catalog);
        QCOMPARE(rig.player->qIndex(), 5);
        QCOMPARE(rig.player->current()->id(), appended.first());
        QCOMPARE(rig.player->queueSource().mid(5), appended);
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("autoplay"));
    }

    // A burst of queue changes hands over once, and a change that leaves the same song next
    // hands over nothing new.
    void handOversAreNotRepeated() {
        Rig rig;
        rig.start(1, 5, 0);
        settle();
        const int first = rig.av.nextChanges();
        rig.player->addToQueue(8);
        rig.player->addToQueue(9);
        rig.player->removeFromQueue(4);
        settle();
        QCOMPARE(rig.av.nextChanges(), first);
        rig.player->playNext(8);
        rig.player->playNext(9);
        settle();
        QCOMPARE(rig.av.nextChanges(), first + 1);
        QCOMPARE(rig.av.nextUrl(), urlOf(9));
    }

    // When the audio switches, the player moves on exactly as after a load, without loading.
    void theSwitchMovesThePlayerOn() {
        Rig rig;
        rig.start(1, 5, 0);
        settle();
        rig.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        for (double t = 0.25; t <= 100; t += 0.25)
            rig.av.tick(t);
        QVERIFY(rig.player->counted());
        QVERIFY(rig.player->scrob()->done);
        rig.clock.advance(200);
        const int records = rig.controls.writes();

        rig.av.playToEnd();
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.player->current()->id(), 2);
        QCOMPARE(rig.player->state(), Player::State::Playing);
        QCOMPARE(rig.player->currentTime(), 0.0);
        QCOMPARE(rig.player->duration(), 180.0);
        QVERIFY(!rig.player->counted());
        QCOMPARE(rig.player->clockStamp(), rig.clock.now());
        const Scrob fresh{2, qint64(rig.clock.now()), 0, std::nullopt, false, true};
        QCOMPARE(*rig.player->scrob(), fresh); // announced at once: the status never changed
        QVERIFY(rig.controls.writes() > records);
        QCOMPARE(rig.controls.nowPlaying()->songId, 2);
        QCOMPARE(rig.av.calls().filter(QStringLiteral("replace")), QStringList{});

        // The next hand-over follows, and the new song counts once past five seconds.
        settle();
        QCOMPARE(rig.av.nextUrl(), urlOf(3));
        for (double t = 0.25; t <= 6; t += 0.25)
            rig.av.tick(t);
        QCOMPARE(rig.store->lib().history.size(), 2);
        QCOMPARE(rig.store->lib().history.last().id, 2);
    }

    // Repeat one runs the song into itself: one load, counted and scrobbled once.
    void repeatOneRunsIntoItself() {
        Rig rig;
        rig.start(1, 5, 1);
        rig.player->setRepeatMode(QStringLiteral("one"));
        settle();
        rig.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        for (double t = 0.25; t <= 180; t += 0.25)
            rig.av.tick(t);
        const Scrob before = *rig.player->scrob();
        QVERIFY(before.done);

        rig.av.playToEnd();
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.player->current()->id(), 2);
        QCOMPARE(rig.player->currentTime(), 0.0);
        QVERIFY(rig.player->counted());
        QCOMPARE(rig.player->scrob()->started, before.started);
        QVERIFY(rig.player->scrob()->done);
        settle();
        QCOMPARE(rig.av.nextUrl(), urlOf(2));
        for (double t = 0.25; t <= 10; t += 0.25)
            rig.av.tick(t);
        QCOMPARE(rig.store->lib().history.size(), 1);
    }

    // The queue changed as the song ended, before the hand-over caught up: the song the queue
    // now calls for is loaded instead of the one that started.
    void aSwitchTheQueueNoLongerWantsIsCorrected() {
        Rig rig;
        rig.start(1, 5, 0);
        settle();
        rig.av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        rig.player->playNext(9);
        rig.av.playToEnd(); // still the hand-over of song 2
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.player->current()->id(), 9);
        QCOMPARE(rig.av.calls(), (QStringList{replaceOf(9), QStringLiteral("play")}));

        // Repeat switched off on the last song as it ended: it stays, paused at its start.
        rig.player->jumpTo(5);
        rig.player->setRepeatMode(QStringLiteral("all"));
        settle();
        QCOMPARE(rig.av.nextUrl(), urlOf(1));
        rig.player->setRepeatMode(QStringLiteral("off"));
        rig.av.clearCalls();
        rig.av.setStatus(AudioPlayer::TimeControlStatus::Paused);
        rig.av.playToEnd();
        QCOMPARE(rig.player->qIndex(), 5);
        QCOMPARE(rig.player->current()->id(), 5);
        QCOMPARE(rig.av.itemUrl(), urlOf(5));
        QCOMPARE(rig.player->state(), Player::State::Paused);
    }

    // Under autoplay on the last song, a like redraws the extension just before the audio
    // reports the switch to the song handed over earlier: the pick the player loads instead
    // joins the queue first, so the index never points past it and a skip finds a song.
    void anUnexpectedSwitchIntoAutoplayKeepsTheIndexInsideTheQueue() {
        Rig rig(songs(1, 40));
        rig.start(1, 5, 4);
        rig.player->setAutoplay(true);
        settle();
        const AudioPlayer::ItemId handed = rig.av.nextItem();
        QVERIFY(handed != 0);
        rig.store->toggleLike(3);
        settle();
        QVERIFY(rig.av.nextItem() != handed);

        Q_EMIT rig.av.advancedToNext(handed); // the engine had already moved on
        const Ids queue = rig.player->queue();
        QVERIFY(queue.size() > 5);
        QVERIFY(rig.player->qIndex() >= 0 && rig.player->qIndex() < queue.size());
        QCOMPARE(rig.player->qIndex(), 5);
        QCOMPARE(rig.player->current()->id(), queue.at(5));
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("autoplay"));
        rig.player->next(false);
        QVERIFY(rig.player->qIndex() < rig.player->queue().size());
        QVERIFY(rig.player->hasCurrent());
    }

    // Whatever replaces the current song (a skip, a song without an address) takes the hand-over
    // back with it.
    void aLoadOrAnUnplayableSongDropsTheHandOver() {
        QList<Song> catalog = songs(1, 5);
        catalog[2].setPath(QStringLiteral("http://[x")); // song 3 has no usable address
        Rig rig(catalog);
        rig.start(1, 5, 0);
        settle();
        QCOMPARE(rig.av.nextUrl(), urlOf(2));
        rig.player->next();
        QCOMPARE(rig.av.nextUrl(), QUrl()); // dropped with the replaced item
        settle();
        QCOMPARE(rig.av.nextUrl(), QUrl()); // song 3 cannot be handed over
        rig.player->next();
        QCOMPARE(rig.player->state(), Player::State::Idle);
        settle();
        QCOMPARE(rig.av.nextItem(), AudioPlayer::ItemId(0));
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "test_handover.moc"
