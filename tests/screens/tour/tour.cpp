// Walks the screens through a fixed tour against the demo vault and writes one picture per
// stop, so a person can look at every screen without running the player.
//
//   aurelin-tour --out DIR
#include "catalog/families.h"
#include "catalog/texts.h"
#include "catalog/vaultapi.h"
#include "fakes/demovaultprocess.h"
#include "fakes/fakeaudioplayer.h"
#include "lyrics/lrc.h"
#include "lyrics/wordmatch.h"
#include "platform/clock.h"
#include "platform/net/clients.h"
#include "playback/artwork/imageloader.h"
#include "playback/player.h"
#include "screens/browse/songmenu.h"
#include "screens/shell/uistate.h"
#include "screens/shellwindow.h"
#include "screens/theme/typefaces.h"
#include "store/appstore.h"
#include "store/whatsnew.h"
#include "tourstops.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>
#include <functional>

// Runs the real shell window over a fake audio device and a demo vault started for the run, and
// saves what the window shows at each stop. main builds the objects and starts one coroutine; run
// then passes on to browsing, collections, playing and wide, which change the state, wait, and
// call shoot. The index next ties the walk to the table of stops: shoot takes only the stop it
// points at, and resizes read their size through it, so the table and the walk have to change
// together. State carries over, so playlists, likes and the queue from early stops show in later
// ones. Errors gather in one flag that decides the exit code.
Q_IMPORT_QML_PLUGIN(AurelinPlugin)

using namespace std::chrono_literals;

namespace {

// The archive's transport with a switch: while closed, every request finds no connection, as
// on a machine that is offline.
class GatedClient : public net::HttpClient {
public:
    // Only a reference is kept, so the inner client has to outlive this one.
    explicit GatedClient(net::HttpClient &inner) : m_inner(inner) {}
    // Starts closed so that the store's very first load fails; run() opens it after the error
    // picture.
    bool closed = true;
    QCoro::Task<net::Result> send(net::Request request) override {
        // The switch is read once, as the request starts, and the inner client is not touched. The
        // failure comes back as an ordinary result, at once and without a timeout.
        if (closed) co_return net::TransportError{net::TransportError::Kind::NoConnection, QStringLiteral("offline")};
        co_return co_await m_inner.send(std::move(request));
    }

private:
    net::HttpClient &m_inner;
};

// The pointers are borrowed from main's locals. The coroutines keep using this object after each
// wait, so it must stay at one address until the event loop ends.
struct Tour {
    QString out;
    QQuickWindow *window = nullptr;
    GatedClient *gate = nullptr;
    AppStore *store = nullptr;
    Player *player = nullptr;
    fakes::FakeAudioPlayer *audio = nullptr;
    UIState *ui = nullptr;
    // Index of the stop to be shot next; once the walk is over it has to equal the number of
    // stops.
    int next = 0;
    // Never cleared once set. The walk mostly goes on after a failure, so one bad picture does not
    // cost the others.
    bool failed = false;

    void shoot(const char *name) {
        const auto &stops = tourStops();
        // On a mismatch the index stays put, so a stop left out of the walk makes the following
        // ones fail as well and not just itself.
        if (next >= stops.size() || qstrcmp(stops.at(next).name, name) != 0) {
            std::fprintf(stderr, "aurelin-tour: stop %s out of order\n", name);
            failed = true;
            return;
        }
        // Moves on before the picture is saved, so a failed write does not put the later stops out
        // of step.
        ++next;
        const QImage picture = window->grabWindow();
        const QString path = QDir(out).filePath(QLatin1String(name) + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(path)) {
            std::fprintf(stderr, "aurelin-tour: could not write %s\n", qPrintable(path));
            failed = true;
            return;
        }
        std::printf("%s\n", qPrintable(path));
        // Nothing is awaited between the grab and this call, so the items are still where the
        // picture shows them.
        writeAccentMarks(QDir(out).filePath(QLatin1String(name) + QStringLiteral(".marks.json")));
    }

    // Where the picture shows the accent on the backdrop: a lit control (the lyrics button while
    // the lyrics show) and the playing song's title in the queue. The tour's check measures their
    // contrast against the pixels around them.
    void writeAccentMarks(const QString &path) const {
        QJsonArray marks;
        // A std::function, because a lambda held in an auto variable cannot call itself by name.
        const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            // An item's own opacity says nothing about its parents', so the whole branch is
            // dropped here as soon as one item in it is hidden or fully transparent.
            if (!item->isVisible() || item->opacity() <= 0) return;
            const QString name = item->objectName();
            const bool lit = name == QLatin1String("npLyrics") && ui->lyricsMode();
            bool playingTitle = false;
            // The title itself does not know whether it is playing; some ancestor carries
            // isCurrent. Items without that property give an invalid value, which reads as false,
            // and the climb goes on.
            if (name == QLatin1String("queueRowTitle"))
                for (QQuickItem *up = item->parentItem(); up && !playingTitle; up = up->parentItem())
                    playingTitle = up->property("isCurrent").toBool();
            if (lit || playingTitle) {
                // Scene coordinates are the window's logical pixels. They match the picture's
                // pixels when the device pixel ratio is 1.
                const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                marks.append(QJsonObject{
                    {QStringLiteral("what"), lit ? QStringLiteral("control") : QStringLiteral("text")},
                    {QStringLiteral("x"), r.x()},
                    {QStringLiteral("y"), r.y()},
                    {QStringLiteral("width"), r.width()},
                    {QStringLiteral("height"), r.height()}});
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(window->contentItem());
        // No marks, no file: the check takes a missing file to mean that this stop has nothing to
        // measure.
        if (marks.isEmpty()) return;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(marks).toJson());
    }

