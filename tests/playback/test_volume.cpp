// The volume: its rules as tables, the player handing what is heard to the audio player and the
// desktop, and the level kept in the settings across runs on one data folder.

#include "platform/files.h"
#include "platform/json.h"
#include "playback/volume.h"
#include "playback/volumekeeper.h"
#include "playerfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <limits>

using namespace fixture;

namespace {

// The volume and mute the settings file holds; nothing when it has no volume yet.
std::optional<volume::Level> savedLevel(const QString &folder) {
    const auto bytes = files::read(folder + QStringLiteral("/settings.json"));
    if (!bytes) return std::nullopt;
    const auto doc = json::parse(*bytes);
    if (!doc) return std::nullopt;
    json::Object o;
    if (doc->root.get(o) != simdjson::SUCCESS) return std::nullopt;
    const auto level = json::doubleField(o, "volume");
    const auto muted = json::boolField(o, "muted");
    if (!level || !muted) return std::nullopt;
    return volume::Level{*level, *muted};
}

// One run of the application on a data folder: store, player and volume keeper.
struct Run {
    fakes::FakeHttpClient http;
    VaultAPI api{http, endpoints};
    std::unique_ptr<AppStore> store;
    fakes::FakeAudioPlayer av;
    std::unique_ptr<Player> player;
    std::unique_ptr<VolumeKeeper> keeper;

