/*
 * Checks how a track becomes a Discord card, first through the pure helpers and then through the
 * whole client on the gateway route. The table-driven tests call discord::clip, activityObject,
 * assetKeyFrom and parseFrame directly. The later ones build a DiscordRig, sign in to its local
 * gateway and read back the op 3 frames that arrived there. Spacing between updates runs on the
 * rig's own clock, while sockets and uploads need the real event loop. A test therefore advances
 * the clock first and then waits with QTRY_COMPARE or settle.
 */
#include "discordrig.h"

#include "integrations/discord/discordactivity.h"

namespace {
const QString key_d = QStringLiteral("d");

// Gives the first entry of d.activities. A missing key, a wrong type or an empty list all end as
// an empty object, so a cleared card can be compared with QJsonObject{} and first() is not called
// on an empty array.
QJsonObject activityIn(const QJsonObject &frame) {
    const QJsonArray list = frame.value(key_d).toObject().value(QStringLiteral("activities")).toArray();
    return list.isEmpty() ? QJsonObject{} : list.first().toObject();
}

// A track 30 s into its 200 s; the timestamps expected further down are worked out from these two
// numbers. The image is left unset, so a test about artwork sets it itself.
DiscordActivity song(const QString &title, bool playing = true) {
    return {title, QStringLiteral("someone"), QStringLiteral("an era"), std::nullopt, 30, 200, playing};
}

// Runs the event loop for 100 ms of real time, so that a frame which should not have been sent has
// a chance to arrive before the count is checked. The rig's clock is not advanced by it.
void settle() {
    QTest::qWait(100);
}
} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row, so
// the two must be renamed together and the column names must match the QFETCH names.
class TestDiscordActivity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipped");
        // Man, woman and girl tied by two zero-width joiners: five code points and eight UTF-16
        // units, but one character to the reader.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one cluster
        QTest::newRow("plain") << QStringLiteral("a title") << QStringLiteral("a title");
        // The escape is just the tab, so the input is a space, a tab, the letters a and b, a space
        // and a tab. Line breaks are not part of what is trimmed, as the next row shows.
        QTest::newRow("trimmed") << QStringLiteral(" \tab \t") << QStringLiteral("ab");
        QTest::newRow("line breaks kept") << QStringLiteral("\nab") << QStringLiteral("\nab");
        // A text of one character is padded with a space and a middle dot. The length is counted
        // in clusters, so the family emoji in the next row is padded too, although its size() is
        // 8.
        QTest::newRow("one character") << QStringLiteral("x") << QStringLiteral("x \u00b7");
        QTest::newRow("one cluster of many code points") << family << family + QStringLiteral(" \u00b7");
        // Nothing to show becomes dot, space, dot. The blank row ends the same way, which means
        // trimming has to come before the test for emptiness.
        QTest::newRow("empty") << QString() << QStringLiteral("\u00b7 \u00b7");
        QTest::newRow("blank") << QStringLiteral(" \t ") << QStringLiteral("\u00b7 \u00b7");
        QTest::newRow("200 characters") << QString(200, u'a') << QString(128, u'a');
        QTest::newRow("128 characters") << QString(128, u'b') << QString(128, u'b');
        // 127 letters and the family make 128 clusters but 135 UTF-16 units. The limit falls right
        // behind the emoji and only zz is dropped; a cut after 128 units would leave half a
        // surrogate pair at the end.
        QTest::newRow("emoji across the cut")
            << QString(127, u'a') + family + QStringLiteral("zz") << QString(127, u'a') + family;
        QTest::newRow("emoji after the cut") << QString(128, u'a') + family << QString(128, u'a');
        // The e and its two accents are cluster 128, so both marks stay with their letter and the
        // x goes. The result is 130 units long.
        QTest::newRow("combining marks count with their base")
            << QString(127, u'a') + QStringLiteral("e\u0301\u0302x")
            << QString(127, u'a') + QStringLiteral("e\u0301\u0302");
    }
    void clip() {
        QFETCH(QString, text);
        QFETCH(QString, clipped);
        QCOMPARE(discord::clip(text), clipped);
    }

    void activityObject_data() {
        QTest::addColumn<DiscordActivity>("activity");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<std::optional<QString>>("asset");
        QTest::addColumn<QJsonObject>("expected");
        // The fields that are the same in each row. The rows add the application id, the assets
        // and the timestamps, since those are what the cases differ in.
        const auto base = [](const QString &details) {
            return QJsonObject{{QStringLiteral("type"), 2},
                               {QStringLiteral("name"), QStringLiteral("Aurelin")},
                               {QStringLiteral("details"), details},
                               {QStringLiteral("state"), QStringLiteral("someone")},
                               {QStringLiteral("instance"), false}};
        };
        const QString id = DiscordRig::appId;
        // The test passes 1'700'000'000.5 s as the current time. Less the position of 30 s that is
        // 1'699'999'970.5 s, in milliseconds 1'699'999'970'500, and the end lies the full 200 s
        // after the start.
        const QJsonObject times{{QStringLiteral("start"), 1'699'999'970'500.0},
                                {QStringLiteral("end"), 1'699'999'970'500.0 + 200'000}};

        QJsonObject playing = base(QStringLiteral("a title"));
        playing.insert(QStringLiteral("application_id"), id);
        playing.insert(QStringLiteral("assets"),
                       QJsonObject{{QStringLiteral("large_text"), QStringLiteral("an era")},
                                   {QStringLiteral("large_image"), QStringLiteral("mp:x/y")}});
        playing.insert(QStringLiteral("timestamps"), times);
        QTest::newRow("playing with artwork")
            << song(QStringLiteral("a title")) << id << std::optional(QStringLiteral("mp:x/y")) << playing;

        // No timestamps key at all here: a paused track must not have a running time bar.
        QJsonObject paused = base(QStringLiteral("a title"));
        paused.insert(QStringLiteral("application_id"), id);
        paused.insert(QStringLiteral("assets"),
                      QJsonObject{{QStringLiteral("large_text"), QStringLiteral("an era")}});
        QTest::newRow("paused") << song(QStringLiteral("a title"), false) << id << std::optional<QString>()
                                << paused;

        // With a length of 0 there is no end to count towards, so a playing track gives the same
        // object as the paused one.
        DiscordActivity noLength = song(QStringLiteral("a title"));
        noLength.dur = 0;
        QTest::newRow("no length") << noLength << id << std::optional<QString>() << paused;

        // Position -5 is raised to 0, so the start is the current time itself and not 5 s in the
        // future.
        DiscordActivity before = song(QStringLiteral("a title"));
        before.pos = -5;
        QJsonObject fromNow = playing;
        fromNow.insert(QStringLiteral("timestamps"),
                       QJsonObject{{QStringLiteral("start"), 1'700'000'000'500.0},
                                   {QStringLiteral("end"), 1'700'000'000'500.0 + 200'000}});
        QTest::newRow("negative position counts as 0")
            << before << id << std::optional(QStringLiteral("mp:x/y")) << fromNow;

        // An artwork key is passed in for these rows, yet large_image is expected to be missing
        // along with application_id: the picture is usable only together with a valid application
        // id. The timestamps do not depend on it.
        QJsonObject noApp = base(QStringLiteral("a title"));
        noApp.insert(QStringLiteral("assets"),
                     QJsonObject{{QStringLiteral("large_text"), QStringLiteral("an era")}});
        noApp.insert(QStringLiteral("timestamps"), times);
        QTest::newRow("application id with a letter")
            << song(QStringLiteral("a title")) << QStringLiteral("12a4")
            << std::optional(QStringLiteral("mp:x/y")) << noApp;
        QTest::newRow("no application id") << song(QStringLiteral("a title")) << QString()
                                           << std::optional(QStringLiteral("mp:x/y")) << noApp;
    }
    void activityObject() {
        QFETCH(DiscordActivity, activity);
        QFETCH(QString, appId);
        QFETCH(std::optional<QString>, asset);
        QFETCH(QJsonObject, expected);
        // The object is wrapped into a real presence frame and parsed back from the bytes, so the
        // row also covers its place in the frame and its JSON form. The status dnd plays no part
        // in the comparison.
        const auto object = discord::activityObject(activity, appId, asset, 1'700'000'000.5);
        const QJsonObject sent =
            activityIn(jsonOf(QString::fromUtf8(discord::presenceFrame(object, QStringLiteral("dnd")))));
        QCOMPARE(sent, expected);
    }

    // A key comes out only for status 200 and a list whose first element is an object with a text
    // path; it is that path with mp: in front. Each other row breaks one of these conditions and
    // expects no value.
    void assetKeyFromAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("ok") << 200 << QByteArray("[{\"external_asset_path\":\"external/abc\"}]")
                            << std::optional(QStringLiteral("mp:external/abc"));
        // The body is the good one from the row above, so it is the status alone that rules out
        // the key.
        QTest::newRow("refused") << 401 << QByteArray("[{\"external_asset_path\":\"external/abc\"}]")
                                 << std::optional<QString>();
        QTest::newRow("empty list") << 200 << QByteArray("[]") << std::optional<QString>();
        QTest::newRow("object") << 200 << QByteArray("{\"external_asset_path\":\"p\"}")
                                << std::optional<QString>();
        QTest::newRow("path not text")
            << 200 << QByteArray("[{\"external_asset_path\":5}]") << std::optional<QString>();
        // The second element would do, but the search does not go past the first.
        QTest::newRow("first not an object")
            << 200 << QByteArray("[\"p\",{\"external_asset_path\":\"p\"}]") << std::optional<QString>();
        QTest::newRow("not json") << 200 << QByteArray("<html>") << std::optional<QString>();
    }
    void assetKeyFromAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, key);
        QCOMPARE(discord::assetKeyFrom(status, body), key);
    }

    // A message counts as parsed when it is a JSON object. Inside one, an op that is missing or
    // not a number reads as -1 and an s that is not a number reads as no value, neither of which
    // rejects the frame.
    void frames_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("op");
        QTest::addColumn<std::optional<qint64>>("s");
        QTest::newRow("not json") << QByteArray("hello") << false << -1 << std::optional<qint64>();
        QTest::newRow("array") << QByteArray("[1]") << false << -1 << std::optional<qint64>();
        QTest::newRow("no op") << QByteArray("{\"s\":3}") << true << -1 << std::optional<qint64>(3);
        QTest::newRow("op as text") << QByteArray("{\"op\":\"1\"}") << true << -1 << std::optional<qint64>();
        QTest::newRow("s not a number")
            << QByteArray("{\"op\":0,\"s\":\"9\"}") << true << 0 << std::optional<qint64>();
        // This is 2^53 + 1, the first whole number a double cannot hold. Read through a double it
        // would come back as 9007199254740992, so s has to be taken as an integer.
        QTest::newRow("large s") << QByteArray("{\"op\":0,\"s\":9007199254740993}") << true << 0
                                 << std::optional<qint64>(9007199254740993);
    }
    void frames() {
        QFETCH(QByteArray, message);
        QFETCH(bool, parsed);
        QFETCH(int, op);
        QFETCH(std::optional<qint64>, s);
        const auto frame = discord::parseFrame(message);
        QCOMPARE(frame.has_value(), parsed);
        // The op and s of a row without a frame are mere fillers; there is nothing to compare them
        // with.
        if (!frame) return;
        QCOMPARE(frame->op, op);
        QCOMPARE(frame->s, s);
    }

    void updatesAreSpacedAndCoalesced() {
        DiscordRig rig;
        QVERIFY(rig.connectReady());
        rig.presence.setActivity(song(QStringLiteral("one")));
        rig.presence.setActivity(song(QStringLiteral("two")));
        rig.presence.setActivity(song(QStringLiteral("three")));
        // Lets whatever is due at this moment run. The three calls before it leave one frame, with
        // the last title.
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        settle();
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        QCOMPARE(activityIn(DiscordRig::opsOf(rig.gateway, 0, 3).first())
                     .value(QStringLiteral("details"))
                     .toString(),
                 QStringLiteral("three"));

        rig.clock.advance(0.5);
        rig.presence.setActivity(song(QStringLiteral("four")));
        rig.presence.setActivity(song(QStringLiteral("five")));
        // 0.5 + 0.69 = 1.19 s since the first frame, just inside the gap of 1.2 s, so the new
        // title is still held back.
        rig.clock.advance(0.69);
        settle();
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        // Now 1.21 s have passed and the held update goes out. It has the title five; four was
        // replaced while waiting and is not sent.
        rig.clock.advance(0.02);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 2);
        QCOMPARE(activityIn(DiscordRig::opsOf(rig.gateway, 0, 3).last())
                     .value(QStringLiteral("details"))
                     .toString(),
                 QStringLiteral("five"));

        // Nothing: the card is cleared, 1.2 s later again.
        rig.presence.setActivity(std::nullopt);
        rig.clock.advance(1.2);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 3);
        // The whole payload is compared, because clearing needs an empty activities list and not a
        // missing one.
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).last().value(key_d).toObject(),
                 (QJsonObject{{QStringLiteral("since"), QJsonValue::Null},
                              {QStringLiteral("activities"), QJsonArray{}},
                              {QStringLiteral("status"), QStringLiteral("online")},
                              {QStringLiteral("afk"), false}}));
        settle();
        // Nothing changed after the clearing, so more time alone must not produce another update.
        rig.clock.advance(5);
        settle();
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 3);
    }

    void activityBeforeConnectingGoesOutOnReady() {
        DiscordRig rig;
        rig.presence.configure(DiscordRig::token, DiscordRig::appId, true, DiscordRig::optedIn);
        QVERIFY(rig.handshake(rig.gateway, 1, 2));
        // Op 7 is the gateway's request to reconnect. The client lets go of its socket, which sets
        // up the case of an activity that arrives with no connection.
        rig.gateway.sendText(QStringLiteral("{\"op\":7}"));
        QTRY_VERIFY(!rig.presence.hasSocket());
        // Handed in with no socket: it connects, and the card waits for READY.
        rig.presence.setActivity(song(QStringLiteral("early")));
        QVERIFY(rig.presence.hasSocket());
        QVERIFY(rig.handshake(rig.gateway, 2, 2));
        // The handshake is done but READY has not been sent. Even 5 s on, well past the usual gap,
        // no op 3 may leave, and dirty() shows that the card is still owed.
        rig.clock.advance(5);
        settle();
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 1, 3).size(), 0);
        QVERIFY(rig.presence.dirty());
        QVERIFY(rig.ready(rig.gateway));
        QTRY_VERIFY(rig.presence.identified());
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 1, 3).size(), 1);
        QCOMPARE(activityIn(DiscordRig::opsOf(rig.gateway, 1, 3).first())
                     .value(QStringLiteral("details"))
                     .toString(),
                 QStringLiteral("early"));
    }

    void artworkIsUploadedOncePerUrl_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QString>>("image");
        QTest::newRow("uploaded") << 200 << std::optional(QStringLiteral("mp:external/abc"));
        QTest::newRow("refused") << 401 << std::optional<QString>();
    }
    void artworkIsUploadedOncePerUrl() {
        QFETCH(int, status);
        QFETCH(std::optional<QString>, image);
        DiscordRig rig;
        // Both rows get the same body, so the refused one differs in its status only.
        rig.http.setHandler([status](const net::Request &) {
            return fakes::FakeHttpClient::response(status, "[{\"external_asset_path\":\"external/abc\"}]");
        });
        QVERIFY(rig.connectReady());
        DiscordActivity a = song(QStringLiteral("art"));
        a.image = QUrl(QStringLiteral("https://media.test/covers/one two.jpg"));
        rig.presence.setActivity(a);
        rig.clock.advance(0);
        // The first frame is already checked for the picture below: the card waits for the upload
        // to answer instead of going out bare and again with the image. When the upload is refused
        // it goes out without one.
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        const QJsonObject assets = activityIn(DiscordRig::opsOf(rig.gateway, 0, 3).first())
                                       .value(QStringLiteral("assets"))
                                       .toObject();
        QCOMPARE(assets.contains(QStringLiteral("large_image")), image.has_value());
        if (image) QCOMPARE(assets.value(QStringLiteral("large_image")).toString(), *image);

        QCOMPARE(rig.http.requests().size(), 1);
        const net::Request &request = rig.http.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(
            request.url.toString(),
            QStringLiteral("http://api.test/api/v10/applications/%1/external-assets").arg(DiscordRig::appId));
        QCOMPARE(request.timeoutSeconds, 15.0);
        QCOMPARE(request.headers, (QList<net::Header>{{"Authorization", DiscordRig::token.toUtf8()},
                                                      {"Content-Type", "application/json"}}));
        // The address is sent percent-encoded, with the blank in "one two.jpg" as %20. The same
        // encoded form is the key under which the answer is remembered.
        QCOMPARE(jsonOf(QString::fromUtf8(request.body)),
                 (QJsonObject{{QStringLiteral("urls"),
                               QJsonArray{QStringLiteral("https://media.test/covers/one%20two.jpg")}}}));

        // The same artwork again: answered from memory, success or failure.
        a.title = QStringLiteral("art again");
        rig.presence.setActivity(a);
        rig.clock.advance(1.2);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 2);
        QCOMPARE(rig.http.requests().size(), 1);
        // A success is remembered as its key and a refusal as an empty string. value() gives an
        // empty string for an unknown address as well, so it takes the request count above to show
        // that the refusal was remembered.
        QCOMPARE(rig.presence.assets().value(QStringLiteral("https://media.test/covers/one%20two.jpg")),
                 image.value_or(QString()));
    }

    void noArtworkCallWithoutAValidApplicationId() {
        DiscordRig rig;
        // The letter makes the id unusable for artwork, but signing in does not depend on it: the
        // client still connects and shows a card with texts only.
        rig.presence.configure(DiscordRig::token, QStringLiteral("12x"), true, DiscordRig::optedIn);
        QVERIFY(rig.handshake(rig.gateway, 1, 2));
        QVERIFY(rig.ready(rig.gateway));
        QTRY_VERIFY(rig.presence.identified());
        DiscordActivity a = song(QStringLiteral("art"));
        a.image = QUrl(QStringLiteral("https://media.test/a.jpg"));
        rig.presence.setActivity(a);
        rig.clock.advance(0);
        QTRY_COMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        const QJsonObject sent = activityIn(DiscordRig::opsOf(rig.gateway, 0, 3).first());
        QVERIFY(!sent.contains(QStringLiteral("application_id")));
        QVERIFY(!sent.value(QStringLiteral("assets")).toObject().contains(QStringLiteral("large_image")));
        QVERIFY(rig.http.requests().isEmpty());
    }

    void signOffDuringAnUploadSendsNothingStale() {
        DiscordRig rig;
        // The answer takes 200 ms of real time, which leaves room to sign off while the upload is
        // under way.
        rig.http.setDelayMs(200);
        rig.http.setHandler([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, "[{\"external_asset_path\":\"p\"}]");
        });
        QVERIFY(rig.connectReady());
        DiscordActivity a = song(QStringLiteral("slow art"), false);
        a.image = QUrl(QStringLiteral("https://media.test/slow.jpg"));
        rig.presence.setActivity(a);
        rig.clock.advance(0);
        // The upload must have started before suspend is called, otherwise the test would not
        // reach the case it is about.
        QTRY_COMPARE(rig.http.requests().size(), 1);
        rig.presence.suspend(false);
        // Twice the delay of the answer, so the upload has finished by now and a card sent because
        // of it would be seen.
        QTest::qWait(400);
        // Only the clearing update went out; the activity waits for the next session.
        QCOMPARE(DiscordRig::opsOf(rig.gateway, 0, 3).size(), 1);
        QCOMPARE(activityIn(DiscordRig::opsOf(rig.gateway, 0, 3).first()), QJsonObject{});
        QVERIFY(rig.presence.dirty());
        // The late answer is not wasted: its key is stored, ready for when the activity is sent in
        // the next session.
        QCOMPARE(rig.presence.assets().value(QStringLiteral("https://media.test/slow.jpg")),
                 QStringLiteral("mp:p"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included at the
// end of this same file.
QTEST_GUILESS_MAIN(TestDiscordActivity)
#include "test_discord_activity.moc"