    // Polls every 50 ms and looks before it sleeps, so a condition that already holds costs no
    // time. The condition is taken by value, because a lambda passed as a temporary must survive
    // the waits. Many callers ignore the result and take their picture even when the limit ran
    // out.
    template <typename Condition> QCoro::Task<bool> until(Condition condition, std::chrono::milliseconds limit) {
        for (auto waited = 0ms; waited < limit; waited += 50ms) {
            if (condition()) co_return true;
            co_await QCoro::sleepFor(50ms);
        }
        // One last look, for a condition that came true during the final sleep.
        co_return condition();
    }

    QVariantMap playlistMap(const Playlist &p) const {
        return {{QStringLiteral("id"), p.id}, {QStringLiteral("name"), p.name}};
    }

    // Pages live in the item tree, not always in the object tree (a page stack makes them).
    static QQuickItem *itemNamed(QQuickItem *from, const QString &name) {
        // A null start is allowed, so one lookup can be fed straight into the next without a check
        // between them.
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        // Depth first, so with repeated names the first match in child order wins.
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = itemNamed(child, name)) return found;
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return itemNamed(window->contentItem(), name); }

    // Goes back at the end so that each page opens from the same place. The stop's name is used
    // after a wait, so it has to be a string that lives on, such as a literal.
    QCoro::Task<> page(Route route, const char *stop) {
        ui->push(route);
        co_await QCoro::sleepFor(900ms);
        shoot(stop);
        ui->back();
        co_await QCoro::sleepFor(600ms);
    }

    // The browsing screens: search, every list page, a song's menu, a playing card and the
    // home of an offline machine with nothing downloaded.
    QCoro::Task<> browsing() {
        ui->setTab(1);
        co_await QCoro::sleepFor(300ms);
        // A word that names an era and some titles, so chips and rows both show.
        const QString era = store->eras().isEmpty() ? QStringLiteral("a") : store->eras().cbegin()->key;
        // Only the part of the era's name before the first space is typed; a name without a space
        // is used whole.
        if (QQuickItem *search = item(QStringLiteral("searchView"))) search->setProperty("query", era.section(QLatin1Char(' '), 0, 0));
        co_await QCoro::sleepFor(700ms);
        shoot("17-search-results");
        // Words of a shipped lyric: the titles that hold them, then the songs that sing them.
        if (QQuickItem *search = item(QStringLiteral("searchView")))
            search->setProperty("query", QStringLiteral("lantern"));
        // The songs that sing the word turn up later than the title matches, so the heading's
        // appearance is the sign to go on. After five seconds the picture is taken regardless.
        co_await until(
            [this] {
                QQuickItem *heading = item(QStringLiteral("inLyrics"));
                return heading && heading->isVisible();
            },
            5000ms);
        co_await QCoro::sleepFor(500ms);
        // The lyric hits sit in the list's footer, below the title rows. Scrolling to 300 px short
        // of it keeps some title matches in view: a footer at 900 gives 600, one at 200 gives 0.
        QQuickItem *results = item(QStringLiteral("searchResults"));
        if (auto *footer = results ? results->property("footerItem").value<QQuickItem *>() : nullptr)
            results->setProperty("contentY", std::max(0.0, footer->y() - 300));
        co_await QCoro::sleepFor(500ms);
        shoot("17a-search-lyric-hits");
        if (results) results->setProperty("contentY", 0);
        if (QQuickItem *search = item(QStringLiteral("searchView"))) search->setProperty("query", QString());
        ui->setTab(0);

        QList<qint64> ids;
        for (qsizetype i = 0; i < 6 && i < store->songs().size(); ++i)
            ids.append(store->songs().at(i).id());
        // The first six songs make the playlist, the first four of them are liked, and the next
        // six count as played. That fills the playlist, liked and recent pages below, each with a
        // different selection.
        const Playlist mix = store->createPlaylist(QStringLiteral("night drive"), ids);
        for (qint64 id : ids.mid(0, 4)) store->toggleLike(id);
        for (qsizetype i = 6; i < 12 && i < store->songs().size(); ++i) store->recordPlay(store->songs().at(i));
        co_await QCoro::sleepFor(2500ms); // the toasts of those changes leave

        co_await page(Route::cat(QStringLiteral("all")), "18-category-page");
        co_await page(Route::era(era), "19-era-page");
        co_await page(Route::playlist(mix.id), "20-playlist-page");
        co_await page(Route::liked(), "21-liked-page");
        co_await page(Route::recent(), "22-recent-page");
        co_await page(Route::downloads(), "23-downloads-page");

        ui->push(Route::cat(QStringLiteral("unreleased")));
        co_await QCoro::sleepFor(900ms);
        QQuickItem *list = item(QStringLiteral("trackListPage"));
        QQuickItem *row = itemNamed(list, QStringLiteral("songRow:1"));
        // The call has to match a QML function's untyped parameters, hence a QVariant for each
        // argument. The menu opens from a point 46 px in from the row's right edge, halfway down.
        if (list && row)
            QMetaObject::invokeMethod(list, "openMenu", Q_ARG(QVariant, 1), Q_ARG(QVariant, QVariant::fromValue(row)),
                                      Q_ARG(QVariant, row->width() - 46), Q_ARG(QVariant, row->height() / 2));
        co_await QCoro::sleepFor(500ms);
        shoot("24-row-menu");
        if (QQuickItem *menu = list ? list->findChild<QQuickItem *>(QStringLiteral("songMenu")) : nullptr)
            QMetaObject::invokeMethod(menu, "close");
        ui->back();
        co_await QCoro::sleepFor(600ms);

        // The first card of "recently uploaded" plays.
        QList<Song> uploads;
        // The queue is the first twelve songs in catalog order that are not instrumental variants;
        // those are skipped without using up a place.
        for (const Song &song : store->songs())
            if (uploads.size() < 12 && !isInstrumentalVariant(song)) uploads.append(song);
        player->play(uploads, 0, QStringLiteral("recently uploaded"));
        audio->setStatus(AudioPlayer::TimeControlStatus::Playing);
        co_await QCoro::sleepFor(1500ms);
        shoot("25-card-playing");

        player->pause();
        // This is the store's own switch; the gated connection stays open throughout.
        store->setOfflineOnly(true);
        co_await QCoro::sleepFor(2500ms);
        shoot("26-home-offline-empty");
        store->setOfflineOnly(false);
        co_await QCoro::sleepFor(2500ms);
    }

