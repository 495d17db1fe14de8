// The karaoke panel's rules on a clock moved by hand: loading a track's lyrics, the lyric
// clock and the active line, line states, browsing, taps, the pull that closes, and the
// timing nudges kept per track.
#include "lyrics/karaoke/karaokepanel.h"
#include "lyrics/karaoke/lyricline.h"
#include "lyrics/karaoke/lyricsloader.h"
#include "lyrics/karaoke/lyricsnudges.h"
#include "fakes/fakehttpclient.h"
#include "platform/clock.h"
#include "playback/playerfixture.h"
#include "store/appstore.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The zero point of recorded request times: FakeDetails subtracts it, so a fetch made at once
// reads as 0.0.
constexpr double start = 1'700'000'000.0;

// Holds a fetch until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    // The signal is not remembered. A fetch that starts waiting after this call stays held until
    // the next one, so tests clear the gate for later fetches.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// The archive as the loader sees it: what each fetch returns, when each was asked for.
struct FakeDetails {
    ManualClock &clock;
    // nullopt is a failed fetch, which the loader retries. A Detail without lyrics is a successful
    // answer and is asked for only once.
    std::optional<Detail> answer;
    Gate *gate = nullptr; // when set, every fetch waits for it
    QList<std::pair<qint64, double>> requests; // id, seconds since start

    FakeDetails(ManualClock &clock, std::optional<Detail> answer, Gate *gate = nullptr)
        : clock(clock), answer(std::move(answer)), gate(gate) {}

    // The returned function captures this, so the object must outlive the loader and any fetch
    // still held. The tests declare it before the loader, which destroys it afterwards.
    LyricsLoader::Fetch fetch() {
        return [this](qint64 id) { return serve(this, id); };
    }

    // Static, with the object passed as a parameter, because parameters are copied into the
    // coroutine frame. The captures of a lambda coroutine would live in the lambda object, which
    // may be gone when the fetch resumes.
    static QCoro::Task<std::optional<Detail>> serve(FakeDetails *self, qint64 id) {
        // Recorded before any wait, so a fetch still held at the gate already counts.
        self->requests.append({id, self->clock.now() - start});
        // Read once per fetch: setting gate to null later frees only fetches that start
        // afterwards, and one already held still waits for its signal.
        if (QPointer<Gate> gate = self->gate) {
            co_await qCoro(gate.data(), &Gate::opened);
        }
        // Read once the fetch is over, so a late answer is whatever the test set last.
        std::optional<Detail> answer = self->answer;
        // detailWith sets no id, so the answer takes the one asked for and a single answer can
        // serve any track.
        if (answer) answer->id = id;
        co_return answer;
    }
};

// offsetMs is in milliseconds, while the loader reports its offset in seconds. Lyrics may be
// nullopt or an empty text, and the loader is expected to treat both as no lyrics.
Detail detailWith(std::optional<QString> lyrics, qint64 offsetMs = 0, bool estimated = false) {
    Detail d;
    d.lyrics = std::move(lyrics);
    d.offsetMs = offsetMs;
    d.estimated = estimated;
    return d;
}

Song lyricSong(qint64 id, bool lyr = true) {
    Song s = fixture::song(id);
    s.setLyr(lyr);
    return s;
}

QStringList texts(const QList<LyricItem> &items) {
    QStringList out;
    for (const LyricItem &item : items) out << item.text;
    return out;
}

LyricItem line(std::optional<double> t, const QString &text, double end = 0) {
    return LyricItem{QStringLiteral("line"), t, end, text, std::nullopt};
}

// Each line ends where the next begins and the last runs five seconds: {10, 15} gives 10-15 and
// 15-20. The text is long enough to wrap in a panel 200 wide, which the width change test relies
// on.
QList<LyricItem> timedLines(const QList<double> &times) {
    QList<LyricItem> items;
    for (int i = 0; i < times.size(); ++i) {
        const double next = i + 1 < times.size() ? times.at(i + 1) : times.at(i) + 5;
        items.append(line(times.at(i), QStringLiteral("line number %1 of the song").arg(i), next));
    }
    return items;
}

// A panel laid out at a phone's size, loaded and following a clock that plays from `time`.
struct PanelRig {
    // Must stay above the panel: members are built in declaration order, and the panel is
    // constructed from this clock.
    ManualClock clock{start};
    KaraokePanel panel{clock};

    explicit PanelRig(const QList<LyricItem> &items, double offset = 0, bool timed = true, double width = 390,
                      double height = 700) {
        // Size first, so that load can lay the lines out at once. The opposite order has its own
        // test, loadBeforeSizeLaysOutAtTheFirstSize.
        panel.setSize(width, height);
        panel.load(items, timed, std::nullopt, offset);
    }
    void play(double time) { panel.setClock(true, time); }
    void pause(double time) { panel.setClock(false, time); }
    void advance(double seconds) {
        // The clock moves before the tick, so the frame is worked out at the new time and not at
        // the previous one.
        clock.advance(seconds);
        panel.tick();
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<Detail>)

class TestKaraoke : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- loading ---

