// The rules of the now-playing views: the slider and its times, the mode buttons and the
// settings they write, the pull that closes the screen, and the artwork pager's drags and
// page turns on a clock moved by hand.
#include "browsefixture.h"
#include "library/settings.h"
#include "screens/nowplaying/nowplayingrules.h"
#include "screens/nowplaying/nowplayingtext.h"
#include "screens/nowplaying/trackpager.h"
#include "screens/theme/icontable.h"

#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>
#include <cmath>

using namespace browsefixture;
using fixture::Rig;

namespace {

// A pager over songs from..to, playing the one at index, pages 400 apart, on the rig's clock.
struct PagerRig : Rig {
    // As a member of the derived struct the pager is destroyed before the clock and the player it
    // was given, which belong to the Rig base.
    TrackPagerModel pager;
    // The index counts from 0 while the song ids count from "from": PagerRig(1, 10, 4) plays song
    // 5. With a page step of 400, a finished turn rests at -400 or 400.
    PagerRig(qint64 from, qint64 to, int index) {
        start(from, to, index);
        pager.setClock(clock);
        pager.setPlayer(player.get());
        pager.setPageStep(400);
    }
};

} // namespace

// The rules in the nowplaying namespace are called with plain numbers and need no player. The
// buttons run against a Rig's player and store, and the pager against a PagerRig, where time
// passes only through clock.advance(), so the moments of a turn can be checked to the hundredth of
// a second.
class TestNowPlaying : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function, and again before each row of a data table.
    void init() { installProfile(); }

    void sliderShowsTimeOrDrag_data();
    void sliderShowsTimeOrDrag();
    void miniProgressIsEmptyWithoutDuration();
    void symbolsFollowStateAndModes();
    void subtitleJoinsWhatIsThere();
    void modeButtonsKeepTheirSetting();
    void pullClosesPastItsLimits_data();
    void pullClosesPastItsLimits();
    void pagerTurnRule_data();
    void pagerTurnRule();
    void pagerDragTowardMissingSideMovesAQuarter();
    void pagerTurnsFreezesAndReleases();
    void pagerTurnBackStepsBack();
    void pagerVerticalDragFeedsThePull();
};

void TestNowPlaying::sliderShowsTimeOrDrag_data() {
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<double>("dragValue");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("remaining");
    // At rest the value is time / duration, 30 / 120 = 0.25, and the drag value of 0.9 is ignored.
    // The remaining time is 120 - 30 = 90 s.
    QTest::newRow("playing") << false << 0.9 << 30.0 << 120.0 << 0.25 << "0:30" << "2:00" << "-1:30";
    // While dragging, the times follow the finger and not the player: 0.5 * 200 = 100 s gone and
    // 100 s left, whatever the playback time of 30 says.
    QTest::newRow("dragging shows the drag") << true << 0.5 << 30.0 << 200.0 << 0.5 << "1:40" << "3:20" << "-1:40";
    QTest::newRow("no duration") << false << 0.0 << 12.0 << 0.0 << 0.0 << "0:12" << "0:00" << "-0:00";
    // The knob still follows the finger without a duration, but 0.7 of nothing is 0:00, where the
    // row above shows the real playback time.
    QTest::newRow("dragging without duration") << true << 0.7 << 12.0 << 0.0 << 0.7 << "0:00" << "0:00" << "-0:00";
    // Only the value and the remaining time are limited when playback runs over; the elapsed text
    // goes on to 2:10.
    QTest::newRow("past the end") << false << 0.0 << 130.0 << 120.0 << 1.0 << "2:10" << "2:00" << "-0:00";
    // NaN counts as no duration, so it must not reach the division or the time texts.
    QTest::newRow("unknown duration") << false << 0.0 << 5.0 << qQNaN() << 0.0 << "0:05" << "0:00" << "-0:00";
}

void TestNowPlaying::sliderShowsTimeOrDrag() {
    QFETCH(bool, dragging);
    QFETCH(double, dragValue);
    QFETCH(double, time);
    QFETCH(double, duration);
    const auto view = nowplaying::slider(dragging, dragValue, time, duration);
    QFETCH(double, value);
    QCOMPARE(view.value, value);
    // QTEST fetches the expected value itself, from the column of that name.
    QTEST(view.elapsedText, "left");
    QTEST(view.durationText, "right");
    QTEST(view.remainingText, "remaining");
}

void TestNowPlaying::miniProgressIsEmptyWithoutDuration() {
    // Without a duration both directions answer 0 instead of dividing by it or seeking somewhere.
    // Otherwise they are inverses: 40 of 160 s is 0.25, and 0.25 of 200 s is 50 s.
    QCOMPARE(nowplaying::progress(40, 0), 0.0);
    QCOMPARE(nowplaying::progress(40, 160), 0.25);
    QCOMPARE(nowplaying::seekTarget(0.5, 0), 0.0);
    QCOMPARE(nowplaying::seekTarget(0.25, 200), 50.0);
}