    // The library tab with playlists, the end of the settings page, a song rich in archive
    // fields in the details sheet, and the picker with playlists to choose from.
    QCoro::Task<> collections() {
        ui->setTab(2);
        co_await QCoro::sleepFor(900ms);
        shoot("27-library-playlists");

        ui->setTab(3);
        co_await QCoro::sleepFor(500ms);
        // The furthest scroll is the content's height less the view's, held at 0 when everything
        // fits: 1500 in a view of 800 goes to 700.
        if (QQuickItem *settings = item(QStringLiteral("settingsView")))
            settings->setProperty("contentY", std::max(0.0, settings->property("contentHeight").toDouble() - settings->height()));
        co_await QCoro::sleepFor(500ms);
        shoot("28-settings-bottom");
        ui->setTab(0);

        // Each comparison adds 0 or 1, so the score runs from 0 to 9.
        const auto filled = [](const Song &song) {
            int n = 0;
            for (const QString &field : {song.prod(), song.eng(), song.rec(), song.loc(), song.era(),
                                         song.rel(), song.leaked(), song.src(), song.up()})
                n += !field.isEmpty();
            return n;
        };
        // Points into the store's list and is read again for the picker at the end, many waits
        // later, so nothing in this method may replace the catalog. The list cannot be empty here,
        // since run() stops when no songs load.
        const Song *rich = &store->songs().first();
        // Only a higher score replaces the choice, so among equals the earliest song stays and the
        // picture is the same from run to run.
        for (const Song &song : store->songs())
            if (filled(song) > filled(*rich)) rich = &song;
        ui->setDetailsSong(
            QVariantMap{{QStringLiteral("id"), rich->id()}, {QStringLiteral("nm"), rich->nm()}});
        co_await QCoro::sleepFor(1200ms);
        if (QQuickItem *sheet = item(QStringLiteral("detailsSheet")))
            sheet->setProperty("contentY", 230);
        co_await QCoro::sleepFor(400ms);
        shoot("29-details-panels");
        ui->setDetailsSong({});
        co_await QCoro::sleepFor(700ms);

        // A song of a few versions that share its title, one of them playing, and its sheet
        // scrolled to the others.
        const auto sharingTitle = [this](const Song &song) {
            // Scores a song by how many of its versions share its family key. A family of more
            // than six scores 0, so a family of four with three shared titles beats one of twelve.
            const SongSlice family = store->versionsOf(song.id());
            const std::string key = familyKey(song.title());
            return family.size() > 6 ? 0 : std::count_if(family.begin(), family.end(), [&key](const Song &v) {
                return familyKey(v.title()) == key;
            });
        };
        const Song *versioned = nullptr;
        // Families of fewer than three are passed over. If every remaining family is too large,
        // all score 0 and the first one found is kept.
        for (const Song &song : store->songs())
            if (store->versionsOf(song.id()).size() >= 3 &&
                (!versioned || sharingTitle(song) > sharingTitle(*versioned)))
                versioned = &song;
        // The stop still has to be shot when no song qualifies, so the first song stands in.
        if (!versioned) versioned = &store->songs().first();
        const SongSlice versions = store->versionsOf(versioned->id());
        // Copied before the play call below replaces the queue, and put back before the picker's
        // stop.
        const QList<qint64> queueBefore = player->queue();
        const int indexBefore = player->qIndex();
        const QString labelBefore = player->ctxLabel();
        if (versions.size() > 1) {
            // Plays a version other than the one whose sheet opens: the first, or the second when
            // the first is that very song. The size check above makes index 1 valid.
            player->play(QList<Song>{versions.at(versions.at(0).id() == versioned->id() ? 1 : 0)}, 0,
                         QStringLiteral("tour"));
            audio->setStatus(AudioPlayer::TimeControlStatus::Playing);
        }
        ui->setDetailsSong(
            QVariantMap{{QStringLiteral("id"), versioned->id()}, {QStringLiteral("nm"), versioned->nm()}});
        co_await QCoro::sleepFor(1200ms);
        // Leaves 280 px of the sheet above the section in view, and never scrolls to a negative
        // position.
        if (QQuickItem *sheet = item(QStringLiteral("detailsSheet")))
            if (QQuickItem *others = itemNamed(sheet, QStringLiteral("otherVersions")))
                sheet->setProperty("contentY", std::max(0.0, others->y() - 280));
        co_await QCoro::sleepFor(400ms);
        shoot("29a-details-other-versions");
        ui->setDetailsSong({});
        co_await QCoro::sleepFor(700ms);

        // The whole catalog with each song's versions in one row.
        ui->push(Route::cat(QStringLiteral("all")));
        co_await QCoro::sleepFor(900ms);
        QQuickItem *collapse =
            itemNamed(item(QStringLiteral("trackListPage")), QStringLiteral("versionsButton"));
        // Invoking the signal by name emits it, so the button's handler runs without a mouse
        // event.
        if (collapse) QMetaObject::invokeMethod(collapse, "clicked");
        co_await QCoro::sleepFor(700ms);
        shoot("29b-collapsed-list");
        // The list remembers being collapsed. Without this second click, the wide layout's stops
        // would open the same category collapsed.
        if (collapse) QMetaObject::invokeMethod(collapse, "clicked");
        ui->back();

        // The playing version's menu on the now-playing screen, and the versions it offers.
        ui->setNowPlaying(true);
        co_await QCoro::sleepFor(900ms);
        if (QQuickItem *menuButton = item(QStringLiteral("npMenu")))
            QMetaObject::invokeMethod(menuButton, "clicked");
        co_await QCoro::sleepFor(400ms);
        // As choosing the entry does: the song menu closes, then the versions open.
        for (QObject *popup : window->findChildren<QObject *>(QStringLiteral("songMenu")))
            if (popup->property("opened").toBool()) {
                // More than one object can carry this name, so only the menu that is open right
                // now is closed and triggered.
                QMetaObject::invokeMethod(popup, "close");
                if (auto *menu = popup->findChild<SongMenu *>()) menu->trigger(QStringLiteral("versions"));
            }
        co_await QCoro::sleepFor(600ms);
        shoot("29c-now-playing-versions");
        for (QObject *popup : window->findChildren<QObject *>(QStringLiteral("versionsMenu")))
            QMetaObject::invokeMethod(popup, "close");
        ui->setNowPlaying(false);
        co_await QCoro::sleepFor(700ms);
        // The stops after these go on with the queue the earlier ones left.
        if (indexBefore >= 0) player->play(queueBefore, indexBefore, labelBefore);
        // The queue can only be put back through play(), which also starts it; the pause restores
        // the silence browsing() left.
        player->pause();
        co_await QCoro::sleepFor(700ms);

        ui->setPlaylistPicker(QVariantList{rich->id()});
        co_await QCoro::sleepFor(900ms);
        shoot("30-picker-playlists");
        ui->setPlaylistPicker({});
        co_await QCoro::sleepFor(700ms);
    }