    void loaderPublishesWhatTheDetailHolds_data() {
        QTest::addColumn<bool>("lyr");
        QTest::addColumn<std::optional<Detail>>("detail");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("requests");

        const QString none = QStringLiteral("no lyrics for this one yet");
        // The detail does hold lyrics, but without the flag the loader must not ask for them,
        // hence zero requests and the message.
        QTest::newRow("no lyr flag: no request") << false << std::optional(detailWith(QStringLiteral("[00:01.00]a")))
                                                 << QStringList{none} << false << QString() << 0.0 << 0;
        // The tag's 250 ms and the detail's 500 ms add up to 750 ms, published as 0.75 s. The
        // texts also arrive in lower case.
        QTest::newRow("timed, offsets added")
            << true << std::optional(detailWith(QStringLiteral("[offset:+250]\n[00:00.50]First\n[00:02.00]Second"), 500))
            << QStringList{QStringLiteral("first"), QStringLiteral("second")} << true << QString() << 0.75 << 1;
        QTest::newRow("timed, estimated")
            << true << std::optional(detailWith(QStringLiteral("[00:00.50]Only"), 0, true))
            << QStringList{QStringLiteral("only")} << true
            << QStringLiteral("timing is estimated and may drift slightly.") << 0.0 << 1;
        // The detail is marked estimated as well, yet only the untimed note appears: an estimate
        // says nothing about lines that have no times.
        QTest::newRow("untimed")
            << true << std::optional(detailWith(QStringLiteral("One\nTwo"), 0, true))
            << QStringList{QStringLiteral("one"), QStringLiteral("two")} << false
            << QStringLiteral("lyrics aren’t time-synced for this track yet.") << 0.0 << 1;
        // An optional holding an empty QString, unlike the nullopt of the next row. Both show the
        // message, and the 900 ms offset is dropped because there is nothing to shift.
        QTest::newRow("empty text") << true << std::optional(detailWith(QString(), 900)) << QStringList{none} << false
                                    << QString() << 0.0 << 1;
        QTest::newRow("no text at all") << true << std::optional(detailWith(std::nullopt, 900)) << QStringList{none}
                                        << false << QString() << 0.0 << 1;
    }
    void loaderPublishesWhatTheDetailHolds() {
        QFETCH(bool, lyr);
        QFETCH(std::optional<Detail>, detail);
        QFETCH(QStringList, expected);
        QFETCH(bool, timed);
        QFETCH(QString, note);
        QFETCH(double, offset);
        QFETCH(int, requests);

        ManualClock clock{start};
        FakeDetails details{clock, detail};
        LyricsLoader loader(clock, details.fetch());
        QStringList seen;
        // Connected before setTrack, because an ungated fetch does not suspend: the whole load,
        // loading message included, is over when setTrack returns. Connecting later would miss
        // every change.
        connect(&loader, &LyricsLoader::changed, &loader, [&] { seen << texts(loader.items()).join(u'/'); });
        loader.setTrack(lyricSong(4, lyr));

        // Holds for the row without the flag too: the loading text is published first even when no
        // request follows.
        QCOMPARE(seen.first(), QStringLiteral("loading lyrics…"));
        QCOMPARE(texts(loader.items()), expected);
        QCOMPARE(loader.timed(), timed);
        QCOMPARE(loader.note().value_or(QString()), note);
        QCOMPARE(loader.offset(), offset);
        QCOMPARE(int(details.requests.size()), requests);
        // gen starts at 0 and rises by one with each changed signal, so it must equal the number
        // of texts recorded.
        QCOMPARE(loader.gen(), int(seen.size()));
        QCOMPARE(loader.lyricsFor().value_or(-1), 4);
        // The message is a plain line without a time, so the panel can neither make it active nor
        // seek to it.
        for (const LyricItem &item : loader.items())
            if (item.text == none()) QVERIFY(!item.t && item.end == 0 && item.kind == QLatin1String("line"));

        // The same track again is already loaded.
        loader.setTrack(lyricSong(4, lyr));
        QCOMPARE(loader.gen(), int(seen.size()));
        QCOMPARE(int(details.requests.size()), requests);
    }

    // The words the archive timed reach the view on the lines they spell; an untimed text they
    // spell arrives timed, without the untimed note.
    void loaderHandsOnTheWordsOfTheirLines_data() {
        QTest::addColumn<QString>("lyrics");
        QTest::newRow("timed") << QStringLiteral("[00:01.00]One two\n[00:03.00]Three");
        QTest::newRow("untimed") << QStringLiteral("One two\nThree");
    }
    void loaderHandsOnTheWordsOfTheirLines() {
        QFETCH(QString, lyrics);
        Detail detail = detailWith(lyrics);
        // Times for every word of both texts, in the archive's own capitals, although the lines
        // reach the view in lower case.
        detail.words = QList<WordTiming>{{1, 1.4, QStringLiteral("One")},
                                         {1.5, 1.9, QStringLiteral("two")},
                                         {3, 3.6, QStringLiteral("Three")}};
        ManualClock clock{start};
        FakeDetails details{clock, detail};
        LyricsLoader loader(clock, details.fetch());
        loader.setTrack(lyricSong(4, true));
        QCOMPARE(texts(loader.items()), (QStringList{QStringLiteral("one two"), QStringLiteral("three")}));
        QVERIFY(loader.timed());
        QCOMPARE(loader.note().value_or(QString()), QString());
        const LyricItem &first = loader.items().at(0);
        // The timed text has this start in its tag too. For the untimed one it can only come from
        // the first word.
        QCOMPARE(first.t.value_or(-1), 1.0);
        QVERIFY(first.words);
        QCOMPARE(first.words->size(), 2);
        QCOMPARE(first.words->at(0).text, QStringLiteral("one"));
        // The line ends with its last word at 1.9, not at 3.0 where the next line starts.
        QCOMPARE(first.end, 1.9);
        QCOMPARE(loader.items().at(1).words->size(), 1);
    }

