/*
 * Drives a DiscordPresence against the scripted gateways of DiscordRig and checks what it sends,
 * when it reconnects and what state it reports. A typical test configures the client, walks it
 * through HELLO, identify and READY, then provokes one event and reads the frames recorded per
 * connection by op number. Delays of the client run on the rig's manual clock, while socket
 * traffic needs the real event loop. A test therefore waits with QTRY for the client to have
 * noticed an event before it advances the clock, since time advanced earlier would not count
 * towards a timer that has yet to be set. The last test goes through AppStore and Secrets to cover
 * how the settings reach the client.
 */
#include "discordrig.h"

#include "catalog/vaultapi.h"
#include "fakes/fakesecretstore.h"
#include "library/secrets.h"
#include "store/appstore.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using fakes::FakeWebSocketServer;

namespace {
const QString key_op = QStringLiteral("op");
const QString key_d = QStringLiteral("d");

// A missing or non-object "d" comes back as an empty object. Heartbeats carry a number or null
// there, so those checks read the value straight from the frame instead.
QJsonObject dOf(const QJsonObject &frame) {
    return frame.value(key_d).toObject();
}

// Only the playing flag varies, because it decides what going to the background does: a playing
// track keeps its card and its session, a paused one is signed off.
DiscordActivity track(bool playing) {
    return {QStringLiteral("a song"),
            QStringLiteral("someone"),
            QStringLiteral("an era"),
            std::nullopt,
            10,
            200,
            playing};
}

// Lets anything the client would send in answer reach the server.
void settle() {
    // Real time, not the manual clock, so no timer of the client becomes due here. Checks that
    // something did not happen need this pause: a QTRY macro would pass at once on a count that is
    // still zero, before a wrong frame had time to arrive.
    QTest::qWait(100);
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. Each test builds a DiscordRig of its own, so peer indexes and the clock start
// from nothing every time. The QVERIFY and QCOMPARE macros return from the slot on failure, so
// later steps can rely on the earlier ones.
class TestDiscord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers the whole way from pasted settings to a connected session, including the exact
    // identify payload.
    void firstConnectionIdentifies() {
        DiscordRig rig;
        // Has to exist before configure(), which already causes the first of the two changes
        // counted at the end.
        QSignalSpy statusSpy(&rig.presence, &DiscordPresence::statusChanged);
        // The token is pasted with blanks, quotes and a line break around it, the id with a blank
        // and a tab. Both must be stored bare, or the identify payload below would not match.
        rig.presence.configure(QStringLiteral("  \"") + DiscordRig::token + QStringLiteral("\"\n"),
                               QStringLiteral(" ") + DiscordRig::appId + QStringLiteral("\t"), true,
                               DiscordRig::optedIn);
        QCOMPARE(rig.presence.token(), DiscordRig::token);
        QCOMPARE(rig.presence.appId(), DiscordRig::appId);
        // Read before the event loop has run, so configure() itself must set this status.
        QCOMPARE(rig.presence.status(), QStringLiteral("connecting\u2026"));
        // The second argument is the total number of connections the server has seen, not the
        // number of new ones; the third is the op the client must answer HELLO with, here 2 for
        // identify.
        QVERIFY(rig.handshake(rig.gateway, 1, 2));

        const auto &peer = rig.gateway.peers().first();
        QCOMPARE(peer.origin, QStringLiteral("https://web.test"));
        QCOMPARE(peer.handshake.url().query(), QStringLiteral("v=10&encoding=json"));
        const QJsonObject identify = DiscordRig::opsOf(rig.gateway, 0, 2).first();
        // Objects are compared whole, so an extra, missing or differently typed key fails the
        // test, while the order of the keys does not matter.
        const QJsonObject expected{
            {QStringLiteral("token"), DiscordRig::token},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("os"), QStringLiteral("iOS")},
                         {QStringLiteral("browser"), QStringLiteral("Discord iOS")},
                         {QStringLiteral("device"), QStringLiteral("iPhone")}}},
            {QStringLiteral("compress"), false},
            {QStringLiteral("presence"), QJsonObject{{QStringLiteral("status"), QStringLiteral("online")},
                                                     {QStringLiteral("since"), QJsonValue::Null},
                                                     {QStringLiteral("activities"), QJsonArray{}},
                                                     {QStringLiteral("afk"), false}}}};
        QCOMPARE(dOf(identify), expected);

        // The READY frame carries sequence number 1 by default, which is where the seq() checked
        // below comes from.
        QVERIFY(rig.ready(rig.gateway));
        QTRY_VERIFY(rig.presence.identified());
        QCOMPARE(rig.presence.status(), QStringLiteral("connected"));
        QCOMPARE(rig.presence.sessionId(), QStringLiteral("sess-1"));
        QCOMPARE(rig.presence.seq(), 1);
        // off -> connecting -> connected, each once
        QCOMPARE(statusSpy.count(), 2);
    }

    void heartbeatFollowsHello_data() {
        QTest::addColumn<std::optional<int>>("intervalMs");
        QTest::addColumn<double>("seconds");
        QTest::newRow("interval given") << std::optional<int>(10000) << 10.0;
        // HELLO then has no heartbeat_interval at all, and the client must fall back to 41.25
        // seconds.
        QTest::newRow("no interval") << std::optional<int>() << 41.25;
    }
    // The first beat must fall between 20% and 80% of the interval, later ones a full interval
    // apart. For 10 seconds: nothing by 1.999, one beat by 8.0, the second by 18.0 and the third
    // by 28.0.
    void heartbeatFollowsHello() {
        QFETCH(std::optional<int>, intervalMs);
        QFETCH(double, seconds);
        DiscordRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QTRY_COMPARE(rig.gateway.peers().size(), 1);
        QVERIFY(DiscordRig::hello(rig.gateway, intervalMs));
        // Identify shows that the client has processed HELLO. Advancing the clock before that
        // could miss the heartbeat timer.
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 2).size(), 1);

        rig.clock.advance(seconds * 0.2 - 0.001);
        settle();
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 0);
        // Together with the step above this makes 80% of the interval: 1.999 + 6.001 = 8.0 seconds
        // for the first row.
        rig.clock.advance(seconds * 0.6 + 0.001);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 1);
        // No READY or other event was sent, so there is no sequence number to report and the beat
        // carries null.
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).first().value(key_d), QJsonValue(QJsonValue::Null));
        // Then one beat per full interval.
        rig.clock.advance(seconds);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 2);
        rig.clock.advance(seconds);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 3);
    }

    // Found by fuzzing: a HELLO with an interval of a fraction of a millisecond made the client
    // beat as fast as its timers could fire.
    void tinyHeartbeatIntervalIsRaised() {
        DiscordRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QTRY_COMPARE(rig.gateway.peers().size(), 1);
        // Built by hand because DiscordRig::hello() takes whole milliseconds and could not send
        // 0.5.
        QVERIFY(DiscordRig::send(
            rig.gateway, {{key_op, 10}, {key_d, QJsonObject{{QStringLiteral("heartbeat_interval"), 0.5}}}}));
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 2).size(), 1);

        // Three times the shortest allowed interval leaves room for three beats at most. Honouring
        // the half millisecond would allow one for each 0.0005 seconds of that span.
        rig.clock.advance(DiscordPresence::shortestHeartbeat * 3);
        settle();
        QTRY_VERIFY(!DiscordRig::opsOf(rig.gateway, 0, 1).isEmpty());
        QVERIFY(DiscordRig::opsOf(rig.gateway, 0, 1).size() <= 3);
    }

    // The clock is not advanced in this test, so the beats seen here can only be answers to the
    // gateway's op 1 and not scheduled ones.
    void heartbeatRequestIsAnsweredAtOnce() {
        DiscordRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QVERIFY(rig.handshake(rig.gateway, 1, 2));
        QVERIFY(DiscordRig::send(rig.gateway, {{key_op, 1}, {key_d, QJsonValue::Null}}));
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 1);
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).at(0).value(key_d), QJsonValue(QJsonValue::Null));

        // The client need not care about this event type, but it still has to remember the "s"
        // that came with it. Frames of one connection arrive in order, so 42 is known when the
        // next request is handled.
        QVERIFY(DiscordRig::send(rig.gateway, {{key_op, 0},
                                               {QStringLiteral("t"), QStringLiteral("MESSAGE_CREATE")},
                                               {QStringLiteral("s"), 42},
                                               {key_d, QJsonObject{}}}));
        QVERIFY(DiscordRig::send(rig.gateway, {{key_op, 1}, {key_d, QJsonValue::Null}}));
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 2);
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).at(1).value(key_d), QJsonValue(42));
    }

    // Only some statuses are taken over from the account: "invisible", a value that is not text
    // and a missing one all leave "online".
    void readyTakesKnownStatusesOnly_data() {
        QTest::addColumn<QJsonValue>("reported");
        QTest::addColumn<QString>("kept");
        QTest::newRow("idle") << QJsonValue(QStringLiteral("idle")) << QStringLiteral("idle");
        QTest::newRow("dnd") << QJsonValue(QStringLiteral("dnd")) << QStringLiteral("dnd");
        QTest::newRow("invisible") << QJsonValue(QStringLiteral("invisible")) << QStringLiteral("online");
        QTest::newRow("not text") << QJsonValue(3) << QStringLiteral("online");
        // For an undefined value ready() leaves out user_settings entirely, so this row covers the
        // missing object and not just a missing key.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("online");
    }
    void readyTakesKnownStatusesOnly() {
        QFETCH(QJsonValue, reported);
        QFETCH(QString, kept);
        DiscordRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QVERIFY(rig.handshake(rig.gateway, 1, 2));
        QVERIFY(rig.ready(rig.gateway, QStringLiteral("sess-1"), reported));
        QTRY_VERIFY(rig.presence.identified());
        QCOMPARE(rig.presence.userStatus(), kept);
        // The account's own status goes back with every presence update.
        rig.presence.setActivity(std::nullopt);
        // Moves no time, but lets work that is already due on the manual clock run. The presence
        // update goes out only then.
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        QCOMPARE(dOf(DiscordRig::opsOf(rig.gateway, 0, 3).first()).value(QStringLiteral("status")).toString(),
                 kept);
    }

    // How an ended session comes back: when, where, and with identify or resume.
    void sessionComesBack_data() {
        QTest::addColumn<QString>("frame"); // sent by the gateway; empty: closeCode ends it
        QTest::addColumn<int>("closeCode"); // -1: the connection drops without a close frame
        QTest::addColumn<double>("earliest");
        QTest::addColumn<double>("latest");
        QTest::addColumn<bool>("resumes");
        // A row with a frame never uses its closeCode, so the 0 is just a filler. Equal earliest
        // and latest mean a fixed delay, different ones a delay that may fall anywhere between
        // them.
        QTest::newRow("op 7") << QStringLiteral("{\"op\":7,\"d\":null}") << 0 << 0.5 << 0.5 << true;
        QTest::newRow("op 9 resumable") << QStringLiteral("{\"op\":9,\"d\":true}") << 0 << 1.0 << 4.0 << true;
        QTest::newRow("op 9 not resumable")
            << QStringLiteral("{\"op\":9,\"d\":false}") << 0 << 1.0 << 4.0 << false;
        // A missing "d" counts as false: the session is given up and the client identifies anew.
        QTest::newRow("op 9 without d") << QStringLiteral("{\"op\":9}") << 0 << 1.0 << 4.0 << false;
        // Codes 4009 and 4000 end the session for good, so a fresh identify follows. The codes
        // after them, and a connection that is simply lost, leave it resumable.
        QTest::newRow("close 4009") << QString() << 4009 << 2.0 << 2.0 << false;
        QTest::newRow("close 4000") << QString() << 4000 << 2.0 << 2.0 << false;
        QTest::newRow("close 4001") << QString() << 4001 << 2.0 << 2.0 << true;
        QTest::newRow("close 1000") << QString() << 1000 << 2.0 << 2.0 << true;
        QTest::newRow("connection lost") << QString() << -1 << 2.0 << 2.0 << true;
    }
    void sessionComesBack() {
        QFETCH(QString, frame);
        QFETCH(int, closeCode);
        QFETCH(double, earliest);
        QFETCH(double, latest);
        QFETCH(bool, resumes);
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        // Moves the sequence number from READY's 1 to 7, so that the resume below proves the
        // latest number is sent and not the first.
        QVERIFY(DiscordRig::send(rig.gateway, {{key_op, 0},
                                               {QStringLiteral("t"), QStringLiteral("TYPING_START")},
                                               {QStringLiteral("s"), 7},
                                               {key_d, QJsonObject{}}}));
        QTRY_COMPARE(rig.presence.seq(), 7);

        if (!frame.isEmpty())
            QVERIFY(rig.gateway.sendText(frame));
        else if (closeCode < 0)
            QVERIFY(rig.gateway.drop());
        else
            QVERIFY(rig.gateway.close(closeCode));
        // The reconnect delay starts when the client notices the end of the connection, so the
        // clock must stand still until then.
        QTRY_VERIFY(!rig.presence.hasSocket());
        QVERIFY(rig.presence.reconnectScheduled());
        // When the gateway asks by frame, the client closes the socket itself with 1001 and goes
        // on showing "connected". When the connection ends from the other side, the status tells
        // the user about the retry.
        if (!frame.isEmpty()) {
            QTRY_COMPARE(rig.gateway.peers().first().closeCode, 1001);
            QCOMPARE(rig.presence.status(), QStringLiteral("connected"));
        } else {
            QCOMPARE(rig.presence.status(), QStringLiteral("disconnected, retrying\u2026"));
        }

        // Stops a millisecond before the earliest moment, when the first connection must still be
        // the only one on both servers. For op 9 the steps are 0.999 and then 3.001 seconds, 4.0
        // in all.
        rig.clock.advance(earliest - 0.001);
        settle();
        QCOMPARE(rig.gateway.peers().size() + rig.resume.peers().size(), 1);
        rig.clock.advance(latest - earliest + 0.001);
        FakeWebSocketServer &next = resumes ? rig.resume : rig.gateway;
        // The resume server has had no connection yet, so its first is awaited, with op 6. The
        // gateway already holds the one from connectReady(), so a fresh identify, op 2, comes on
        // its second.
        QVERIFY(rig.handshake(next, resumes ? 1 : 2, resumes ? 6 : 2));
        if (resumes) {
            // The resume address was handed out without path or query, so both were added by the
            // client.
            QCOMPARE(next.peers().first().handshake.url().path(), QStringLiteral("/"));
            QCOMPARE(next.peers().first().handshake.url().query(), QStringLiteral("v=10&encoding=json"));
            const QJsonObject expected{{QStringLiteral("token"), DiscordRig::token},
                                       {QStringLiteral("session_id"), QStringLiteral("sess-1")},
                                       {QStringLiteral("seq"), 7}};
            QCOMPARE(dOf(DiscordRig::opsOf(next, 0, 6).first()), expected);
            QVERIFY(DiscordRig::send(next, {{key_op, 0}, {QStringLiteral("t"), QStringLiteral("RESUMED")}}));
            QTRY_VERIFY(rig.presence.identified());
            QCOMPARE(rig.presence.status(), QStringLiteral("connected"));
        } else {
            QCOMPARE(dOf(DiscordRig::opsOf(next, 1, 2).first()).value(QStringLiteral("token")).toString(),
                     DiscordRig::token);
            // A new session must not carry the old sequence number along. It stays unset until the
            // gateway sends an event.
            QCOMPARE(rig.presence.seq(), std::nullopt);
            QCOMPARE(rig.resume.peers().size(), 0);
        }
    }

    void resumeUrlWithQueryIsUsedAsIs() {
        DiscordRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QVERIFY(rig.handshake(rig.gateway, 1, 2));
        // This address already has a path and a query. The client must not add its own parameters
        // a second time or lose x=1.
        const QString custom = rig.resume.url(QStringLiteral("/custom?v=10&encoding=json&x=1")).toString();
        // Written out because ready() hands out the plain resume address. There is no "s" either,
        // and the session still counts as identified.
        QVERIFY(DiscordRig::send(rig.gateway,
                                 {{key_op, 0},
                                  {QStringLiteral("t"), QStringLiteral("READY")},
                                  {key_d, QJsonObject{{QStringLiteral("session_id"), QStringLiteral("s")},
                                                      {QStringLiteral("resume_gateway_url"), custom}}}}));
        QTRY_VERIFY(rig.presence.identified());
        QVERIFY(rig.gateway.drop());
        QTRY_VERIFY(!rig.presence.hasSocket());
        // Two seconds is the first back-off step after a lost connection.
        rig.clock.advance(2);
        QTRY_COMPARE(rig.resume.peers().size(), 1);
        QCOMPARE(rig.resume.peers().first().handshake.url().path(), QStringLiteral("/custom"));
        QCOMPARE(rig.resume.peers().first().handshake.url().query(),
                 QStringLiteral("v=10&encoding=json&x=1"));
    }

    void refusalsStopUntilConfigured_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("status");
        QTest::newRow("4004") << 4004 << QStringLiteral("invalid token");
        QTest::newRow("4010") << 4010 << QStringLiteral("discord refused the session (4010)");
        QTest::newRow("4014") << 4014 << QStringLiteral("discord refused the session (4014)");
    }
    // These close codes are final: the session is forgotten and no retry is planned until
    // configure() is called again.
    void refusalsStopUntilConfigured() {
        QFETCH(int, code);
        QFETCH(QString, status);
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        QVERIFY(rig.gateway.close(code));
        QTRY_COMPARE(rig.presence.status(), status);
        QVERIFY(rig.presence.fatal());
        QVERIFY(!rig.presence.reconnectScheduled());
        QCOMPARE(rig.presence.sessionId(), QString());

        // A nudge, a new track and two minutes, twice the longest back-off, are the things that
        // could wake the client. None of them may open a connection or change the status.
        rig.presence.nudge();
        rig.presence.setActivity(track(true));
        rig.clock.advance(120);
        settle();
        QCOMPARE(rig.gateway.peers().size(), 1);
        QCOMPARE(rig.resume.peers().size(), 0);
        QCOMPARE(rig.presence.status(), status);

        // Saving the settings again tries once more, afresh.
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QVERIFY(!rig.presence.fatal());
        // The values are the same as before, yet a refused client connects again. A healthy
        // session would have been kept, as configureKeepsOrDropsTheSession shows.
        QVERIFY(rig.handshake(rig.gateway, 2, 2));
    }

    // Each failed attempt doubles the delay from 2 seconds up to a cap of 60, where 64 would have
    // come next. Only an established session sets it back to 2.
    void backoffDoublesUntilReady() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        // The first drop hits the gateway connection. The session is resumable, so from then on
        // the attempts arrive at the resume server.
        FakeWebSocketServer *live = &rig.gateway;
        qsizetype resumePeers = 0;
        for (double delay : {2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0}) {
            QVERIFY2(live->drop(), qPrintable(QString::number(delay)));
            QTRY_VERIFY(!rig.presence.hasSocket());
            rig.clock.advance(delay - 0.001);
            settle();
            QCOMPARE(rig.resume.peers().size(), resumePeers);
            // Ends one millisecond past the delay. The new connection gets no HELLO, so the
            // session is never restored inside the loop and the back-off keeps growing.
            rig.clock.advance(0.002);
            ++resumePeers;
            QTRY_COMPARE(rig.resume.peers().size(), resumePeers);
            live = &rig.resume;
        }
        QVERIFY(DiscordRig::hello(rig.resume));
        QTRY_COMPARE(DiscordRig::opsOf(rig.resume, resumePeers - 1, 6).size(), 1);
        QVERIFY(
            DiscordRig::send(rig.resume, {{key_op, 0}, {QStringLiteral("t"), QStringLiteral("RESUMED")}}));
        // RESUMED must reset the delay just as READY does. The drop that follows checks that the
        // next wait really is 2 seconds again, not 60.
        QTRY_VERIFY(rig.presence.identified());
        QCOMPARE(rig.presence.backoff(), 2.0);

        QVERIFY(rig.resume.drop());
        QTRY_VERIFY(!rig.presence.hasSocket());
        rig.clock.advance(1.999);
        settle();
        QCOMPARE(rig.resume.peers().size(), resumePeers);
        rig.clock.advance(0.002);
        QTRY_COMPARE(rig.resume.peers().size(), resumePeers + 1);
    }

    void framesOfADroppedSocketChangeNothing() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        // Signs off and lets go of the socket. The connection itself stays open because the clock
        // does not move, which is what lets the server send the frames below.
        rig.presence.suspend(false);
        QCOMPARE(rig.presence.status(), QStringLiteral("idle"));
        // The signed-off socket stays open for a moment; whatever it still carries is stale.
        QVERIFY(rig.ready(rig.gateway, QStringLiteral("sess-2")));
        // Each stale message would leave its own trace if it were handled: READY a session id, op
        // 1 a heartbeat, op 7 a planned reconnect and close code 4004 the fatal state. The checks
        // below look for all of these.
        QVERIFY(DiscordRig::send(rig.gateway, {{key_op, 1}, {key_d, QJsonValue::Null}}));
        QVERIFY(DiscordRig::send(rig.gateway, {{key_op, 7}, {key_d, QJsonValue::Null}}));
        QVERIFY(rig.gateway.close(4004));
        settle();
        QCOMPARE(rig.presence.status(), QStringLiteral("idle"));
        QVERIFY(!rig.presence.identified());
        QVERIFY(!rig.presence.fatal());
        QVERIFY(!rig.presence.reconnectScheduled());
        QCOMPARE(rig.presence.sessionId(), QString());
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 0);
        rig.clock.advance(30);
        settle();
        QCOMPARE(rig.gateway.peers().size(), 1);
        QCOMPARE(rig.resume.peers().size(), 0);
    }

    void pausedInBackgroundSignsOff() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        rig.presence.setActivity(track(false));
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);

        // Set before the signal is emitted, so that a handler asking for state() already gets the
        // new value.
        rig.lifecycle.current = AppLifecycle::State::Background;
        Q_EMIT rig.lifecycle.enteredBackground();
        // The clock is not advanced here, so the update that empties the card goes out at once
        // instead of waiting its turn.
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 2);
        QCOMPARE(dOf(DiscordRig::opsOf(rig.gateway, 0, 3).last()).value(QStringLiteral("activities")),
                 QJsonArray{});
        QCOMPARE(rig.presence.status(), QStringLiteral("idle"));
        // The client has let go of the socket although the connection is still open, and it marks
        // the card as unsent so that the next session shows it.
        QVERIFY(!rig.presence.hasSocket());
        QVERIFY(rig.presence.dirty());

        // The close follows a quarter of a second after the last frame: not yet at 0.249, done by
        // 0.251.
        rig.clock.advance(0.249);
        settle();
        QCOMPARE(rig.gateway.peers().first().closeCode, std::nullopt);
        rig.clock.advance(0.002);
        QTRY_COMPARE(rig.gateway.peers().first().closeCode, 1000);

        // Coming back starts a fresh session that shows the card again.
        rig.presence.nudge();
        // Op 2 on the gateway, not op 6 on the resume host: signing off gave the session up.
        QVERIFY(rig.handshake(rig.gateway, 2, 2));
        QVERIFY(rig.ready(rig.gateway));
        QTRY_VERIFY(rig.presence.identified());
        // Still spaced from the last update of the old session.
        rig.clock.advance(1.2);
        // Both earlier updates went out at clock 0 and 0.251 seconds had passed before this step,
        // so the card may appear by 1.451 seconds.
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 1, 3).size(), 1);
        QCOMPARE(dOf(DiscordRig::opsOf(rig.gateway, 1, 3).first())
                     .value(QStringLiteral("activities"))
                     .toArray()
                     .size(),
                 1);
    }

    void playingInBackgroundKeepsCard() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        rig.presence.setActivity(track(true));
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        rig.lifecycle.current = AppLifecycle::State::Background;
        Q_EMIT rig.lifecycle.enteredBackground();
        // Well beyond the quarter second after which a signed-off connection is closed, so a wrong
        // sign-off would show in the checks below.
        rig.clock.advance(1);
        settle();
        QVERIFY(rig.presence.identified());
        QCOMPARE(rig.presence.status(), QStringLiteral("connected"));
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        QCOMPARE(rig.gateway.peers().first().closeCode, std::nullopt);
    }

    // The process may end as soon as the handler returns, so the sign-off cannot wait for a timer.
    // The clock is never advanced here, yet the final update and the close with 1000 must both
    // arrive.
    void terminationSignsOffBeforeReturning() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        Q_EMIT rig.lifecycle.aboutToTerminate();
        QVERIFY(!rig.presence.hasSocket());
        QTRY_COMPARE(rig.gateway.peers().first().closeCode, 1000);
        // Needs no waiting: frames sent before the close have arrived once the close code is
        // known. The update goes out even though no activity was ever set.
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
    }

    void nudgeBeatsOnALiveSession() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        rig.presence.nudge();
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).size(), 1);
        // The beat reports the sequence number 1 that READY brought.
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 1).first().value(key_d), QJsonValue(1));
        // Switched off: nothing at all. Closing our own socket is not a dropped connection: no
        // reconnect is planned and the back-off stays where it was.
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, false, DiscordRig::optedIn);
        QCOMPARE(rig.presence.status(), QStringLiteral("off"));
        // Gives the closing of the socket time to be reported back to the client, which is when a
        // reconnect could wrongly be planned.
        settle();
        QVERIFY(!rig.presence.reconnectScheduled());
        QCOMPARE(rig.presence.backoff(), 2.0);
        QCOMPARE(rig.presence.status(), QStringLiteral("off"));
        rig.presence.nudge();
        settle();
        QCOMPARE(rig.gateway.peers().size(), 1);
    }

    void configureKeepsOrDropsTheSession() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        // Answers the artwork call with one asset path, so that the client has an entry in
        // assets() whose fate can be followed through the calls of configure().
        rig.http.setHandler([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, "[{\"external_asset_path\":\"external/p\"}]");
        });
        DiscordActivity withArt = track(true);
        withArt.image = QUrl(QStringLiteral("https://media.test/a.jpg"));
        rig.presence.setActivity(withArt);
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        QCOMPARE(rig.presence.assets().size(), 1);

        // The same values, written differently: nothing is dropped.
        rig.presence.configure(DiscordRig::token + QStringLiteral("\r\n"),
                               QStringLiteral("\t") + DiscordRig::appId, true, DiscordRig::optedIn);
        settle();
        QVERIFY(rig.presence.identified());
        QCOMPARE(rig.gateway.peers().first().closeCode, std::nullopt);
        QCOMPARE(rig.presence.assets().size(), 1);

        // Another token means another account: the artwork entries and the session id go at once,
        // the old connection closes with 1001 and a new identify follows without any back-off.
        rig.presence.configure(QStringLiteral("another"), DiscordRig::appId, true, DiscordRig::optedIn);
        QCOMPARE(rig.presence.status(), QStringLiteral("connecting\u2026"));
        QVERIFY(rig.presence.assets().isEmpty());
        QCOMPARE(rig.presence.sessionId(), QString());
        QTRY_COMPARE(rig.gateway.peers().first().closeCode, 1001);
        QVERIFY(rig.handshake(rig.gateway, 2, 2));
        QCOMPARE(dOf(DiscordRig::opsOf(rig.gateway, 1, 2).first()).value(QStringLiteral("token")).toString(),
                 QStringLiteral("another"));
        QCOMPARE(rig.resume.peers().size(), 0);

        // Opted in without a token: the desktop app's route, which needs none.
        rig.presence.configure(QString(), DiscordRig::appId, true, DiscordRig::optedIn);
        QVERIFY(!rig.presence.viaGateway());
        // The rig's runtime folder is empty, so the client finds no socket to talk to and reports
        // this right away.
        QCOMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
        QVERIFY(!rig.presence.hasSocket());
        QTRY_COMPARE(rig.gateway.peers().at(1).closeCode, 1001);
    }

    void storeSavesDiscordSettings() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        fakes::FakeHttpClient vault;
        VaultAPI api(vault);
        ManualClock clock;
        FakeSecretStore store;
        Secrets secrets(store, folder.path());
        // Written before setDiscord(), which is the step that hands the saved values on to the
        // client.
        secrets.writeSecret(QStringLiteral("discord.token"), QStringLiteral("saved"));

        DiscordRig rig;
        // Declared after the rig and the secrets, whose addresses it is given, and so destroyed
        // before them.
        AppStore app(api, clock, folder.path());
        app.setSecrets(&secrets);
        app.setDiscord(&rig.presence);
        QCOMPARE(rig.presence.token(), QStringLiteral("saved"));
        QCOMPARE(rig.presence.appId(), Settings::defaultDiscordAppId());
        // A saved token alone does not sign in.
        QVERIFY(!rig.presence.viaGateway());

        // The token loses its quotes and white space, and the id keeps only its digits: " 12
        // 34ab5" becomes "12345". The cleaned values must reach the store and the client alike.
        app.saveDiscord(QStringLiteral(" \"pasted\"\n"), QStringLiteral(" 12 34ab5"), true,
                        DiscordRig::optedIn);
        QCOMPARE(secrets.readSecret(QStringLiteral("discord.token")), QStringLiteral("pasted"));
        QCOMPARE(app.settings().discordAppId, QStringLiteral("12345"));
        QCOMPARE(rig.presence.token(), QStringLiteral("pasted"));
        QCOMPARE(rig.presence.appId(), QStringLiteral("12345"));
        QTRY_COMPARE(rig.gateway.peers().size(), 1);

        // An id without a single digit falls back to the default one rather than being stored
        // empty.
        app.saveDiscord(QStringLiteral("pasted"), QStringLiteral("no digits"), false);
        QCOMPARE(app.settings().discordAppId, Settings::defaultDiscordAppId());
        QVERIFY(!app.settings().discordEnabled);
        QCOMPARE(rig.presence.status(), QStringLiteral("off"));
        // Saved to the file, not only held.
        AppStore reread(api, clock, folder.path());
        QCOMPARE(reread.settings().discordAppId, Settings::defaultDiscordAppId());
        QVERIFY(!reread.settings().discordEnabled);

        // An empty token clears the saved secret as well. With Discord switched on, what remains
        // is the route over the desktop app.
        app.saveDiscord(QString(), QString(), true);
        QCOMPARE(secrets.readSecret(QStringLiteral("discord.token")), QString());
        QVERIFY(!rig.presence.viaGateway());
        QCOMPARE(rig.presence.status(), QStringLiteral("discord app not running"));

        // Leaves everything away from its default, so that the reset has something to undo: a
        // token, an id of its own and Discord switched off.
        app.saveDiscord(QStringLiteral("pasted"), QStringLiteral("777"), false);
        app.resetAppData();
        QCOMPARE(rig.presence.token(), QString());
        // After a reset Discord is on, without the gateway opt-in, and the client has already been
        // told: its status shows that it looked for the desktop app.
        QVERIFY(rig.presence.enabled());
        QVERIFY(!rig.presence.useGateway());
        QCOMPARE(rig.presence.appId(), Settings::defaultDiscordAppId());
        QCOMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
    }
};

// Provides main() with a core application and no GUI, which is enough for sockets and timers. The
// moc output has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestDiscord)
#include "test_discord.moc"
