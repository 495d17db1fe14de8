/*
 * Drives the MPRIS service over a real session bus, with playerctl and a second bus connection as
 * the outside clients. Playback state goes in through setNowPlaying or a Player and is read back
 * as bus properties and signals; commands travel the other way and are checked as MediaControls
 * signals or as calls on a fake audio player. The service answers from this thread's event loop,
 * so each wait for a client has to keep that loop turning. The tests share one bus name, so the
 * controls of one test must be destroyed before the next can register. Tests that depend on time
 * use a ManualClock.
 */
#include "platform/clock.h"
#include "platform/mpris/mprismediacontrols.h"
#include "playback/player.h"
#include "playback/playerfixture.h"
#include "playback/volumekeeper.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <cmath>
#include <memory>

namespace {

// The path and interface names are set by the MPRIS standard. Clients look for exactly these, so
// they are spelled out here instead of being taken from the code under test.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Times are in seconds. A rate of 1 means playing and 0 means paused; a duration of 0 stands for
// an unknown length.
NowPlayingInfo record(qint64 songId, double elapsed, double rate, double duration = 183.5) {
    NowPlayingInfo info;
    info.songId = songId;
    info.title = QStringLiteral("Song %1").arg(songId);
    info.artist = QStringLiteral("Mara Vell");
    info.album = QStringLiteral("Aurelin");
    info.duration = duration;
    info.elapsed = elapsed;
    info.rate = rate;
    return info;
}

// What another process on the bus sees: PropertiesChanged and Seeked of the player object.
class BusListener : public QObject {
    Q_OBJECT
public:
    // QDBusConnection::connect finds its slots by their text signature, so the SLOT strings must
    // keep matching the slots below. Signals count from this moment on, so a listener has to exist
    // before the change it should see.
    BusListener(QDBusConnection bus, const QString &service) : m_bus(bus) {
        m_bus.connect(service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(service, kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
    }

    QList<QStringList> changedKeys; // per signal, the changed property names
    QStringList interfaces;
    // Positions in microseconds, as they are sent on the bus: 60 s arrives as 60000000.
    QList<qlonglong> seeks;

public Q_SLOTS:
    // The third argument, the names of properties invalidated without a value, is dropped. Only
    // properties sent along with their new value are recorded, so a change announced without one
    // would appear here as missing.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &) {
        interfaces << interface;
        QStringList keys = changed.keys();
        keys.sort();
        changedKeys << keys;
    }
    void seeked(qlonglong position) { seeks << position; }

private:
    QDBusConnection m_bus;
};

} // namespace

// Lets a whole record be a column in the test data tables.
Q_DECLARE_METATYPE(NowPlayingInfo)

class TestMpris : public QObject {
    Q_OBJECT
public:
    // The process id in the name keeps test programs running side by side on one bus apart. The
    // listener has its own connection, so its calls and signals travel over the bus as those of
    // another program would.
    TestMpris()
        : m_suffix(QStringLiteral("aurelin.test%1").arg(QCoreApplication::applicationPid())),
          m_service(QStringLiteral("org.mpris.MediaPlayer2.") + m_suffix),
          m_listener(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"))) {
    }

private:
    // The exit code stays -1 when playerctl never finished, so a comparison with 0 fails instead
    // of passing by accident.
    struct Run {
        int exitCode = -1;
        QString out;
    };