    void loaderRetriesThenGivesUp() {
        ManualClock clock{start};
        FakeDetails details{clock, std::nullopt};
        LyricsLoader loader(clock, details.fetch());
        loader.setTrack(lyricSong(7));
        const QString loading = QStringLiteral("loading lyrics…");
        QCOMPARE(texts(loader.items()), QStringList{loading});

        // One long step, yet the requests below read exactly 1.5 and 4.5, since the manual clock
        // stops at each timer's due time on the way. The third failure, at 4.5 s, is followed by
        // one more wait of 4.5 s, so at 8.999 s the loading text still stands.
        clock.advance(8.999);
        QCOMPARE(texts(loader.items()), QStringList{loading});
        clock.advance(0.001);
        QCOMPARE(texts(loader.items()), QStringList{QStringLiteral("couldn’t load the lyrics, check your connection")});
        // Waits of 1.5 s and 3 s separate the three attempts.
        const QList<std::pair<qint64, double>> expected{{7, 0.0}, {7, 1.5}, {7, 4.5}};
        QCOMPARE(details.requests, expected);
        QVERIFY(!loader.note());
        QVERIFY(!loader.timed());
        // No track counts as loaded after giving up. That is what lets setTrack with the same id
        // try again below, whereas after a success it does nothing.
        QVERIFY(!loader.lyricsFor());
        QCOMPARE(clock.pendingTimers(), 0);

        // The next start tries again, and a fetch that works now is shown.
        details.answer = detailWith(QStringLiteral("[00:01.00]Back"));
        loader.setTrack(lyricSong(7));
        QCOMPARE(texts(loader.items()), QStringList{QStringLiteral("back")});
    }

    void loaderAbandonsAStaleTrackSilently_data() {
        QTest::addColumn<bool>("gated"); // change while the fetch is in flight, else during a wait
        QTest::addColumn<bool>("comeBack"); // the first track becomes current again
        QTest::newRow("during a wait") << false << false;
        QTest::newRow("during a fetch") << true << false;
        QTest::newRow("during a wait, then back") << false << true;
        QTest::newRow("during a fetch, then back") << true << true;
    }
    void loaderAbandonsAStaleTrackSilently() {
        QFETCH(bool, gated);
        QFETCH(bool, comeBack);
        ManualClock clock{start};
        Gate gate;
        // Without the gate the first fetch fails at once and the loader waits for its retry. With
        // it, the fetch hangs until open().
        FakeDetails details{clock, std::nullopt, gated ? &gate : nullptr};
        LyricsLoader loader(clock, details.fetch());
        loader.setTrack(lyricSong(1));
        // Still inside the first retry wait of 1.5 s, so the ungated rows change track while a
        // timer is pending.
        clock.advance(1.0);

        // The second track has no lyrics flag and so makes no request, which leaves the count at
        // the end to the first track alone.
        loader.setTrack(lyricSong(2, false));
        QCOMPARE(texts(loader.items()), QStringList{QStringLiteral("no lyrics for this one yet")});
        // The same id is current again while its first load is still unfinished, so comparing ids
        // would not be enough to recognise the old load as stale. Clearing the gate lets the new
        // fetch answer at once.
        if (comeBack) {
            details.gate = nullptr;
            details.answer = detailWith(QStringLiteral("[00:01.00]Fresh"));
            loader.setTrack(lyricSong(1));
            QCOMPARE(texts(loader.items()), QStringList{QStringLiteral("fresh")});
        }
        const int gen = loader.gen();
        const QList<LyricItem> shown = loader.items();
        // A held fetch reads the answer only after it resumes, so the old load now receives this
        // text. If the loader accepted it, the shown items would change.
        details.answer = detailWith(QStringLiteral("[00:01.00]Stale"));
        gate.open();
        // Longer than the full nine seconds of retries, so any timer left over from the abandoned
        // load would have fired.
        clock.advance(20);
        QCOMPARE(loader.items(), shown);
        QCOMPARE(loader.gen(), gen);
        // One request for the first load and one more if the track came back. The abandoned load
        // adds no retry.
        QCOMPARE(int(details.requests.size()), comeBack ? 2 : 1);
    }

    void loaderWithoutTrackEmptiesAndForgets() {
        ManualClock clock{start};
        FakeDetails details{clock, detailWith(QStringLiteral("[00:01.00]Hello"))};
        LyricsLoader loader(clock, details.fetch());
        loader.setTrack(lyricSong(3));
        const int gen = loader.gen();
        loader.setTrack(std::nullopt);
        QVERIFY(loader.items().isEmpty());
        // One change only: clearing the track publishes an empty list without a loading text in
        // between.
        QCOMPARE(loader.gen(), gen + 1);
        loader.setTrack(lyricSong(3));
        QCOMPARE(texts(loader.items()), QStringList{QStringLiteral("hello")});
        // Clearing also forgets which track was loaded, so the same song is fetched a second time.
        QCOMPARE(int(details.requests.size()), 2);
    }

    void loaderGoneMidFetchIsSafe() {
        ManualClock clock{start};
        Gate gate;
        FakeDetails details{clock, detailWith(QStringLiteral("[00:01.00]Hi")), &gate};
        auto loader = std::make_unique<LyricsLoader>(clock, details.fetch());
        loader->setTrack(lyricSong(3));
        // The loader dies while its fetch is held, and the gate opens only afterwards: the resumed
        // load must not touch the destroyed object.
        loader.reset();
        gate.open();
        details.gate = nullptr;
        // The second loader gets a failed fetch and is destroyed during its retry wait, so the
        // other place where a load can be suspended is covered as well.
        details.answer = std::nullopt;
        loader = std::make_unique<LyricsLoader>(clock, details.fetch());
        loader->setTrack(lyricSong(4));
        loader.reset();
        clock.advance(20);
        // One request per loader. A retry timer that survived its loader would have added a third
        // during the 20 s.
        QCOMPARE(int(details.requests.size()), 2);
    }

    // --- the lyric clock and the active line ---