void TestNowPlaying::symbolsFollowStateAndModes() {
    QCOMPARE(nowplaying::playSymbol(QStringLiteral("playing"), false), QStringLiteral("pause.fill"));
    // While loading, the second argument picks the symbol: false gives play, true gives pause. A
    // paused player shows play even with true.
    QCOMPARE(nowplaying::playSymbol(QStringLiteral("loading"), false), QStringLiteral("play.fill"));
    QVERIFY(nowplaying::showsSpinner(QStringLiteral("loading")));
    QCOMPARE(nowplaying::playSymbol(QStringLiteral("loading"), true), QStringLiteral("pause.fill"));
    QCOMPARE(nowplaying::playSymbol(QStringLiteral("paused"), true), QStringLiteral("play.fill"));
    QCOMPARE(nowplaying::repeatSymbol(QStringLiteral("one")), QStringLiteral("repeat.1"));
    QCOMPARE(nowplaying::repeatSymbol(QStringLiteral("all")), QStringLiteral("repeat"));
    QVERIFY(!nowplaying::repeatLit(QStringLiteral("off")));
    QVERIFY(nowplaying::repeatLit(QStringLiteral("one")));

    // The speaker shows what is heard: a muted level is silent whatever it is.
    const struct {
        double volume;
        bool muted;
        const char *symbol;
        const char *text;
    } levels[] = {
        {0.0, false, "speaker.slash.fill", "volume 0%"},   {0.05, false, "speaker.wave.1.fill", "volume 5%"},
        {0.5, false, "speaker.wave.1.fill", "volume 50%"}, {0.55, false, "speaker.wave.3.fill", "volume 55%"},
        {1.0, false, "speaker.wave.3.fill", "volume 100%"}, {0.8, true, "speaker.slash.fill", "muted"},
        {0.333, false, "speaker.wave.1.fill", "volume 33%"}, {std::nan(""), false, "speaker.slash.fill", "volume 0%"},
    };
    // One wave reaches up to and including 0.5, and 0.55 already draws three. The text rounds,
    // 0.333 to 33%, and NaN is treated as silence. The last check ties each symbol to the icon
    // table, since a name missing there could not be drawn; the symbol is the failure message.
    for (const auto &l : levels) {
        QCOMPARE(nowplaying::volumeSymbol(l.volume, l.muted), QLatin1String(l.symbol));
        QCOMPARE(nowplaying::volumeText(l.volume, l.muted), QLatin1String(l.text));
        QVERIFY2(icons::find(QLatin1String(l.symbol)).has_value(), l.symbol);
    }
}

// A known era by the name the app gives it, as the rows show it; the raw text is the details'.
void TestNowPlaying::subtitleJoinsWhatIsThere() {
    const struct {
        const char *author;
        const char *era; // nullptr: none
        const char *subtitle;
    } cases[] = {
        {"Noor", "Delta", "Noor · Delta"},
        {"Noor", nullptr, "Noor"},
        {"", "Delta", "Delta"},
        {"Noor", "AB", "Noor · Alpha Beta"},
        {"Noor", "  alpha beta (deluxe) ", "Noor · Alpha Beta"},
        {"Noor", "GAMMA ROOMS", "Noor · GAMMA ROOMS"},
    };
    // With one part empty the separator goes too. "AB" and the padded lower-case "alpha beta
    // (deluxe)" both end as the name Alpha Beta, while "GAMMA ROOMS" is not renamed and stays as
    // written.
    for (const auto &c : cases) {
        Tune tune(1);
        // A null era leaves the field unset, which is not the same input as an empty text.
        if (c.era) tune.era(QString::fromUtf8(c.era));
        Song song = tune;
        song.setAuthor(QString::fromUtf8(c.author));
        QCOMPARE(NowPlayingText::subtitle(song), QString::fromUtf8(c.subtitle));

        // The mini player, the transport bar and the full screen read the player's map of it.
        Rig rig(QList<Song>{song});
        // The song must be in the rig's catalog and be playing before currentMap() can describe
        // it. The map has to lead to the same subtitle as the Song itself.
        rig.player->play(QList<Song>{song}, 0, QString());
        QCOMPARE(NowPlaying().subtitle(rig.player->currentMap()), QString::fromUtf8(c.subtitle));
    }
}