    QCoro::Task<> run() {
        co_await until([this] { return shellReady(*window); }, 5s);
        co_await QCoro::sleepFor(300ms);
        shoot("01-splash-opening");

        // The first load fails while the machine is offline.
        player->setStore(store);
        co_await store->start();
        co_await until([this] { return !store->loading(); }, 5s);
        co_await QCoro::sleepFor(400ms);
        shoot("02-splash-error");

        // Has to come before the sync is asked for, or that request finds no connection either.
        gate->closed = false;
        store->requestSync(false);
        // Not loading is not enough, because that also holds before the sync begins and after it
        // fails; there must be songs as well. Everything further on takes the first song without
        // asking, so the walk ends here if there are none.
        if (!co_await until([this] { return store->songCount() > 0 && !store->loading(); }, 30s)) {
            std::fprintf(stderr, "aurelin-tour: the catalog did not load\n");
            failed = true;
            co_return;
        }
        co_await QCoro::sleepFor(3s); // the splash fades, the sync's toast leaves
        shoot("03-home");

        // A later sync that brought the six newest songs: they get a shelf of their own, and a
        // mark in the lists. Shot before the home counts as looked at, so the library tab still
        // counts them further on.
        const QList<Song> synced = store->songs();
        // Three steps in a fixed order: shrink the catalog by its first six songs, forget what
        // counted as new, then bring the full list back. With 100 songs that is 94 and then 100,
        // which leaves just those six as new.
        store->applyCatalog(synced.mid(6), store->fetchedAt());
        store->whatsNew().forget();
        store->applyCatalog(synced, store->fetchedAt());
        co_await QCoro::sleepFor(1200ms);
        shoot("03a-home-new-songs");
        ui->push(Route::cat(QStringLiteral("all")));
        co_await QCoro::sleepFor(900ms);
        shoot("03b-list-new-marks");
        ui->back();
        co_await QCoro::sleepFor(600ms);

        // Tab 0 is the home, already shot, so tab 1 takes the first name and the index is one less
        // than the tab.
        const char *tabs[] = {"04-search", "05-library", "06-settings"};
        for (int tab = 1; tab <= 3; ++tab) {
            ui->setTab(tab);
            co_await QCoro::sleepFor(400ms);
            shoot(tabs[tab - 1]);
        }
        ui->setTab(0);

        // This page stays open until the back() further down, so the toast and the prompts up to
        // stop 12 are shown over it.
        ui->push(Route::cat(QStringLiteral("unreleased")));
        co_await QCoro::sleepFor(800ms);
        shoot("07-pushed-page");

        store->showToast(QStringLiteral("saved \"") + store->songs().first().nm() + QLatin1Char('"'),
                         QStringLiteral("ok"));
        co_await QCoro::sleepFor(600ms);
        shoot("08-toast");
        // Lets the toast go, or it would show in the prompts' pictures too.
        co_await QCoro::sleepFor(2500ms);

        // A list opens the prompt even when it is empty; the default value passed after the
        // picture closes it.
        ui->setNewPlaylistFor(QVariantList{});
        co_await QCoro::sleepFor(500ms);
        shoot("09-new-playlist-prompt");
        ui->setNewPlaylistFor({});

        const Playlist playlist = store->createPlaylist(QStringLiteral("late drives"), {});
        ui->setRenamePlaylist(playlistMap(playlist));
        co_await QCoro::sleepFor(500ms);
        shoot("10-rename-playlist-prompt");
        ui->setRenamePlaylist({});

        ui->setConfirmReset(true);
        co_await QCoro::sleepFor(500ms);
        shoot("11-reset-confirmation");
        ui->setConfirmReset(false);

        // The question is asked and then dismissed without an answer, so the playlist stays and
        // turns up again in the library and the picker.
        ui->setConfirmDeletePlaylist(playlistMap(playlist));
        co_await QCoro::sleepFor(500ms);
        shoot("12-delete-playlist-confirmation");
        ui->setConfirmDeletePlaylist({});
        ui->back();

        // A reference into the store's list that is used again after waits; the catalog must not
        // be replaced while it is in use.
        const Song &first = store->songs().first();
        ui->setDetailsSong(
            QVariantMap{{QStringLiteral("id"), first.id()}, {QStringLiteral("nm"), first.nm()}});
        co_await QCoro::sleepFor(700ms);
        shoot("13-details-sheet");
        ui->setDetailsSong({});

        ui->setPlaylistPicker(QVariantList{first.id()});
        co_await QCoro::sleepFor(700ms);
        shoot("14-playlist-picker");
        ui->setPlaylistPicker({});
        co_await QCoro::sleepFor(700ms);

        player->play(store->songs().mid(0, 10), 0, QStringLiteral("tour"));
        audio->setStatus(AudioPlayer::TimeControlStatus::Playing);
        // The backdrop is made from the artwork some time after play() returns, so its presence is
        // polled and not assumed.
        co_await until([this] { return !player->backdrop().isNull(); }, 10s);
        co_await QCoro::sleepFor(2s); // the backdrop's cross-fade
        shoot("15-playing-backdrop");

        playAt(62, 200);
        ui->setNowPlaying(true);
        co_await QCoro::sleepFor(800ms);
        shoot("16-now-playing");
        // The sleep timer's choices as the player's menu opens them, then its countdown.
        QQuickItem *playerView = item(QStringLiteral("nowPlaying"));
        QQuickItem *menuButton = itemNamed(playerView, QStringLiteral("npMenu"));
        QObject *sleepMenu =
            playerView ? playerView->findChild<QObject *>(QStringLiteral("sleepTimerMenu")) : nullptr;
        // The offset lines up the right edges of menu and button: a button 40 wide and a menu 200
        // wide give -160. The menu's top sits at the button's lower edge.
        if (menuButton && sleepMenu)
            QMetaObject::invokeMethod(
                sleepMenu, "show", Q_ARG(QVariant, QVariant::fromValue(menuButton)),
                Q_ARG(QVariant, menuButton->width() - sleepMenu->property("width").toReal()),
                Q_ARG(QVariant, menuButton->height()));
        co_await QCoro::sleepFor(600ms);
        shoot("16a-sleep-timer-choice");
        if (sleepMenu) QMetaObject::invokeMethod(sleepMenu, "close");
        player->sleepTimer()->choose(QStringLiteral("30"));
        co_await QCoro::sleepFor(600ms);
        shoot("16b-sleep-timer-countdown");
        // A timer left running would show its countdown in later pictures and could stop the
        // playback they rely on.
        player->sleepTimer()->cancel();
        ui->setNowPlaying(false);

        co_await browsing();
        co_await collections();

        for (const char *stop : {"31-narrow-window", "32-wide-window"}) {
            // Here next still points at the stop about to be shot, so its size has to be read
            // before shoot() moves on.
            window->resize(tourStops().at(next).size);
            // A resize is only a request to the window system; the new size may arrive later.
            co_await until([this] { return window->size() == tourStops().at(next).size; }, 3s);
            co_await QCoro::sleepFor(900ms);
            shoot(stop);
        }
        window->resize(tourStops().at(next).size);
        co_await until([this] { return window->size() == tourStops().at(next).size; }, 3s);
        co_await playing();
    }

