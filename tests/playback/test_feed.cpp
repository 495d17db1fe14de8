/*
 * Plays songs on the fake audio player by feeding it positions and status changes by hand, and
 * checks what the player passes on: scrobbles and now-playing notes to Last.fm, and an activity to
 * Discord. Last.fm is judged by the requests its recording transport kept, Discord by the activity
 * left pending. Listening time comes from the position ticks, while timestamps and the delay
 * before an activity is published come from a manual clock, so a test moves each separately. Each
 * test builds its own FeedRig; the active VaultProfile is shared between them, and ProfileOverride
 * puts it back.
 */
#include "catalog/vaultprofile.h"
#include "fakes/fakesecretstore.h"
#include "integrations/discordrig.h"
#include "integrations/lastfm/lastfmclient.h"
#include "library/secrets.h"
#include "playerfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <cmath>
#include <functional>
#include <limits>

using namespace fixture;
using Status = AudioPlayer::TimeControlStatus;

namespace {

// Stands for "the player reports no length", which is kept apart from a reported length of 0.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
const QString apiKey = QStringLiteral("4fa9b65b3c30214a");
const QString saltwater = QStringLiteral("Saltwater Hymns"); // an era of the compiled profile with a cover

const QByteArray accepted = QByteArrayLiteral("{\"scrobbles\":{\"@attr\":{\"ignored\":0,\"accepted\":1}}}");
const QByteArray ignored =
    QByteArrayLiteral("{\"scrobbles\":{\"scrobble\":{\"ignoredMessage\":{\"code\":\"1\",\"#text\":\"artist "
                      "ignored\"}},\"@attr\":{\"ignored\":1,\"accepted\":0}}}");

QUrlQuery formOf(const net::Request &request) {
    return QUrlQuery(QString::fromUtf8(request.body));
}

// The player on the fake audio player, a signed-in Last.fm client over a recording transport
// and a Discord client on scripted gateways. The clients are declared first so they outlive
// the player and the store that point at them.
struct FeedRig {
    QTemporaryDir secretsDir;
    FakeSecretStore keychain;
    Secrets secrets{keychain, secretsDir.path()};
    fakes::FakeHttpClient lastfmHttp;
    LastFMClient lastfm{
        lastfmHttp,
        secrets,
        {QStringLiteral("https://scrobbler.test/2.0/"), QStringLiteral("https://scrobbler.test/api/auth/")}};
    DiscordRig discord;
    // Read by the handler at each request, not captured at construction, so a test can change the
    // reply after the rig is built and before the scrobble goes out.
    QByteArray scrobbleReply = accepted;
    int scrobbleStatus = 200;
    Rig rig;

    explicit FeedRig(const QList<Song> &catalog = songs(1, 5)) : rig(catalog) {
        // The handler keeps a pointer to this rig, so a FeedRig has to stay where it was
        // constructed.
        lastfmHttp.setHandler([this](const net::Request &request) -> net::Result {
            if (formOf(request).queryItemValue(QStringLiteral("method")) == QLatin1String("track.scrobble"))
                return fakes::FakeHttpClient::response(scrobbleStatus, scrobbleReply);
            return fakes::FakeHttpClient::response(200, QByteArrayLiteral("{\"nowplaying\":{}}"));
        });
        rig.store->setLastFM(&lastfm);
        rig.store->setDiscord(&discord.presence);
        rig.player->setLifecycle(&discord.lifecycle);
        secrets.writeSecret(QStringLiteral("lastfm.secret"), QStringLiteral("c0nswf0ikkif2b7d"));
        secrets.writeSecret(QStringLiteral("lastfm.session"), QStringLiteral("sess-5a9e01c7"));
        lastfm.configure(apiKey, QStringLiteral("tidewalker"), true);
    }

    QList<QUrlQuery> lastfmCalls(const QString &method) const {
        QList<QUrlQuery> found;
        for (const auto &request : lastfmHttp.requests())
            if (formOf(request).queryItemValue(QStringLiteral("method")) == method)
                found.append(formOf(request));
        return found;
    }
    qsizetype scrobbles() const { return lastfmCalls(QStringLiteral("track.scrobble")).size(); }