    // playerctl runs while this event loop keeps turning, so the service in this process can
    // answer it.
    Run playerctl(const QStringList &args) {
        QProcess process;
        // The spy has to be connected before the start, or a very quick end could be missed.
        QSignalSpy finished(&process, &QProcess::finished);
        // playerctl expects the player name without the org.mpris.MediaPlayer2 prefix, hence the
        // suffix and not the full service name.
        process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), m_suffix} + args);
        // wait() looks only for a new signal, so a process that has already finished is checked
        // for first; otherwise the call would sit out the full 10 s. While waiting it runs the
        // event loop.
        if (finished.isEmpty() && !finished.wait(10000)) {
            process.kill();
            // The process object must not be destroyed while its program still runs, so the end of
            // the kill is awaited.
            process.waitForFinished();
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }

    // A property as another bus client reads it.
    QVariant busProperty(const QString &interface, const QString &name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << interface << name;
        // BlockWithGui keeps an event loop running during the call. The service lives on this same
        // thread, so a plain blocking call would keep it from answering until the 5 s were over.
        const QDBusMessage reply = m_listener.call(call, QDBus::BlockWithGui, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        // Get returns its value wrapped in a D-Bus variant. It is unwrapped here so that callers
        // compare plain values; a failed call gives an invalid QVariant instead.
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // The controls use the session connection and not the listener's. The caller owns the result,
    // and destroying it is what gives up the bus name.
    std::unique_ptr<MprisMediaControls> makeControls(Clock &clock) {
        return std::make_unique<MprisMediaControls>(m_suffix, QDBusConnection::sessionBus(), clock);
    }

    // The constructor builds m_service from m_suffix, and members are initialised in the order
    // they are declared, so the suffix has to stay first.
    QString m_suffix;
    QString m_service;
    QDBusConnection m_listener;

private Q_SLOTS:
    void init() {
        // The test without a bus must not be skipped for lacking one: its child process runs
        // through this function too, and the parent looks for a pass in its output.
        if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("worksWithoutBus")) return;
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session bus; run the tests inside dbus-run-session (scripts/test)");
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty())
            QSKIP("playerctl is not installed");
    }

    void rootAndPlayerProperties_data() {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("identity") << kRoot << QStringLiteral("Identity")
                                  << QVariant(QStringLiteral("Aurelin"));
        QTest::newRow("desktop entry")
            << kRoot << QStringLiteral("DesktopEntry") << QVariant(QStringLiteral("org.aurelin.Aurelin"));
        QTest::newRow("can quit") << kRoot << QStringLiteral("CanQuit") << QVariant(false);
        QTest::newRow("can raise") << kRoot << QStringLiteral("CanRaise") << QVariant(true);
        QTest::newRow("track list") << kRoot << QStringLiteral("HasTrackList") << QVariant(false);
        // An empty list still has to arrive as a list of strings. A property that is not there
        // would read back as an invalid QVariant and fail the comparison.
        QTest::newRow("uri schemes") << kRoot << QStringLiteral("SupportedUriSchemes")
                                     << QVariant(QStringList());
        QTest::newRow("mime types") << kRoot << QStringLiteral("SupportedMimeTypes")
                                    << QVariant(QStringList());
        QTest::newRow("can control") << kPlayer << QStringLiteral("CanControl") << QVariant(true);
        QTest::newRow("can go next") << kPlayer << QStringLiteral("CanGoNext") << QVariant(true);
        // This test publishes no record, so this row and the next fix what clients see before the
        // first song.
        QTest::newRow("can seek, nothing loaded") << kPlayer << QStringLiteral("CanSeek") << QVariant(false);
        QTest::newRow("status, nothing loaded")
            << kPlayer << QStringLiteral("PlaybackStatus") << QVariant(QStringLiteral("Stopped"));
        QTest::newRow("rate") << kPlayer << QStringLiteral("Rate") << QVariant(1.0);
    }

    void rootAndPlayerProperties() {
        QFETCH(QString, interface);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        auto controls = makeControls(Clock::system());
        // Checked first, so that a name that could not be taken shows as that and not as a wrong
        // property.
        QVERIFY(controls->isRegistered());
        QCOMPARE(controls->serviceName(), m_service);
        QCOMPARE(busProperty(interface, name), expected);
    }

    void metadataOfPublishedRecord_data() {
        QTest::addColumn<NowPlayingInfo>("info");
        QTest::addColumn<QString>("trackId");
        NowPlayingInfo plain = record(42, 0, 1, 183.5);
        QTest::newRow("no era, no artwork") << plain << QStringLiteral("/org/aurelin/track/42");
        NowPlayingInfo full = record(-7, 3, 0, 61.25);
        full.title = QStringLiteral("Nacht \u00fcber \u00c9den");
        full.album = QStringLiteral("Glass Harbour");
        full.artUrl = QUrl(QStringLiteral("file:///tmp/covers/7.jpg"));
        // Parts of a D-Bus object path may hold only letters, digits and underscores, so the minus
        // sign of a negative id cannot appear. The id -7 is expected as n6.
        QTest::newRow("era, artwork, negative id") << full << QStringLiteral("/org/aurelin/track/n6");
    }

    void metadataOfPublishedRecord() {
        QFETCH(NowPlayingInfo, info);
        QFETCH(QString, trackId);
        auto controls = makeControls(Clock::system());
        controls->setNowPlaying(info);
        QCOMPARE(controls->nowPlaying(), std::optional<NowPlayingInfo>(info));
        QCOMPARE(MprisMediaControls::trackId(info.songId), trackId);

        const Run run = playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                                   QStringLiteral("{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|"
                                                  "{{mpris:length}}|{{mpris:trackid}}|{{mpris:artUrl}}")});
        QCOMPARE(run.exitCode, 0);
        // playerctl prints the track id the way it prints an object path, in quotes.
        const QString quotedTrackId = QLatin1Char('\'') + trackId + QLatin1Char('\'');
        // Lengths go out in microseconds: 183.5 s becomes 183500000 and 61.25 s becomes 61250000.
        // Without artwork the last field is empty, and the line ends with the separator.
        const QStringList fields{info.title,    info.artist,
                                 info.album,    QString::number(qint64(info.duration * 1e6)),
                                 quotedTrackId, info.artUrl.toString()};
        const QString expected = fields.join(QLatin1Char('|'));
        QCOMPARE(run.out, expected);

        // Clients rely on the wire types, not only the printed text.
        const auto map = qdbus_cast<QVariantMap>(busProperty(kPlayer, QStringLiteral("Metadata")));
        // MPRIS wants the track id as an object path and the length as a signed 64-bit integer.
        // Both would look the same in playerctl's text if sent as other types.
        QCOMPARE(map.value(QStringLiteral("mpris:trackid")).metaType(),
                 QMetaType::fromType<QDBusObjectPath>());
        QCOMPARE(map.value(QStringLiteral("mpris:length")).metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(map.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{info.artist});
        // Without artwork the key must be absent, not present with an empty value.
        QCOMPARE(map.contains(QStringLiteral("mpris:artUrl")), !info.artUrl.isEmpty());
    }

    // Each step publishes a record; playerctl reads the status, and the PropertiesChanged
    // signals seen on the bus name exactly the properties that changed (never Position).
    void statusAndChangeSignals() {
        struct Step {
            const char *what;
            std::optional<NowPlayingInfo> info;
            QString status;
            QStringList changed; // empty: no signal expected
        };
        // The same song as the step before it, with only the artwork added, so Metadata is the one
        // property that may change.
        NowPlayingInfo withArt = record(2, 0, 0);
        withArt.artUrl = QUrl(QStringLiteral("file:///tmp/covers/2.jpg"));
        // In alphabetical order, because the listener sorts the names before they are compared.
        // CanSeek belongs here since it follows the length: it turns true with the first record
        // and false once the record is cleared.
        const QStringList all{QStringLiteral("CanSeek"), QStringLiteral("Metadata"),
                              QStringLiteral("PlaybackStatus")};
        // The steps build on one another: each list of changes is measured against the record
        // before it. The tick moves only the elapsed time, from 0 to 0.25, and so announces
        // nothing. Going from song 1 to song 2 keeps the rate at 0 and the length at 183.5, which
        // leaves only Metadata.
        const QList<Step> steps{
            {"nothing loaded", std::nullopt, QStringLiteral("Stopped"), {}},
            {"load and play", record(1, 0, 1), QStringLiteral("Playing"), all},
            {"tick", record(1, 0.25, 1), QStringLiteral("Playing"), {}},
            {"pause", record(1, 0.3, 0), QStringLiteral("Paused"), {QStringLiteral("PlaybackStatus")}},
            {"next song, still paused",
             record(2, 0, 0),
             QStringLiteral("Paused"),
             {QStringLiteral("Metadata")}},
            {"artwork arrives", withArt, QStringLiteral("Paused"), {QStringLiteral("Metadata")}},
            {"same record again", withArt, QStringLiteral("Paused"), {}},
            {"resume",
             [&] {
                 auto r = withArt;
                 r.rate = 1;
                 return r;
             }(),
             QStringLiteral("Playing"),
             {QStringLiteral("PlaybackStatus")}},
            {"cleared", std::nullopt, QStringLiteral("Stopped"), all},
        };

        auto controls = makeControls(Clock::system());
        BusListener listener(m_listener, m_service);
        QList<QStringList> expectedSignals;
        for (const Step &step : steps) {
            controls->setNowPlaying(step.info);
            if (!step.changed.isEmpty()) expectedSignals << step.changed;
            const Run run = playerctl({QStringLiteral("status")});
            QVERIFY2(run.exitCode == 0, step.what);
            QVERIFY2(run.out == step.status,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.what), run.out)));
            // Signals come in through the event loop, so the count is waited for. A step that
            // changes nothing must leave it where it was.
            QTRY_COMPARE(listener.changedKeys.size(), expectedSignals.size());
        }
        QCOMPARE(listener.changedKeys, expectedSignals);
        // Each signal has to name the player interface, since none of these steps touches a
        // property of the root interface.
        QCOMPARE(listener.interfaces, QStringList(expectedSignals.size(), kPlayer));
    }

    // Position runs on from the record by the clock while playing; a record that lands more
    // than a second away from that is a jump and sends Seeked.
    void positionRunsOnAndJumpsSendSeeked() {
        // This clock moves only when told to, so the expected positions can be worked out exactly
        // however long playerctl takes.
        ManualClock clock;
        auto controls = makeControls(clock);
        BusListener listener(m_listener, m_service);
        // playerctl adds its own few microseconds of run time to what it reads.
        const auto position = [&] {
            // Rounding to hundredths drops those microseconds, so 12.500004 reads as 12.5. A
            // failed run gives -1, which no real position can equal.
            const Run run = playerctl({QStringLiteral("position")});
            return run.exitCode == 0 ? std::round(run.out.toDouble() * 100) / 100 : -1.0;
        };

        controls->setNowPlaying(record(1, 10, 1, 200));
        // The record said 10 s at rate 1, so 2.5 s later the position is 12.5 without a new
        // record.
        clock.advance(2.5);
        QCOMPARE(position(), 12.5);
        controls->setNowPlaying(record(1, 12.5, 1, 200)); // a tick on time
        // The clock now expects 12.75. The next record says 12.9, only 0.15 s off, and sends
        // nothing; the one after it says 60, about 47 s away, and sends Seeked.
        clock.advance(0.25);
        controls->setNowPlaying(record(1, 12.9, 1, 200)); // small drift
        controls->setNowPlaying(record(1, 60, 1, 200));   // a scrub
        QTRY_COMPARE(listener.seeks, QList<qlonglong>{60'000'000});
        // Pausing at the place already reached is no jump, so the list of seeks does not grow.
        controls->setNowPlaying(record(1, 60, 0, 200));
        clock.advance(100);
        QCOMPARE(position(), 60.0);                    // paused: stands still
        controls->setNowPlaying(record(2, 0, 1, 200)); // a new song is no jump
        // No time has passed since the record at 0, so 199 in the same song is a jump, unlike the
        // change of song just before.
        controls->setNowPlaying(record(2, 199, 1, 200));
        // 199 + 5 would be 204, which is past the length of 200, so the position stops there.
        clock.advance(5);
        QCOMPARE(position(), 200.0); // never past the end
        QTRY_COMPARE(listener.seeks, (QList<qlonglong>{60'000'000, 199'000'000}));
        controls->setNowPlaying(std::nullopt);
        QCOMPARE(position(), 0.0);
        QCOMPARE(listener.seeks.size(), 2);
    }

    // Seeking follows what desktop players do: nothing without a length, past the end is the
    // next track, a position past the length is ignored, and stop goes back to the start.
    void commandsArriveAsSignals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<double>("length"); // of the published record; 0: unknown, no seeking
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<double>("seconds"); // for the position command
        const QString position = QStringLiteral("changePlaybackPositionCommand");
        const QString pause = QStringLiteral("pauseCommand");
        const QString next = QStringLiteral("nextTrackCommand");
        // The data stream needs the exact type of each column. Passing the values through these
        // parameters turns 0 into a double and braces into a string list.
        auto row = [](const char *name, QStringList args, double length, QStringList commands, double seconds) {
            QTest::newRow(name) << args << length << commands << seconds;
        };
        row("play", {QStringLiteral("play")}, 183.5, {QStringLiteral("playCommand")}, 0);
        row("pause", {QStringLiteral("pause")}, 183.5, {pause}, 0);
        // The order counts: the pause comes first, then the move to 0.
        row("stop pauses at the start", {QStringLiteral("stop")}, 183.5, {pause, position}, 0);
        // With an unknown length there is no seeking, so only the pause is left.
        row("stop without a length pauses", {QStringLiteral("stop")}, 0, {pause}, 0);
        row("play-pause", {QStringLiteral("play-pause")}, 183.5, {QStringLiteral("togglePlayPauseCommand")}, 0);
        row("next", {QStringLiteral("next")}, 183.5, {next}, 0);
        row("previous", {QStringLiteral("previous")}, 183.5, {QStringLiteral("previousTrackCommand")}, 0);
        row("scrub to 95", {QStringLiteral("position"), QStringLiteral("95")}, 183.5, {position}, 95);
        // The end itself is still a valid position; only values beyond it are ignored.
        row("scrub to the end", {QStringLiteral("position"), QStringLiteral("183.5")}, 183.5, {position}, 183.5);
        row("scrub past the end is ignored", {QStringLiteral("position"), QStringLiteral("500")}, 183.5, {}, 0);
        // The record stands at 10 s, so 5 s forward is 15.
        row("forward 5 s", {QStringLiteral("position"), QStringLiteral("5+")}, 183.5, {position}, 15);
        // 10 + 200 is past 183.5, and a relative seek beyond the end asks for the next track. The
        // absolute 500 above is ignored instead.
        row("forward past the end is the next track", {QStringLiteral("position"), QStringLiteral("200+")}, 183.5,
            {next}, 0);
        // 10 - 30 would be -20, so the position is held at 0.
        row("back 30 s stops at 0", {QStringLiteral("position"), QStringLiteral("30-")}, 183.5, {position}, 0);
    }

    void commandsArriveAsSignals() {
        QFETCH(QStringList, args);
        QFETCH(double, length);
        QFETCH(QStringList, commands);
        QFETCH(double, seconds);
        // Never advanced in this test, so the relative seeks start from exactly 10 s although the
        // record is playing.
        ManualClock clock;
        auto controls = makeControls(clock);
        controls->setNowPlaying(record(5, 10, 1, length));

        QStringList heard;
        // Signals without arguments can be connected in one loop. The position command carries a
        // value and gets its own connection below.
        const QList<std::pair<QString, void (MediaControls::*)()>> plain{
            {QStringLiteral("playCommand"), &MediaControls::playCommand},
            {QStringLiteral("pauseCommand"), &MediaControls::pauseCommand},
            {QStringLiteral("togglePlayPauseCommand"), &MediaControls::togglePlayPauseCommand},
            {QStringLiteral("nextTrackCommand"), &MediaControls::nextTrackCommand},
            {QStringLiteral("previousTrackCommand"), &MediaControls::previousTrackCommand},
        };
        // The lambda takes its own copy of the name, because it runs long after this round of the
        // loop has ended.
        for (const auto &[name, signal] : plain)
            connect(controls.get(), signal, this, [&heard, name = name] { heard.append(name); });
        QList<double> positions;
        connect(controls.get(), &MediaControls::changePlaybackPositionCommand, this, [&](double at) {
            heard.append(QStringLiteral("changePlaybackPositionCommand"));
            positions.append(at);
        });

        QCOMPARE(playerctl(args).exitCode, 0);
        // The whole list is compared, so an extra command or a changed order fails as well as a
        // missing one.
        QCOMPARE(heard, commands);
        if (!positions.isEmpty()) QCOMPARE(positions.constFirst(), seconds);
    }

    // Without a length CanSeek is false and both seeking calls do nothing. playerctl refuses
    // to send them then, so they go on the bus directly.
    // A panel applet's "show the player" asks for the window; playerctl has no such command.
    void raiseAsksForTheWindow() {
        auto controls = makeControls(Clock::system());
        // The reply below shows only that the call was accepted. The spy shows that the request
        // was passed on inside the program.
        QSignalSpy raise(controls.get(), &MprisMediaControls::raiseRequested);
        const QDBusMessage call =
            QDBusMessage::createMethodCall(m_service, kPath, kRoot, QStringLiteral("Raise"));
        QCOMPARE(m_listener.call(call, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(raise.count(), 1);
    }

    void seekingNeedsALength() {
        auto controls = makeControls(Clock::system());
        controls->setNowPlaying(record(5, 10, 0, 0));
        QSignalSpy next(controls.get(), &MediaControls::nextTrackCommand);
        QSignalSpy position(controls.get(), &MediaControls::changePlaybackPositionCommand);

        // Seek takes an offset in microseconds, here 5 s forward. The call must still be answered
        // normally, since doing nothing is not an error for the client.
        QDBusMessage seek = QDBusMessage::createMethodCall(m_service, kPath, kPlayer, QStringLiteral("Seek"));
        seek << qlonglong(5'000'000);
        QCOMPARE(m_listener.call(seek, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
        QDBusMessage set = QDBusMessage::createMethodCall(m_service, kPath, kPlayer, QStringLiteral("SetPosition"));
        // The id is that of the loaded song, so the missing length is the only reason left to
        // ignore the call.
        set << QVariant::fromValue(QDBusObjectPath(MprisMediaControls::trackId(5))) << qlonglong(5'000'000);
        QCOMPARE(m_listener.call(set, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);

        QCOMPARE(position.count(), 0);
        // With a length of 0, any step forward would land past the end and could be taken for a
        // wish for the next track. That must not happen either.
        QCOMPARE(next.count(), 0);
    }

    // SetPosition names the track it was meant for; a stale or foreign id is ignored.
    void setPositionChecksTrack_data() {
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("trackId");
        QTest::addColumn<qlonglong>("position");
        QTest::addColumn<bool>("accepted");
        const QString current = MprisMediaControls::trackId(5);
        QTest::newRow("current track") << true << current << qlonglong(95'000'000) << true;
        // A well-formed id of a song that is not the loaded one, as a client sends when the track
        // changed just before its call.
        QTest::newRow("other track") << true << MprisMediaControls::trackId(6) << qlonglong(95'000'000)
                                     << false;
        // One microsecond before the start is already out of range, and it is ignored, not raised
        // to 0.
        QTest::newRow("negative position") << true << current << qlonglong(-1) << false;
        QTest::newRow("nothing loaded") << false << current << qlonglong(95'000'000) << false;
    }

    void setPositionChecksTrack() {
        QFETCH(bool, published);
        QFETCH(QString, trackId);
        QFETCH(qlonglong, position);
        QFETCH(bool, accepted);
        auto controls = makeControls(Clock::system());
        // The default length of 183.5 s applies, so 95 s lies inside the song and only the track
        // id or the sign can make a row fail.
        if (published) controls->setNowPlaying(record(5, 10, 0));
        QSignalSpy spy(controls.get(), &MediaControls::changePlaybackPositionCommand);

        QDBusMessage call =
            QDBusMessage::createMethodCall(m_service, kPath, kPlayer, QStringLiteral("SetPosition"));
        // The id has to be sent as an object path. A plain string would give the call another
        // signature than the one SetPosition has.
        call << QVariant::fromValue(QDBusObjectPath(trackId)) << position;
        const QDBusMessage reply = m_listener.call(call, QDBus::BlockWithGui, 5000);
        // Ignored calls get a normal reply too, so only the spy tells the rows apart.
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        // Microseconds on the bus become seconds in the signal: 95000000 arrives as 95.
        if (accepted) QCOMPARE(spy.constFirst().constFirst().toDouble(), double(position) / 1e6);
    }

    // A second instance cannot take the name; it keeps working as a display that shows nothing,
    // the first one keeps answering, and the name is free again once the owner is gone.
    void nameTakenLeavesSecondInert() {
        auto first = makeControls(Clock::system());
        QVERIFY(first->isRegistered());
        first->setNowPlaying(record(1, 0, 1));
        {
            // A bus name belongs to a connection. The second instance needs its own connection to
            // be a rival, since asking again on the owner's connection would succeed.
            QDBusConnection other =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
            MprisMediaControls second(m_suffix, other, Clock::system());
            QVERIFY(!second.isRegistered());
            second.setNowPlaying(record(2, 0, 0));
            // The record is still kept locally, even though no client can read it.
            QCOMPARE(second.nowPlaying()->songId, 2);
            // The second instance was given a paused record, so "Playing" can only come from the
            // first.
            QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
        }
        // The connection is closed only after the block has ended and the second instance that
        // used it is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
        // The first must let go of the name before the third asks for it.
        first.reset();
        auto third = makeControls(Clock::system());
        QVERIFY(third->isRegistered());
        // The third has no record yet. "Stopped" therefore shows that it is the one answering, and
        // that nothing of the first song is left.
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
    }

    // The whole way from a lock-screen scrub to the audio player; a scrub past the end of a
    // 60 s song is ignored.
    void scrubThroughPlayerReachesTheAudioPlayer() {
        ManualClock clock;
        fakes::FakeHttpClient http;
        VaultAPI api{http, fixture::endpoints};
        QTemporaryDir dir;
        auto store = std::make_unique<AppStore>(api, clock, dir.path());
        const Song song = fixture::song(1, 60);
        store->applyCatalog({song}, clock.now());
        fakes::FakeAudioPlayer av;
        // The player gets a bare pointer to the controls, so they have to outlive it. The same
        // holds for the store given to it below.
        auto controls = makeControls(clock);
        auto player = std::make_unique<Player>(av, controls.get(), clock);
        player->setStore(store.get());
        player->play(QList<Song>{song}, 0, QStringLiteral("list"));
        // Length, status and one tick are fed in by hand, as a song that has begun to play would
        // report them.
        av.setItemDuration(60);
        av.setStatus(AudioPlayer::TimeControlStatus::Playing);
        av.tick(1);
        // Calls made while the song was loading are dropped, so the list checked below holds only
        // what the bus commands caused.
        av.clearCalls();

        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                            QStringLiteral("{{xesam:title}}|{{xesam:album}}|{{mpris:length}}")})
                     .out,
                 QStringLiteral("song 1|Aurelin|60000000"));
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("95")}).exitCode, 0);
        QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("45")}).exitCode, 0);
        // Both commands ended with exit code 0, but 95 lies beyond the 60 s and never reached the
        // audio player. Only the seek to 45 did.
        QCOMPARE(av.calls(), QStringList{QStringLiteral("seek 45")});
        QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
        // The song was playing, so the toggle has to come out as a pause.
        QCOMPARE(av.calls().last(), QStringLiteral("pause"));

        // The player goes before the store, because it holds a bare pointer to it.
        player.reset();
        store.reset();
        QThreadPool::globalInstance()->waitForDone(); // library writes land before the folder goes
    }

    // playerctl reads and sets the player's level; changes made inside are announced, a mute
    // reads as silence, and a level set from the desktop is kept for the next run.
    void volumeThroughPlayerctlAndAcrossARestart() {
        ManualClock clock;
        QTemporaryDir dir;
        fakes::FakeHttpClient http;
        VaultAPI api{http, fixture::endpoints};
        fakes::FakeAudioPlayer av;
        const auto volume = [&] { return playerctl({QStringLiteral("volume")}).out.toDouble(); };
        {
            // This block is the first run. At its end the player, controls and store are
            // destroyed, which also frees the bus name for the second run below.
            AppStore store(api, clock, dir.path());
            auto controls = makeControls(clock);
            Player player(av, controls.get(), clock);
            VolumeKeeper keeper(player, store, clock);
            BusListener listener(m_listener, m_service);
            QCOMPARE(volume(), 1.0);

            QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.4")}).exitCode, 0);
            QCOMPARE(player.volume(), 0.4);
            QCOMPARE(av.volume(), 0.4);
            QTRY_COMPARE(listener.changedKeys, (QList<QStringList>{{QStringLiteral("Volume")}}));

            // One step is 0.05, taking the level from 0.4 to 0.45.
            player.stepVolume(1);
            QCOMPARE(volume(), 0.45);
            player.toggleMute();
            QCOMPARE(volume(), 0.0);
            // Three signals so far: the level set by playerctl, the step and the mute.
            QTRY_COMPARE(listener.changedKeys.size(), 3);
            QCOMPARE(busProperty(kPlayer, QStringLiteral("Volume")), QVariant(0.0));

            // A level from the desktop is meant to be heard.
            QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.7")}).exitCode, 0);
            QVERIFY(!player.muted());
            QCOMPARE(av.volume(), 0.7);
            // A level above 1 is cut to 1.
            QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("5")}).exitCode, 0);
            QCOMPARE(volume(), 1.0);
            // Relative to the level just cut to 1.0, which gives 0.75, the value the second run
            // has to find.
            QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.25-")}).exitCode, 0);
            QCOMPARE(volume(), 0.75);
            // Writes out the pending level now, so that the next store can read it from the same
            // folder.
            keeper.flush();
        }
        AppStore store(api, clock, dir.path());
        auto controls = makeControls(clock);
        Player player(av, controls.get(), clock);
        VolumeKeeper keeper(player, store, clock);
        QCOMPARE(player.volume(), 0.75);
        QCOMPARE(av.volume(), 0.75);
        QCOMPARE(volume(), 0.75);
    }

    // playerctl reads and sets shuffle and the loop status, in step with the player's own
    // switches: a change inside is announced on the bus, a change from the desktop reaches
    // the player and the saved settings, and a loop status that is not one changes nothing.
    void shuffleAndLoopThroughPlayerctl() {
        ManualClock clock;
        QTemporaryDir dir;
        fakes::FakeHttpClient http;
        VaultAPI api{http, fixture::endpoints};
        fakes::FakeAudioPlayer av;
        AppStore store(api, clock, dir.path());
        store.applyCatalog(fixture::songs(1, 5), clock.now());
        auto controls = makeControls(clock);
        Player player(av, controls.get(), clock);
        player.setStore(&store);
        player.play(fixture::songs(1, 5), 0, QStringLiteral("list"));
        // Made after play(), so the list of signals starts with the switches tested below and not
        // with the loading of the song.
        BusListener listener(m_listener, m_service);
        const auto shuffle = [&] { return playerctl({QStringLiteral("shuffle")}).out; };
        const auto loop = [&] { return playerctl({QStringLiteral("loop")}).out; };
        QCOMPARE(shuffle(), QStringLiteral("Off"));
        QCOMPARE(loop(), QStringLiteral("None"));

        // The screens' switches, seen from the desktop.
        player.setShuffle(true);
        QTRY_COMPARE(listener.changedKeys, (QList<QStringList>{{QStringLiteral("Shuffle")}}));
        QCOMPARE(shuffle(), QStringLiteral("On"));
        // The first cycle leads from no repeat to the whole list, the second to a single track.
        player.cycleRepeat();
        QTRY_COMPARE(listener.changedKeys.size(), 2);
        QCOMPARE(listener.changedKeys.last(), QStringList{QStringLiteral("LoopStatus")});
        QCOMPARE(loop(), QStringLiteral("Playlist"));
        player.cycleRepeat();
        QCOMPARE(loop(), QStringLiteral("Track"));

        // The desktop's switches, seen by the player and kept.
        QCOMPARE(playerctl({QStringLiteral("shuffle"), QStringLiteral("off")}).exitCode, 0);
        QCOMPARE(player.shuffle(), false);
        // The store is checked as well as the player, since a change from the desktop must be kept
        // and not only take effect now.
        QCOMPARE(store.settings().shuffle, false);
        QCOMPARE(playerctl({QStringLiteral("loop"), QStringLiteral("playlist")}).exitCode, 0);
        // The two sides use different words: the bus says Playlist where the player says "all",
        // and None where it says "off".
        QCOMPARE(player.repeatMode(), QStringLiteral("all"));
        QCOMPARE(store.settings().repeatMode, QStringLiteral("all"));
        QCOMPARE(playerctl({QStringLiteral("shuffle"), QStringLiteral("toggle")}).exitCode, 0);
        QCOMPARE(player.shuffle(), true);
        QCOMPARE(store.settings().shuffle, true);
        QCOMPARE(playerctl({QStringLiteral("loop"), QStringLiteral("none")}).exitCode, 0);
        QCOMPARE(player.repeatMode(), QStringLiteral("off"));
        QCOMPARE(busProperty(kPlayer, QStringLiteral("LoopStatus")), QVariant(QStringLiteral("None")));

        // A bus client writing a text that is no loop status.
        QDBusMessage set = QDBusMessage::createMethodCall(m_service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        // Set expects its value wrapped in a variant; without the wrapper the call would not match
        // the signature, and the text would never be looked at.
        set << kPlayer << QStringLiteral("LoopStatus") << QVariant::fromValue(QDBusVariant(QStringLiteral("Sometimes")));
        // The reply is left unchecked because only the state afterwards counts: the mode must
        // still be "off", as set just before.
        m_listener.call(set, QDBus::BlockWithGui, 5000);
        QCOMPARE(player.repeatMode(), QStringLiteral("off"));
        QCOMPARE(loop(), QStringLiteral("None"));

        player.setStore(nullptr);
        QThreadPool::globalInstance()->waitForDone(); // settings writes land before the folder goes
    }

    // Without a session bus the default constructor still gives working, silent controls. Runs
    // in a child process, since this one's bus connection is already made.
    void worksWithoutBus() {
        // The test runs in two roles. The parent sets this variable for the child it starts, and
        // only the child goes through this branch.
        if (qEnvironmentVariableIsSet("AURELIN_MPRIS_CHILD")) {
            MprisMediaControls controls;
            QVERIFY(!controls.isRegistered());
            // The default constructor uses the plain player name, without the process id the other
            // tests add.
            QCOMPARE(controls.serviceName(), QStringLiteral("org.mpris.MediaPlayer2.aurelin"));
            controls.setNowPlaying(record(3, 1, 1));
            QCOMPARE(controls.nowPlaying(), std::optional<NowPlayingInfo>(record(3, 1, 1)));
            controls.setNowPlaying(std::nullopt);
            QCOMPARE(controls.nowPlaying(), std::nullopt);
            return;
        }
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AURELIN_MPRIS_CHILD"), QStringLiteral("1"));
        // An address that leads to a socket that does not exist, in a fresh folder, so connecting
        // fails.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("none")));
        // The runtime folder and the display are two other ways by which a bus can be found or
        // started, so both are taken away.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.remove(QStringLiteral("DISPLAY"));
        QProcess child;
        child.setProcessEnvironment(env);
        // Only this one test is named, so the child does not run the others, which need a bus.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("worksWithoutBus")});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        // A skipped test would also end with exit code 0, so the pass line itself is looked for.
        QVERIFY(out.contains("PASS   : TestMpris::worksWithoutBus()"));
        QCOMPARE(child.readAllStandardError(), QByteArray()); // nothing logged
    }
};

// Gives the tests a core application with an event loop but no display, which is all the bus and
// the child processes need.
QTEST_GUILESS_MAIN(TestMpris)
#include "test_mpris.moc"
