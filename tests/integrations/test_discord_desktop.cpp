// The card through the Discord desktop app's local socket, against a fake app listening in a
// private runtime folder.

#include "discordrig.h"

#include "catalog/vaultapi.h"
#include "fakes/fakediscordapp.h"
#include "fakes/fakesecretstore.h"
#include "integrations/discord/discordipc.h"
#include "library/secrets.h"
#include "store/appstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QtEndian>

using fakes::FakeDiscordApp;

namespace {

const QString key_args = QStringLiteral("args");
const QString key_activity = QStringLiteral("activity");

// 30 s into a track of 200 s, so a playing card starts 30 s before the time it was made and ends
// 200 s after that start.
DiscordActivity song(const QString &title, bool playing = true) {
    return {title, QStringLiteral("someone"), QStringLiteral("an era"), std::nullopt, 30, 200, playing};
}

// Gives the local socket real time to deliver something that should not have been sent. Timers on
// the rig's clock are left where they are.
void settle() {
    QTest::qWait(100);
}

// Builds one packet: the op and the payload length as four little-endian bytes each, then the
// payload. For example packet(9, "{}") is 09 00 00 00 02 00 00 00 followed by the two braces. A
// length given by the caller replaces the real one, so that a test can announce bytes that do not
// follow.
QByteArray packet(quint32 op, const QByteArray &payload, std::optional<quint32> length = std::nullopt) {
    // The eight bytes may start uninitialized because the two writes below fill them completely.
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(op, bytes.data());
    qToLittleEndian<quint32>(length.value_or(quint32(payload.size())), bytes.data() + 4);
    return bytes + payload;
}

// The client with a fake desktop app that listens once the test starts it.
struct DesktopRig : DiscordRig {
    FakeDiscordApp app;

    bool appStarts(int n = 0) { return app.listen(desktopSocket(n)); }
    const DiscordIpc &desktop() const { return presence.desktop(); }
    // An app that has not been connected to yet has no commands. Returning an empty list instead
    // of indexing past the end lets QTRY_COMPARE poll the count before the connection exists.
    QList<QJsonObject> commands(qsizetype peer) const {
        return peer < app.peers().size() ? app.peers().at(peer).commands() : QList<QJsonObject>{};
    }
    qsizetype lastPeer() const { return app.peers().size() - 1; }
    // The saved token is there, the gateway is not opted in to: the default route.
    bool linkUp() {
        presence.configure(token, appId, true);
        return waitFor([&] { return presence.linked(); });
    }
};

} // namespace

class TestDiscordDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The folder is taken from XDG_RUNTIME_DIR, TMPDIR, TMP and TEMP in this order, and /tmp is
    // the last resort. Rows with two variables show which of them wins.
    void socketPaths_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("folder");
        QTest::newRow("runtime folder") << QStringList{QStringLiteral("XDG_RUNTIME_DIR=/run/user/1000"),
                                                       QStringLiteral("TMPDIR=/var/tmp")}
                                        << QStringLiteral("/run/user/1000");
        QTest::newRow("trailing slash") << QStringList{QStringLiteral("XDG_RUNTIME_DIR=/run/user/1000/")}
                                        << QStringLiteral("/run/user/1000");
        QTest::newRow("TMPDIR without a runtime folder")
            << QStringList{QStringLiteral("TMPDIR=/var/tmp"), QStringLiteral("TMP=/other")}
            << QStringLiteral("/var/tmp");
        QTest::newRow("TMP") << QStringList{QStringLiteral("TMP=/t1"), QStringLiteral("TEMP=/t2")}
                             << QStringLiteral("/t1");
        QTest::newRow("TEMP") << QStringList{QStringLiteral("TEMP=/t2")} << QStringLiteral("/t2");
        // A variable that is set but empty counts as not set, so the search goes on to TEMP.
        QTest::newRow("empty runtime folder")
            << QStringList{QStringLiteral("XDG_RUNTIME_DIR="), QStringLiteral("TEMP=/t2")}
            << QStringLiteral("/t2");
        // A relative folder would depend on the directory the program was started in. Both entries
        // are passed over here, and with nothing else set the result is /tmp.
        QTest::newRow("relative folders skipped")
            << QStringList{QStringLiteral("XDG_RUNTIME_DIR=run"), QStringLiteral("TMPDIR=../tmp")}
            << QStringLiteral("/tmp");
        QTest::newRow("nothing set") << QStringList{} << QStringLiteral("/tmp");
    }
    void socketPaths() {
        QFETCH(QStringList, environment);
        QFETCH(QString, folder);
        QProcessEnvironment env;
        // Splits at the first equals sign only; the second call takes everything after it, so a
        // value may contain further ones.
        for (const QString &entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const QStringList paths = discord::ipcSocketPaths(env);
        // Ten names, 0 to 9, in each of three folders. The order counts, since it is the order in
        // which the sockets are tried: positions 0 to 9 are the plain folder, 10 to 19 and 20 to
        // 29 the packaged ones.
        QCOMPARE(paths.size(), 30);
        QCOMPARE(paths.at(0), folder + QStringLiteral("/discord-ipc-0"));
        QCOMPARE(paths.at(9), folder + QStringLiteral("/discord-ipc-9"));
        // Then the sandboxed packages' folders, same names.
        QCOMPARE(paths.at(10), folder + QStringLiteral("/app/com.discordapp.Discord/discord-ipc-0"));
        QCOMPARE(paths.at(20), folder + QStringLiteral("/snap.discord/discord-ipc-0"));
    }

    // Only an http or https address with a host and at most 256 characters is passed on, in its
    // encoded form. For anything else there is no link, and the card simply has no picture.
    void artworkLink_data() {
        QTest::addColumn<std::optional<QUrl>>("image");
        QTest::addColumn<std::optional<QString>>("link");
        const QString host = QStringLiteral("https://media.test/");
        QTest::newRow("none") << std::optional<QUrl>() << std::optional<QString>();
        QTest::newRow("https, encoded") << std::optional(QUrl(host + QStringLiteral("covers/one two.jpg")))
                                        << std::optional(host + QStringLiteral("covers/one%20two.jpg"));
        QTest::newRow("http") << std::optional(QUrl(QStringLiteral("http://media.test/a.jpg")))
                              << std::optional(QStringLiteral("http://media.test/a.jpg"));
        QTest::newRow("local file") << std::optional(QUrl::fromLocalFile(QStringLiteral("/home/me/a.jpg")))
                                    << std::optional<QString>();
        // This parses as a URL with a scheme and a relative path, so looking at the scheme alone
        // would let it through.
        QTest::newRow("no host") << std::optional(QUrl(QStringLiteral("https:a.jpg")))
                                 << std::optional<QString>();
        // The host part has 19 characters, so 237 letters bring the address to exactly 256. One
        // more and the link is left out entirely; shortened, it would point to something else.
        const QString longest = host + QString(256 - host.size(), u'a');
        QTest::newRow("256 characters") << std::optional(QUrl(longest)) << std::optional(longest);
        QTest::newRow("257 characters") << std::optional(QUrl(longest + u'a')) << std::optional<QString>();
    }
    void artworkLink() {
        QFETCH(std::optional<QUrl>, image);
        QFETCH(std::optional<QString>, link);
        QCOMPARE(discord::artworkLink(image), link);
    }

    void handshakeThenTheCard() {
        DesktopRig rig;
        // A plain file under the first name is not the app: the next name is tried.
        QFile stale(rig.desktopSocket(0));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(rig.appStarts(1));

        QVERIFY(rig.linkUp());
        QVERIFY(!rig.presence.viaGateway());
        QCOMPARE(rig.presence.status(), QStringLiteral("connected to discord"));
        // One connection with one handshake: the plain file under the first name did not count as
        // an app.
        QCOMPARE(rig.app.peers().size(), 1);
        QCOMPARE(rig.app.peers().first().handshake(),
                 (QJsonObject{{QStringLiteral("v"), 1}, {QStringLiteral("client_id"), DiscordRig::appId}}));

        // Taken before the activity is set. The clock moves only by advance, and advance(0) adds
        // nothing, so the card is made at exactly this time.
        const double now = rig.clock.now();
        DiscordActivity playing = song(QStringLiteral("a song"));
        playing.image = QUrl(QStringLiteral("https://media.test/covers/one two.jpg"));
        rig.presence.setActivity(playing);
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);
        const QJsonObject command = rig.commands(0).first();
        QCOMPARE(command.value(QStringLiteral("cmd")).toString(), QStringLiteral("SET_ACTIVITY"));
        // The nonce differs from command to command, so only its presence is checked.
        QVERIFY(!command.value(QStringLiteral("nonce")).toString().isEmpty());
        const QJsonObject args = command.value(key_args).toObject();
        QCOMPARE(args.value(QStringLiteral("pid")).toInteger(), QCoreApplication::applicationPid());
        // Start of the track in whole milliseconds: the current time less the 30 s already played.
        const qint64 start = qint64((now - 30) * 1000);
        const QJsonObject expected{
            {QStringLiteral("type"), 2},
            {QStringLiteral("details"), QStringLiteral("a song")},
            {QStringLiteral("state"), QStringLiteral("someone")},
            {QStringLiteral("instance"), false},
            {QStringLiteral("assets"),
             QJsonObject{
                 {QStringLiteral("large_text"), QStringLiteral("an era")},
                 {QStringLiteral("large_image"), QStringLiteral("https://media.test/covers/one%20two.jpg")}}},
            {QStringLiteral("timestamps"),
             QJsonObject{{QStringLiteral("start"), start}, {QStringLiteral("end"), start + 200'000}}}};
        // Unlike on the gateway there is no name and no application_id in the card, as the
        // handshake has already told the app the client id. The picture is the plain address and
        // not an uploaded key.
        QCOMPARE(args.value(key_activity).toObject(), expected);

        // The texts follow the card's rules; a paused track has no timestamps.
        rig.presence.setActivity(
            DiscordActivity{QStringLiteral("x"), QString(), QString(200, u'e'), std::nullopt, 5, 200, false});
        rig.clock.advance(1.2);
        QTRY_COMPARE(rig.commands(0).size(), 2);
        // The title of one character is padded, the missing artist becomes two dots, and the 200
        // letters of the era are cut to 128. There is no large_image because the activity has no
        // image.
        const QJsonObject paused{
            {QStringLiteral("type"), 2},
            {QStringLiteral("details"), QStringLiteral("x \u00b7")},
            {QStringLiteral("state"), QStringLiteral("\u00b7 \u00b7")},
            {QStringLiteral("instance"), false},
            {QStringLiteral("assets"), QJsonObject{{QStringLiteral("large_text"), QString(128, u'e')}}}};
        QCOMPARE(rig.commands(0).at(1).value(key_args).toObject().value(key_activity).toObject(), paused);

        // The token is saved, yet nothing of it leaves here: no upload, no gateway, not a byte.
        QVERIFY(rig.http.requests().isEmpty());
        QCOMPARE(rig.gateway.peers().size(), 0);
        // Searches the raw bytes, so the token would be found wherever in a packet it turned up.
        QVERIFY(!rig.app.peers().first().received.contains(DiscordRig::token.toUtf8()));
        QVERIFY(!rig.app.peers().first().malformed);
    }

    void updatesAreSpacedCoalescedAndCleared() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        rig.presence.setActivity(song(QStringLiteral("first")));
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);

        rig.clock.advance(0.5);
        rig.presence.setActivity(song(QStringLiteral("second")));
        rig.presence.setActivity(song(QStringLiteral("third")));
        // 1.19 s after the first command, so the gap of 1.2 s is not over and the count must stay
        // at 1.
        rig.clock.advance(0.69);
        settle();
        QCOMPARE(rig.commands(0).size(), 1);
        // At 1.21 s the waiting update goes out, and only the newest: the title second was
        // replaced before its turn.
        rig.clock.advance(0.02);
        QTRY_COMPARE(rig.commands(0).size(), 2);
        QCOMPARE(rig.commands(0)
                     .at(1)
                     .value(key_args)
                     .toObject()
                     .value(key_activity)
                     .toObject()
                     .value(QStringLiteral("details")),
                 QStringLiteral("third"));

        // Clearing: SET_ACTIVITY for this process with no activity.
        rig.presence.setActivity(std::nullopt);
        rig.clock.advance(1.2);
        QTRY_COMPARE(rig.commands(0).size(), 3);
        const QJsonObject clearing = rig.commands(0).at(2);
        QCOMPARE(clearing.value(QStringLiteral("cmd")).toString(), QStringLiteral("SET_ACTIVITY"));
        // Comparing all of args shows that the activity key is absent, not merely null. The pid
        // remains, because it tells the app whose card to remove.
        QCOMPARE(clearing.value(key_args).toObject(),
                 (QJsonObject{{QStringLiteral("pid"), QCoreApplication::applicationPid()}}));
        settle();
        QCOMPARE(rig.commands(0).size(), 3);
    }

    void appStartedLaterIsFound() {
        DesktopRig rig;
        // The activity is handed over before there is any connection, and has to be kept until the
        // app turns up.
        rig.presence.setActivity(song(QStringLiteral("waiting")));
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true);
        QCOMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
        QVERIFY(rig.desktop().retryScheduled());
        // One look after 5 s, the next after 10 s more: no looking in between.
        rig.clock.advance(5);
        QCOMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
        // The app starts just after a look that failed, so it has to wait out the whole longer
        // pause of 10 s.
        QVERIFY(rig.appStarts());
        // 9.99 s is short of that pause, so no connection may have been made. The 0.02 s added
        // below carry the clock past it.
        rig.clock.advance(9.99);
        settle();
        QCOMPARE(rig.app.peers().size(), 0);
        rig.clock.advance(0.02);
        QTRY_VERIFY(rig.presence.linked());
        QCOMPARE(rig.presence.status(), QStringLiteral("connected to discord"));
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);
        QCOMPARE(rig.commands(0)
                     .first()
                     .value(key_args)
                     .toObject()
                     .value(key_activity)
                     .toObject()
                     .value(QStringLiteral("details")),
                 QStringLiteral("waiting"));

        // The app quits and comes back: looked for again 5 s later, and shown the card again.
        rig.app.quit();
        QTRY_COMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
        QVERIFY(rig.appStarts());
        // The pause is back at 5 s although it had grown to 10 s before. At 4.99 s only the
        // connection from before the quit is on record.
        rig.clock.advance(4.99);
        settle();
        QCOMPARE(rig.app.peers().size(), 1);
        rig.clock.advance(0.02);
        QTRY_VERIFY(rig.presence.linked());
        rig.clock.advance(1.2);
        QTRY_COMPARE(rig.commands(1).size(), 1);
        // The connection has reset the delay, so another outage would begin with the short pause
        // again.
        QCOMPARE(rig.desktop().retryDelay(), DiscordIpc::firstRetry);
    }

    // A playing card sent again after the app went away and came back shows the song where it
    // is now: the same start time as the first card, not one late by the outage.
    void aCardSentAfterAReconnectKeepsItsStartTime() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        const double made = rig.clock.now();
        rig.presence.setActivity(song(QStringLiteral("playing on")));
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);
        // A card without a start time gives -1, which cannot be mistaken for the expected value.
        const auto startOf = [](const QJsonObject &command) {
            return command.value(key_args)
                .toObject()
                .value(key_activity)
                .toObject()
                .value(QStringLiteral("timestamps"))[QStringLiteral("start")]
                .toInteger(-1);
        };
        // 30 s before the moment the activity was made. Both cards are measured against this one
        // number.
        const qint64 start = qint64((made - 30) * 1000);
        QCOMPARE(startOf(rig.commands(0).first()), start);

        rig.app.quit();
        QTRY_COMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
        rig.clock.advance(3); // the app is away a while
        QVERIFY(rig.appStarts());
        // The look was scheduled when the app went away, 3 s ago, so it falls within these 5 s.
        rig.clock.advance(DiscordIpc::firstRetry);
        QTRY_VERIFY(rig.presence.linked());
        rig.clock.advance(1.2);
        QTRY_COMPARE(rig.commands(1).size(), 1);
        // 3 + 5 + 1.2 = 9.2 s have gone by since the activity was made. Makes sure the outage was
        // long enough for a wrong start time to stand out.
        QVERIFY(rig.clock.now() - made > 5);
        // Pairing the old position of 30 s with the present time would put the start seconds too
        // late. The position has to move on with the clock; the two then cancel out except for
        // rounding to milliseconds.
        QVERIFY2(qAbs(startOf(rig.commands(1).first()) - start) <= 1, // a millisecond of rounding
                 qPrintable(QString::number(startOf(rig.commands(1).first()) - start)));
    }

    void retriesSlowDownToFifteenSeconds() {
        DesktopRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true);
        // The pauses with no app to be found. The second 15 shows that the delay has stopped
        // growing.
        for (double delay : {5.0, 10.0, 15.0, 15.0}) {
            QCOMPARE(rig.desktop().retryDelay(), delay);
            rig.clock.advance(delay - 0.01);
            // Just before a look is due there must be exactly one timer: none would mean that the
            // search has ended, two that looks are piling up. The last 0.01 s sets the look off.
            QCOMPARE(rig.clock.pendingTimers(), 1);
            rig.clock.advance(0.01);
        }
        // The app coming to the front looks at once.
        QVERIFY(rig.appStarts());
        // The clock is not advanced after this, so the connection comes from the nudge and not
        // from the pending 15 s timer.
        rig.presence.nudge();
        QTRY_VERIFY(rig.presence.linked());
    }

    void pingIsAnswered() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        // The pong has to bring back the payload byte for byte, so the test sends something
        // recognizable. The ping must not disturb the link either.
        QVERIFY(rig.app.sendPacket(discord::ipcPing, QByteArrayLiteral("{\"n\":7}")));
        QTRY_COMPARE(rig.app.peers().first().pongs(), QList<QByteArray>{QByteArrayLiteral("{\"n\":7}")});
        settle();
        QVERIFY(rig.presence.linked());
    }

    // Each row is something the app should not send, or a close. All of them end the link; the
    // status differs only for a close with a usable code, which is then shown to the user.
    void badInputDropsTheLinkAndRetries_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        const QString gone = QStringLiteral("discord app not running");
        // Announces 1 MiB and sends no payload at all. The link has to drop on the header alone;
        // waiting for the rest would leave it hanging.
        QTest::newRow("length past the cap") << packet(discord::ipcFrame, {}, 1u << 20) << gone;
        // The largest length the field can hold. Taken as a signed 32-bit number it would be -1
        // and pass a check that only looks for lengths that are too big.
        QTest::newRow("length near 4 GiB") << packet(discord::ipcFrame, {}, 0xFFFFFFFFu) << gone;
        QTest::newRow("not json") << packet(discord::ipcFrame, "{\"cmd\":") << gone;
        QTest::newRow("not an object") << packet(discord::ipcFrame, "[1,2]") << gone;
        // The byte 0xFF does not occur in valid UTF-8, so this cannot be read as JSON text even
        // though its structure is complete.
        QTest::newRow("invalid utf-8") << packet(discord::ipcFrame, "{\"cmd\":\"\xff\"}") << gone;
        QTest::newRow("unknown op") << packet(9, "{}") << gone;
        // The op is a known one, but a handshake goes from the client to the app and is wrong in
        // this direction.
        QTest::newRow("handshake from the app") << packet(discord::ipcHandshake, "{\"v\":1}") << gone;
        // The link is closed anyway, but without a readable code there is no more to report than
        // that the app is gone.
        QTest::newRow("close, not json") << packet(discord::ipcClose, "bye") << gone;
        QTest::newRow("close with a code") << packet(discord::ipcClose, "{\"code\":1000,\"message\":\"bye\"}")
                                           << QStringLiteral("discord closed the connection (1000)");
        // Valid JSON, but the number is far outside the range of an int. It has to be checked
        // before it is converted, and the close then counts as one without a code.
        QTest::newRow("close with a silly code") << packet(discord::ipcClose, "{\"code\":1e300}") << gone;
    }
    void badInputDropsTheLinkAndRetries() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, status);
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        QVERIFY(rig.app.sendRaw(bytes));
        QTRY_COMPARE(rig.presence.status(), status);
        QVERIFY(!rig.presence.linked());
        QTRY_VERIFY(rig.app.peers().first().ended);
        QVERIFY(rig.desktop().retryScheduled());
        // However the link was lost, the client comes back after the first pause. A second peer
        // shows that this is a new connection and that the old one was not reused.
        rig.clock.advance(DiscordIpc::firstRetry);
        QTRY_VERIFY(rig.presence.linked());
        QCOMPARE(rig.app.peers().size(), 2);
    }

    void packetsSplitAnywhereAreJoined() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        // Each packet has 8 + 7 = 15 bytes and so arrives in five pieces of 3. The third piece
        // holds the last two bytes of the header and the first of the payload, so neither part
        // comes whole.
        const QByteArray two = packet(discord::ipcPing, "{\"a\":1}") + packet(discord::ipcPing, "{\"b\":2}");
        for (qsizetype at = 0; at < two.size(); at += 3) {
            QVERIFY(rig.app.sendRaw(two.mid(at, 3)));
            // Without a pause the pieces could gather in the socket and be read in one go, and
            // nothing would have to be joined.
            QTest::qWait(5);
        }
        QTRY_COMPARE(rig.app.peers().first().pongs().size(), 2);
        QCOMPARE(rig.app.peers().first().pongs().at(1), QByteArrayLiteral("{\"b\":2}"));
        QVERIFY(rig.presence.linked());
    }

    void refusedApplicationIdWaitsForNewSettings() {
        DesktopRig rig;
        rig.app.setHandshake(FakeDiscordApp::Handshake::RefuseClientId);
        QVERIFY(rig.appStarts());
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true);
        QTRY_COMPARE(rig.presence.status(), QStringLiteral("discord refused the application id"));
        QVERIFY(rig.presence.fatal());
        // The same id would be refused again, so unlike a missing app this must not lead to
        // another attempt by timer.
        QVERIFY(!rig.desktop().retryScheduled());
        // A new activity, a nudge and a minute of waiting are each something that could start a
        // connection. None of them may do so after a refusal.
        rig.presence.setActivity(song(QStringLiteral("refused")));
        rig.presence.nudge();
        rig.clock.advance(60);
        settle();
        QCOMPARE(rig.app.peers().size(), 1);
        QVERIFY(rig.app.peers().first().commands().isEmpty());

        // Saving again tries once more.
        rig.app.setHandshake(FakeDiscordApp::Handshake::Ready);
        // linkUp saves the very same values, so it is the act of saving that lifts the refusal and
        // not a changed id.
        QVERIFY(rig.linkUp());
        QCOMPARE(rig.app.peers().size(), 2);
        rig.clock.advance(0);
        // The activity set while the id was refused has been kept and is shown now.
        QTRY_COMPARE(rig.commands(1).size(), 1);
    }

    void silentListenerIsLeftAfterTheHandshakeTimeout() {
        DesktopRig rig;
        rig.app.setHandshake(FakeDiscordApp::Handshake::Silent);
        QVERIFY(rig.appStarts());
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true);
        // The handshake must have arrived before the clock moves: the test is about an app that
        // accepts the connection, reads the request and stays silent.
        QTRY_VERIFY(rig.app.peers().size() == 1 && rig.app.peers().first().handshake());
        QCOMPARE(rig.presence.status(), QStringLiteral("connecting\u2026"));
        // Just short of the timeout the connection must still be open. The 0.02 s below take it
        // past the limit, and from there the app is treated like one that is not running.
        rig.clock.advance(DiscordIpc::handshakeTimeout - 0.01);
        settle();
        QVERIFY(!rig.app.peers().first().ended);
        rig.clock.advance(0.02);
        QTRY_VERIFY(rig.app.peers().first().ended);
        QCOMPARE(rig.presence.status(), QStringLiteral("discord app not running"));
        QVERIFY(rig.desktop().retryScheduled());
    }

    void nothingIsSentWhenSwitchedOff() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, false);
        QCOMPARE(rig.presence.status(), QStringLiteral("off"));
        // Neither an activity nor a nudge may open a connection while the feature is off, and no
        // timer may do it during the minute that follows.
        rig.presence.setActivity(song(QStringLiteral("hidden")));
        rig.presence.nudge();
        rig.clock.advance(60);
        settle();
        QCOMPARE(rig.app.peers().size(), 0);

        // On, then off again: the link closes at once and stays closed.
        QVERIFY(rig.linkUp());
        // The activity handed in while switched off was remembered, so it goes out without being
        // set again.
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, false);
        QCOMPARE(rig.presence.status(), QStringLiteral("off"));
        QTRY_VERIFY(rig.app.peers().first().ended);
        rig.presence.setActivity(song(QStringLiteral("still hidden")));
        rig.presence.nudge();
        rig.clock.advance(60);
        settle();
        QCOMPARE(rig.app.peers().size(), 1);
        // Still only the one card: switching off closes the link without a clearing command first,
        // and the activity set afterwards has nowhere to go.
        QCOMPARE(rig.commands(0).size(), 1);
        QCOMPARE(rig.presence.status(), QStringLiteral("off"));
    }

    void savingKeepsOrReplacesTheLink() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        // The same values, or another token: the app does not care, the link stays.
        rig.presence.configure(QStringLiteral("another token"), QStringLiteral(" ") + DiscordRig::appId,
                               true);
        // The id was saved with a blank in front, which is ignored, so it counts as the same one.
        // The token is of no use on this route, and a new one is no reason to reconnect.
        settle();
        QVERIFY(rig.presence.linked());
        QCOMPARE(rig.app.peers().size(), 1);
        QVERIFY(!rig.app.peers().first().ended);

        const QString otherId = QStringLiteral("9876543210987654321");
        // The id is told to the app only in the handshake, so another id needs a new connection.
        // The old link is closed and the new one opens without the clock being advanced.
        rig.presence.configure(DiscordRig::token, otherId, true);
        QTRY_VERIFY(rig.app.peers().first().ended);
        QTRY_VERIFY(rig.presence.linked());
        QCOMPARE(rig.app.peers().size(), 2);
        QCOMPARE(rig.app.peers().at(1).handshake()->value(QStringLiteral("client_id")).toString(), otherId);
    }

    void pausedInBackgroundSignsOff() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        rig.presence.setActivity(song(QStringLiteral("paused"), false));
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);

        // The state is changed before the signal is sent, so that a slot which asks for the
        // current state already finds Background.
        rig.lifecycle.current = AppLifecycle::State::Background;
        Q_EMIT rig.lifecycle.enteredBackground();
        QTRY_VERIFY(rig.app.peers().first().ended);
        // The card and then its removal. The clearing command has to be written before the socket
        // is closed, or it would not reach the app.
        QCOMPARE(rig.commands(0).size(), 2);
        QVERIFY(!rig.commands(0).at(1).value(key_args).toObject().contains(key_activity));
        QCOMPARE(rig.presence.status(), QStringLiteral("idle"));
        // Signing off is not a lost connection, so no retry may bring the link back while the app
        // stays in the background.
        rig.clock.advance(60);
        settle();
        QCOMPARE(rig.app.peers().size(), 1);

        // Back to the front: the card comes back.
        rig.lifecycle.current = AppLifecycle::State::Active;
        // Coming to the front is enough: the paused track is not set again, the client still has
        // it from before the sign-off.
        rig.presence.nudge();
        QTRY_VERIFY(rig.presence.linked());
        rig.clock.advance(1.2);
        QTRY_COMPARE(rig.commands(1).size(), 1);
        QCOMPARE(rig.commands(1)
                     .first()
                     .value(key_args)
                     .toObject()
                     .value(key_activity)
                     .toObject()
                     .value(QStringLiteral("details")),
                 QStringLiteral("paused"));
    }

    void terminationClearsTheCardBeforeReturning() {
        DesktopRig rig;
        QVERIFY(rig.appStarts());
        QVERIFY(rig.linkUp());
        rig.presence.setActivity(song(QStringLiteral("last")));
        rig.clock.advance(0);
        QTRY_COMPARE(rig.commands(0).size(), 1);
        // The signal is handled by the time this line is done, and the link is already down in the
        // next check, which does not wait. At termination the event loop may not run again, so the
        // clearing command cannot be left for later.
        Q_EMIT rig.lifecycle.aboutToTerminate();
        QVERIFY(!rig.presence.linked());
        // Here waiting is right, since the fake app reads its end of the socket through the event
        // loop.
        QTRY_COMPARE(rig.commands(0).size(), 2);
        QVERIFY(!rig.commands(0).at(1).value(key_args).toObject().contains(key_activity));
        QTRY_VERIFY(rig.app.peers().first().ended);
    }

    // The gateway signs in with the account token, against Discord's terms: only a pasted
    // token together with the explicit opt-in takes it.
    void storeTakesTheGatewayOnlyWithTokenAndOptIn_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("optIn");
        QTest::addColumn<bool>("gateway");
        QTest::newRow("no token, no opt-in") << QString() << false << false;
        QTest::newRow("token only") << DiscordRig::token << false << false;
        QTest::newRow("opt-in only") << QString() << true << false;
        QTest::newRow("token and opt-in") << DiscordRig::token << true << true;
    }
    void storeTakesTheGatewayOnlyWithTokenAndOptIn() {
        QFETCH(QString, token);
        QFETCH(bool, optIn);
        QFETCH(bool, gateway);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        fakes::FakeHttpClient vault;
        VaultAPI api(vault);
        ManualClock clock;
        FakeSecretStore keychain;
        Secrets secrets(keychain, folder.path());

        DesktopRig rig;
        QVERIFY(rig.appStarts());
        // Declared after the rig, the secrets, the API and the clock, so it is destroyed before
        // them and the pointers it is given stay valid for as long as it lives.
        AppStore app(api, clock, folder.path());
        app.setSecrets(&secrets);
        QVERIFY(!app.settings().discordUseGateway);
        // Handing over the client is enough to connect it. With no opt-in stored yet, the link is
        // made to the desktop app.
        app.setDiscord(&rig.presence);
        QTRY_VERIFY(rig.presence.linked());

        // No id typed: the default one, which the link was made with.
        app.saveDiscord(token, QString(), true, optIn);
        // The choice is stored and passed on as it was made, even with no token. Only viaGateway()
        // combines the two, so an opt-in alone changes the setting but not the route.
        QCOMPARE(app.settings().discordUseGateway, optIn);
        QCOMPARE(rig.presence.useGateway(), optIn);
        QCOMPARE(rig.presence.viaGateway(), gateway);
        if (gateway) {
            // Changing the route opens the gateway connection and closes the link to the desktop
            // app, so that the card is not shown through both.
            QTRY_COMPARE(rig.gateway.peers().size(), 1);
            QTRY_VERIFY(rig.app.peers().first().ended);
        } else {
            // Staying with the desktop app also means keeping the connection: the empty id stands
            // for the default one already in use, so there is still just one peer.
            settle();
            QCOMPARE(rig.gateway.peers().size(), 0);
            QVERIFY(rig.presence.linked());
            QCOMPARE(rig.app.peers().size(), 1);
        }

        // The opt-in is kept in the settings file, and saving without it leaves it as it was.
        app.saveDiscord(token, QString(), true);
        QCOMPARE(app.settings().discordUseGateway, optIn);
        // A second store on the same folder can know the value only from the file, which proves
        // that it was written and not just held in memory.
        AppStore reread(api, clock, folder.path());
        QCOMPARE(reread.settings().discordUseGateway, optIn);

        // A reset forgets it with the token.
        app.resetAppData();
        QVERIFY(!app.settings().discordUseGateway);
        QVERIFY(!rig.presence.viaGateway());
        // After the reset the card goes through the desktop app whichever route was in use. For
        // the row that had switched to the gateway, this is a new connection.
        QTRY_VERIFY(rig.presence.linked());
    }
};

// The sockets need an event loop but no display, so a QCoreApplication is all that is set up.
QTEST_GUILESS_MAIN(TestDiscordDesktop)
#include "test_discord_desktop.moc"