    void activeLine_data() {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("playback");
        QTest::addColumn<int>("active");
        QTest::newRow("12.0 s, offset 0.5: lyric time 11.5") << QList<double>{10, 15} << 0.5 << 12.0 << 0;
        QTest::newRow("before the first") << QList<double>{10, 15} << 0.0 << 9.99 << -1;
        QTest::newRow("exactly at an item") << QList<double>{10, 15, 20} << 0.0 << 15.0 << 1;
        // A negative offset moves the lyric clock ahead: 14.0 - (-1.0) = 15.0, exactly the second
        // line's time.
        QTest::newRow("exactly at, through the offset") << QList<double>{10, 15, 20} << -1.0 << 14.0 << 1;
        // The last line ends at 25 s but stays active: the search looks at start times only.
        QTest::newRow("long after the last") << QList<double>{10, 15, 20} << 0.0 << 500.0 << 2;
        QTest::newRow("equal times: the last of them") << QList<double>{10, 12, 12, 14} << 0.0 << 12.5 << 2;
    }
    void activeLine() {
        QFETCH(QList<double>, times);
        QFETCH(double, offset);
        QFETCH(double, playback);
        QFETCH(int, active);
        PanelRig rig(timedLines(times), offset);
        rig.play(playback);
        QCOMPARE(rig.panel.active(), active);
        // qFuzzyCompare is relative and unreliable near zero, so 1 is added to both sides.
        QVERIFY(qFuzzyCompare(rig.panel.lyricTime() + 1, playback - offset + 1));
    }

    void untimedItemsAreSkippedBySearch() {
        QList<LyricItem> items = timedLines({10, 15});
        // The header has no time but keeps its place in the list. The line at 15 s therefore has
        // index 2, and the search must step over index 1 to reach it.
        items.insert(1, LyricItem{QStringLiteral("header"), std::nullopt, 0, QStringLiteral("chorus"), std::nullopt});
        PanelRig rig(items);
        rig.play(12);
        QCOMPARE(rig.panel.active(), 0);
        rig.advance(3);
        QCOMPARE(rig.panel.active(), 2);
    }

    void clockRunsBetweenRebasesAndFreezesWhenPaused() {
        PanelRig rig(timedLines({10, 15, 20}));
        rig.play(14);
        QCOMPARE(rig.panel.active(), 0);
        rig.advance(1.0);
        QCOMPARE(rig.panel.active(), 1);
        // Pausing also rebases the clock, to 16 s here. The 30 s that pass next must change
        // neither the time nor the line.
        rig.pause(16);
        QCOMPARE(rig.panel.lyricTime(), 16.0);
        rig.advance(30);
        QCOMPARE(rig.panel.active(), 1);
        QCOMPARE(rig.panel.lyricTime(), 16.0);
        QVERIFY(!rig.panel.playing());
        // Playback resumes from the time given, not from the time that passed while paused: 16 + 4
        // reaches the line at 20 s.
        rig.play(16);
        rig.advance(4);
        QCOMPARE(rig.panel.active(), 2);
    }

    void nudgedOffsetMovesTheActiveLine() {
        PanelRig rig(timedLines({10, 15}));
        rig.play(15.05);
        QCOMPARE(rig.panel.active(), 1);
        // Lyric time becomes 15.05 - 0.1 = 14.95, just before the second line. The new offset
        // takes effect at once, without a tick.
        rig.panel.setOffset(0.1);
        QCOMPARE(rig.panel.active(), 0);
    }

    // --- line states ---

    void lineStates_data() {
        QTest::addColumn<double>("playback");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("glow");
        QTest::addColumn<double>("delay");
        // Lines at 10, 20, ... 150 s.
        QTest::newRow("nothing active: line 0") << 5.0 << 0 << 0.505 << 0.96 << false << 0.0;
        QTest::newRow("nothing active: line 3") << 5.0 << 3 << 0.28 << 0.96 << false << 0.0;
        QTest::newRow("active") << 45.0 << 3 << 1.0 << 1.0 << true << 0.0;
        QTest::newRow("one above") << 45.0 << 2 << 0.505 << 0.96 << false << 0.0;
        // Lines below the active one start later by 0.032 s for each step, 2 × 0.032 = 0.064 here,
        // while the row above shows a line over it with no delay.
        QTest::newRow("two below") << 45.0 << 5 << 0.43 << 0.96 << false << 0.064;
        // The ramp would give 0.505 - 5 × 0.075 = 0.13, so the floor of 0.2 applies.
        QTest::newRow("six below: floor of the ramp") << 45.0 << 9 << 0.2 << 0.96 << false << 0.192;
        QTest::newRow("nine below: last stagger step") << 45.0 << 12 << 0.2 << 0.96 << false << 0.288;
        // Eleven steps would come to 0.352 s. The stagger stops growing at nine, which gives 9 ×
        // 0.032 = 0.288.
        QTest::newRow("eleven below: stagger capped") << 45.0 << 14 << 0.2 << 0.96 << false << 0.288;
    }
    void lineStates() {
        QFETCH(double, playback);
        QFETCH(int, index);
        QFETCH(double, opacity);
        QFETCH(double, scale);
        QFETCH(bool, glow);
        QFETCH(double, delay);
        QList<double> times;
        for (int i = 1; i <= 15; ++i) times << i * 10.0;
        PanelRig rig(timedLines(times));
        rig.play(playback);
        QVERIFY2(qAbs(rig.panel.lineOpacity(index) - opacity) < 1e-9, qPrintable(QString::number(rig.panel.lineOpacity(index))));
        QCOMPARE(rig.panel.lineScale(index), scale);
        QCOMPARE(rig.panel.lineGlow(index), glow);
        QVERIFY(qAbs(rig.panel.lineDelay(index) - delay) < 1e-9);
        QCOMPARE(rig.panel.lineDuration(), 0.78);
    }