    // Among the first songs with lyrics, the one with the most lines that are (or are not)
    // time-synced, and a moment halfway through those lines.
    QCoro::Task<std::optional<std::pair<Song, double>>> songWithLyrics(bool timed) {
        // A copy, so the loop keeps its own list even if the store's changes during the waits for
        // details.
        const QList<Song> songs = store->songs();
        std::optional<std::pair<Song, double>> best;
        qsizetype bestLines = 0;
        int tried = 0;
        for (const Song &song : songs) {
            if (!song.lyr()) continue;
            // Counts only songs with lyrics, so at most 60 details are loaded however large the
            // catalog is.
            if (++tried > 60) break;
            const auto detail = co_await store->loadDetail(song.id());
            if (!detail || !detail->lyrics) continue;
            const LRC::ParseResult parsed = LRC::parse(*detail->lyrics);
            // As bestLines starts at 0, this also turns away lyrics without a single line, which
            // makes the middle index below valid.
            if (parsed.timed != timed || parsed.lines.size() <= bestLines) continue;
            bestLines = parsed.lines.size();
            const auto &middle = parsed.lines.at(parsed.lines.size() / 2);
            // The extra 0.4 s lands just inside the line: one that starts at 61.2 gives 61.6.
            // Untimed lines carry no time, so those songs are shown at 20.4.
            best = std::pair{song, middle.t.value_or(20) + 0.4};
        }
        co_return best;
    }