    Run(const QString &folder, ManualClock &clock) {
        store = std::make_unique<AppStore>(api, clock, folder);
        player = std::make_unique<Player>(av, nullptr, clock);
        player->setStore(store.get());
        keeper = std::make_unique<VolumeKeeper>(*player, *store, clock);
    }
    ~Run() {
        keeper.reset();
        player.reset();
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
};

} // namespace

class TestVolume : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void steps_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("expectedVolume");
        QTest::addColumn<bool>("expectedMuted");
        QTest::newRow("up") << 0.5 << false << 1 << 0.55 << false;
        QTest::newRow("down") << 0.5 << false << -1 << 0.45 << false;
        QTest::newRow("several at once") << 0.5 << false << -4 << 0.3 << false;
        QTest::newRow("up at full") << 1.0 << false << 1 << 1.0 << false;
        QTest::newRow("down at silence") << 0.0 << false << -1 << 0.0 << false;
        QTest::newRow("past full") << 0.9 << false << 5 << 1.0 << false;
        QTest::newRow("past silence") << 0.1 << false << -5 << 0.0 << false;
        QTest::newRow("every step there is") << 0.5 << false << INT_MAX << 1.0 << false;
        QTest::newRow("every step back") << 0.5 << false << INT_MIN << 0.0 << false;
        QTest::newRow("between steps, up to the next") << 0.43 << false << 1 << 0.45 << false;
        QTest::newRow("between steps, down to the last") << 0.43 << false << -1 << 0.4 << false;
        QTest::newRow("a hair below a step is on it") << 0.4999999999 << false << 1 << 0.55 << false;
        QTest::newRow("a hair above a step is on it") << 0.5000000001 << false << -1 << 0.45 << false;
        QTest::newRow("up lifts the mute") << 0.3 << true << 1 << 0.35 << false;
        QTest::newRow("up at full lifts the mute") << 1.0 << true << 1 << 1.0 << false;
        QTest::newRow("down keeps the mute") << 0.3 << true << -1 << 0.25 << true;
        QTest::newRow("no step changes nothing") << 0.3 << true << 0 << 0.3 << true;
    }
    void steps() {
        QFETCH(double, volume);
        QFETCH(bool, muted);
        QFETCH(int, steps);
        QFETCH(double, expectedVolume);
        QFETCH(bool, expectedMuted);
        const volume::Level level = volume::stepped({volume, muted}, steps);
        // Exactly on the step: a level compared or saved must not drift from it.
        QVERIFY2(level.volume == expectedVolume, qPrintable(QString::number(level.volume, 'g', 17)));
        QCOMPARE(level.muted, expectedMuted);
    }

    void stepsStayOnTheGrid() {
        volume::Level level{0, false};
        for (int i = 1; i <= 20; ++i) {
            level = volume::stepped(level, 1);
            QVERIFY2(level.volume == i / 20.0, qPrintable(QString::number(i)));
        }
        for (int i = 19; i >= 0; --i) {
            level = volume::stepped(level, -1);
            QVERIFY2(level.volume == i / 20.0, qPrintable(QString::number(i)));
        }
    }

    void wheel_data() {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("a notch each way") << QList<int>{120, -120} << QList<int>{1, -1};
        QTest::newRow("a fine wheel adds up") << QList<int>{40, 40, 40, 40} << QList<int>{0, 0, 1, 0};
        QTest::newRow("downwards too") << QList<int>{-60, -60, -60} << QList<int>{0, -1, 0};
        QTest::newRow("a flick is several notches") << QList<int>{250, 110} << QList<int>{2, 1};
        QTest::newRow("turning back is felt at once") << QList<int>{100, -120} << QList<int>{0, -1};
        QTest::newRow("turning back drops the rest") << QList<int>{100, -30, -90} << QList<int>{0, 0, -1};
        QTest::newRow("sideways is nothing") << QList<int>{0, 0} << QList<int>{0, 0};
        QTest::newRow("huge deltas") << QList<int>{INT_MAX, INT_MAX} << QList<int>{17895697, 17895697};
    }
    void wheel() {
        QFETCH(QList<int>, deltas);
        QFETCH(QList<int>, steps);
        volume::Wheel wheel;
        QList<int> got;
        for (int delta : deltas)
            got.append(wheel.steps(delta));
        QCOMPARE(got, steps);
    }

    void setVolumeClamps_data() {
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("notified");
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("inside") << 0.4 << 0.4 << 1;
        QTest::newRow("above full") << 1.7 << 1.0 << 0;
        QTest::newRow("below silence") << -0.2 << 0.0 << 1;
        QTest::newRow("infinity") << inf << 1.0 << 0;
        QTest::newRow("minus infinity") << -inf << 0.0 << 1;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << 0;
    }
    void setVolumeClamps() {
        QFETCH(double, set);
        QFETCH(double, expected);
        QFETCH(int, notified);
        Rig rig;
        QSignalSpy changed(rig.player.get(), &Player::volumeChanged);
        rig.player->setVolume(set);
        QCOMPARE(rig.player->volume(), expected);
        QCOMPARE(changed.size(), notified);
        QCOMPARE(rig.av.volume(), expected);
        QCOMPARE(rig.controls.volume(), expected);
    }

    // The audio player and the desktop get what is heard: nothing while muted, the kept level
    // again after; a write of the value held notifies nobody.
    void mutedIsSilentAndKeepsTheLevel() {
        Rig rig;
        Player &p = *rig.player;
        QSignalSpy volumeChanged(&p, &Player::volumeChanged);
        QSignalSpy mutedChanged(&p, &Player::mutedChanged);

        p.setVolume(0.6);
        p.setVolume(0.6);
        QCOMPARE(volumeChanged.size(), 1);
        QCOMPARE(rig.av.volume(), 0.6);

        p.toggleMute();
        QVERIFY(p.muted());
        QCOMPARE(p.volume(), 0.6);
        QCOMPARE(rig.av.volume(), 0.0);
        QCOMPARE(rig.controls.volume(), 0.0);
        p.setMuted(true);
        QCOMPARE(mutedChanged.size(), 1);

        // Lowering while muted moves the level, and stays silent.
        p.stepVolume(-2);
        QVERIFY(p.muted());
        QCOMPARE(p.volume(), 0.5);
        QCOMPARE(rig.av.volume(), 0.0);

        p.stepVolume(1);
        QVERIFY(!p.muted());
        QCOMPARE(p.volume(), 0.55);
        QCOMPARE(rig.av.volume(), 0.55);
        QCOMPARE(rig.controls.volume(), 0.55);

        p.toggleMute();
        p.toggleMute();
        QCOMPARE(rig.av.volume(), 0.55);
        QCOMPARE(mutedChanged.size(), 4);
        QCOMPARE(volumeChanged.size(), 3);

        // Wheel notches over the control are steps.
        p.wheelVolume(60);
        QCOMPARE(p.volume(), 0.55);
        p.wheelVolume(60);
        QCOMPARE(p.volume(), 0.6);
        p.wheelVolume(-240);
        QCOMPARE(p.volume(), 0.5);
    }

    // The desktop has no mute of its own: a level it sets is heard, and beyond 0…1 it is clamped.
    void theDesktopSetsTheLevel() {
        Rig rig;
        Player &p = *rig.player;
        p.setVolume(0.3);
        p.setMuted(true);
        Q_EMIT rig.controls.changeVolumeCommand(0.8);
        QCOMPARE(p.volume(), 0.8);
        QVERIFY(!p.muted());
        QCOMPARE(rig.av.volume(), 0.8);
        QCOMPARE(rig.controls.volume(), 0.8);
        Q_EMIT rig.controls.changeVolumeCommand(-1);
        QCOMPARE(p.volume(), 0.0);
        Q_EMIT rig.controls.changeVolumeCommand(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(p.volume(), 0.0);
        Q_EMIT rig.controls.changeVolumeCommand(2);
        QCOMPARE(p.volume(), 1.0);
    }

    // A run that changes the level writes it once it rests, without telling the screens that
    // follow the settings; the next run on the same folder starts at it, engine included.
    void theLevelSurvivesARestart() {
        QTemporaryDir dir;
        ManualClock clock;
        {
            Run first(dir.path(), clock);
            QCOMPARE(first.player->volume(), 1.0);
            QVERIFY(!first.player->muted());
            QSignalSpy settingsChanged(first.store.get(), &AppStore::settingsChanged);

            // A drag: many changes in quick succession, none written while it goes on.
            for (int i = 0; i < 8; ++i) {
                first.player->stepVolume(-1);
                clock.advance(VolumeKeeper::restSeconds / 2);
            }
            first.player->toggleMute();
            QCOMPARE(savedLevel(dir.path()), std::nullopt);
            clock.advance(VolumeKeeper::restSeconds);
            QCOMPARE(savedLevel(dir.path()), (volume::Level{0.6, true}));
            QCOMPARE(first.store->settings().volume, 0.6);
            QCOMPARE(settingsChanged.size(), 0);

            // The end of the run does not wait for the rest.
            first.player->toggleMute();
            first.player->setVolume(0.35);
            first.keeper->flush();
            QCOMPARE(savedLevel(dir.path()), (volume::Level{0.35, false}));
        }
        {
            Run second(dir.path(), clock);
            QCOMPARE(second.player->volume(), 0.35);
            QVERIFY(!second.player->muted());
            QCOMPARE(second.av.volume(), 0.35);
            // Muted when a run ends: the next one starts silent, the level kept behind the mute.
            second.player->setMuted(true);
            clock.advance(VolumeKeeper::restSeconds);
        }
        Run third(dir.path(), clock);
        QVERIFY(third.player->muted());
        QCOMPARE(third.player->volume(), 0.35);
        QCOMPARE(third.av.volume(), 0.0);
    }

    // Other settings written meanwhile keep the level the player has, not an older one.
    void otherSettingsKeepTheLevel() {
        QTemporaryDir dir;
        ManualClock clock;
        Run run(dir.path(), clock);
        run.player->setVolume(0.25);
        clock.advance(VolumeKeeper::restSeconds);
        run.store->setOfflineOnly(true);
        QCOMPARE(savedLevel(dir.path()), (volume::Level{0.25, false}));
        QVERIFY(SettingsFile(dir.filePath(QStringLiteral("settings.json"))).load().offlineOnly);
    }
};

QTEST_GUILESS_MAIN(TestVolume)
#include "test_volume.moc"