    void advanceJumpsAndLinesFollowFromWhereTheyWere() {
        QList<double> times;
        // Thirty lines leave enough content around the second one that neither inset clamps the
        // target checked below.
        for (int i = 1; i <= 30; ++i) times << i * 5.0;
        PanelRig rig(timedLines(times));
        rig.play(5);
        QCOMPARE(rig.panel.active(), 0);
        QSignalSpy advanced(&rig.panel, &KaraokePanel::advanced);
        QSignalSpy states(&rig.panel, &KaraokePanel::statesApplied);
        rig.panel.setScrollY(40); // where the user's content sits now
        rig.advance(5);
        QCOMPARE(rig.panel.active(), 1);
        QCOMPARE(advanced.size(), 1);
        // A change of line is announced through advanced alone. statesApplied stays silent, so a
        // view must take the new states from advanced too.
        QCOMPARE(states.size(), 0);
        const double target = advanced.at(0).at(0).toDouble();
        QCOMPARE(target, *rig.panel.scrollTarget());
        // The second argument is how far the content jumps, measured from the scroll position the
        // user left. The view can use it to start each line where it was before the jump.
        QCOMPARE(advanced.at(0).at(1).toDouble(), target - 40);
        // The panel has already adopted the target as its own position. The lines make the visible
        // movement, not the scroll offset.
        QCOMPARE(rig.panel.scrollY(), target);
        const double centre = rig.panel.lineY(1) + rig.panel.lineHeight(1) / 2;
        QVERIFY(qAbs(centre - target - 0.36 * 700) < 1e-9);
        // Nothing changes between frames within a line.
        rig.advance(1);
        QCOMPARE(advanced.size(), 1);
    }

    void scrollTargetIsClampedToTheInsets() {
        // The last line of a short song cannot come up to 36 %: the bottom inset holds it.
        PanelRig shortSong(timedLines({10, 15, 20}));
        shortSong.play(25);
        QCOMPARE(shortSong.panel.active(), 2);
        // The furthest scroll is the content height less the view height plus a bottom inset of 55
        // % of the view.
        QCOMPARE(*shortSong.panel.scrollTarget(), shortSong.panel.contentHeight() - 700 + 0.55 * 700);
        // On a tall panel the first line's centre lies above 36 %: the top inset holds it.
        PanelRig tall(timedLines({10, 15, 20}), 0, true, 390, 3000);
        tall.play(10);
        // Centring would need the line's centre less 1080, which lies above the limit of -1020
        // while that centre is under 60, so the inset wins.
        QCOMPARE(*tall.panel.scrollTarget(), -0.34 * 3000);
    }

    void widthChangeKeepsTheActiveLineAt36Percent() {
        QList<double> times;
        for (int i = 1; i <= 40; ++i) times << i * 5.0;
        PanelRig rig(timedLines(times), 0, true, 390, 700);
        rig.play(102);
        QCOMPARE(rig.panel.active(), 19);
        const double wideHeight = rig.panel.lineHeight(19);
        QSignalSpy scrolled(&rig.panel, &KaraokePanel::scrollRequested);
        rig.panel.setSize(200, 700);
        QVERIFY(rig.panel.lineHeight(19) > wideHeight); // re-measured: the line wraps now
        QCOMPARE(scrolled.size(), 1);
        // The second argument is false for this correction, while the return after browsing sends
        // true.
        QCOMPARE(scrolled.at(0).at(1).toBool(), false);
        const double centre = rig.panel.lineY(19) + rig.panel.lineHeight(19) / 2;
        QVERIFY(qAbs(centre - scrolled.at(0).at(0).toDouble() - 0.36 * 700) < 1e-9);
    }

    void loadBeforeSizeLaysOutAtTheFirstSize() {
        ManualClock clock{start};
        KaraokePanel panel(clock);
        panel.load(timedLines({1, 2}), true, std::nullopt, 0);
        // Lines cannot be measured without a width, so the content stays empty until the first
        // size arrives.
        QCOMPARE(panel.contentHeight(), 0.0);
        panel.setSize(390, 700);
        QVERIFY(panel.contentHeight() > 0);
        // Lines stack without gaps because their margins are part of their height, and without a
        // note the first starts at 0.
        QCOMPARE(panel.lineY(1), panel.lineHeight(0));
    }

    // --- browsing, taps and the pull ---

    void dragBrightensAndReturnsAfterTheLastScrollEnds() {
        QList<double> times;
        for (int i = 1; i <= 10; ++i) times << i * 10.0;
        PanelRig rig(timedLines(times));
        rig.play(50);
        QSignalSpy scrolled(&rig.panel, &KaraokePanel::scrollRequested);
        QSignalSpy advanced(&rig.panel, &KaraokePanel::advanced);

        rig.panel.dragBegan();
        QVERIFY(rig.panel.browsing());
        for (int i = 0; i < 10; ++i) {
            QVERIFY(rig.panel.lineOpacity(i) >= 0.92);
            QCOMPARE(rig.panel.lineScale(i), 1.0);
            QVERIFY(!rig.panel.lineGlow(i));
        }
        QCOMPARE(rig.panel.lineDuration(), 0.18);
        // The second argument says that a deceleration follows, so the panel must wait for
        // decelerationEnded before it counts down to the return.
        rig.panel.dragEnded(-100, true); // a flick follows
        // Far beyond the 3.2 s return delay, and it also carries the song from 50 s to the line at
        // 60 s.
        rig.advance(10);
        QVERIFY(rig.panel.browsing()); // the return counts from the end of the deceleration
        QCOMPARE(advanced.size(), 0); // a new active line while browsing does not scroll
        QCOMPARE(rig.panel.active(), 5);
        rig.panel.decelerationEnded();
        rig.advance(2.0);
        // A new drag within the 3.2 s cancels the return.
        rig.panel.dragBegan();
        rig.panel.dragEnded(-50, false);
        // Counted from the second drag's end, which had no deceleration. The return of the first
        // drag would have been due 1.2 s into this step.
        rig.advance(3.19);
        QVERIFY(rig.panel.browsing());
        // 3.19 + 0.02 = 3.21 s, just past the 3.2 s delay.
        rig.advance(0.02);
        QVERIFY(!rig.panel.browsing());
        QCOMPARE(scrolled.size(), 1);
        QCOMPARE(scrolled.at(0).at(0).toDouble(), *rig.panel.scrollTarget());
        QCOMPARE(scrolled.at(0).at(1).toBool(), true);
        QVERIFY(qAbs(rig.panel.lineOpacity(0) - 0.205) < 1e-9); // five lines above the active one
        QVERIFY(rig.panel.lineGlow(rig.panel.active()));
    }