    // Loads the song and lets the audio player report that it plays from 0, with the given
    // length of the item (NaN: none known).
    void start(qint64 id, double itemDur = notANumber) {
        // The order matters: a fresh load has no listening mark, and the closing tick at 0 sets
        // it. Without that tick the first quarter second of a following hear(0, x) would be lost.
        rig.player->loadTrack(id, true);
        if (!std::isnan(itemDur)) rig.av.setItemDuration(itemDur);
        rig.av.setStatus(Status::Playing);
        rig.av.tick(0);
    }
    // Position ticks four times a second over (from, to].
    void hear(double from, double to) {
        // The first tick is at from + 0.25, so hear(0, 50) followed by hear(50, 100) leaves no gap
        // and repeats no position. The small margin keeps rounding from dropping the tick at the
        // end.
        for (double t = from + 0.25; t <= to + 1e-9; t += 0.25)
            rig.av.tick(t);
    }
    // Lets the pending presence publication run.
    void settle() { rig.clock.advance(1); }
    // Something the player never publishes, to see whether it publishes at all.
    void markPublished() {
        discord.presence.setActivity(DiscordActivity{QStringLiteral("marker"), {}, {}, {}, 0, 0, false});
    }
    // False as well when the pending activity has been cleared, so it tells "nothing happened"
    // from both a new card and no card.
    bool untouched() const {
        return discord.presence.pending() && discord.presence.pending()->title == QLatin1String("marker");
    }
};

// Installs a changed copy of the active profile for one test and puts the old one back.
struct ProfileOverride {
    VaultProfile saved = VaultProfile::active();
    explicit ProfileOverride(const std::function<void(VaultProfile &)> &change) {
        VaultProfile changed = saved;
        change(changed);
        VaultProfile::setActive(changed);
    }
    // A failing QCOMPARE returns from the test at once; restoring here rather than at the end of
    // the test keeps the change from reaching later tests.
    ~ProfileOverride() { VaultProfile::setActive(saved); }
};

} // namespace

class TestFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scrobbleThreshold_data() {
        QTest::addColumn<qint64>("catalogDur");
        QTest::addColumn<double>("itemDur"); // what the audio player reports; NaN: nothing
        QTest::addColumn<double>("heardAt"); // when the scrobble goes; negative: never
        QTest::addColumn<int>("sentDuration");
        // Half the length or four minutes, whichever comes first: 200 gives 100, 600 gives 240 and
        // not 300.
        QTest::newRow("200 s: at half") << qint64(200) << notANumber << 100.0 << 200;
        QTest::newRow("600 s: at four minutes") << qint64(600) << notANumber << 240.0 << 600;
        QTest::newRow("20 s: never") << qint64(20) << notANumber << -1.0 << 0;
        // 30 s is still too short and 31 s is long enough, due at 31 / 2 = 15.5.
        QTest::newRow("30 s: never") << qint64(30) << notANumber << -1.0 << 0;
        QTest::newRow("31 s: at half") << qint64(31) << notANumber << 15.5 << 31;
        // Half of 300.5 is 150.25, and the duration is sent in whole seconds as 300.
        QTest::newRow("player's length wins") << qint64(200) << 300.5 << 150.25 << 300;
        QTest::newRow("zero length from the player: catalog") << qint64(200) << 0.0 << 100.0 << 200;
    }
    void scrobbleThreshold() {
        QFETCH(qint64, catalogDur);
        QFETCH(double, itemDur);
        QFETCH(double, heardAt);
        QFETCH(int, sentDuration);
        FeedRig f({song(1, catalogDur)});
        // The fraction shows that the timestamp is cut, not rounded: 1700000123 is expected, where
        // rounding would give 1700000124.
        f.rig.clock.setNow(1'700'000'123.75);
        f.start(1, itemDur);
        f.rig.clock.advance(30); // the scrobble carries the start, not the moment it is sent

        const double end = heardAt < 0 ? double(catalogDur) : heardAt;
        // Stops one tick short of the threshold; for 100 the last position is 99.75, and the
        // single tick after the checks must bring the scrobble.
        f.hear(0, end - 0.25);
        QCOMPARE(f.scrobbles(), 0);
        QVERIFY(!f.rig.player->scrob()->done);
        f.hear(end - 0.25, end);
        if (heardAt < 0) {
            QCOMPARE(f.scrobbles(), 0);
            // All the time was counted, so the missing scrobble is due to the song's length and
            // not to lost ticks.
            QCOMPARE(f.rig.player->scrob()->played, end);
            return;
        }
        QCOMPARE(f.scrobbles(), 1);
        const QUrlQuery sent = f.lastfmCalls(QStringLiteral("track.scrobble")).first();
        QCOMPARE(sent.queryItemValue(QStringLiteral("timestamp")), QStringLiteral("1700000123"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("duration")), QString::number(sentDuration));
        QVERIFY(f.rig.player->scrob()->done);

        // One load is submitted once, however long it plays on.
        f.hear(end, end + 30);
        QCOMPARE(f.scrobbles(), 1);
    }

    void onlySmallForwardStepsCount_data() {
        QTest::addColumn<QList<double>>("ticks");
        QTest::addColumn<double>("played");
        QTest::newRow("first tick after the load only sets the mark") << QList<double>{1.5} << 0.0;
        QTest::newRow("steps under two seconds") << QList<double>{0, 0.25, 1.0, 2.75} << 2.75;
        // 1.5 and 0.25 count, the step from 1.5 to 3.5 does not; a step of exactly two seconds is
        // already too long.
        QTest::newRow("a step of two seconds is a jump") << QList<double>{0, 1.5, 3.5, 3.75} << 1.75;
        QTest::newRow("jump forward") << QList<double>{0, 10, 150, 150.25} << 0.25;
        // 0.5 before the move and 0.25 after it. The mark follows the position back to 5, or the
        // last step would not count.
        QTest::newRow("backward move") << QList<double>{10, 10.5, 5, 5.25} << 0.75;
        QTest::newRow("standing still") << QList<double>{4, 4, 4} << 0.0;
    }
    void onlySmallForwardStepsCount() {
        QFETCH(QList<double>, ticks);
        QFETCH(double, played);
        FeedRig f({song(1, 600)});
        // Loaded by hand and not with start(), whose tick at 0 would set the mark before the
        // listed ticks.
        f.rig.player->loadTrack(1, true);
        f.rig.av.setStatus(Status::Playing);
        for (double t : ticks)
            f.rig.av.tick(t);
        QCOMPARE(f.rig.player->scrob()->played, played);
        // The mark follows ticks that add nothing too, so counting picks up again right after a
        // jump.
        QCOMPARE(f.rig.player->scrob()->lastT, std::optional<double>(ticks.last()));
    }

    void seekingAddsNothing() {
        FeedRig f({song(1, 200)});
        f.start(1);
        f.hear(0, 10);
        f.rig.player->seek(150);
        f.rig.av.tick(10.25); // a tick in flight during the seek is not accounted
        f.rig.av.completeSeek();
        // The seek drops the mark: the tick at 150.25 only sets it, and the 199 steps from there
        // to 200 add 49.75. That makes 59.75, short of the 100 needed, although the position is at
        // the end.
        f.hear(150, 200);
        QCOMPARE(f.rig.player->scrob()->played, 10.0 + 49.75);
        QCOMPARE(f.scrobbles(), 0);

        // Back to the start: the scrobble waits for 100 s actually heard.
        f.rig.player->seek(0);
        f.rig.av.completeSeek();
        // Again the first tick only sets the mark, so 40 s are added and the total is 99.75; the
        // next quarter second makes it 100.
        f.hear(0, 40.25);
        QCOMPARE(f.scrobbles(), 0);
        f.hear(40.25, 40.5);
        QCOMPARE(f.scrobbles(), 1);
    }

    void pauseAddsNothing() {
        FeedRig f({song(1, 200)});
        f.start(1);
        f.hear(0, 50);
        f.rig.av.setStatus(Status::Paused);
        // A minute passes on the clock with no tick; heard time comes from positions, so none of
        // it counts. The mark survives the pause, and the step from 50 to 50.25 does count.
        f.rig.clock.advance(60);
        f.rig.av.setStatus(Status::Playing);
        f.rig.av.tick(50.25);
        QCOMPARE(f.rig.player->scrob()->played, 50.25);
    }

    void nowPlayingOncePerLoad_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("signed in") << true;
        QTest::newRow("switched off") << false;
    }
    void nowPlayingOncePerLoad() {
        QFETCH(bool, enabled);
        FeedRig f({song(1, 200), song(2, 90)});
        f.lastfm.configure(apiKey, QStringLiteral("tidewalker"), enabled);
        f.rig.player->loadTrack(1, true);
        QVERIFY(!f.rig.player->scrob()->np); // loading is not playing yet
        f.rig.av.setStatus(Status::Playing);
        // Set even while the client is switched off, which is why switching it on later in the
        // same load sends nothing.
        QVERIFY(f.rig.player->scrob()->np);
        // Switching on mid-song sends nothing for this load.
        f.lastfm.configure(apiKey, QStringLiteral("tidewalker"), true);
        f.rig.av.setStatus(Status::Paused);
        f.rig.av.setStatus(Status::Playing);
        f.rig.player->seek(0); // repeat "one" seeks instead of reloading
        f.rig.av.completeSeek();
        f.rig.av.setStatus(Status::Paused);
        f.rig.av.setStatus(Status::Playing);

        QList<QUrlQuery> sent = f.lastfmCalls(QStringLiteral("track.updateNowPlaying"));
        QCOMPARE(sent.size(), enabled ? 1 : 0);
        if (enabled) {
            QCOMPARE(sent[0].queryItemValue(QStringLiteral("track")), QStringLiteral("song 1"));
            QCOMPARE(sent[0].queryItemValue(QStringLiteral("duration")), QStringLiteral("200"));
        }

        f.rig.player->loadTrack(2, true);
        f.rig.av.setStatus(Status::Paused);
        f.rig.av.setStatus(Status::Playing);
        sent = f.lastfmCalls(QStringLiteral("track.updateNowPlaying"));
        // The client was on by the end of song 1 in both rows, so song 2 is announced in both, and
        // the switched-off row has this one request alone.
        QCOMPARE(sent.size(), enabled ? 2 : 1);
        QCOMPARE(sent.last().queryItemValue(QStringLiteral("track")), QStringLiteral("song 2"));
        QCOMPARE(sent.last().queryItemValue(QStringLiteral("duration")), QStringLiteral("90"));
    }

    void scrobbleSetsDoneWhenSwitchedOff() {
        FeedRig f({song(1, 100)});
        f.lastfm.configure(apiKey, QStringLiteral("tidewalker"), false);
        f.start(1);
        f.hear(0, 50);
        // Half of 100 s is reached with the client off. The load counts as dealt with, and the
        // second half, played with the client on, sends nothing.
        QVERIFY(f.rig.player->scrob()->done);
        f.lastfm.configure(apiKey, QStringLiteral("tidewalker"), true);
        f.hear(50, 100);
        QCOMPARE(f.scrobbles(), 0);
    }

    void toastOnSuccessOnly_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("toast");
        QTest::newRow("accepted") << 200 << accepted << true;
        QTest::newRow("ignored") << 200 << ignored << false;
        QTest::newRow("service error")
            << 200 << QByteArrayLiteral("{\"error\":11,\"message\":\"Service Offline\"}") << false;
        QTest::newRow("not json") << 502 << QByteArrayLiteral("<html>bad gateway</html>") << false;
    }
    void toastOnSuccessOnly() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, toast);
        Song s = song(1, 100);
        // The toast names the song by nm; a value unlike the title shows which of the two is used.
        s.setNm(QStringLiteral("Lanterns, Again"));
        FeedRig f({s});
        f.scrobbleStatus = status;
        f.scrobbleReply = reply;
        f.start(1);
        f.hear(0, 50);
        QCOMPARE(f.scrobbles(), 1);
        if (toast) {
            QTRY_VERIFY(f.rig.store->toast().has_value());
            QCOMPARE(f.rig.store->toast()->text, QStringLiteral("scrobbled \"Lanterns, Again\""));
            QCOMPARE(f.rig.store->toast()->kind, QStringLiteral("ok"));
        } else {
            QTRY_VERIFY(!f.lastfm.error().isEmpty()); // the reply has been handled
            QVERIFY(!f.rig.store->toast().has_value());
        }
        // Not retried.
        f.hear(50, 100);
        QCOMPARE(f.scrobbles(), 1);
    }

    void presenceIsDebounced() {
        FeedRig f;
        f.rig.player->loadTrack(1, true);
        // A load publishes after a short delay: nothing at 0.035 s, there at 0.045 s.
        f.rig.clock.advance(0.035);
        QVERIFY(!f.discord.presence.pending());
        f.rig.clock.advance(0.01);
        QVERIFY(f.discord.presence.pending());
        QCOMPARE(f.discord.presence.pending()->title, QStringLiteral("song 1"));
        QVERIFY(f.discord.presence.pending()->playing); // loading counts as playing

        f.markPublished();
        f.rig.av.setStatus(Status::Playing);
        f.rig.clock.advance(0.2);
        // This second status change at 0.2 s restarts the half-second wait, so publication falls
        // due at 0.7 s: at 0.69 the marker is still there and at 0.71 it is gone.
        f.rig.av.setStatus(Status::Paused);
        f.rig.av.setStatus(Status::WaitingToPlay); // waiting schedules nothing
        f.rig.clock.advance(0.49);
        QVERIFY(f.untouched()); // the first call would have published 0.3 s after the second
        f.rig.clock.advance(0.02);
        QVERIFY(!f.untouched());
        // The status is read when the activity goes out, not when the pause scheduled it; waiting
        // to play counts as playing.
        QVERIFY(f.discord.presence.pending()->playing);

        f.markPublished();
        f.rig.clock.advance(5);
        QVERIFY(f.untouched()); // published once
    }

    void seekCompletionRepublishes() {
        FeedRig f;
        f.start(1);
        f.settle();
        f.markPublished();
        f.rig.player->seek(120);
        // Long enough for a publication to have run, so the seek request itself schedules none;
        // its completion does, with the position reached.
        f.rig.clock.advance(1);
        QVERIFY(f.untouched());
        f.rig.av.completeSeek();
        f.rig.clock.advance(0.5);
        QVERIFY(!f.untouched());
        QCOMPARE(f.discord.presence.pending()->pos, 120.0);
    }

    void activityFields_data() {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("era"); // empty: none
        QTest::addColumn<QString>("cat");
        QTest::addColumn<QString>("img");       // empty: none
        QTest::addColumn<QString>("coverText"); // replaces the era's cover address; empty: kept
        QTest::addColumn<QString>("artist");    // empty: the profile's default artist
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("image"); // "era": the era's cover address; empty: none
        // The fixture's image endpoint followed by the media address of images/c.jpg,
        // percent-encoded because it travels as a query value.
        const QString proxied = QStringLiteral(
            "https://site.test/_next/image?url=https%3A%2F%2Fmedia.test%2Fimages%2Fc.jpg&w=1080&q=75");
        QTest::newRow("author and era") << "Ada Quill"
                                        << "Unsorted Odds"
                                        << "unreleased"
                                        << "c.jpg"
                                        << ""
                                        << "Ada Quill"
                                        << "Unsorted Odds" << proxied;
        // Without an era the album text comes from the category, here "sessions" to "studio
        // sessions"; an empty author falls back to the default artist of the profile.
        QTest::newRow("no author, no era") << ""
                                           << ""
                                           << "sessions"
                                           << "c.jpg"
                                           << ""
                                           << ""
                                           << "studio sessions" << proxied;
        QTest::newRow("era with a cover") << "Ada Quill" << saltwater << "unreleased"
                                          << "c.jpg"
                                          << ""
                                          << "Ada Quill" << saltwater << "era";
        QTest::newRow("released never takes the era cover") << "Ada Quill" << saltwater << "released"
                                                            << "c.jpg"
                                                            << ""
                                                            << "Ada Quill" << saltwater << proxied;
        // "not a url" cannot serve as an address, so the song's own picture is taken instead of
        // publishing a broken one.
        QTest::newRow("era cover that is no address") << "Ada Quill" << saltwater << "unreleased"
                                                      << "c.jpg"
                                                      << "not a url"
                                                      << "Ada Quill" << saltwater << proxied;
        QTest::newRow("no artwork at all") << "Ada Quill"
                                           << ""
                                           << "misc"
                                           << ""
                                           << ""
                                           << "Ada Quill"
                                           << "miscellaneous"
                                           << "";
    }
    void activityFields() {
        QFETCH(QString, author);
        QFETCH(QString, era);
        QFETCH(QString, cat);
        QFETCH(QString, img);
        QFETCH(QString, coverText);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(QString, image);
        // Installed before the rig is built and destroyed after it, so the player sees the changed
        // profile for its whole life.
        ProfileOverride profile([&](VaultProfile &p) {
            if (!coverText.isEmpty()) p.eraCoverURLs.insert(saltwater, coverText);
        });
        const QString eraCover = VaultProfile::active().eraCoverURLs.value(saltwater);
        QVERIFY(!eraCover.isEmpty());

        Song s = song(1, 200, era.isEmpty() ? std::nullopt : std::optional<QString>(era));
        s.setAuthor(author);
        s.setCat(cat);
        if (!img.isEmpty()) s.setImg(img);
        FeedRig f({s});
        f.start(1, 212.5);
        f.rig.av.tick(42.5);
        f.settle();

        const auto published = f.discord.presence.pending();
        QVERIFY(published);
        QCOMPARE(published->title, QStringLiteral("song 1"));
        QCOMPARE(published->artist, artist.isEmpty() ? VaultProfile::active().defaultArtist : artist);
        QCOMPARE(published->album, album);
        const std::optional<QUrl> expectedImage =
            image.isEmpty() ? std::nullopt
                            : std::optional<QUrl>(QUrl(image == QLatin1String("era") ? eraCover : image));
        QCOMPARE(published->image, expectedImage);
        QCOMPARE(published->pos, 42.5);
        QCOMPARE(published->dur, 212.5);
        QVERIFY(published->playing);
    }

    void lengthFallsBackToTheCatalog() {
        FeedRig f({song(1, 187)});
        f.start(1, 0);
        f.rig.av.tick(3);
        f.settle();
        QCOMPARE(f.discord.presence.pending()->dur, 187.0);
    }

    void pauseAndLifecycle_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("signsOff");
        QTest::newRow("paused in the foreground") << Status::Paused << false << false;
        QTest::newRow("paused in the background") << Status::Paused << true << true;
        QTest::newRow("playing in the background") << Status::Playing << true << false;
    }
    void pauseAndLifecycle() {
        QFETCH(Status, status);
        QFETCH(bool, background);
        QFETCH(bool, signsOff);
        FeedRig f;
        QVERIFY(f.discord.connectReady());
        f.start(1);
        f.rig.av.tick(30);
        f.settle();
        f.markPublished();

        if (background) f.discord.lifecycle.current = AppLifecycle::State::Background;
        // Goes to the other status first so that the status under test arrives as a change. The
        // last row therefore passes through a pause in the background and must still end up with
        // its connection.
        f.rig.av.setStatus(status == Status::Playing ? Status::Paused : Status::Playing);
        f.rig.av.setStatus(status);
        f.rig.clock.advance(1);

        if (signsOff) {
            // The marker is still there, so signing off publishes no last activity; the session id
            // is dropped with the socket.
            QVERIFY(f.untouched());
            QVERIFY(!f.discord.presence.hasSocket());
            QVERIFY(f.discord.presence.sessionId().isEmpty());
            return;
        }
        QVERIFY(f.discord.presence.hasSocket());
        QVERIFY(!f.untouched());
        QCOMPARE(f.discord.presence.pending()->playing, status == Status::Playing);
        QCOMPARE(f.discord.presence.pending()->pos, 30.0);
    }

    void withoutLifecycleAPauseIsForeground() {
        FeedRig f;
        f.rig.player->setLifecycle(nullptr);
        // Background is set, but the player has been given no lifecycle to ask, so the pause
        // publishes a paused card and keeps the socket.
        f.discord.lifecycle.current = AppLifecycle::State::Background;
        QVERIFY(f.discord.connectReady());
        f.start(1);
        f.rig.av.setStatus(Status::Paused);
        f.settle();
        QVERIFY(f.discord.presence.hasSocket());
        QVERIFY(f.discord.presence.pending());
        QVERIFY(!f.discord.presence.pending()->playing);
    }

    void idleClearsTheCard() {
        Song broken = song(2);
        broken.setPath(QStringLiteral("http://[x")); // no source: the load ends idle
        FeedRig f({song(1), broken});
        f.start(1);
        f.settle();
        f.markPublished();
        f.rig.player->loadTrack(1, true);
        f.rig.player->loadTrack(2, true); // the publication scheduled by the first load finds idle
        QCOMPARE(f.rig.player->state(), Player::State::Idle);
        f.settle();
        // Empty, and not the marker: finding the player idle takes the card away, where doing
        // nothing would have left the marker in place.
        QVERIFY(!f.discord.presence.pending().has_value());
    }

    void noPublicationAfterThePlayerIsGone() {
        FeedRig f;
        f.start(1);
        f.markPublished();
        // start() has left a publication scheduled and the clock has not moved since; once the
        // player is destroyed, settle() must not let that publication run on a dead object or
        // replace the marker.
        f.rig.player.reset();
        f.settle();
        QVERIFY(f.untouched());
    }
};

QTEST_MAIN(TestFeed)
#include "test_feed.moc"