    // A song whose words fill a line, and a moment in the middle of that line's second word.
    QCoro::Task<std::optional<std::pair<Song, double>>> songMidWordTimedLine() {
        int tried = 0;
        for (const Song &song : store->songs()) {
            if (!song.lyr() || !song.wt()) continue;
            if (++tried > 60) break;
            const auto detail = co_await store->loadDetail(song.id());
            if (!detail || !detail->lyrics) continue;
            const LRC::WordAttachment attached = LRC::attachWords(LRC::parse(*detail->lyrics), detail->words);
            // Both offsets are in milliseconds and add up before the change to seconds: 250 and
            // -100 give 0.15.
            const double offset = double(attached.parsed.offsetMs + detail->offsetMs) / 1000.0;
            // Starts a third of the way in, at index 10 of 30, so that sung lines stand above the
            // chosen one.
            for (qsizetype i = attached.parsed.lines.size() / 3; i < attached.parsed.lines.size(); ++i) {
                const LRC::Line &line = attached.parsed.lines.at(i);
                // The match is tested first because only then is it certain that the line has
                // words to look at. Four words or more leave some on both sides of the one being
                // sung.
                if (attached.fits.at(i) != LRC::WordFit::Matched || line.words->size() < 4) continue;
                const WordTiming &word = line.words->at(1);
                // Halfway through the word, moved by the offset: 41.0 to 41.6 with 0.15 gives
                // 41.45. The first line that fits is taken, without a search for the best.
                co_return std::pair{song, (word.s + word.e) / 2 + offset};
            }
        }
        co_return std::nullopt;
    }

    // The device has the new song and plays it from the given second: the player leaves
    // loading and takes its clock from there.
    void playAt(double seconds, double duration) {
        // Length and position are set before the status changes, so they are in place when the
        // player leaves loading.
        audio->setItemDuration(duration);
        audio->tick(seconds);
        // Going through Paused makes Playing a real change, even if the device was still playing
        // from an earlier stop.
        audio->setStatus(AudioPlayer::TimeControlStatus::Paused);
        audio->setStatus(AudioPlayer::TimeControlStatus::Playing);
    }

