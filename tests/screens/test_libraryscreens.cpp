// The rules of the library and settings tabs, the details sheet and the playlist picker: the
// texts they show, which rows and panels appear, and what their actions change and keep.
#include "browsefixture.h"
#include "catalog/formatting.h"
#include "library/library.h"
#include "library/settings.h"
#include "screens/details/detailrules.h"
#include "screens/details/detailsmodel.h"
#include "screens/library/librarymodel.h"
#include "screens/library/libraryrules.h"
#include "screens/settings/settingspage.h"
#include "screens/settings/settingsrules.h"
#include "screens/shell/uistate.h"

#include <QSignalSpy>
#include <QTest>

using namespace browsefixture;
using fixture::Rig;

namespace {

// Seconds since the epoch, held fixed and passed to the line builders, so an expected age never
// depends on when the test runs. An event at now - 90 * 60 lies 5,400 seconds back on every run.
constexpr qint64 now = 1'700'000'000;

// The one richly filled song behind the details tests, and its raw values are chosen to need work:
// 185 seconds must come out as 3:05, the upper-case extension as flac, and the underscore in the
// sub as a space. Expected strings further down spell these results out, so a changed value here
// has to be changed there too.
Song detailed() {
    Song song = Tune(7, QStringLiteral("Harbor Lights")).cat(QStringLiteral("unreleased")).era(QStringLiteral("E"));
    song.setAuthor(QStringLiteral("Noor"));
    song.setSub(QStringLiteral("session_edit"));
    song.setPath(QStringLiteral("audio/harbor.FLAC"));
    song.setDur(185);
    song.setAlt({QStringLiteral("Harbour"), QStringLiteral("Lights")});
    song.setCreated(QStringLiteral("2021-03-05T12:00:00Z"));
    song.setEng(QStringLiteral("Kim"));
    return song;
}

// Flattens each panel to "title: label=value, label=value", so a single comparison covers the
// texts, which rows are there, and the order of both panels and rows.
QStringList describe(const QList<details::Panel> &panels) {
    QStringList out;
    for (const details::Panel &panel : panels) {
        QStringList rows;
        for (const details::PanelRow &row : panel.rows)
            rows.append(row.label + QLatin1Char('=') + row.value);
        out.append(panel.title + QStringLiteral(": ") + rows.join(QStringLiteral(", ")));
    }
    return out;
}

// Writes a button as its label, then " *" if prominent, then " (off)" if disabled. A prominent
// button that is disabled therefore reads "i approved * (off)", with the marks in that order.
QStringList describe(const QList<settings::Button> &buttons) {
    QStringList out;
    for (const settings::Button &button : buttons)
        out.append(button.label + (button.prominent ? QStringLiteral(" *") : QString())
                   + (button.enabled ? QString() : QStringLiteral(" (off)")));
    return out;
}

// Writes a tile as title|subtitle|mosaic ids. The second bar stays when the mosaic is empty, hence
// expected texts ending in a bare "|". The route is not part of the text and has to be checked
// separately.
QStringList describe(const QList<library::Tile> &tiles) {
    QStringList out;
    for (const library::Tile &tile : tiles) {
        QStringList mosaic;
        for (qint64 id : tile.mosaic)
            mosaic.append(QString::number(id));
        out.append(tile.title + QLatin1Char('|') + tile.subtitle + QLatin1Char('|') + mosaic.join(QLatin1Char(',')));
    }
    return out;
}

} // namespace