    void pullPastTheTopDismisses_data() {
        QTest::addColumn<double>("beyond"); // points pulled past the top
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("90.5") << 90.5 << true;
        // The limit is exclusive: a pull has to exceed 90 points.
        QTest::newRow("exactly 90") << 90.0 << false;
        QTest::newRow("40") << 40.0 << false;
    }
    void pullPastTheTopDismisses() {
        QFETCH(double, beyond);
        QFETCH(bool, dismissed);
        PanelRig rig(timedLines({10, 15}));
        QSignalSpy dismiss(&rig.panel, &KaraokePanel::dismissRequested);
        rig.panel.dragBegan();
        // The content rests at minus the top inset when scrolled fully up, so the pull is measured
        // from there and not from 0.
        rig.panel.dragEnded(-rig.panel.topInset() - beyond, false);
        QCOMPARE(dismiss.size(), dismissed ? 1 : 0);
    }

    void tapSeeksToTheLinesTime() {
        QList<LyricItem> items = timedLines({10, 15});
        items.append(LyricItem{QStringLiteral("header"), std::nullopt, 0, QStringLiteral("outro"), std::nullopt});
        PanelRig rig(items, 0.5);
        rig.play(12.0);
        QSignalSpy seek(&rig.panel, &KaraokePanel::seekRequested);
        // Browsing starts first so that the tap can be seen to end it, which returns the panel to
        // following the song.
        rig.panel.dragBegan();
        const double y1 = rig.panel.lineY(1) + rig.panel.lineHeight(1) / 2;
        QVERIFY(!rig.panel.tap(10, y1)); // left of the text column
        QVERIFY(rig.panel.tap(30, y1));
        QCOMPARE(seek.size(), 1);
        // Seeks are in playback time, so the offset taken off for the lyric clock is added back:
        // 15 + 0.5.
        QCOMPARE(seek.at(0).at(0).toDouble(), 15.5);
        QVERIFY(!rig.panel.browsing());
        QVERIFY(!rig.panel.tap(30, rig.panel.lineY(2) + 1)); // no time
        QVERIFY(!rig.panel.tap(30, rig.panel.contentHeight() + 20));
        QCOMPARE(seek.size(), 1);
    }

    // A word-timed line seeks to the word tapped, or to the nearest one on that row of text.
    void tapSeeksToTheWord() {
        QList<LyricItem> items = timedLines({10, 15});
        items[0].text = QStringLiteral("amber lantern glow");
        items[0].words = QList<WordTiming>{{10, 10.8, QStringLiteral("amber")},
                                           {11, 11.8, QStringLiteral("lantern")},
                                           {12, 12.8, QStringLiteral("glow")}};
        PanelRig rig(items, 0.5);
        // Lyric time 15.5 makes the second line active, so the words tapped below belong to a line
        // already sung.
        rig.play(16.0);
        QSignalSpy seek(&rig.panel, &KaraokePanel::seekRequested);
        const auto layout = rig.panel.lineLayout(0);
        QCOMPARE(layout->wordRects.size(), 3);
        const auto at = [&](double x, const QRectF &rect) {
            // Word rectangles are relative to the line's text block. The text column's padding and
            // the line's own position and top margin turn them into panel coordinates.
            return QPointF(KaraokePanel::padH + x, rig.panel.lineY(0) + layout->marginTop + rect.center().y());
        };
        const QRectF second = layout->wordRects.at(1), third = layout->wordRects.at(2);
        const QPointF onSecond = at(second.center().x(), second);
        QVERIFY(rig.panel.tap(onSecond.x(), onSecond.y()));
        // Just right of the second word, in the space before the third.
        const QPointF inTheGap = at(second.right() + 1, second);
        QVERIFY(rig.panel.tap(inTheGap.x(), inTheGap.y()));
        const QPointF onThird = at(third.center().x(), third);
        QVERIFY(rig.panel.tap(onThird.x(), onThird.y()));
        // A line without words seeks to its start.
        QVERIFY(rig.panel.tap(30, rig.panel.lineY(1) + rig.panel.lineHeight(1) / 2));
        QCOMPARE(seek.size(), 4);
        // Word start plus offset: 11 + 0.5. The tap in the gap gives the same value, because the
        // second word is the nearer one.
        QCOMPARE(seek.at(0).at(0).toDouble(), 11.5);
        QCOMPARE(seek.at(1).at(0).toDouble(), 11.5);
        QCOMPARE(seek.at(2).at(0).toDouble(), 12.5);
        QCOMPARE(seek.at(3).at(0).toDouble(), 15.5);
    }