    // The player's own screens, on a phone-sized window.
    QCoro::Task<> playing() {
        // Halfway into the song, so the progress shows.
        playAt(80, 200);
        co_await QCoro::sleepFor(600ms);
        shoot("33-mini-player");

        // A song without a cover: the accent's wash instead of the backdrop.
        const Song *bare = nullptr;
        for (const Song &song : store->songs())
            if (song.img().isNull() || song.img().isEmpty()) {
                bare = &song;
                break;
            }
        // If every song has a cover, the current one plays on and the stop is still shot.
        if (bare) player->play({*bare}, 0, QStringLiteral("tour"));
        playAt(30, 200);
        ui->setNowPlaying(true);
        co_await QCoro::sleepFor(2500ms); // the backdrop fades out
        shoot("34-now-playing-no-artwork");

        // Ten songs, the fourth playing: three rows above the current one stay out of the list.
        player->play(store->songs().mid(0, 10), 3, QStringLiteral("tour"));
        playAt(12, 200);
        co_await QCoro::sleepFor(800ms);
        ui->setQueueSheet(true);
        co_await QCoro::sleepFor(1000ms);
        shoot("35-queue-sheet");
        ui->setQueueSheet(false);
        co_await QCoro::sleepFor(600ms);

        // Lyrics mode on a song with timed lyrics, well into the song, then on untimed ones.
        ui->setLyricsMode(true);
        // Lyrics mode stays on across both songs and the word-timed one after them. The order of
        // the pairs is the order of the stops.
        for (const auto &[timed, stop] : {std::pair{true, "36-lyrics-timed"}, std::pair{false, "37-lyrics-untimed"}}) {
            const auto pick = co_await songWithLyrics(timed);
            if (pick) player->play({pick->first}, 0, QStringLiteral("tour"));
            // The song lasts at least 240 s and at least a minute beyond the moment shown: 200.4
            // gives 260.4. Without a pick, second 20 of 240 is used.
            playAt(pick ? pick->second : 20, pick ? std::max(240.0, pick->second + 60) : 240);
            co_await QCoro::sleepFor(2500ms); // the lyrics arrive, the lines settle
            shoot(stop);
        }
        // A word-timed line half sung: its first words lit, the rest still dim.
        if (const auto pick = co_await songMidWordTimedLine()) {
            player->play({pick->first}, 0, QStringLiteral("tour"));
            playAt(pick->second, std::max(240.0, pick->second + 60));
            audio->setStatus(AudioPlayer::TimeControlStatus::Paused); // the fill holds still there
            co_await QCoro::sleepFor(2500ms);
        }
        // Outside the condition on purpose: a skipped stop would throw every later one out of
        // order.
        shoot("37a-lyrics-word-timed");
        ui->setLyricsMode(false);

        // On a wide desktop window the controls stay together in the middle.
        window->resize(tourStops().at(next).size);
        co_await until([this] { return window->size() == tourStops().at(next).size; }, 3s);
        co_await QCoro::sleepFor(900ms);
        shoot("38-now-playing-wide");
        ui->setNowPlaying(false);
        co_await QCoro::sleepFor(500ms);

        co_await wide();
    }

    // Call this before the shoot() it is meant for, and only while a stop is left, since the size
    // comes from the table entry at next.
    QCoro::Task<> resizeToNextStop() {
        window->resize(tourStops().at(next).size);
        co_await until([this] { return window->size() == tourStops().at(next).size; }, 3s);
        co_await QCoro::sleepFor(900ms);
    }