// The class has no data members: what the slots share is the profile set up in initTestCase, and
// each builds its own rig, models and UI state. A slot can thus be run alone or moved without
// disturbing the others.
class TestLibraryScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so the profile is in place before
    // any slot reads VaultProfile::active().
    void initTestCase() { installProfile(); }

    // Details: what the catalog's record shows alone, and what the detail changes of it.
    void detailsSubtitleAndAlternativeTitles() {
        const Song song = detailed();
        QCOMPARE(details::subtitle(song, std::nullopt), QStringLiteral("Noor · E · unreleased · session edit"));

        Song plain = song;
        // QString() is null, while the QStringLiteral("") used for the era below is empty but not
        // null. The two compare equal with ==, so the rule has to tell them apart by isNull(): the
        // null sub takes its separator with it, the empty era leaves two separators in a row.
        plain.setSub(QString());
        QCOMPARE(details::subtitle(plain, std::nullopt), QStringLiteral("Noor · E · unreleased"));
        // An empty text is a part; only a missing one is left out.
        plain.setEra(QStringLiteral(""));
        QCOMPARE(details::subtitle(plain, std::nullopt), QStringLiteral("Noor ·  · unreleased"));

        Detail detail;
        // The detail's disp takes the place of the song's own sub as the last part and is lowered
        // on the way: "Alt Mix" replaces "session edit" and shows as "alt mix".
        detail.disp = QStringLiteral("Alt Mix");
        QCOMPARE(details::subtitle(song, detail), QStringLiteral("Noor · E · unreleased · alt mix"));

        QCOMPARE(details::alsoKnownAs(song, std::nullopt), song.alt());
        QCOMPARE(details::alsoKnownAs(song, detail), song.alt()); // an empty detail list keeps the song's
        detail.alt = {QStringLiteral("Beacon")};
        QCOMPARE(details::alsoKnownAs(song, detail), QStringList{QStringLiteral("Beacon")});
    }

    void detailsPanels() {
        Song song = detailed();
        // Without a detail, the rows come from the song alone: 185 seconds is 3 * 60 + 5, so 3:05,
        // and the time stamp is cut down to its day.
        QCOMPARE(describe(details::panels(song, std::nullopt)),
                 (QStringList{QStringLiteral("credits: artist=Noor, engineers=Kim"),
                              QStringLiteral("recording: era=E"),
                              QStringLiteral("track history: added to vault=Mar 5, 2021"),
                              QStringLiteral("audio & archive: duration=3:05, format=flac")}));

        // The detail's values win where it has them; its own rows appear only with it.
        Detail detail;
        detail.prod = QStringLiteral("Lowtide");
        // The song still names Kim as engineer, so the missing row shows that a present but empty
        // detail value overrides the song's instead of falling back to it.
        detail.eng = QString(); // present but empty: the row goes
        detail.rec = QStringLiteral("2019");
        detail.bitrate = QStringLiteral("320 kbps");
        detail.instrumental = QStringLiteral("yes");
        // Set on the song, not the detail, and one second off the 185 that setDur stored, so the
        // expected 3:04 proves that the written length wins over the computed one.
        song.setLen(QStringLiteral("3:04"));
        QCOMPARE(describe(details::panels(song, detail)),
                 (QStringList{QStringLiteral("credits: artist=Noor, producers=Lowtide"),
                              QStringLiteral("recording: era=E, recorded=2019"),
                              QStringLiteral("track history: added to vault=Mar 5, 2021"),
                              QStringLiteral("audio & archive: duration=3:04, format=flac, bitrate=320 kbps, "
                                             "instrumental=yes")}));

        // Nothing to say about the recording, and a time stamp too short to date: both go.
        song.setEra(QString());
        // Nine characters, one short of the ten in a full yyyy-MM-dd day. The detail is left out
        // of the call below as well, since its "recorded" value would keep the recording panel
        // alive without an era.
        song.setCreated(QStringLiteral("2021-03-5"));
        const QStringList bare = describe(details::panels(song, std::nullopt));
        QVERIFY(!bare.join(QLatin1Char('\n')).contains(QStringLiteral("recording")));
        QVERIFY(!bare.join(QLatin1Char('\n')).contains(QStringLiteral("track history")));
    }

    // Qt Test pairs this with fileFormat() by name and runs that once per row. The bare literals
    // fit the QString columns because QTestData stores a const char * as a QString.
    void fileFormat_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::newRow("no extension") << "audio/track" << "mp3";
        QTest::newRow("upper case") << "a.FLAC" << "flac";
        // The extension ends where the query starts, so "m4a?x=1" gives m4a.
        QTest::newRow("query after") << "b.m4a?x=1" << "m4a";
        QTest::newRow("too long") << "c.verylong" << "mp3";
        // The last dot belongs to the folder: what follows it is "0/track", which contains a slash
        // and is no extension, so the fallback mp3 applies.
        QTest::newRow("dot in folder only") << "v1.0/track" << "mp3";
        QTest::newRow("empty") << "" << "mp3";
    }
    void fileFormat() {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(details::fileFormat(path), format);
    }

    // The sheet shows the catalog's values at once and the detail's when a slow answer lands;
    // "play" replaces the queue with the one song.
    void detailsSheetFillsInAndPlaysTheSongAlone() {
        Rig rig(QList<Song>{detailed(), Tune(8), Tune(9)});
        // The delay holds the answer back long enough for the checks made before it lands; with an
        // immediate answer, !hasDetail() could fail by chance. Delay and handler are both in place
        // before the model is given its song.
        rig.http.setDelayMs(200);
        rig.http.setHandler([](const net::Request &) {
            return fakes::FakeHttpClient::response(200, "[{\"id\":7,\"producers\":\"Lowtide\"}]");
        });
        // Two other songs are queued first, so that a queue of exactly one at the end means
        // replaced, not appended to or started empty.
        rig.player->play(QList<Song>{Tune(8), Tune(9)}, 0, QStringLiteral("list"));
        UIState ui;
        // The map carries nothing but the id, so the title checked below has to come from the
        // store's record of song 7.
        ui.setDetailsSong(QVariantMap{{QStringLiteral("id"), 7}});

        DetailsModel model;
        // Properties are set by name, which the compiler does not check. After a rename,
        // setProperty would merely add a dynamic property and return false, and the mistake would
        // show only in a later check.
        model.setProperty("player", QVariant::fromValue(rig.player.get()));
        model.setProperty("ui", QVariant::fromValue(&ui));
        model.setStore(rig.store.get());
        model.setSong(ui.detailsSong());

        QCOMPARE(model.title(), QStringLiteral("Harbor Lights"));
        QVERIFY(!model.hasDetail());
        // Reads the panels afresh on each call, so the same lambda serves before and after the
        // answer. It looks in the first panel only and so relies on credits staying first; the
        // producers row there can come only from the fake response, as the song has none.
        const auto hasProducers = [&] {
            const QVariantList credits = model.panels().first().toMap().value(QStringLiteral("rows")).toList();
            return std::any_of(credits.cbegin(), credits.cend(), [](const QVariant &row) {
                return row.toMap().value(QStringLiteral("label")) == QLatin1String("producers");
            });
        };
        QVERIFY(!hasProducers());
        // Runs the event loop while it polls, which is what lets the delayed response arrive; a
        // plain QVERIFY would look once and fail.
        QTRY_VERIFY(model.hasDetail());
        QVERIFY(hasProducers());

        QVERIFY(!model.liked());
        model.toggleLike();
        QVERIFY(model.liked());
        QVERIFY(!ui.detailsSong().isNull()); // liking leaves the sheet open

        // Unlike liking, playing closes the sheet: detailsSong becomes null, and the queue of
        // songs 8 and 9 gives way to song 7.
        model.play();
        QVERIFY(ui.detailsSong().isNull());
        QCOMPARE(rig.player->queueList().size(), 1);
        QCOMPARE(rig.player->currentMap().value(QStringLiteral("id")).toLongLong(), qint64(7));
    }

    // The playing song after a sync dropped it from the catalog: the sheet shows the player's
    // record, not a blank sheet. A song the map alone describes still shows its title.
    void detailsSheetShowsASongTheCatalogNoLongerHolds() {
        Rig rig(QList<Song>{detailed(), Tune(8), Tune(9)});
        rig.player->play(QList<Song>{detailed(), Tune(8)}, 0, QStringLiteral("list"));
        // The map is taken while song 7 is still in the catalog, as a screen would hold it. The
        // sync must come after both this and play(), or the player would not be holding a song
        // that the catalog has lost.
        const QVariantMap playing = rig.player->currentMap();
        rig.store->applyCatalog(QList<Song>{Tune(8), Tune(9)}, rig.clock.now());
        // Guards the premise: with song 7 gone from the store, the title and alternative titles
        // below can only come from the map or the player.
        QVERIFY(!rig.store->byId().find(7));

        DetailsModel model;
        model.setStore(rig.store.get());
        model.setSong(playing);
        // Here the player arrives after the song, the reverse of the test above, so the model has
        // to fill the sheet in whichever order its properties are set.
        model.setProperty("player", QVariant::fromValue(rig.player.get()));
        QCOMPARE(model.songId(), qint64(7));
        QCOMPARE(model.title(), QStringLiteral("Harbor Lights"));
        // Fields only the whole record holds, not the map the screens pass around.
        QVERIFY(model.alsoKnownAs().contains(QStringLiteral("Harbour")));
        QVERIFY(!model.panels().isEmpty());

        // This model gets no player and its id 42 is in no catalog, so the map is the only source
        // left. Both title keys hold the same text, and the test does not tell which of them is
        // read.
        DetailsModel alone;
        alone.setStore(rig.store.get());
        alone.setSong(QVariantMap{{QStringLiteral("id"), 42}, {QStringLiteral("title"), QStringLiteral("gone")},
                                  {QStringLiteral("nm"), QStringLiteral("gone")}});
        QCOMPARE(alone.songId(), qint64(42));
        QCOMPARE(alone.title(), QStringLiteral("gone"));
    }

    void detailsPlaylistActionHandsTheSongToThePicker() {
        Rig rig(QList<Song>{detailed()});
        UIState ui;
        DetailsModel model;
        model.setProperty("ui", QVariant::fromValue(&ui));
        model.setStore(rig.store.get());
        model.setSong(QVariantMap{{QStringLiteral("id"), 7}});
        // The sheet closes and the picker opens in one step. The picker takes a list of ids even
        // for one song, so the expected value is a list holding a single qint64.
        model.addToPlaylist();
        QVERIFY(ui.detailsSong().isNull());
        QCOMPARE(ui.playlistPicker(), QVariant(QVariantList{qint64(7)}));
    }

    // Settings texts.
    // The catalog's count, and what "all music" leaves out of it, so the two counts a person
    // meets do not disagree without a reason.
    void catalogLine_data() {
        // Values streamed into a row must have exactly the column's type, hence qint64(0) and 0.0
        // in the rows: a plain 0 is an int and would stop the test with a type mismatch.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("apart");
        QTest::addColumn<double>("fetchedAt");
        QTest::addColumn<QString>("line");
        QTest::newRow("synced 90 min ago")
            << qint64(1234) << qint64(0) << double(now - 90 * 60)
            << QStringLiteral("1,234 tracks, synced ") + agoText(now - 90 * 60, now);
        // A fetchedAt of zero means never synced, and the line says so instead of giving an age
        // counted from 1970.
        QTest::newRow("never synced") << qint64(0) << qint64(0) << 0.0 << "0 tracks, not synced";
        QTest::newRow("one track") << qint64(1) << qint64(0) << 0.0 << "1 track, not synced";
        // The first number stays the whole catalog: 147 includes the 8 versions and is not reduced
        // to 139. When apart is zero, as in the rows above, the clause after the dot is dropped
        // altogether.
        QTest::newRow("versions kept out of all music")
            << qint64(147) << qint64(8) << double(now - 90 * 60)
            << QStringLiteral("147 tracks, synced 1 hr ago · all music leaves out 8 instrumental or "
                              "vocal-only versions");
        QTest::newRow("one version")
            << qint64(1) << qint64(1) << 0.0
            << "1 track, not synced · all music leaves out 1 instrumental or vocal-only version";
        QTest::newRow("thousands")
            << qint64(52000) << qint64(1500) << 0.0
            << "52,000 tracks, not synced · all music leaves out 1,500 instrumental or "
               "vocal-only versions";
    }
    void catalogLine() {
        QFETCH(qint64, count);
        QFETCH(qint64, apart);
        QFETCH(double, fetchedAt);
        QFETCH(QString, line);
        QCOMPARE(settings::catalogLine(count, apart, fetchedAt, now), line);
        // The first row builds its expected text with agoText itself and would follow any mistake
        // made there, so the helper is pinned on its own: 90 minutes counts as one whole hour,
        // rounded down.
        QCOMPARE(agoText(now - 90 * 60, now), QStringLiteral("1 hr ago"));
    }

    // The page counts the versions of the catalog it is shown: the same songs the "all" and
    // "misc" category pages part.
    void catalogLineCountsWhatAllMusicLeavesOut() {
        // Two of the four titles mark a version, one in square brackets and one in parentheses, so
        // the line must give 4 tracks with 2 left out. Only its start and end are compared, as the
        // sync text between them is not this test's concern.
        Rig rig(QList<Song>{Tune(1, QStringLiteral("Glasshouse")),
                            Tune(2, QStringLiteral("Glasshouse [Instrumental]")),
                            Tune(3, QStringLiteral("Cold Open (a cappella)")), Tune(4)});
        SettingsPage page;
        page.setStore(rig.store.get());
        QVERIFY2(page.catalogLine().startsWith(QStringLiteral("4 tracks, ")), qPrintable(page.catalogLine()));
        QVERIFY2(page.catalogLine().endsWith(
                     QStringLiteral(" · all music leaves out 2 instrumental or vocal-only versions")),
                 qPrintable(page.catalogLine()));
        // The spy has to exist before the catalog changes, since it records only what is emitted
        // after it is made. At least one signal is asked for, not exactly one, so a sync may
        // announce itself more than once.
        QSignalSpy lines(&page, &SettingsPage::linesChanged);
        // Both marked versions go and the sync time is 0, so the line loses its last clause and
        // reads "not synced".
        rig.store->applyCatalog({Tune(1), Tune(4)}, 0);
        QVERIFY(lines.count() >= 1);
        QCOMPARE(page.catalogLine(), QStringLiteral("2 tracks, not synced"));
    }

    void lyricsLine() {
        const LyricsStore::Status none;
        // The arguments are running, done, total, saved status, last error and now. A total of -1
        // is not known yet and leaves the counts out. While a refresh runs, the last error stays
        // hidden, as the "x" passed two calls below shows.
        QCOMPARE(settings::lyricsLine(true, 0, -1, none, std::nullopt, now), QStringLiteral("refreshing…"));
        QCOMPARE(settings::lyricsLine(true, 40, 120, none, std::nullopt, now), QStringLiteral("refreshing… 40 / 120"));
        QCOMPARE(settings::lyricsLine(true, 1500, 27596, none, QStringLiteral("x"), now),
                 QStringLiteral("refreshing… 1,500 / 27,596"));
        QCOMPARE(settings::lyricsLine(false, 0, 0, none, std::nullopt, now), QStringLiteral("nothing saved yet"));

        LyricsStore::Status shipped;
        // Of the bundled and user counts the larger one is shown: 300 against 12 here, then 1,200
        // against 300 once user is raised below.
        shipped.bundled = 300;
        shipped.user = 12;
        shipped.bundledAt = double(now - 2 * 86400);
        QCOMPARE(settings::lyricsLine(false, 0, 0, shipped, QStringLiteral("timed out"), now),
                 QStringLiteral("built in for 300 songs, they keep working even if the site goes down · shipped ")
                     + agoText(now - 2 * 86400, now) + QStringLiteral(" · last refresh failed: timed out"));

        LyricsStore::Status refreshed = shipped;
        refreshed.user = 1200;
        // With a sync time set, the line says "refreshed" and counts from it, no longer "shipped"
        // from bundledAt. Thirty seconds is still "just now".
        refreshed.synced = double(now - 30);
        QCOMPARE(settings::lyricsLine(false, 0, 0, refreshed, std::nullopt, now),
                 QStringLiteral("built in for 1,200 songs, they keep working even if the site goes down · refreshed just now"));
    }

    // Pending adds "i approved" as the prominent button ahead of connect. Busy turns off just
    // those two and leaves saving and getting keys usable. The u'|' split gives the QStringList
    // that the column asks for, with the button order kept.
    void lastfmButtons_data() {
        QTest::addColumn<bool>("hasKeys");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("connected") << true << true << false << false
                                   << QStringLiteral("save|get keys|disconnect").split(u'|');
        QTest::newRow("waiting for approval") << true << false << true << false
                                              << QStringLiteral("save|get keys|i approved *|connect").split(u'|');
        QTest::newRow("busy") << true << false << true << true
                              << QStringLiteral("save|get keys|i approved * (off)|connect (off)").split(u'|');
        QTest::newRow("no keys") << false << false << false << false << QStringLiteral("save|get keys|connect").split(u'|');
        // A session left over without keys is not a connection to offer to end.
        QTest::newRow("session without keys") << false << true << false << false
                                              << QStringLiteral("save|get keys|connect").split(u'|');
    }
    void lastfmButtons() {
        QFETCH(bool, hasKeys);
        QFETCH(bool, session);
        QFETCH(bool, pending);
        QFETCH(bool, busy);
        QFETCH(QStringList, buttons);
        QCOMPARE(describe(settings::lastfmButtons(hasKeys, session, pending, busy)), buttons);
    }

    void versionAndLinks() {
        QCOMPARE(settings::versionLine(QStringLiteral("1.4")), QStringLiteral("v1.4 · native"));
        // An empty version falls back to 1.0, so the line never shows a bare "v".
        QCOMPARE(settings::versionLine(QString()), QStringLiteral("v1.0 · native"));
        QCOMPARE(settings::withoutScheme(QStringLiteral("https://www.last.fm/api/account/create")),
                 QStringLiteral("www.last.fm/api/account/create"));
    }

    // The page's switches write the player and the settings file; "save" shows what was stored.
    void settingsPageWritesAndReloads() {
        Rig rig;
        SettingsPage page;
        page.setProperty("player", QVariant::fromValue(rig.player.get()));
        page.setStore(rig.store.get());
        // Store and player are set before fill(), which loads the page's fields. Nothing has been
        // saved in this fresh rig, so the Discord id shown is the default.
        page.fill();
        QCOMPARE(page.property("dcAppId").toString(), Settings::defaultDiscordAppId());

        page.setShuffle(true);
        page.setRepeatMode(QStringLiteral("one"));
        page.setOfflineOnly(true);
        QVERIFY(rig.player->shuffle());
        QCOMPARE(rig.player->repeatMode(), QStringLiteral("one"));
        QVERIFY(page.offlineOnly());

        // What a restart would read back.
        QFile file(rig.dir.filePath(QStringLiteral("settings.json")));
        // The file may be written some time after the setters return, so its existence is polled
        // for while the event loop runs.
        QTRY_VERIFY(file.exists());
        // QTRY_VERIFY evaluates the whole lambda again on each try, so the file is opened and
        // decoded anew. A file that can't be opened or decoded, or that holds only some of the
        // three changes, counts as "not yet" and not as a failure.
        QTRY_VERIFY([&] {
            QFile f(file.fileName());
            if (!f.open(QIODevice::ReadOnly)) return false;
            const auto saved = decodeSettings(f.readAll());
            return saved && saved->shuffle && saved->repeatMode == QLatin1String("one") && saved->offlineOnly;
        }());

        // Saving writes the cleaned value back into the field: the spaces are dropped, giving
        // 123456. An emptied field comes back as the default id, so the page never shows a blank
        // one after saving.
        page.setProperty("dcAppId", QStringLiteral("12 34 56"));
        page.saveDiscord();
        QCOMPARE(page.property("dcAppId").toString(), QStringLiteral("123456"));
        page.setProperty("dcAppId", QString());
        page.saveDiscord();
        QCOMPARE(page.property("dcAppId").toString(), Settings::defaultDiscordAppId());

        // The gateway opt-in is its own switch; saving the other fields keeps it.
        QVERIFY(!page.discordUseGateway());
        page.setDiscordUseGateway(true);
        QVERIFY(rig.store->settings().discordUseGateway);
        page.saveDiscord();
        QVERIFY(page.discordUseGateway());

        // Filled once: what the user typed survives the page showing again.
        page.setProperty("lfKey", QStringLiteral("typed"));
        page.fill();
        QCOMPARE(page.property("lfKey").toString(), QStringLiteral("typed"));
    }

    void settingsLinksAreHandedToTheView() {
        SettingsPage page;
        QSignalSpy opened(&page, &SettingsPage::openRequested);
        page.openLink(QStringLiteral("lastfmKeys"));
        page.openLink(QStringLiteral("nowhere"));
        // Two links were asked for but one signal came: an unknown name is ignored and does not
        // open an empty address.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toUrl(), QUrl(VaultProfile::active().links.lastfmApiAccount));
        // The notes link the addresses they write out.
        const QString keys = VaultProfile::active().links.lastfmApiAccount;
        QVERIFY2(page.lastfmNote().contains(QStringLiteral("<a href=\"") + keys + QStringLiteral("\">")
                                            + settings::withoutScheme(keys) + QStringLiteral("</a>")),
                 qPrintable(page.lastfmNote()));
        QVERIFY(page.lastfmNote().endsWith(QStringLiteral("save, then press connect and approve in your browser.")));
        // The notes are rich text, which is why the quotation marks are expected as &quot; and the
        // links above as anchor elements.
        QVERIFY(page.discordNote().endsWith(QStringLiteral("that name shows as &quot;listening to&quot;.")));

        // Without a client, "connect" has no keys to use and sends the user to get them.
        Rig rig;
        page.setStore(rig.store.get());
        page.lastfmAction(QStringLiteral("connect"));
        // One more than before, so connect emitted exactly one request, and the URL below is the
        // same key page that the lastfmKeys link opens.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1).at(0).toUrl(), QUrl(VaultProfile::active().links.lastfmApiAccount));
    }

    // Library tiles count what their pages list: the songs the catalog still holds, and
    // offline only those on this computer.
    void libraryTiles() {
        Rig rig(QList<Song>{Tune(1), Tune(2), Tune(3), Tune(4), Tune(5)});
        Library lib;
        // Ids 99 and 404 are not in the catalog, so three likes count as 2 tracks and the playlist
        // {1, 404, 2} counts 2, with 1,2 as its mosaic. The stale ids may stay in the library;
        // they just are not counted.
        lib.likes = {3, 99, 1};
        lib.playlists = {Playlist{QStringLiteral("p1"), QStringLiteral("late set"), {1, 404, 2}, 0},
                         Playlist{QStringLiteral("p2"), QStringLiteral("empty"), {}, 0}};
        rig.store->setLib(lib);

        QCOMPARE(describe(library::tiles(*rig.store)),
                 (QStringList{QStringLiteral("liked songs|2 tracks|"),
                              QStringLiteral("recently played|nothing yet|"),
                              QStringLiteral("downloads|0 tracks|"), QStringLiteral("late set|2 tracks|1,2"),
                              QStringLiteral("empty|0 tracks|"), QStringLiteral("new playlist| |")}));
        const auto tiles = library::tiles(*rig.store);
        // Tiles come in a fixed order: three built-in ones, the playlists, then "new playlist".
        // The first playlist is therefore at index 3, and the last tile has no route because there
        // is no page behind it.
        QCOMPARE(tiles.at(3).route, std::optional(Route::playlist(QStringLiteral("p1"))));
        QVERIFY(!tiles.last().route);

        // Three plays of two songs: the repeat of song 2 must not count twice, so the tile says 2
        // tracks.
        rig.store->recordPlay(Tune(2));
        rig.store->recordPlay(Tune(4));
        rig.store->recordPlay(Tune(2));
        QCOMPARE(library::tiles(*rig.store).at(1).subtitle, QStringLiteral("2 tracks"));

        // The picker lists the playlists alone, without the built-in tiles, and its counts and
        // mosaics skip missing songs just as the tiles do.
        const auto rows = library::pickerRows(*rig.store);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).count, QStringLiteral("2 tracks"));
        QCOMPARE(rows.at(0).mosaic, (QList<qint64>{1, 2}));

        // Works on a copy that already holds the recorded plays and hands it back whole. Starting
        // from the lib above instead would lose those plays, and the recently played tile could
        // not read 1 track.
        Library offline = rig.store->lib();
        offline.downloads.insert(songKey(2), DownloadInfo{QStringLiteral("downloads/2.mp3"), 1, 10});
        rig.store->setLib(offline);
        // Only song 2 is on disk. Likes {3, 1} drop to 0, recent plays {2, 4} to 1, and the
        // playlist {1, 2} to 1, with its mosaic cut to 2 as well.
        rig.store->setOfflineOnly(true);
        QCOMPARE(
            describe(library::tiles(*rig.store)),
            (QStringList{QStringLiteral("liked songs|0 tracks|"), QStringLiteral("recently played|1 track|"),
                         QStringLiteral("downloads|1 track|"), QStringLiteral("late set|1 track|2"),
                         QStringLiteral("empty|0 tracks|"), QStringLiteral("new playlist| |")}));
        QCOMPARE(library::pickerRows(*rig.store).at(0).count, QStringLiteral("1 track"));
    }

    void libraryModelOpensThePromptsAndAdds() {
        Rig rig(QList<Song>{Tune(1), Tune(2)});
        rig.store->createPlaylist(QStringLiteral("mix"), {1});
        // The store makes up the id when it creates the playlist, so it is read back here instead
        // of being written out.
        const QString id = rig.store->lib().playlists.first().id;
        UIState ui;
        LibraryModel model;
        model.setProperty("ui", QVariant::fromValue(&ui));
        model.setStore(rig.store.get());
        QSignalSpy changed(&model, &LibraryModel::changed);

        model.renamePlaylist(id);
        QCOMPARE(ui.renamePlaylist().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("mix"));
        model.deletePlaylist(id);
        QCOMPARE(ui.confirmDeletePlaylist().toMap().value(QStringLiteral("id")).toString(), id);
        // An unknown id leaves the earlier prompt as it was, so the name still reads "mix".
        model.renamePlaylist(QStringLiteral("gone"));
        QCOMPARE(ui.renamePlaylist().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("mix"));

        model.addToPlaylist(id, {2});
        QCOMPARE(rig.store->lib().playlists.first().songs, (QList<qint64>{1, 2}));
        // One signal for all the calls since the spy was made: the rename and delete prompts only
        // touch the UI state, and adding song 2 is the sole change to the library.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.playlists().first().toMap().value(QStringLiteral("count")).toString(), QStringLiteral("2 tracks"));

        model.newPlaylist({1, 2});
        QCOMPARE(ui.newPlaylistFor(), QVariant(QVariantList{qint64(1), qint64(2)}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed; a test that creates widgets or
// windows could not live here. The moc include that follows is required because the Q_OBJECT class
// is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestLibraryScreens)
#include "test_libraryscreens.moc"