    void untimedLyricsStandStill() {
        ManualClock clock{start};
        KaraokePanel panel(clock);
        panel.setSize(390, 700);
        QList<LyricItem> items{line(std::nullopt, QStringLiteral("one")), line(std::nullopt, QStringLiteral("two"))};
        panel.load(items, false, QStringLiteral("lyrics aren’t time-synced for this track yet."), 0);
        // The song is playing, so the still lines and the missing active line come from the
        // untimed lyrics and not from a paused clock.
        panel.setClock(true, 30);
        QSignalSpy seek(&panel, &KaraokePanel::seekRequested);
        QCOMPARE(panel.noteText(), QStringLiteral("lyrics aren’t time-synced for this track yet."));
        QVERIFY(panel.noteSize().height() > 14 && panel.noteSize().width() > 28);
        // The note sits above the lyrics, so the first line begins below it.
        QVERIFY(panel.lineY(0) >= panel.noteSize().height() + 14);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(panel.lineOpacity(i), 1.0);
            QCOMPARE(panel.lineScale(i), 1.0);
            QVERIFY(!panel.lineGlow(i));
        }
        QCOMPARE(panel.active(), -1);
        QVERIFY(!panel.tap(30, panel.lineY(0) + 5));
        QCOMPARE(seek.size(), 0);
    }

    // --- one line ---

    void lineLooks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("dim");
        QTest::addColumn<double>("above");
        QTest::newRow("timed line") << "line" << true << 27.0 << 0.34 << 9.0;
        QTest::newRow("untimed line") << "line" << false << 20.0 << 0.9 << 9.0;
        QTest::newRow("header") << "header" << true << 12.0 << 0.55 << 18.0;
    }
    void lineLooks() {
        QFETCH(QString, kind);
        QFETCH(bool, timed);
        QFETCH(double, size);
        QFETCH(double, dim);
        QFETCH(double, above);
        const LyricItem item{kind, 1.0, 2.0, QStringLiteral("a line"), std::nullopt};
        const auto layout = Karaoke::layoutLine(item, timed, 346);
        QCOMPARE(layout->style.fontSize, size);
        QCOMPARE(layout->style.dimAlpha, dim);
        QCOMPARE(layout->marginTop, above);
        QCOMPARE(layout->height, layout->textHeight + above + (kind == QLatin1String("header") ? 4 : 9));
        // The text height is rounded up to a whole number.
        QCOMPARE(layout->textHeight, std::ceil(layout->textHeight));
        QVERIFY(layout->textHeight >= size);
    }

    void wordRectsFollowTheText() {
        LyricItem item{QStringLiteral("line"), 1.0, 3.0, QStringLiteral("hello wide world"), QList<WordTiming>{}};
        item.words = QList<WordTiming>{{1.0, 1.5, QStringLiteral("hello")},
                                       {1.5, 2.0, QStringLiteral("wide")},
                                       {2.0, 3.0, QStringLiteral("world")}};
        const auto layout = Karaoke::layoutLine(item, true, 346);
        QCOMPARE(layout->text, QStringLiteral("hello wide world"));
        QCOMPARE(layout->wordRects.size(), 3);
        QVERIFY(layout->wordRects.at(0).right() <= layout->wordRects.at(1).left());
        QVERIFY(layout->wordRects.at(1).right() <= layout->wordRects.at(2).left());
        QVERIFY(layout->wordRects.at(2).width() > 20);
        // Too narrow for one line: the last word drops below.
        const auto narrow = Karaoke::layoutLine(item, true, 120);
        QVERIFY(narrow->wordRects.at(2).top() > narrow->wordRects.at(0).top());
        QVERIFY(narrow->height > layout->height);
    }

    void dotsLight_data() {
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("past");
        QTest::addColumn<int>("lit");
        // Item from 10 s: a 6 s span (p over the span) or a 0.4 s one (p = 2 × elapsed).
        QTest::newRow("not active") << 16.0 << 13.0 << false << false << 0;
        QTest::newRow("past") << 16.0 << 0.0 << false << true << 3;
        QTest::newRow("just under the first") << 16.0 << 10.0 + 6 * 0.1166 << true << false << 0;
        QTest::newRow("first") << 16.0 << 10.0 + 6 * 0.11667 << true << false << 1;
        // 2.7001 / 6 is just over 0.45. The three thresholds lie a third of the span apart, at
        // about 0.1167, 0.45 and 0.7833.
        QTest::newRow("second at 0.45") << 16.0 << 12.7001 << true << false << 2;
        QTest::newRow("third") << 16.0 << 10.0 + 6 * 0.78334 << true << false << 3;
        // 0.25 s elapsed, doubled, gives 0.5: past the second threshold and short of the third.
        QTest::newRow("short span, doubled") << 10.4 << 10.25 << true << false << 2;
        QTest::newRow("short span, all") << 10.4 << 10.4 << true << false << 3;
    }
    void dotsLight() {
        QFETCH(double, end);
        QFETCH(double, t);
        QFETCH(bool, active);
        QFETCH(bool, past);
        QFETCH(int, lit);
        const LyricItem dots{QStringLiteral("dots"), 10.0, end, QString(), std::nullopt};
        QCOMPARE(Karaoke::litDots(dots, active, past, t), lit);
        const LyricItem untimed{QStringLiteral("dots"), std::nullopt, end, QString(), std::nullopt};
        // Without a start time there is no progress to measure. Past rows are left out because
        // past lights all the dots whatever the time.
        if (!past) QCOMPARE(Karaoke::litDots(untimed, active, past, t), 0);
    }

    void wordsFill_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("past");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("current");
        QTest::addColumn<double>("q");
        // Words 1.0-1.5, 1.5-2.0, 2.5-2.55 (shorter than 0.08 s).
        QTest::newRow("not active") << 1.7 << false << false << 0 << -1 << 0.0;
        QTest::newRow("past") << 0.0 << false << true << 3 << -1 << 0.0;
        QTest::newRow("before the first word") << 0.9 << true << false << 0 << -1 << 0.0;
        // A word becomes current only after its start, when its fill is above zero, so exactly at
        // 1.0 nothing has begun.
        QTest::newRow("at a word's start: not yet current") << 1.0 << true << false << 0 << -1 << 0.0;
        QTest::newRow("into the first") << 1.25 << true << false << 0 << 0 << 0.5;
        // The end counts as finished, and the second word starts at this very moment but is not
        // current yet, hence -1.
        QTest::newRow("at a word's end: finished") << 1.5 << true << false << 1 << -1 << 0.0;
        QTest::newRow("in a gap") << 2.2 << true << false << 2 << -1 << 0.0;
        // The word lasts 0.05 s but fills as if it took 0.08: (2.54 - 2.5) / 0.08 = 0.5. It still
        // counts as finished at its real end.
        QTest::newRow("short word counts 0.08 s") << 2.54 << true << false << 2 << 2 << 0.5;
        QTest::newRow("after every word") << 3.0 << true << false << 3 << -1 << 0.0;
    }
    void wordsFill() {
        QFETCH(double, t);
        QFETCH(bool, active);
        QFETCH(bool, past);
        QFETCH(int, finished);
        QFETCH(int, current);
        QFETCH(double, q);
        LyricItem item{QStringLiteral("line"), 1.0, 2.55, QStringLiteral("a b c"), std::nullopt};
        item.words = QList<WordTiming>{{1.0, 1.5, QStringLiteral("a")}, {1.5, 2.0, QStringLiteral("b")},
                                       {2.5, 2.55, QStringLiteral("c")}};
        const Karaoke::WordProgress progress = Karaoke::wordProgress(item, active, past, t);
        QCOMPARE(progress.finished, finished);
        QCOMPARE(progress.current, current);
        QVERIFY2(qAbs(progress.q - q) < 1e-9, qPrintable(QString::number(progress.q)));
    }

    // --- timing nudges ---

    void nudgesRoundTrip() {
        QTemporaryDir dir;
        {
            // Scoped so that this object is gone before the folder is read again: the values below
            // can come only from the file. nudge returns the track's new total in tenths of a
            // second.
            LyricsNudges nudges(dir.path());
            QCOMPARE(nudges.nudge(7, 1), 1);
            QCOMPARE(nudges.nudge(7, 1), 2);
            QCOMPARE(nudges.nudge(7, 1), 3);
            QCOMPARE(nudges.nudge(9, -1), -1);
            QCOMPARE(nudges.nudge(11, 1), 1);
            QCOMPARE(nudges.nudge(11, -1), 0);
        }
        LyricsNudges again(dir.path());
        QVERIFY(qFuzzyCompare(again.seconds(7), 0.3));
        QCOMPARE(again.tenths(9), -1);
        QCOMPARE(again.tenths(11), 0);
        QCOMPARE(again.tenths(12), 0);
    }

    void oddNudgeFilesReadLeniently_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("seven"); // what track 7 reads as
        QTest::newRow("not json") << QByteArray("{\"7\": 3") << 0;
        QTest::newRow("an array") << QByteArray("[3]") << 0;
        QTest::newRow("text value") << QByteArray("{\"7\":\"3\"}") << 0;
        // Out of range for an int, so the value is dropped and not clamped.
        QTest::newRow("huge value") << QByteArray("{\"7\":1e300}") << 0;
        QTest::newRow("key not an id, neighbour kept") << QByteArray("{\"x\":2,\"7\":4}") << 4;
        QTest::newRow("fraction rounds") << QByteArray("{\"7\":2.6}") << 3;
        QTest::newRow("empty file") << QByteArray() << 0;
        // Bytes that are not valid UTF-8 cost the whole file, the good entry for 7 included, while
        // a key that is merely not an id costs only itself.
        QTest::newRow("not utf-8") << QByteArray("{\"7\":3,\"\xff\":1}") << 0;
    }
    void oddNudgeFilesReadLeniently() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, seven);
        QTemporaryDir dir;
        QFile file(dir.filePath(LyricsNudges::fileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        LyricsNudges nudges(dir.path());
        QCOMPARE(nudges.tenths(7), seven);
        // Writable over whatever was there.
        nudges.nudge(8, 1);
        // Read through a new object, so the nudge must have replaced the odd file on disk and not
        // only changed memory.
        QCOMPARE(LyricsNudges(dir.path()).tenths(8), 1);
    }

    void storeResetClearsNudges() {
        QTemporaryDir dir;
        // Every request is answered with a 500, so the store works without an archive. The reset
        // needs only the data folder.
        fakes::FakeHttpClient http([](const net::Request &) { return fakes::FakeHttpClient::response(500, "{}"); });
        VaultAPI api(http, fixture::endpoints);
        ManualClock clock{start};
        AppStore store(api, clock, dir.path());
        // Wired as the lyrics view wires it: the nudges know only their folder.
        LyricsNudges nudges(store.dataFolder());
        QObject::connect(&store, &AppStore::appDataReset, &nudges, &LyricsNudges::clear);
        nudges.nudge(5, 2);
        // The spy starts after the nudge, so the single change counted below belongs to the reset.
        QSignalSpy changed(&nudges, &LyricsNudges::changed);
        store.resetAppData();
        QCOMPARE(nudges.tenths(5), 0);
        QCOMPARE(changed.size(), 1);
        // The file is removed, not rewritten empty, and a new reader must then find zero as well.
        QVERIFY(!QFile::exists(nudges.path()));
        QCOMPARE(LyricsNudges(dir.path()).tenths(5), 0);
    }

private:
    // The same text as the local of that name in loaderPublishesWhatTheDetailHolds_data, so the
    // two must change together.
    static QString none() { return QStringLiteral("no lyrics for this one yet"); }
};

// Measuring text needs fonts, which Qt provides only under a GUI application, so the guiless main
// would not do here.
QTEST_MAIN(TestKaraoke)
#include "test_karaoke.moc"