    // The wide layout at two sizes: the destinations, a list, search, the docked pane with the
    // queue and with lyrics, and the full screen with the lyrics beside the artwork.
    QCoro::Task<> wide() {
        // May be null; then the pane steps are skipped, but all the pictures are still taken.
        QObject *prefs = window->findChild<QObject *>(QStringLiteral("windowPrefs"));
        // Picked once for both rounds, since the search can load up to 60 details.
        const auto timed = co_await songWithLyrics(true);
        const QString era = store->eras().isEmpty() ? QStringLiteral("a") : store->eras().cbegin()->key;
        // One row per window size, in the table's order; a name moved here has to move there as
        // well.
        const char *stops[2][8] = {{"39-wide-home", "40-wide-track-list", "41-wide-search-results",
                                    "42-wide-library", "43-wide-settings", "44-wide-docked-queue",
                                    "45-wide-docked-lyrics", "46-wide-now-playing-lyrics"},
                                   {"47-full-hd-home", "48-full-hd-track-list", "49-full-hd-search-results",
                                    "50-full-hd-library", "51-full-hd-settings", "52-full-hd-docked-queue",
                                    "53-full-hd-docked-lyrics", "54-full-hd-now-playing-lyrics"}};
        for (const auto &names : stops) {
            // The round's lyrics stops leave a queue of one song, so each round sets its own queue
            // again before the home and the docked queue are shown.
            player->play(store->songs().mid(0, 12), 2, QStringLiteral("tour"));
            playAt(48, 200);
            // The pane is closed before the resize, so the first five pictures of a round show the
            // content without it.
            if (prefs) prefs->setProperty("pane", QString());
            ui->setTab(0);
            // The only resize in a round, so its eight stops must have the same size in the table.
            co_await resizeToNextStop();
            shoot(names[0]);

            ui->push(Route::cat(QStringLiteral("all")));
            co_await QCoro::sleepFor(900ms);
            shoot(names[1]);
            ui->back();

            ui->setTab(1);
            if (QQuickItem *search = item(QStringLiteral("searchView")))
                search->setProperty("query", era.section(QLatin1Char(' '), 0, 0));
            co_await QCoro::sleepFor(900ms);
            shoot(names[2]);
            if (QQuickItem *search = item(QStringLiteral("searchView")))
                search->setProperty("query", QString());

            ui->setTab(2);
            co_await QCoro::sleepFor(600ms);
            shoot(names[3]);
            ui->setTab(3);
            co_await QCoro::sleepFor(600ms);
            // collections() scrolled the settings to their end; these pictures want the top.
            if (QQuickItem *settings = item(QStringLiteral("settingsView")))
                settings->setProperty("contentY", 0);
            shoot(names[4]);
            ui->setTab(0);

            if (prefs) prefs->setProperty("pane", QStringLiteral("queue"));
            co_await QCoro::sleepFor(900ms);
            shoot(names[5]);

            if (timed) player->play({timed->first}, 0, QStringLiteral("tour"));
            playAt(timed ? timed->second : 20, timed ? std::max(240.0, timed->second + 60) : 240);
            if (prefs) prefs->setProperty("pane", QStringLiteral("lyrics"));
            co_await QCoro::sleepFor(2500ms);
            shoot(names[6]);

            // Closes the docked lyrics first, so that the full screen is what shows them.
            if (prefs) prefs->setProperty("pane", QString());
            ui->setNowPlaying(true);
            co_await QCoro::sleepFor(2500ms);
            shoot(names[7]);
            ui->setNowPlaying(false);
            co_await QCoro::sleepFor(500ms);
        }
        // A running sleep timer counts down in the transport bar.
        player->sleepTimer()->choose(QStringLiteral("45"));
        co_await QCoro::sleepFor(600ms);
        shoot("54a-full-hd-sleep-countdown");
        player->sleepTimer()->cancel();
    }
};

QCoro::Task<> tourAndQuit(Tour &tour) {
    co_await tour.run();
    // A walk that ends early has failed too, even if every picture it took was written.
    if (tour.next != tourStops().size()) tour.failed = true;
    // Ends the event loop in main, which returns this value as the program's exit code.
    QCoreApplication::exit(tour.failed ? 1 : 0);
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("folder"));
    parser.addOption(outOption);
    parser.addHelpOption();
    // Answers --help and unknown options by itself and leaves the program in both cases.
    parser.process(app);
    const QString out = parser.value(outOption);
    // A folder that already exists is fine. Wrong usage exits with 2, which keeps it apart from a
    // failed tour's 1.
    if (out.isEmpty() || !QDir().mkpath(out)) {
        std::fprintf(stderr, "aurelin-tour: --out <folder> is required and must be writable\n");
        return 2;
    }

    DemoVaultProcess vault;
    if (!vault.isRunning()) {
        std::fprintf(stderr, "aurelin-tour: the demo vault did not start: %s\n", qPrintable(vault.error()));
        return 1;
    }
    // Set before the API and the store are built, so that they start out with the demo vault's
    // profile.
    VaultProfile::setActive(vault.profile());
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded; later calls
    // have no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Typefaces::install();

    // The store writes into a folder that goes away with the program, so every run starts without
    // likes, playlists or a saved catalog.
    QTemporaryDir data;
    // The order of these locals matters: each is handed to one further down and destroyed in
    // reverse, so users go before what they use.
    GatedClient gate(net::Clients::catalog());
    VaultAPI api(gate);
    AppStore store(api, Clock::system(), data.path());
    fakes::FakeAudioPlayer audio;
    Player player(audio, nullptr, Clock::system());
    player.setImageLoader(&ImageLoader::shared());
    UIState ui;

    // Declared after everything the QML works with, so the engine is torn down first while those
    // objects still exist.
    QQmlApplicationEngine engine;
    QQuickWindow *window = loadShellWindow(engine, store, player, ui);
    if (!window) return 1;

    Tour tour;
    tour.out = out;
    tour.window = window;
    tour.gate = &gate;
    tour.store = &store;
    tour.player = &player;
    tour.audio = &audio;
    tour.ui = &ui;
    // Starts from inside the event loop, which the coroutine's timers need. Tour is passed by
    // reference to a free function, so nothing depends on this lambda once it has returned.
    QTimer::singleShot(0, &app, [&tour] { tourAndQuit(tour); });
    const int code = app.exec();
    // Stops the playback while all the objects are still alive, before their destructors run.
    player.pause();
    return code;
}