// Each button must change two places at once, the player that acts on the mode and the store that
// remembers it. The checks read both after each press.
void TestNowPlaying::modeButtonsKeepTheirSetting() {
    Rig rig;
    NowPlaying rules;
    rules.toggleShuffle(rig.player.get(), rig.store.get());
    QVERIFY(rig.player->shuffle());
    QVERIFY(rig.store->settings().shuffle);
    // Writing the shuffle setting must not disturb the repeat mode saved beside it.
    QCOMPARE(rig.store->settings().repeatMode, QStringLiteral("off"));
    // The cycle starts from off, so three presses go through all and one and come back to off.
    for (const char *mode : {"all", "one", "off"}) {
        rules.cycleRepeat(rig.player.get(), rig.store.get());
        QCOMPARE(rig.player->repeatMode(), QLatin1String(mode));
        QCOMPARE(rig.store->settings().repeatMode, QLatin1String(mode));
    }
    // What was written is what the next start reads.
    QThreadPool::globalInstance()->waitForDone();
    // The wait above lets the pool finish its work first; read earlier, the file could be absent
    // or hold an older state. The three repeat presses ended on off, so shuffle is the one setting
    // that differs from the start.
    QFile file(rig.store->dataFolder() + QStringLiteral("/settings.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto saved = decodeSettings(file.readAll());
    QVERIFY(saved && saved->shuffle && saved->repeatMode == QLatin1String("off"));
}

void TestNowPlaying::pullClosesPastItsLimits_data() {
    QTest::addColumn<double>("translation");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<bool>("closes");
    // Two limits decide, and passing either is enough: the distance pulled, over 140, or the
    // predicted end, over 320.
    QTest::newRow("120 slow springs back") << 120.0 << 40.0 << false;
    QTest::newRow("150 closes") << 150.0 << 0.0 << true;
    QTest::newRow("exactly 140 stays") << 140.0 << 0.0 << false;
    // 60 is far below the distance limit, so only the speed, through the predicted end, closes
    // here.
    QTest::newRow("short flick past 320") << 60.0 << 1200.0 << true;
    // The upward speed puts the predicted end above the finger, yet the 150 already pulled is
    // enough by itself.
    QTest::newRow("upward fling") << 150.0 << -2000.0 << true;
}

void TestNowPlaying::pullClosesPastItsLimits() {
    QFETCH(double, translation);
    QFETCH(double, velocity);
    QTEST(nowplaying::pullCloses(translation, nowplaying::predictedEnd(translation, velocity)), "closes");
}

void TestNowPlaying::pagerTurnRule_data() {
    QTest::addColumn<double>("translation");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<bool>("hasNext");
    QTest::addColumn<int>("turn");
    // Turn travels through the table as an int, so the enum needs no registration as a column
    // type.
    const int none = int(nowplaying::Turn::None), next = int(nowplaying::Turn::Next),
              prev = int(nowplaying::Turn::Previous);
    // Page step 400.
    QTest::newRow("a third to the left") << -130.0 << 0.0 << true << true << next;
    // The finger went 100 of 400 and hardly more is predicted, so the page springs back. The 130
    // of the row above is 32.5% of the step and turns.
    QTest::newRow("a quarter, slow") << -100.0 << -100.0 << true << true << none;
    // 80 is only 20% of the step and would not turn by distance; the speed carries the predicted
    // end beyond 60%, which is 240.
    QTest::newRow("20% fling past 60%") << -80.0 << -800.0 << true << true << next;
    QTest::newRow("fling right") << 80.0 << 800.0 << true << true << prev;
    // A missing neighbour wins over both distance and speed, so the pager cannot turn to a page
    // that does not exist.
    QTest::newRow("no next song") << -300.0 << -2000.0 << true << false << none;
    QTest::newRow("no previous song") << 300.0 << 0.0 << false << true << none;
}

void TestNowPlaying::pagerTurnRule() {
    QFETCH(double, translation);
    QFETCH(double, velocity);
    QFETCH(bool, hasPrevious);
    QFETCH(bool, hasNext);
    QFETCH(int, turn);
    QCOMPARE(int(nowplaying::turnFor(translation, nowplaying::predictedEnd(translation, velocity), 400, hasPrevious,
                                     hasNext)),
             turn);
}

void TestNowPlaying::pagerDragTowardMissingSideMovesAQuarter() {
    PagerRig rig(1, 5, 0);
    TrackPagerModel &pager = rig.pager;
    QVERIFY(pager.previous().isEmpty());
    QVERIFY(pager.press());
    // Song 1 has nothing before it, so the page gives only a quarter of the drag: 200 moves it by
    // 50.
    pager.move(200, 10);
    QCOMPARE(pager.dx(), 50.0);
    // Even a fling at 3000 cannot turn toward the empty side. The page springs to 0, and a new
    // press is taken at once, without the clock moving.
    pager.release(200, 10, 3000, 0);
    QCOMPARE(pager.dx(), 0.0);
    QCOMPARE(pager.motion(), QStringLiteral("spring"));
    QCOMPARE(rig.player->qIndex(), 0);
    // The other way is a full drag.
    QVERIFY(pager.press());
    pager.move(-60, 5);
    QCOMPARE(pager.dx(), -60.0);
}

void TestNowPlaying::pagerTurnsFreezesAndReleases() {
    PagerRig rig(1, 10, 4);
    TrackPagerModel &pager = rig.pager;
    QCOMPARE(pager.current().value(QStringLiteral("id")).toLongLong(), 5);

    QVERIFY(pager.press());
    pager.move(-80, 4);
    // The finger let go at -80, but dx is already the target of the turn, -400; motion tells the
    // view how to get there. The pages stay frozen meanwhile, so that the artwork does not change
    // in mid-turn.
    pager.release(-80, 4, -800, 0);
    QCOMPARE(pager.dx(), -400.0);
    QCOMPARE(pager.motion(), QStringLiteral("turn"));
    QVERIFY(pager.frozen());
    // A second swipe while the turn runs is ignored as a whole.
    rig.clock.advance(0.1);
    // The refused press makes the move and release after it void as well; otherwise the -300 would
    // pull the page off its target or start a second turn.
    QVERIFY(!pager.press());
    pager.move(-300, 0);
    QCOMPARE(pager.dx(), -400.0);
    pager.release(-300, 0, 0, 0);
    // The player has not moved yet: the turn shows first.
    rig.clock.advance(0.17);
    QCOMPARE(rig.player->qIndex(), 4);
    // The clock stands at 0.1 + 0.17 + 0.01 = 0.28 s since the release, and this is when the
    // player steps on. At 0.27 it was still on the old song.
    rig.clock.advance(0.01);
    QCOMPARE(rig.player->qIndex(), 5);
    // The player's new song is the frozen current one: the freeze ends at once, at rest.
    QVERIFY(!pager.frozen());
    QCOMPARE(pager.dx(), 0.0);
    QCOMPARE(pager.motion(), QStringLiteral("none"));
    QCOMPARE(pager.current().value(QStringLiteral("id")).toLongLong(), 6);
    QCOMPARE(pager.previous().value(QStringLiteral("id")).toLongLong(), 5);
    // A further second must bring no second step from the swipe that was refused or from a timer
    // left behind.
    rig.clock.advance(1);
    QCOMPARE(rig.player->qIndex(), 5);

    // Once settled, the next swipe turns again.
    QVERIFY(pager.press());
    pager.move(-300, 0);
    pager.release(-300, 0, 0, 0);
    rig.clock.advance(0.3);
    QCOMPARE(rig.player->qIndex(), 6);
}

void TestNowPlaying::pagerTurnBackStepsBack() {
    PagerRig rig(1, 10, 4);
    TrackPagerModel &pager = rig.pager;
    // Well into the song: the back button would restart it, the pager goes back a song.
    rig.player->periodicTick(30);
    QVERIFY(pager.press());
    pager.move(150, 0);
    // 150 of 400 is 37.5% of the step, enough to turn with no speed at all.
    pager.release(150, 0, 0, 0);
    QCOMPARE(pager.dx(), 400.0);
    rig.clock.advance(0.28);
    QCOMPARE(rig.player->qIndex(), 3);
    // In total 0.40 s after the release. By then the freeze must be over and the pages rebuilt
    // around song 4, with song 5 as the next one.
    rig.clock.advance(0.12);
    QVERIFY(!pager.frozen());
    QCOMPARE(pager.current().value(QStringLiteral("id")).toLongLong(), 4);
    QCOMPARE(pager.next().value(QStringLiteral("id")).toLongLong(), 5);
}

void TestNowPlaying::pagerVerticalDragFeedsThePull() {
    PagerRig rig(1, 3, 1);
    TrackPagerModel &pager = rig.pager;
    QSignalSpy moved(&pager, &TrackPagerModel::verticalMoved);
    QSignalSpy ended(&pager, &TrackPagerModel::verticalEnded);
    QVERIFY(pager.press());
    // 40 down against 10 across picks the vertical axis. The next move is 90 across and 60 down,
    // which would count as sideways if the axis were chosen anew.
    pager.move(10, 40);
    // Locked vertical: a later sideways move stays a pull.
    pager.move(90, 60);
    QCOMPARE(pager.dx(), 0.0);
    // Both moves are passed on, each with the vertical distance alone, while the page itself does
    // not shift.
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved.last().at(0).toDouble(), 60.0);
    pager.release(90, 60, 0, 400);
    QCOMPARE(ended.size(), 1);
    // The second argument is the predicted end of the pull, 60 + 400 * 0.25 = 160; pullCloses
    // takes such a value beside the distance.
    QCOMPARE(ended.last().at(1).toDouble(), 160.0);
}

QTEST_GUILESS_MAIN(TestNowPlaying)
#include "test_nowplaying.moc"
