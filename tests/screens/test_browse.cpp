// The browsing screens' rules and view models: which songs each list shows and in what order,
// the texts of pages and menus, what a tap plays, and which rows a list tells about changes.
#include "browsefixture.h"
#include "catalog/formatting.h"
#include "library/library.h"
#include "screens/browse/browserules.h"
#include "screens/browse/homemodel.h"
#include "screens/browse/searchmodel.h"
#include "screens/browse/songlistmodel.h"
#include "screens/browse/songmenu.h"
#include "screens/browse/tracklistmodel.h"
#include "screens/shell/uistate.h"
#include "store/whatsnew.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace browsefixture;
using fixture::Rig;
using Ids = QList<qint64>;
using Status = AudioPlayer::TimeControlStatus;

namespace {

// Twelve songs in catalog order. "Alpha Beta" is spelled four ways; 2 and 4 are instrumental
// or vocal-only versions; "Outtakes" and "Radio Rips" are eras the profile does not order.
QList<Song> vault() {
    // Ids run from 1 to 12 in list order, so the song with id n sits at position n - 1; the
    // position lists given to sliceOf() count on that. Songs 6 and 9 to 12 set no category, and
    // song 6 sets no era or plays either. Songs 1, 3 and 7 share 50 plays, which gives the tests
    // their ties. Changing a value here moves expected rows and counts in many tests at once.
    return {
        Tune(1, QStringLiteral("Night Drive"))
            .cat(QStringLiteral("unreleased"))
            .era(QStringLiteral("Alpha Beta"))
            .plays(50)
            .lyrics()
            .prod(QStringLiteral("Lowtide"))
            .created(QStringLiteral("2020-01-05"))
            .dur(200),
        Tune(2, QStringLiteral("Night Drive [Instrumental]"))
            .cat(QStringLiteral("unreleased"))
            .era(QStringLiteral("alpha beta"))
            .plays(10)
            .created(QStringLiteral("2020-01-06"))
            .dur(200),
        Tune(3, QStringLiteral("Paper Crowns"))
            .cat(QStringLiteral("released"))
            .era(QStringLiteral("AB"))
            .plays(50)
            .prod(QStringLiteral("Lowtide · Kessler"))
            .created(QStringLiteral("2019-03-01"))
            .dur(150),
        Tune(4, QStringLiteral("Glasshouse (Acapella)"))
            .cat(QStringLiteral("misc"))
            .era(QStringLiteral("Gamma"))
            .plays(5)
            .lyrics()
            .created(QStringLiteral("2018-07-07"))
            .dur(120),
        Tune(5, QStringLiteral("Cold Open"))
            .cat(QStringLiteral("sessions"))
            .era(QStringLiteral("Alpha Beta (Deluxe)"))
            .plays(70)
            .lyrics()
            .prod(QStringLiteral("Kessler"))
            .created(QStringLiteral("2021-02-02"))
            .dur(240),
        Tune(6, QStringLiteral("Tidewater")).created(QStringLiteral("2017-01-01")).dur(90),
        Tune(7, QStringLiteral("Harbor Lights"))
            .cat(QStringLiteral("sessions"))
            .era(QStringLiteral("Delta"))
            .plays(50)
            .created(QStringLiteral("2022-05-05"))
            .dur(300),
        Tune(8, QStringLiteral("Static Bloom"))
            .cat(QStringLiteral("released"))
            .era(QStringLiteral("Outtakes"))
            .plays(20)
            .lyrics()
            .created(QStringLiteral("2016-06-06"))
            .dur(60),
        Tune(9, QStringLiteral("Loose Ends"))
            .era(QStringLiteral("Outtakes"))
            .plays(1)
            .created(QStringLiteral("2015-01-01"))
            .dur(100),
        Tune(10, QStringLiteral("Basement Tape"))
            .era(QStringLiteral("Radio Rips"))
            .plays(2)
            .created(QStringLiteral("2014-01-01"))
            .dur(100),
        Tune(11, QStringLiteral("Signal Loss"))
            .era(QStringLiteral("Radio Rips"))
            .plays(3)
            .created(QStringLiteral("2013-01-01"))
            .dur(100),
        Tune(12, QStringLiteral("Late Hours"))
            .era(QStringLiteral("Radio Rips"))
            .plays(4)
            .created(QStringLiteral("2012-01-01"))
            .dur(100),
    };
}

// Noon UTC, so the day is the same in every time zone the tests run in.
constexpr double playlistCreated = 1699963200; // Nov 14, 2023

// Likes, history, a playlist and downloads that each name a song the catalog no longer has.
Library pagesLibrary() {
    Library lib;
    // Stored order and shown order differ on purpose: the like times below put the liked page at
    // 1, 5, 3. Song 99 has neither a like time nor a catalog entry, so no page lists it, yet it
    // stays in the stored likes, as menuEntriesAct() checks after a song is unliked.
    lib.likes = {3, 99, 1, 5};
    lib.likedAt = {{QStringLiteral("3"), 100}, {QStringLiteral("1"), 300}, {QStringLiteral("5"), 200}};
    // Oldest first. Read from the end, 99 is skipped as unknown, then come 4, 7 and 1; the older
    // play of 7 adds no second row, so the recent page is 4, 7, 1.
    lib.history = {{7, 10}, {1, 20}, {7, 30}, {4, 40}, {99, 50}};
    lib.playlists = {Playlist{
        QStringLiteral("p1"), QStringLiteral("late set"), {7, 404, 3, 505, 1, 5, 9}, playlistCreated}};
    // The second value orders the downloads page, newest first: 5 at 80 comes before 3 at 50. The
    // sizes add up to 12'000'000 + 400'000 + 100'000 = 12.5 MB, which includes record 777 although
    // no row can be shown for it.
    lib.downloads = {{QStringLiteral("3"), DownloadInfo{QStringLiteral("downloads/3.mp3"), 50, 12'000'000}},
                     {QStringLiteral("5"), DownloadInfo{QStringLiteral("downloads/5.mp3"), 80, 400'000}},
                     {QStringLiteral("777"), DownloadInfo{QStringLiteral("downloads/777.mp3"), 90, 100'000}}};
    return lib;
}

// Thirty songs for the home shelves: odd ids are studio sessions, 2 and 5 instrumental
// versions, and plays repeat every four songs so the popular order has ties to keep.
QList<Song> homeCatalog() {
    QList<Song> songs;
    for (qint64 id = 1; id <= 30; ++id) {
        QString title = QStringLiteral("cut ") + QString::number(id);
        // Song 5 is both a session and an instrumental version, so it shows that the sessions
        // shelf keeps such versions while the uploads shelf leaves them out.
        if (id == 2 || id == 5) title += QStringLiteral(" [Instrumental]");
        // With plays of (id % 4) * 10, the ids 3, 7, 11, up to 27 have 30 plays, and 2, 6, 10 and
        // so on have 20. A shelf of twelve therefore takes the seven songs with 30 plays and then
        // the first five with 20, ending at 18.
        songs.append(Tune(id, title)
                         .cat(id % 2 ? QStringLiteral("sessions") : QStringLiteral("unreleased"))
                         .plays((id % 4) * 10));
    }
    return songs;
}

// Takes its list by value, so the caller's order is left as it was. It is used where two lists
// must hold the same songs but may order them differently, such as a shuffled queue and its page.
Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Reads the ids through rowCount() and data(), the way a view does, so it reports the rows a list
// offers. For a search with more matches than it draws, that is fewer than the songs the list can
// play.
Ids rowIds(const SongListModel &list) {
    Ids ids;
    for (int row = 0; row < list.rowCount(); ++row)
        ids.append(list.data(list.index(row), SongListModel::SongIdRole).toLongLong());
    return ids;
}

QVariant rowData(const SongListModel &list, int row, int role) {
    return list.data(list.index(row), role);
}

// "row role" for every row and role the spied dataChanged signals named, sorted.
QStringList told(const QSignalSpy &spy, const SongListModel &list) {
    // The model's own role names turn role numbers into readable text, so a failed comparison
    // prints "2 progress" instead of a bare number. The list passed in must be the one the spy
    // listens to, or the names would not fit.
    const auto names = list.roleNames();
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        const auto top = args.at(0).value<QModelIndex>(), bottom = args.at(1).value<QModelIndex>();
        const auto roles = args.at(2).value<QList<int>>();
        // The two indexes of dataChanged are both inclusive, so a signal from row 1 to row 3
        // yields three rows. A model that reports a wide range for the sake of one row therefore
        // fails the test.
        for (int row = top.row(); row <= bottom.row(); ++row) {
            // In Qt an empty role list means that all roles may have changed. It gets a word of
            // its own, so a signal without roles cannot pass for one that names the right role.
            if (roles.isEmpty()) out.append(QString::number(row) + QStringLiteral(" all"));
            for (int role : roles)
                out.append(QString::number(row) + QLatin1Char(' ') + QString::fromUtf8(names.value(role)));
        }
    }
    // Sorting makes the order of the signals irrelevant, but duplicates stay: a row told twice for
    // the same role gives two entries and fails the comparison. The sort is by text, so "10 x"
    // would come before "2 x" in a list of more than ten rows.
    out.sort();
    return out;
}

// Writes an entry as "key=label [icon]", with " !" after a destructive one, for example
// "removeDownload=remove download [trash] !". A divider is written as its key alone, so its label
// and icon are not compared.
QStringList describe(const QList<browse::MenuEntry> &menu) {
    QStringList out;
    for (const auto &entry : menu)
        out.append(entry.key == QLatin1String("divider")
                       ? entry.key
                       : entry.key + QLatin1Char('=') + entry.label + QStringLiteral(" [") + entry.icon +
                             QLatin1Char(']') + (entry.destructive ? QStringLiteral(" !") : QString()));
    return out;
}

// The entry that lifts the era filter has an empty key, so it comes out as "|all eras"; the others
// read like "Delta|Delta · 1".
QStringList describe(const QList<browse::EraEntry> &menu) {
    QStringList out;
    for (const auto &entry : menu)
        out.append(entry.key + QLatin1Char('|') + entry.label);
    return out;
}

// Joins the chosen fields of each map with a bar, in the order asked for. A field the map does not
// hold gives an empty part and no error, and a bool is written "true" or "false", as in
// "newest|newest|true".
QStringList describe(const QVariantList &maps, const QStringList &fields) {
    QStringList out;
    for (const QVariant &entry : maps) {
        QStringList parts;
        for (const QString &field : fields)
            parts.append(entry.toMap().value(field).toString());
        out.append(parts.join(QLatin1Char('|')));
    }
    return out;
}

// Works for the page, home and search models alike, since it needs only the two setters. The model
// gets plain pointers while the rig keeps ownership, so a test declares its Rig before its models:
// locals are destroyed in reverse order, and the models go first.
template <typename Model> void attach(Model &model, Rig &rig) {
    model.setStore(rig.store.get());
    model.setPlayer(rig.player.get());
}

// Does by hand what a QML scene does: the properties are set first and componentComplete() is
// called last, when the store, the player and the route are all there to build the rows from. The
// route may still change afterwards, as listPreferencesLastForTheRun() does with setRoute().
std::unique_ptr<TrackListModel> openPage(Rig &rig, const Route &route) {
    auto page = std::make_unique<TrackListModel>();
    attach(*page, rig);
    page->setRoute(route);
    page->componentComplete();
    return page;
}

// Gathers the home's lists so that a check can loop over them. The pointers belong to the home
// model and must not outlive it. A shelf added to HomeModel has to be added here too, or the model
// tester and the offline check will pass it by.
QList<SongListModel *> shelves(const HomeModel &home) {
    return {home.recent(),   home.uploads(),  home.popular(), home.singAlong(),
            home.sessions(), home.snippets(), home.random(),  home.top()};
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot of the same name, which then runs once for each row, with
// QFETCH naming the columns. Tests that need a store or player build their own Rig, so likes,
// downloads and the queue do not carry over from one test or row to the next.
class TestBrowse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the profile is in place by the time a test
    // passes VaultProfile::active() to a page or reads its era order.
    void initTestCase() { installProfile(); }

    // ---- rules ----

    void categoryMembership_data() {
        // Songs 2 and 4 carry a bracketed version in their titles, so "all" drops them and "misc"
        // gains them. Song 2 is then on two pages, since it keeps its place in "unreleased" as
        // well. Songs without a category, 6 and 9 to 12, are expected under "misc".
        QTest::addColumn<QString>("key");
        QTest::addColumn<Ids>("ids");
        QTest::newRow("all leaves bracketed versions out") << "all" << Ids{1, 3, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("misc takes them in") << "misc" << Ids{2, 4, 6, 9, 10, 11, 12};
        QTest::newRow("a version stays in its own category") << "unreleased" << Ids{1, 2};
        QTest::newRow("sessions") << "sessions" << Ids{5, 7};
    }
    void categoryMembership() {
        QFETCH(QString, key);
        QFETCH(Ids, ids);
        Rig rig(vault());
        // The positions from categoryPositions() index into the list they were computed from, so
        // the same list has to be used for both the call and the slice.
        const QList<Song> playable = rig.store->playableSongs();
        QCOMPARE(idsOf(SongSlice(playable, browse::categoryPositions(playable, key))), ids);
    }

    void visibleList_data() {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("era"); // empty: all eras
        QTest::addColumn<bool>("lyr");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<Ids>("ids");
        const QString none;
        const QString alpha = QStringLiteral("Alpha Beta");
        // The page lists the catalog backwards, so page order and catalog order differ.
        const Ids page{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
        QTest::newRow("nothing set keeps the page order") << "" << none << false << "default" << page;
        QTest::newRow("title") << "night" << none << false << "default" << Ids{2, 1};
        // Covers three steps at once: the spaces around the text are dropped, capitals match small
        // letters, and the accented letter matches the plain one.
        QTest::newRow("case and accents folded") << "  NÍGHT " << none << false << "default" << Ids{2, 1};
        QTest::newRow("punctuation only filters nothing") << " ?!.. -" << none << false << "default" << page;
        QTest::newRow("raw era text") << "deluxe" << none << false << "default" << Ids{5};
        // "AB" is an Alpha Beta song too, but its own era text does not say "alpha".
        QTest::newRow("era text as tagged, not the canonical era")
            << "alpha" << none << false << "default" << Ids{5, 2, 1};
        QTest::newRow("producer") << "kessler" << none << false << "default" << Ids{5, 3};
        QTest::newRow("era") << "" << alpha << false << "default" << Ids{5, 3, 2, 1};
        QTest::newRow("era then lyrics") << "" << alpha << true << "default" << Ids{5, 1};
        QTest::newRow("era, lyrics and text") << "night" << alpha << true << "default" << Ids{1};
        QTest::newRow("era no song has") << "" << QStringLiteral("Nowhere") << false << "default" << Ids{};
        // Song 5 leads with 70 plays. Songs 7, 3 and 1 tie at 50 and keep the order of the
        // backwards page, which shows that the sort is stable. Then come 8 with 20, 2 with 10 and
        // 4 with 5, and the rest follow down to 6, which sets no plays.
        QTest::newRow("most played, ties in page order")
            << "" << none << false << "plays" << Ids{5, 7, 3, 1, 8, 2, 4, 12, 11, 10, 9, 6};
        // Filtering alone would give 5, 3 in page order. The oldest-first sort turns that round,
        // because song 3 dates from 2019 and song 5 from 2021.
        QTest::newRow("sorted after filtering") << "kessler" << none << false << "oldest" << Ids{3, 5};
        QTest::newRow("lyrics, newest first") << "" << none << true << "newest" << Ids{5, 1, 4, 8};
    }
    void visibleList() {
        QFETCH(QString, q);
        QFETCH(QString, era);
        QFETCH(bool, lyr);
        QFETCH(QString, sort);
        QFETCH(Ids, ids);
        // Held in a local for the whole test, because the slices made from it are compared by the
        // address of their song data at the end.
        const QList<Song> catalog = vault();
        const SongSlice page = sliceOf(catalog, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
        const browse::ListFilter filter{q, era.isEmpty() ? std::nullopt : std::optional<QString>(era), lyr,
                                        Sort::fromRaw(sort, Sort::Default)};
        // Positions 11 down to 0 make the page read 12 to 1. The filter has to pick from that
        // slice and keep its order, not go back to the catalog order, unless a sort is asked for.
        const SongSlice visible = browse::visibleSongs(page, filter);
        QCOMPARE(idsOf(visible), ids);
        // Rows are positions into the page's list, never copies of its songs.
        QCOMPARE(visible.all().constData(), page.all().constData());
    }

    // The header over a filtered list counts what shows of the whole; the order alone and
    // a text of punctuation filter nothing, so the header keeps the page's own words.
    void shownSubtitle_data() {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("era");
        QTest::addColumn<bool>("lyr");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("subtitle");
        // The "all" page holds ten of the twelve songs, so every count in this table is out of
        // ten. That is why "night" finds one song here and two in visibleList(): the instrumental
        // version is not on this page.
        const QString all = QStringLiteral("10 tracks · every track but instrumental and vocal-only versions");
        QTest::newRow("nothing set") << "" << "" << false << "newest" << false << all;
        QTest::newRow("order only") << "" << "" << false << "plays" << false << all;
        QTest::newRow("punctuation only") << " ?! " << "" << false << "newest" << false << all;
        QTest::newRow("text") << "night" << "" << false << "newest" << true
                              << "1 of 10 tracks · every track but instrumental and vocal-only versions";
        // Of the four Alpha Beta songs the page lists 1, 3 and 5; song 2 is an instrumental
        // version, so three are counted.
        QTest::newRow("era") << "" << "Alpha Beta" << false << "newest" << true
                             << "3 of 10 tracks · every track but instrumental and vocal-only versions";
        // The producer text matches songs 3 and 5, but of the two only 5 has lyrics, which leaves
        // one. With two filters on, the header still gives a single count.
        QTest::newRow("text and lyrics") << "kessler" << "" << true << "newest" << true
                                         << "1 of 10 tracks · every track but instrumental and vocal-only versions";
        QTest::newRow("nothing left") << "zzz" << "" << false << "newest" << true
                                      << "0 of 10 tracks · every track but instrumental and vocal-only versions";
    }
    void shownSubtitle() {
        QFETCH(QString, q);
        QFETCH(QString, era);
        QFETCH(bool, lyr);
        QFETCH(QString, sort);
        QFETCH(bool, on);
        QFETCH(QString, subtitle);
        Rig rig(vault());
        const browse::ListPage page = browse::listPage(*rig.store, Route::cat(QStringLiteral("all")), VaultProfile::active());
        const browse::ListFilter filter{q, era.isEmpty() ? std::nullopt : std::optional<QString>(era), lyr,
                                        Sort::fromRaw(sort, Sort::Newest)};
        QCOMPARE(browse::filtersOn(filter), on);
        // The header function gets the number of shown songs and does not work it out itself, so
        // the caller must count with the same filter it passes to filtersOn(). A filter that is on
        // but removes nothing is a separate case from no filter at all.
        const qsizetype shown = browse::visibleSongs(page.songs, filter).size();
        QCOMPARE(browse::shownSubtitle(page, shown, browse::filtersOn(filter)), subtitle);
    }

    void eraMenuOrderAndCounts() {
        Rig rig(vault());
        const QList<Song> &catalog = rig.store->songs();
        // Outtakes has more songs on the page, Radio Rips more in the catalog; 6 has no era.
        const SongSlice page = sliceOf(catalog, {7, 8, 9, 6, 3, 2, 1, 5});
        const QStringList order = VaultProfile::active().eraOrder;
        // The page holds the ids 8, 9, 10, 7, 4, 3, 2 and 6. Eras in the profile's order come
        // first: Alpha Beta with 3 and 2, Gamma Rays with 4, which is tagged "Gamma", and Delta
        // with 7. The eras left over follow by their size in the catalog, so Radio Rips with three
        // songs precedes Outtakes with two, although the page counts are 1 and 2. Song 6 adds no
        // entry.
        QCOMPARE(describe(browse::eraMenu(page, rig.store->eras(), order)),
                 (QStringList{QStringLiteral("|all eras"), QStringLiteral("Alpha Beta|Alpha Beta · 2"),
                              QStringLiteral("Gamma Rays|Gamma Rays · 1"), QStringLiteral("Delta|Delta · 1"),
                              QStringLiteral("Radio Rips|Radio Rips · 1"),
                              QStringLiteral("Outtakes|Outtakes · 2")}));

        // A known era's name in other cases is that era: one entry, one count, and its page
        // lists no spelling that differs by case or punctuation alone.
        {
            // "DELTA" differs from the known name only by case and joins it, while "Delta demos"
            // has a further word and stays an era of its own. So one entry counts 2 and the other
            // 1, and the Delta page lists two songs.
            Rig spelled({Tune(1).era(QStringLiteral("Delta")), Tune(2).era(QStringLiteral("DELTA")),
                         Tune(3).era(QStringLiteral("Delta demos"))});
            QCOMPARE(describe(browse::eraMenu(sliceOf(spelled.store->songs(), {0, 1, 2}), spelled.store->eras(), order)),
                     (QStringList{QStringLiteral("|all eras"), QStringLiteral("Delta|Delta · 2"),
                                  QStringLiteral("Delta demos|Delta demos · 1")}));
            const browse::ListPage delta =
                browse::listPage(*spelled.store, Route::era(QStringLiteral("Delta")), VaultProfile::active());
            QCOMPARE(delta.songs.size(), 2);
            QVERIFY(!delta.subtitle.contains(QStringLiteral("also tagged")));
        }

        // An era the index does not know gets no entry.
        QHash<QString, EraInfo> eras = rig.store->eras();
        // The change is made on a copy of the index, so the store's own stays whole. Song 7 is
        // still on the page; it merely loses its menu entry, and the counts of the other eras do
        // not move.
        eras.remove(QStringLiteral("Delta"));
        QCOMPARE(describe(browse::eraMenu(page, eras, order)),
                 (QStringList{QStringLiteral("|all eras"), QStringLiteral("Alpha Beta|Alpha Beta · 2"),
                              QStringLiteral("Gamma Rays|Gamma Rays · 1"),
                              QStringLiteral("Radio Rips|Radio Rips · 1"),
                              QStringLiteral("Outtakes|Outtakes · 2")}));
    }

    void pages_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<Ids>("songs");
        QTest::addColumn<QString>("ctxKey");
        QTest::addColumn<QString>("defaultSort");
        QTest::addColumn<Ids>("mosaic");
        QTest::addColumn<QString>("removable");
        QTest::addColumn<QString>("emptyTitle");
        QTest::addColumn<QString>("emptyText");
        const QString nothing = QStringLiteral("nothing here yet");
        const QString tryOther = QStringLiteral("try another filter or search.");
        // The songs come in catalog order although the default sort is newest: listPage() names
        // the sort, and the order is applied later, when the rows are built. A category page has
        // no mosaic.
        QTest::newRow("category") << Route::cat(QStringLiteral("all")) << "all music"
                                  << "10 tracks · every track but instrumental and vocal-only versions"
                                  << Ids{1, 3, 5, 6, 7, 8, 9, 10, 11, 12} << "cat:all"
                                  << "newest" << Ids{} << "" << nothing << tryOther;
        QTest::newRow("misc category") << Route::cat(QStringLiteral("misc")) << "miscellaneous"
                                       << "7 tracks · masters, instrumentals, freestyles and more"
                                       << Ids{2, 4, 6, 9, 10, 11, 12} << "cat:misc"
                                       << "newest" << Ids{} << "" << nothing << tryOther;
        // The songs come by plays: 5 with 70, then 1 and 3 tied at 50 in catalog order, then 2
        // with 10. The subtitle leaves out "alpha beta", which differs from the era's name by case
        // alone, and lists the two spellings that really differ.
        QTest::newRow("era with years and other spellings")
            << Route::era(QStringLiteral("Alpha Beta")) << "Alpha Beta"
            << "4 tracks · 2011 · also tagged AB, Alpha Beta (Deluxe)" << Ids{5, 1, 3, 2}
            << "era:Alpha Beta"
            << "plays" << Ids{5, 1, 3, 2} << "" << nothing << tryOther;
        QTest::newRow("era with neither") << Route::era(QStringLiteral("Radio Rips")) << "Radio Rips"
                                          << "3 tracks" << Ids{12, 11, 10} << "era:Radio Rips"
                                          << "plays" << Ids{12, 11, 10} << "" << nothing << tryOther;
        // Of the seven stored ids 404 and 505 are unknown, so five songs are counted and listed in
        // the playlist's own order. The mosaic takes the first four of those five. The playlist's
        // id is also the page's removable value, which offers "remove from this playlist" in the
        // row menus.
        QTest::newRow("playlist counts the known songs")
            << Route::playlist(QStringLiteral("p1")) << "late set"
            << "5 tracks · created Nov 14, 2023" << Ids{7, 3, 1, 5, 9} << "pl:p1"
            << "default" << Ids{7, 3, 1, 5} << "p1"
            << "this playlist is empty"
            << "hold any track → add to playlist.";
        // The lengths 200 + 240 + 150 make 590 seconds, shown as 9 min: the text drops the 50
        // seconds left over and does not round up.
        QTest::newRow("liked, most recently liked first") << Route::liked() << "liked songs"
                                                          << "3 tracks · 9 min" << Ids{1, 5, 3} << "liked"
                                                          << "default" << Ids{1, 5, 3} << ""
                                                          << "songs you like will appear here"
                                                          << "tap the heart in now playing, or hold a track.";
        // Songs 4, 7 and 1 last 120 + 300 + 200 = 620 seconds, shown as 10 min. Song 7 was played
        // twice but counts once, in the list and in the length.
        QTest::newRow("recent, each song once") << Route::recent() << "recently played"
                                                << "3 tracks · 10 min" << Ids{4, 7, 1} << "recent"
                                                << "default" << Ids{4, 7, 1} << ""
                                                << "no plays yet"
                                                << "everything you listen to shows up here.";
        QTest::newRow("downloads size every record") << Route::downloads() << "downloads"
                                                     << "2 tracks · 12.5 MB" << Ids{5, 3} << "downloads"
                                                     << "default" << Ids{5, 3} << ""
                                                     << "no downloads yet"
                                                     << "hold any track → download to keep it on this computer.";
    }
    void pages() {
        QFETCH(Route, route);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(Ids, songs);
        QFETCH(QString, ctxKey);
        QFETCH(QString, defaultSort);
        QFETCH(Ids, mosaic);
        QFETCH(QString, removable);
        QFETCH(QString, emptyTitle);
        QFETCH(QString, emptyText);
        Rig rig(vault());
        // The library has to be in the store before listPage() runs, since the call works the page
        // out from the store as it stands and returns a finished result. TrackListModel is what
        // keeps a page up to date.
        rig.store->setLib(pagesLibrary());
        const browse::ListPage page = browse::listPage(*rig.store, route, VaultProfile::active());
        QVERIFY(!page.missing);
        QCOMPARE(page.title, title);
        QCOMPARE(page.subtitle, subtitle);
        QCOMPARE(idsOf(page.songs), songs);
        QCOMPARE(page.ctxKey, ctxKey);
        QCOMPARE(page.defaultSort.rawValue(), defaultSort);
        QCOMPARE(page.mosaic, mosaic);
        QCOMPARE(page.removable, removable);
        // Playlists alone have a menu of their own, so the expected value comes from the route and
        // needs no column in the table.
        QCOMPARE(page.hasPlaylistMenu, route.kind == Route::Kind::Playlist);
        QCOMPARE(page.emptyTitle, emptyTitle);
        QCOMPARE(page.emptyText, emptyText);
    }

    void pagesWithNothingToShow_data() {
        // An empty page is not a missing one: the route leads to a real list that has no songs to
        // show. The size and the total length leave the subtitle when there is nothing to sum,
        // while the playlist's date stays, as it does not depend on the songs.
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no downloads: no size") << Route::downloads() << "0 tracks";
        QTest::newRow("no likes: no length") << Route::liked() << "0 tracks";
        QTest::newRow("no plays") << Route::recent() << "0 tracks";
        QTest::newRow("every song gone from the catalog")
            << Route::playlist(QStringLiteral("gone")) << "0 tracks · created Nov 14, 2023";
        QTest::newRow("offline without downloads")
            << Route::cat(QStringLiteral("all"))
            << "0 tracks · every track but instrumental and vocal-only versions";
    }
    void pagesWithNothingToShow() {
        QFETCH(Route, route);
        QFETCH(QString, subtitle);
        Rig rig(vault());
        Library lib;
        lib.playlists = {
            Playlist{QStringLiteral("gone"), QStringLiteral("old"), {404, 505}, playlistCreated}};
        rig.store->setLib(lib);
        // Turned on for every row of the table, not just the one that names it. The library has no
        // downloads, so the category page comes out empty even though the catalog holds twelve
        // songs.
        rig.store->setOfflineOnly(true);
        const browse::ListPage page = browse::listPage(*rig.store, route, VaultProfile::active());
        QVERIFY(!page.missing);
        QCOMPARE(page.subtitle, subtitle);
        QVERIFY(page.songs.isEmpty());
        QVERIFY(page.mosaic.isEmpty());
    }

    // Offline, with 3 and 5 (and 777, gone from the catalog) downloaded: every page lists and
    // counts only those, as the category pages, the search and the home screen do.
    void offlinePagesListOnlyWhatIsOnThisComputer_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<Ids>("songs");
        QTest::newRow("category") << Route::cat(QStringLiteral("all"))
                                  << "2 tracks · every track but instrumental and vocal-only versions"
                                  << Ids{3, 5};
        // Both spellings stay in the subtitle because the two downloaded songs bear them: 3 is
        // tagged "AB" and 5 "Alpha Beta (Deluxe)". The order is by plays, 70 before 50.
        QTest::newRow("era, its spellings among them")
            << Route::era(QStringLiteral("Alpha Beta"))
            << "2 tracks · 2011 · also tagged AB, Alpha Beta (Deluxe)" << Ids{5, 3};
        QTest::newRow("era with nothing here")
            << Route::era(QStringLiteral("Radio Rips")) << "0 tracks" << Ids{};
        // Song 4 is the one song of this era and is tagged "Gamma". It is not downloaded, so the
        // subtitle must not mention its spelling either.
        QTest::newRow("era whose other spelling is not here")
            << Route::era(QStringLiteral("Gamma Rays")) << "0 tracks" << Ids{};
        QTest::newRow("playlist") << Route::playlist(QStringLiteral("p1"))
                                  << "2 tracks · created Nov 14, 2023" << Ids{3, 5};
        QTest::newRow("liked") << Route::liked() << QStringLiteral("2 tracks · ") + durationText(240 + 150)
                               << Ids{5, 3};
        QTest::newRow("recent: none of it here") << Route::recent() << "0 tracks" << Ids{};
        // Going offline changes nothing here: the page lists the same two songs, and the size
        // still includes the record for 777.
        QTest::newRow("downloads") << Route::downloads() << "2 tracks · 12.5 MB" << Ids{5, 3};
    }
    void offlinePagesListOnlyWhatIsOnThisComputer() {
        QFETCH(Route, route);
        QFETCH(QString, subtitle);
        QFETCH(Ids, songs);
        Rig rig(vault());
        rig.store->setLib(pagesLibrary());
        rig.store->setOfflineOnly(true);
        const browse::ListPage page = browse::listPage(*rig.store, route, VaultProfile::active());
        QVERIFY(!page.missing);
        QCOMPARE(page.subtitle, subtitle);
        QCOMPARE(idsOf(page.songs), songs);
        // The mosaic shows the first four songs of the offline list, so it cannot show a song that
        // is not on this computer. Category pages are left out, since they have no mosaic.
        if (route.kind != Route::Kind::Cat) QCOMPARE(page.mosaic, songs.mid(0, 4));
        QVERIFY2(page.followsLibrary, "a download added or removed changes the page");

        // What a row, "play" and "shuffle" start is the page's own list.
        const auto model = openPage(rig, route);
        // The model applies the page's default sort, which listPage() does not. On the category
        // page the rows read 5, 3 for newest first while the slice reads 3, 5, so just the set of
        // songs is compared.
        QCOMPARE(sorted(rowIds(*model->rows())), sorted(songs)); // in the page's own order
        // The shuffled queue has no order to rely on, hence the sorting in the check after it. On
        // the pages without songs the queue is expected to stay empty.
        model->rows()->playAll(true);
        QCOMPARE(sorted(rig.player->queue()), sorted(songs));
    }

    void offlineEraPageFollowsTheDownloads() {
        Rig rig(vault());
        rig.store->setLib(pagesLibrary());
        // One page object stays open through the whole test and is never rebuilt by hand, so each
        // later check shows that the model reacted to the store by itself.
        const auto page = openPage(rig, Route::era(QStringLiteral("Alpha Beta")));
        QCOMPARE(rowIds(*page->rows()), (Ids{5, 1, 3, 2}));
        rig.store->setOfflineOnly(true);
        QCOMPARE(rowIds(*page->rows()), (Ids{5, 3}));
        // The era filter of a list holding all of the era's songs here counts as its page does.
        const auto all = openPage(rig, Route::cat(QStringLiteral("all")));
        QVERIFY(
            describe(all->eraMenu(), {QStringLiteral("label")}).contains(QStringLiteral("Alpha Beta · 2")));
        QVERIFY(page->subtitle().startsWith(QStringLiteral("2 tracks")));
        // Song 5 was the last downloaded one tagged "Alpha Beta (Deluxe)". Removing it shortens
        // the list, drops that spelling from the subtitle and turns "tracks" into "track".
        rig.store->removeDownload(5);
        QCOMPARE(rowIds(*page->rows()), Ids{3});
        QCOMPARE(page->subtitle(), QStringLiteral("1 track · 2011 · also tagged AB"));
        rig.store->setOfflineOnly(false);
        QCOMPARE(rowIds(*page->rows()), (Ids{5, 1, 3, 2}));
    }

    void pagesThatLeadNowhere_data() {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::newRow("unknown era") << Route::era(QStringLiteral("Nowhere")) << "square.3.layers.3d"
                                     << "unknown era";
        QTest::newRow("deleted playlist") << Route::playlist(QStringLiteral("p9")) << "music.note"
                                          << "playlist not found";
    }
    void pagesThatLeadNowhere() {
        QFETCH(Route, route);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        Rig rig(vault());
        rig.store->setLib(pagesLibrary());
        const auto page = openPage(rig, route);
        // A route to something unknown still gives a usable model: it says it is missing, brings
        // an icon and a title to show, and has no rows.
        QVERIFY(page->missing());
        QCOMPARE(page->missingIcon(), icon);
        QCOMPARE(page->missingTitle(), title);
        QCOMPARE(page->rows()->rowCount(), 0);
    }

    void songMenus_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("player"); // "", "playing", "paused"
        QTest::addColumn<bool>("liked");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<QString>("removable");
        QTest::addColumn<QStringList>("entries");
        // Each constant is one entry as describe() writes it, so the table spells out which
        // entries show and in what order. "play" and "pause" share the key "play", and "download"
        // and "downloading…" share "download": the state changes the label, and the action
        // triggered keeps its key.
        const QString play = QStringLiteral("play=play [play]"), pause = QStringLiteral("play=pause [pause]"),
                      next = QStringLiteral("playNext=play next [text.line.first.and.arrowtriangle.forward]"),
                      add = QStringLiteral("addToQueue=add to queue [text.badge.plus]"),
                      view = QStringLiteral("viewQueue=view queue [list.bullet]"),
                      div = QStringLiteral("divider"),
                      like = QStringLiteral("like=save to liked songs [heart]"),
                      unlike = QStringLiteral("like=remove from liked songs [heart.slash]"),
                      toList = QStringLiteral("addToPlaylist=add to playlist [plus]"),
                      fromList =
                          QStringLiteral("removeFromPlaylist=remove from this playlist [minus.circle] !"),
                      download = QStringLiteral("download=download [arrow.down.circle]"),
                      downloading = QStringLiteral("download=downloading… [arrow.down.circle]"),
                      removeDownload = QStringLiteral("removeDownload=remove download [trash] !"),
                      era = QStringLiteral("goToEra=go to era · Alpha Beta [square.3.layers.3d]"),
                      details = QStringLiteral("details=track details [info.circle]"),
                      share = QStringLiteral("share=share [square.and.arrow.up]");
        QTest::newRow("plain") << qint64(1) << "" << false << false << false << ""
                               << QStringList{play,     next, add, div,     like, toList,
                                              download, div,  era, details, share};
        QTest::newRow("liked and downloaded")
            << qint64(1) << "" << true << true << false << ""
            << QStringList{play, next, add, div, unlike, toList, removeDownload, div, era, details, share};
        QTest::newRow("downloading") << qint64(1) << "" << false << false << true << ""
                                     << QStringList{play,        next, add, div,     like, toList,
                                                    downloading, div,  era, details, share};
        // "view queue" is added only for the song the player holds, whether it is playing or
        // paused. Pausing brings back the "play" label but leaves that entry in place.
        QTest::newRow("current and playing")
            << qint64(1) << "playing" << false << false << false << ""
            << QStringList{pause, next, add, view, div, like, toList, download, div, era, details, share};
        QTest::newRow("current, paused")
            << qint64(1) << "paused" << false << false << false << ""
            << QStringList{play, next, add, view, div, like, toList, download, div, era, details, share};
        QTest::newRow("on a playlist page")
            << qint64(1) << "" << false << false << false << "p1"
            << QStringList{play, next, add, div, like, toList, fromList, download, div, era, details, share};
        QTest::newRow("no era") << qint64(2) << "" << false << false << false << ""
                                << QStringList{play,   next,     add, div,     like,
                                               toList, download, div, details, share};
        QTest::newRow("era the index does not know")
            << qint64(50) << "" << false << false << false << ""
            << QStringList{play, next, add, div, like, toList, download, div, details, share};
        // The path of song 3 is not a valid address, so "share" is left out and "details" ends the
        // menu. Playing and downloading are still offered.
        QTest::newRow("no audio address")
            << qint64(3) << "" << false << false << false << ""
            << QStringList{play,     next, add,
                           div,      like, toList,
                           download, div,  QStringLiteral("goToEra=go to era · Delta [square.3.layers.3d]"),
                           details};
    }
    void songMenus() {
        QFETCH(qint64, id);
        QFETCH(QString, player);
        QFETCH(bool, liked);
        QFETCH(bool, downloaded);
        QFETCH(bool, downloading);
        QFETCH(QString, removable);
        QFETCH(QStringList, entries);
        Rig rig({Tune(1).era(QStringLiteral("Alpha Beta")), Tune(2),
                 Tune(3).era(QStringLiteral("Delta")).path(QStringLiteral("http://[x"))});
        Library lib;
        if (liked) lib.likes = {id};
        if (downloaded)
            lib.downloads.insert(songKey(id), DownloadInfo{QStringLiteral("downloads/1.mp3"), 1, 10});
        rig.store->setLib(lib);
        // A download under way is known only by its progress; the library gets its record when the
        // download is finished. The two flags therefore prepare different parts of the store.
        if (downloading) rig.store->setDownloadProgress(id, 0.4);
        // A song the catalog dropped, still shown where it was playing.
        const Song *inCatalog = rig.store->byId().find(id);
        // Id 50 is not in the catalog, so the song is made here with an era the index does not
        // know. That shows that the menu takes the song it is given and does not need to find it
        // in the store.
        const Song song = inCatalog ? *inCatalog : Song(Tune(id).era(QStringLiteral("Nowhere")));
        if (!player.isEmpty()) {
            // The song is played as a list of one, then the audio player's status is set by hand,
            // because the menu's first entry depends on that status. The paused case passes
            // through Playing first, as real playback would.
            rig.player->play({song}, 0, QStringLiteral("list"));
            rig.av.setStatus(Status::Playing);
            if (player == QLatin1String("paused")) rig.av.setStatus(Status::Paused);
        }
        QCOMPARE(describe(browse::songMenu(*rig.store, *rig.player, song, removable)), entries);
    }

    void rowTexts() {
        // Rows name the era as the app does; a text no known era claims shows as it is.
        const Song tagged = Tune(1).era(QStringLiteral("Alpha Beta (Deluxe)"));
        // The base song's artist is "someone". The deluxe spelling and "AB" both become the era's
        // own name; capitals and outer spaces are evened out in the cases below, and a song
        // without an era shows the artist alone, with no dot left behind.
        QCOMPARE(browse::subLine(tagged), QStringLiteral("someone · Alpha Beta"));
        QCOMPARE(browse::subLine(Tune(4).era(QStringLiteral("AB"))), QStringLiteral("someone · Alpha Beta"));
        QCOMPARE(browse::subLine(Tune(5).era(QStringLiteral("GAMMA RAYS"))), QStringLiteral("someone · Gamma Rays"));
        QCOMPARE(browse::subLine(Tune(6).era(QStringLiteral(" Radio Rips "))), QStringLiteral("someone · Radio Rips"));
        QCOMPARE(browse::subLine(Tune(2)), QStringLiteral("someone"));
        QCOMPARE(browse::subLine(Tune(3).era(QString())), QStringLiteral("someone"));
        QCOMPARE(browse::playsLine(12, QStringLiteral("someone")), QStringLiteral("12 plays · someone"));
        QCOMPARE(browse::playsLine(1234, QStringLiteral("x")), QStringLiteral("1234 plays · x"));
    }

    void fileSizes_data() {
        // Units step by 1000, not 1024. Kilobytes are shown whole, megabytes with up to one
        // decimal and gigabytes with up to two, without trailing zeros. Rounding comes before the
        // unit is settled: 999'999 bytes would round to 1000 KB and so read 1 MB.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("kilobyte") << qint64(1000) << "1 KB";
        QTest::newRow("whole kilobytes") << qint64(12'345) << "12 KB";
        QTest::newRow("rounds up into megabytes") << qint64(999'999) << "1 MB";
        QTest::newRow("a tenth of a megabyte") << qint64(12'400'000) << "12.4 MB";
        QTest::newRow("no trailing zero") << qint64(12'000'000) << "12 MB";
        QTest::newRow("hundredths of a gigabyte") << qint64(1'234'567'890) << "1.23 GB";
        QTest::newRow("terabytes") << qint64(2'000'000'000'000) << "2 TB";
    }
    void fileSizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(browse::fileSizeText(bytes), text);
    }

    // ---- song lists ----

    void tappingARowPlaysItsListAndTheCurrentRowPausesAndResumes() {
        Rig rig(fixture::songs(1, 5));
        SongListModel list(rig.store.get(), rig.player.get());
        // The list gets its songs together with the label the player shows for the queue. A tap
        // hands over the whole list with the row as the index, so row 2 starts song 3 and the
        // queue holds all five.
        list.setSongs(rig.store->songs(), {QStringLiteral("era one"), QStringLiteral("era:one"), {}});

        list.play(2);
        QCOMPARE(rig.player->current()->id(), qint64(3));
        QCOMPARE(rig.player->queue(), (Ids{1, 2, 3, 4, 5}));
        QCOMPARE(rig.player->qIndex(), 2);
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("era one"));
        rig.av.setStatus(Status::Playing);
        // Cleared after the first tap, so the calls that loaded and started song 3 do not mix with
        // those of the next taps. The spy is created at this point for the same reason.
        rig.av.clearCalls();
        QSignalSpy queueChanged(rig.player.get(), &Player::queueChanged);

        list.play(2);
        QCOMPARE(rig.av.calls(), QStringList{QStringLiteral("pause")});
        rig.av.setStatus(Status::Paused);
        list.play(2);
        QCOMPARE(rig.av.calls(), (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
        // Tapping the current row must not build the queue again. Doing so would start the song
        // over instead of pausing it, and would throw away changes made to the queue.
        QCOMPARE(queueChanged.count(), 0);
        QCOMPARE(rig.player->qIndex(), 2);
        QCOMPARE(rig.player->current()->id(), qint64(3));

        rig.av.clearCalls();
        list.play(4);
        QCOMPARE(rig.player->current()->id(), qint64(5));
        QCOMPARE(rig.av.calls().first(), fixture::replaceOf(5));
    }

    void onlyTheOldAndNewCurrentRowsAreTold() {
        Rig rig(fixture::songs(1, 6));
        SongListModel list(rig.store.get(), rig.player.get());
        // Song 2 is listed twice: both of its rows change with it.
        list.setSongs(QList<Song>{fixture::song(1), fixture::song(2), fixture::song(3), fixture::song(2)},
                      {QStringLiteral("mix"), QStringLiteral("mix"), {}});
        // The tester watches the model's signals and checks the rules of Qt's item models after
        // each change; in QtTest mode a broken rule counts as a failure of this test. Both it and
        // the spy are attached after setSongs(), so filling the list is not counted.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        list.play(1);
        // A row is current because of its song, not its position: row 1 was tapped, and row 3
        // lights up with it. When song 1 follows, both rows are told again, as they go dark,
        // together with row 0.
        QCOMPARE(told(changed, list),
                 (QStringList{QStringLiteral("1 current"), QStringLiteral("3 current")}));
        QVERIFY(rowData(list, 3, SongListModel::CurrentRole).toBool());
        QVERIFY(!rowData(list, 0, SongListModel::CurrentRole).toBool());

        changed.clear();
        list.play(0);
        QCOMPARE(told(changed, list), (QStringList{QStringLiteral("0 current"), QStringLiteral("1 current"),
                                                   QStringLiteral("3 current")}));

        // A song the list does not show: only the row that stops being current.
        changed.clear();
        rig.player->play(fixture::songs(5, 6), 0, QStringLiteral("other"));
        QCOMPARE(told(changed, list), QStringList{QStringLiteral("0 current")});
        for (int row = 0; row < list.rowCount(); ++row)
            QVERIFY(!rowData(list, row, SongListModel::CurrentRole).toBool());
    }

    void onlyTheDownloadingRowIsTold() {
        Rig rig(fixture::songs(1, 6));
        SongListModel list(rig.store.get(), rig.player.get());
        list.setSongs(fixture::songs(1, 4), {QStringLiteral("mix"), QStringLiteral("mix"), {}});
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        rig.store->setDownloadProgress(3, 0.25);
        // Song 3 is on row 2, and only its progress role is named, so a view need not redraw the
        // name or the cover. A progress of -1 means that no download is running.
        QCOMPARE(told(changed, list), QStringList{QStringLiteral("2 progress")});
        QCOMPARE(rowData(list, 2, SongListModel::ProgressRole).toDouble(), 0.25);
        QCOMPARE(rowData(list, 1, SongListModel::ProgressRole).toDouble(), -1.0);

        changed.clear();
        rig.store->setDownloadProgress(3, 0.5);
        rig.store->setDownloadProgress(6, 0.1); // not in the list
        QCOMPARE(told(changed, list), QStringList{QStringLiteral("2 progress")});

        changed.clear();
        rig.store->downloadFinished(3, QStringLiteral("downloads/3.mp3"), 1000);
        // Finishing changes two roles together: the song counts as downloaded and its progress
        // returns to -1. Telling only one of them would leave the other drawn with its old value.
        QCOMPARE(told(changed, list),
                 (QStringList{QStringLiteral("2 downloaded"), QStringLiteral("2 progress")}));
        QVERIFY(rowData(list, 2, SongListModel::DownloadedRole).toBool());
        QCOMPARE(rowData(list, 2, SongListModel::ProgressRole).toDouble(), -1.0);
        QVERIFY(!rowData(list, 3, SongListModel::DownloadedRole).toBool());
    }

    // A list on screen while a sync brings songs, and while the home is looked at and left:
    // only the rows whose mark changes are told, a song listed twice on both its rows.
    void onlyTheRowsWhoseNewMarkFlipsAreTold() {
        Rig rig(fixture::songs(1, 4));
        SongListModel list(rig.store.get(), rig.player.get());
        // The list shows songs 5 and 6 before the catalog has them. When applyCatalog() brings
        // them in they count as new, so rows 0, 1 and 4 change, while songs 1 and 2, known from
        // the start, stay unmarked.
        const QList<Song> shown{fixture::song(5), fixture::song(6), fixture::song(1), fixture::song(2),
                                fixture::song(5)};
        list.setSongs(shown, {QStringLiteral("mix"), QStringLiteral("mix"), {}});
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        rig.store->applyCatalog(fixture::songs(1, 6), rig.clock.now());
        QCOMPARE(told(changed, list), (QStringList{QStringLiteral("0 newMark"), QStringLiteral("1 newMark"),
                                                   QStringLiteral("4 newMark")}));
        for (int row = 0; row < list.rowCount(); ++row)
            QCOMPARE(rowData(list, row, SongListModel::NewRole).toBool(), row == 0 || row == 1 || row == 4);

        // A look tells nothing until the home is left.
        changed.clear();
        WhatsNew &news = rig.store->whatsNew();
        // A look counts once the home has been in view for lookSeconds, measured on the rig's
        // clock, so the test advances the clock and does not wait. The marks stay while the home
        // is on screen and go when it is left.
        news.setHomeInView(true);
        rig.clock.advance(WhatsNew::lookSeconds);
        QCOMPARE(told(changed, list), QStringList{});
        news.setHomeInView(false);
        QCOMPARE(told(changed, list), (QStringList{QStringLiteral("0 newMark"), QStringLiteral("1 newMark"),
                                                   QStringLiteral("4 newMark")}));
        for (int row = 0; row < list.rowCount(); ++row)
            QVERIFY(!rowData(list, row, SongListModel::NewRole).toBool());
    }

    void everyListPassesTheModelTester() {
        Rig rig(vault());
        rig.store->setLib(pagesLibrary());
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        std::vector<std::unique_ptr<TrackListModel>> pages;
        // The order of these routes matters below: front() is the "all" page and at(2) the Alpha
        // Beta era page. Two routes that lead nowhere are included, so empty, missing pages are
        // checked as well.
        for (const Route &route :
             {Route::cat(QStringLiteral("all")), Route::cat(QStringLiteral("misc")),
              Route::era(QStringLiteral("Alpha Beta")), Route::era(QStringLiteral("Nowhere")),
              Route::playlist(QStringLiteral("p1")), Route::playlist(QStringLiteral("p9")), Route::liked(),
              Route::recent(), Route::downloads()}) {
            pages.push_back(openPage(rig, route));
            testers.push_back(std::make_unique<QAbstractItemModelTester>(pages.back()->rows(), Mode::QtTest));
        }
        HomeModel home;
        attach(home, rig);
        home.componentComplete();
        for (SongListModel *shelf : shelves(home))
            testers.push_back(std::make_unique<QAbstractItemModelTester>(shelf, Mode::QtTest));
        SearchModel search;
        attach(search, rig);
        search.componentComplete();
        testers.push_back(std::make_unique<QAbstractItemModelTester>(search.results(), Mode::QtTest));

        // From here on the steps are chosen for the changes they cause, not for their results:
        // rows reset, roles change, filters and sorts switch while the testers watch every list.
        // Few of them have a check of their own, since a broken model rule is reported by the
        // testers.
        search.setQ(QStringLiteral("night"));
        QCOMPARE(rowIds(*search.results()).size(), 2);
        pages.front()->rows()->play(0);
        rig.av.setStatus(Status::Playing);
        rig.player->next();
        rig.store->setDownloadProgress(7, 0.3);
        rig.store->downloadFinished(7, QStringLiteral("downloads/7.mp3"), 10);
        rig.store->toggleLike(7);
        rig.store->removeFromPlaylist(QStringLiteral("p1"), 3);
        pages.front()->setQ(QStringLiteral("night"));
        pages.front()->setEra(QStringLiteral("Alpha Beta"));
        pages.front()->setLyr(true);
        pages.front()->setSortRaw(QStringLiteral("az"));
        pages.front()->setQ(QString());
        // Taking position 2 out removes song 3 from the catalog while pages, shelves and the
        // search are all showing. The last check finds the era page without it, still ordered by
        // plays.
        QList<Song> fewer = vault();
        fewer.removeAt(2);
        rig.store->applyCatalog(fewer, rig.clock.now());
        rig.store->setOfflineOnly(true);
        rig.store->setOfflineOnly(false);
        search.setQ(QString());
        QVERIFY(search.browsing());
        QCOMPARE(search.results()->rowCount(), 0);
        QCOMPARE(rowIds(*pages.at(2)->rows()), (Ids{5, 1, 2})); // the era page without song 3
    }

    void aCatalogReplacementResetsTheListOnce() {
        Rig rig(vault());
        const auto page = openPage(rig, Route::cat(QStringLiteral("all")));
        // The page would start with newest first. The default order follows the catalog instead,
        // so the song put at the front of the catalog is expected on the first row.
        page->setSortRaw(QStringLiteral("default"));
        SongListModel *rows = page->rows();
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);

        QList<Song> grown = vault();
        grown.prepend(Tune(13, QStringLiteral("Fresh Upload")));
        rig.store->applyCatalog(grown, rig.clock.now());
        // A replaced catalog affects the songs, the eras and the marks, yet the list has to
        // rebuild once. More resets would make a view lose its scroll position and rebuild its
        // rows again for nothing.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rowIds(*rows), (Ids{13, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12}));

        // The same songs with new fields: the rows show them.
        resets.clear();
        // After the prepend, position n of the list holds song n, so this replaces song 7. On the
        // page songs 2 and 4 are left out, which puts it on row 5, after 13, 1, 3, 5 and 6.
        grown[7] = Tune(7, QStringLiteral("Harbour Lights")).cat(QStringLiteral("sessions")).plays(51);
        rig.store->applyCatalog(grown, rig.clock.now());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rowData(*rows, 5, SongListModel::NameRole).toString(), QStringLiteral("Harbour Lights"));

        // Nothing new: nothing redrawn.
        resets.clear();
        rig.store->applyCatalog(grown, rig.clock.now());
        QCOMPARE(resets.count(), 0);
    }

    // ---- track list pages ----

    void listPreferencesLastForTheRun() {
        Rig rig(vault());
        {
            // The inner block destroys the first page before the second is opened, so the text and
            // order the second one finds cannot come from the page object. They are kept for each
            // list, which is why "misc" starts out untouched.
            const auto all = openPage(rig, Route::cat(QStringLiteral("all")));
            QCOMPARE(all->sortRaw(), QStringLiteral("newest"));
            all->setQ(QStringLiteral("night"));
            all->setSortRaw(QStringLiteral("oldest"));
        }
        const auto again = openPage(rig, Route::cat(QStringLiteral("all")));
        QCOMPARE(again->q(), QStringLiteral("night"));
        QCOMPARE(again->sortRaw(), QStringLiteral("oldest"));
        QCOMPARE(again->sortButtonText(), QStringLiteral("oldest"));
        QCOMPARE(rowIds(*again->rows()), Ids{1});

        const auto misc = openPage(rig, Route::cat(QStringLiteral("misc")));
        QCOMPARE(misc->q(), QString());
        QCOMPARE(misc->sortRaw(), QStringLiteral("newest"));
        // The button text is empty while the order is the list's own default, so a button with
        // text always means a chosen order. Here "newest" is the default; on an era page it is
        // "plays".
        QCOMPARE(misc->sortButtonText(), QString());
        QCOMPARE(misc->rows()->rowCount(), 7);

        // One page moved to another list takes that list's state, and back.
        again->setRoute(Route::cat(QStringLiteral("sessions")));
        QCOMPARE(again->q(), QString());
        QCOMPARE(rowIds(*again->rows()), (Ids{7, 5}));
        again->setRoute(Route::cat(QStringLiteral("all")));
        QCOMPARE(again->q(), QStringLiteral("night"));
        QCOMPARE(again->sortRaw(), QStringLiteral("oldest"));
    }

    void eraPageSortButtonAndMenu() {
        Rig rig(vault());
        const auto page = openPage(rig, Route::era(QStringLiteral("Alpha Beta")));
        QCOMPARE(page->sortRaw(), QStringLiteral("plays"));
        QCOMPARE(page->sortButtonText(), QString());
        page->setSortRaw(QStringLiteral("newest"));
        QCOMPARE(page->sortButtonText(), QStringLiteral("newest"));
        QCOMPARE(
            describe(page->sortMenu(),
                     {QStringLiteral("raw"), QStringLiteral("label"), QStringLiteral("checked")}),
            (QStringList{QStringLiteral("default|default order|false"), QStringLiteral("newest|newest|true"),
                         QStringLiteral("oldest|oldest|false"), QStringLiteral("az|title a–z|false"),
                         QStringLiteral("plays|most played|false"), QStringLiteral("longest|longest|false"),
                         QStringLiteral("shortest|shortest|false")}));
        // Newest first puts song 2 ahead of song 1 by a single day, and song 3 from 2019 last.
        QCOMPARE(rowIds(*page->rows()), (Ids{5, 2, 1, 3}));
        page->setSortRaw(QStringLiteral("plays"));
        QCOMPARE(page->sortButtonText(), QString());
    }

    void eraAndLyricsNarrowTheRowsButNotTheEraCounts() {
        Rig rig(vault());
        const auto page = openPage(rig, Route::cat(QStringLiteral("all")));
        const QStringList fields{QStringLiteral("key"), QStringLiteral("label"), QStringLiteral("checked")};
        const QStringList before = describe(page->eraMenu(), fields);
        QCOMPARE(before.value(1), QStringLiteral("Alpha Beta|Alpha Beta · 3|false"));

        page->setEra(QStringLiteral("Alpha Beta"));
        page->setLyr(true);
        QCOMPARE(rowIds(*page->rows()), (Ids{5, 1}));
        QStringList after = describe(page->eraMenu(), fields);
        QCOMPARE(after.value(0), QStringLiteral("|all eras|false"));
        // The count stays 3 while two rows are shown: the menu counts over the page's songs before
        // any filter, so the user sees what each other era would give. Only the checked mark
        // moves.
        QCOMPARE(after.value(1), QStringLiteral("Alpha Beta|Alpha Beta · 3|true"));
        // The two entries whose mark changed have been checked already. Putting the old texts back
        // lets one comparison prove that the rest of the menu is the same as before.
        after[0] = before.value(0);
        after[1] = before.value(1);
        QCOMPARE(after, before);

        // A row plays the list as shown, filtered and sorted.
        page->rows()->play(1);
        QCOMPARE(rig.player->queue(), (Ids{5, 1}));
        QCOMPARE(rig.player->qIndex(), 1);
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("all music"));
    }

    // ---- search ----

    void searchResults_data() {
        QTest::addColumn<QString>("q");
        QTest::addColumn<bool>("browsing");
        QTest::addColumn<bool>("noResults");
        QTest::addColumn<QStringList>("eras");      // key|count
        QTest::addColumn<QStringList>("playlists"); // id|count
        // The expected chips, largest first: "Lost Tapes" belongs to Vault Era with ten songs,
        // then come Tape 9 down to Tape 3. Tape 2 and Tape 1 match as well but fall outside the
        // eight. QString::arg() fills both places of %1 with the same number.
        QStringList tapes{QStringLiteral("Vault Era|10")};
        for (int n = 9; n >= 3; --n)
            tapes.append(QStringLiteral("Tape %1|%1").arg(n));
        QTest::newRow("punctuation shows the browse grid")
            << " ?!. " << true << false << QStringList{} << QStringList{};
        QTest::newRow("ten eras match: the eight with most songs")
            << "tape" << false << false << tapes << QStringList{};
        QTest::newRow("another spelling of an era")
            << "lost" << false << false << QStringList{QStringLiteral("Vault Era|10")} << QStringList{};
        // A playlist counts what its page lists: 999 is gone from the catalog.
        QTest::newRow("seven playlists: the first six, no track")
            << "road mix" << false << true << QStringList{}
            << QStringList{QStringLiteral("r1|1"), QStringLiteral("r2|0"), QStringLiteral("r3|0"),
                           QStringLiteral("r4|0"), QStringLiteral("r5|0"), QStringLiteral("r6|0")};
        // noResults speaks of tracks alone. In the row before this one it is true although six
        // playlists are found; here nothing is found at all.
        QTest::newRow("nothing at all") << "zzz" << false << true << QStringList{} << QStringList{};
    }
    void searchResults() {
        QFETCH(QString, q);
        QFETCH(bool, browsing);
        QFETCH(bool, noResults);
        QFETCH(QStringList, eras);
        QFETCH(QStringList, playlists);
        QList<Song> catalog;
        qint64 id = 1;
        // Era "Tape n" gets n songs, so no two eras are equal in size and their order is fixed.
        // Ids run on across the loops, which makes id 1 the one song of "Tape 1" and gives
        // playlist r1 a known song.
        for (int n = 1; n <= 9; ++n)
            for (int k = 0; k < n; ++k)
                catalog.append(Tune(id++, QStringLiteral("cut")).era(QStringLiteral("Tape %1").arg(n)));
        for (int k = 0; k < 10; ++k)
            catalog.append(Tune(id++, QStringLiteral("cut")).era(QStringLiteral("Lost Tapes")));
        Rig rig(catalog);
        Library lib;
        const auto named = [](const QString &key, const QString &name, Ids songs = {}) {
            return Playlist{key, name, std::move(songs), playlistCreated};
        };
        // The names vary in case and use a hyphen once, and all of them match "road mix". "gym"
        // sits among them to show that the others keep their stored order around it, and r7 is the
        // seventh match, which is cut off.
        lib.playlists = {named(QStringLiteral("r1"), QStringLiteral("road mix 1"), {1, 999}),
                         named(QStringLiteral("r2"), QStringLiteral("Road Mix 2")),
                         named(QStringLiteral("g"), QStringLiteral("gym")),
                         named(QStringLiteral("r3"), QStringLiteral("road-mix 3")),
                         named(QStringLiteral("r4"), QStringLiteral("road mix 4")),
                         named(QStringLiteral("r5"), QStringLiteral("road mix 5")),
                         named(QStringLiteral("r6"), QStringLiteral("road mix 6")),
                         named(QStringLiteral("r7"), QStringLiteral("road mix 7"))};
        rig.store->setLib(lib);
        SearchModel search;
        attach(search, rig);
        search.componentComplete();
        search.setQ(q);
        QCOMPARE(search.browsing(), browsing);
        QCOMPARE(search.noResults(), noResults);
        // Rows are present exactly when neither flag is set: browsing shows the grid, noResults
        // the message.
        QCOMPARE(search.results()->rowCount() == 0, browsing || noResults);
        QCOMPARE(describe(search.eras(), {QStringLiteral("key"), QStringLiteral("count")}), eras);
        QCOMPARE(describe(search.playlists(), {QStringLiteral("id"), QStringLiteral("count")}), playlists);
    }

    void searchDrawsTwoHundredRowsAndPlaysThemAll() {
        QList<Song> catalog;
        for (qint64 id = 1; id <= 260; ++id)
            catalog.append(Tune(id, (id <= 250 ? QStringLiteral("echo ") : QStringLiteral("other ")) +
                                        QString::number(id)));
        Rig rig(catalog);
        SearchModel search;
        attach(search, rig);
        search.componentComplete();
        search.setQ(QStringLiteral("echo"));
        // Ids 1 to 250 match and 251 to 260 do not. The list offers 200 rows to a view but still
        // holds all 250 songs, which total() and songs() report.
        SongListModel &results = *search.results();
        QCOMPARE(results.rowCount(), 200);
        QCOMPARE(results.total(), 250);
        QCOMPARE(results.label(), QStringLiteral("search"));
        const SongSlice found = results.songs();
        QCOMPARE(idsOf(found), idsOf(rig.store->search(QStringLiteral("echo"))));

        // Row 199 is the last one drawn. The queue must still hold all 250 songs, so that next()
        // goes on to the song at 200, which has no row. A queue built from the drawn rows would
        // end here.
        results.play(199);
        QCOMPARE(rig.player->current()->id(), found.at(199).id());
        QCOMPARE(rig.player->queue(), idsOf(found));
        rig.player->next();
        QCOMPARE(rig.player->current()->id(), found.at(200).id());
        QCOMPARE(rig.av.calls().filter(QStringLiteral("replace")).last(),
                 fixture::replaceOf(found.at(200).id()));
    }

    void offlineSearchFollowsTheDownloads() {
        Rig rig(vault());
        Library lib;
        for (qint64 id : {1, 2})
            lib.downloads.insert(songKey(id),
                                 DownloadInfo{QStringLiteral("downloads/x.mp3"), double(id), 10});
        rig.store->setLib(lib);
        rig.store->setOfflineOnly(true);
        SearchModel search;
        attach(search, rig);
        search.componentComplete();
        search.setQ(QStringLiteral("night"));
        QCOMPARE(search.results()->rowCount(), 2);
        // The text is not set again, so the shorter result shows that the search model follows the
        // downloads by itself.
        rig.store->removeDownload(2);
        QCOMPARE(rowIds(*search.results()), Ids{1});

        // The chips count what their pages list; an era with nothing here is not offered.
        rig.store->createPlaylist(QStringLiteral("alphas"), {1, 3, 5});
        // Only song 1 is still downloaded, so both the era and the playlist count 1 while offline.
        // Back online the era counts 4, with the instrumental song 2 among them, and the playlist
        // counts its 3 songs.
        search.setQ(QStringLiteral("alpha"));
        QCOMPARE(describe(search.eras(), {QStringLiteral("key"), QStringLiteral("count")}),
                 QStringList{QStringLiteral("Alpha Beta|1")});
        QCOMPARE(describe(search.playlists(), {QStringLiteral("name"), QStringLiteral("count")}),
                 QStringList{QStringLiteral("alphas|1")});
        search.setQ(QStringLiteral("radio"));
        QVERIFY(search.eras().isEmpty());
        rig.store->setOfflineOnly(false);
        search.setQ(QStringLiteral("alpha"));
        QCOMPARE(describe(search.eras(), {QStringLiteral("key"), QStringLiteral("count")}),
                 QStringList{QStringLiteral("Alpha Beta|4")});
        QCOMPARE(describe(search.playlists(), {QStringLiteral("name"), QStringLiteral("count")}),
                 QStringList{QStringLiteral("alphas|3")});
    }

    // ---- home ----

    void homeShelves() {
        Rig rig(homeCatalog());
        Library lib;
        lib.playlists = {
            Playlist{QStringLiteral("a"), QStringLiteral("a"), {1, 404, 2, 3, 4, 5}, 1},
            Playlist{QStringLiteral("b"), QStringLiteral("b"), {404, 505}, 2},
        };
        // Five more playlists make seven in all, one more than the home shows, so the playlist
        // named 7 is expected to be missing.
        for (int n = 3; n <= 7; ++n)
            lib.playlists.append(Playlist{QString::number(n), QString::number(n), {}, 3});
        rig.store->setLib(lib);
        HomeModel home;
        attach(home, rig);
        home.componentComplete();

        QVERIFY(!home.empty());
        QVERIFY(!home.offline());
        // The uploads leave out 2 and 5 as instrumental versions and go on to 14 to fill twelve
        // places. The sessions shelf is filled with twelve odd ids and keeps 5.
        QCOMPARE(rowIds(*home.uploads()), (Ids{1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        QCOMPARE(rowIds(*home.sessions()), (Ids{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}));
        QCOMPARE(rowIds(*home.popular()), (Ids{3, 7, 11, 15, 19, 23, 27, 2, 6, 10, 14, 18}));
        QCOMPARE(home.uploads()->label(), QStringLiteral("recently uploaded"));
        QCOMPARE(home.random()->rowCount(), 30);
        QCOMPARE(describe(home.playlists(), {QStringLiteral("id"), QStringLiteral("name")}),
                 (QStringList{QStringLiteral("a|a"), QStringLiteral("b|b"), QStringLiteral("3|3"),
                              QStringLiteral("4|4"), QStringLiteral("5|5"), QStringLiteral("6|6")}));
        // The mosaic skips the unknown id 404 and takes the next known song, so it still has four
        // covers. Playlist b knows none of its songs and gets an empty one.
        QCOMPARE(home.playlists().at(0).toMap().value(QStringLiteral("mosaic")),
                 (QVariantList{qint64(1), qint64(2), qint64(3), qint64(4)}));
        QCOMPARE(home.playlists().at(1).toMap().value(QStringLiteral("mosaic")), QVariantList());

        // A recorded play redraws the history, not the shelves that stay the same.
        const Ids random = rowIds(*home.random());
        QSignalSpy popularReset(home.popular(), &QAbstractItemModel::modelReset);
        QSignalSpy randomReset(home.random(), &QAbstractItemModel::modelReset);
        rig.store->recordPlay(rig.store->songs().at(8));
        QCOMPARE(rowIds(*home.recent()), Ids{9});
        QCOMPARE(popularReset.count(), 0);
        QCOMPARE(randomReset.count(), 0);
        QCOMPARE(rowIds(*home.random()), random);
    }

    void homeRecent_data() {
        QTest::addColumn<Ids>("history"); // oldest first
        QTest::addColumn<Ids>("recent");
        // Read from the end, the history gives 20, 8, 12 and 3; the earlier plays of 8 and 3 are
        // passed over. A song's place is set by its latest play.
        QTest::newRow("four distinct songs") << Ids{3, 8, 3, 12, 8, 20} << Ids{20, 8, 12, 3};
        QTest::newRow("ten: the six most recent")
            << Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << Ids{10, 9, 8, 7, 6, 5};
        QTest::newRow("songs gone from the catalog skipped") << Ids{4, 999, 5} << Ids{5, 4};
    }
    void homeRecent() {
        QFETCH(Ids, history);
        QFETCH(Ids, recent);
        Rig rig(homeCatalog());
        Library lib;
        for (qint64 id : history)
            lib.history.append(HistoryEntry{id, double(lib.history.size())});
        rig.store->setLib(lib);
        HomeModel home;
        attach(home, rig);
        home.componentComplete();
        QCOMPARE(rowIds(*home.recent()), recent);
        QCOMPARE(home.recent()->label(), QStringLiteral("jump back in"));
    }

    void homeMostPlayed_data() {
        QTest::addColumn<QStringList>("counts"); // id:count
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("rows"); // id|rank|sub
        // The shelf needs at least three counted songs that are in the catalog. The second case
        // has three counts, but 999 is unknown, so it stays hidden despite having the most plays.
        QTest::newRow("two counted") << QStringList{QStringLiteral("5:3"), QStringLiteral("9:7")} << false
                                     << QStringList{};
        QTest::newRow("a counted song left the catalog")
            << QStringList{QStringLiteral("5:3"), QStringLiteral("9:7"), QStringLiteral("999:50")} << false
            << QStringList{};
        // Songs 2 and 9 both have 7 plays, so the smaller id ranks first, although 9 is listed
        // first in the input. Ties still get different ranks, 1 and 2.
        QTest::newRow("three counted, ties by id")
            << QStringList{QStringLiteral("5:3"), QStringLiteral("9:7"), QStringLiteral("2:7")} << true
            << QStringList{QStringLiteral("2|1|7 plays · someone"), QStringLiteral("9|2|7 plays · someone"),
                           QStringLiteral("5|3|3 plays · someone")};
        QStringList seven;
        for (int id = 1; id <= 7; ++id)
            seven.append(QStringLiteral("%1:%2").arg(id).arg(id * 100));
        QTest::newRow("seven counted: the first five")
            << seven << true
            << QStringList{
                   QStringLiteral("7|1|700 plays · someone"), QStringLiteral("6|2|600 plays · someone"),
                   QStringLiteral("5|3|500 plays · someone"), QStringLiteral("4|4|400 plays · someone"),
                   QStringLiteral("3|5|300 plays · someone")};
    }
    void homeMostPlayed() {
        QFETCH(QStringList, counts);
        QFETCH(bool, shown);
        QFETCH(QStringList, rows);
        QList<Song> catalog = homeCatalog();
        // Every song gets lyrics, so the missing mark on the ranking comes from that shelf itself.
        // The check on the uploads shelf confirms that the same songs do show the mark elsewhere.
        for (Song &song : catalog)
            song.setLyr(true);
        Rig rig(catalog);
        Library lib;
        for (const QString &entry : counts)
            lib.playCounts.insert(entry.section(QLatin1Char(':'), 0, 0),
                                  entry.section(QLatin1Char(':'), 1).toLongLong());
        rig.store->setLib(lib);
        HomeModel home;
        attach(home, rig);
        home.componentComplete();
        QCOMPARE(home.showTop(), shown);
        // When the shelf is not shown there are no rows to promise, so the table's empty list for
        // those cases is not compared.
        if (!shown) return;
        const SongListModel &top = *home.top();
        QStringList drawn;
        for (int row = 0; row < top.rowCount(); ++row)
            drawn.append(QStringList{rowData(top, row, SongListModel::SongIdRole).toString(),
                                     rowData(top, row, SongListModel::RankRole).toString(),
                                     rowData(top, row, SongListModel::SubRole).toString()}
                             .join(QLatin1Char('|')));
        QCOMPARE(drawn, rows);
        QCOMPARE(top.label(), QStringLiteral("your most played"));
        QCOMPARE(top.ctx(), QStringLiteral("top"));
        // The play counts stand where the lyrics mark would.
        for (int row = 0; row < top.rowCount(); ++row)
            QVERIFY(!rowData(top, row, SongListModel::LyricsMarkRole).toBool());
        QVERIFY(rowData(*home.uploads(), 0, SongListModel::LyricsMarkRole).toBool());
    }

    void offlineHomeShowsOnlyDownloads() {
        QList<Song> catalog = homeCatalog();
        // Position 3 is song 4. It becomes the only song with lyrics, the one the sing-along shelf
        // can show, and it stays unreleased and free of plays as before.
        catalog[3] = Tune(4, QStringLiteral("cut 4")).lyrics(true).cat(QStringLiteral("unreleased")).dur(60);
        Rig rig(catalog);
        HomeModel home;
        attach(home, rig);
        home.componentComplete();
        QCOMPARE(home.random()->rowCount(), 30);
        QCOMPARE(rowIds(*home.singAlong()), Ids{4});

        QSignalSpy changed(&home, &HomeModel::changed);
        rig.store->setOfflineOnly(true);
        QVERIFY(home.offline());
        // Nothing is downloaded yet, so offline mode empties the shelves while the catalog still
        // has thirty songs. The view learns of it through changed(), which may come more than
        // once.
        QVERIFY(home.empty());
        QVERIFY(changed.count() >= 1);
        for (SongListModel *shelf : shelves(home))
            QCOMPARE(shelf->rowCount(), 0);

        // Played before going offline: the history and the ranking offer only what is here.
        Library lib;
        for (qint64 id : {1, 2, 3, 4}) {
            // The counts fall as the ids rise: 9, 8, 7 and 6. With only 2 and 4 downloaded, the
            // history gives 4, 2 with the latest first, and the ranking 2, 4 with 8 plays before
            // 6.
            lib.history.append(HistoryEntry{id, double(id)});
            lib.playCounts.insert(songKey(id), 10 - id);
        }
        for (qint64 id : {2, 4})
            lib.downloads.insert(songKey(id),
                                 DownloadInfo{QStringLiteral("downloads/x.mp3"), double(id), 10});
        rig.store->setLib(lib);
        QVERIFY(!home.empty());
        QCOMPARE(rowIds(*home.recent()), (Ids{4, 2}));
        QCOMPARE(rowIds(*home.top()), (Ids{2, 4}));
        QCOMPARE(rowIds(*home.uploads()), Ids{4}); // 2 is an instrumental version
        QCOMPARE(rowIds(*home.popular()), (Ids{2, 4}));
        Ids random = rowIds(*home.random());
        std::sort(random.begin(), random.end());
        QCOMPARE(random, (Ids{2, 4}));
    }

    // ---- the song menu object ----

    void menuPlaysTheOneSongWithoutAList() {
        Rig rig(fixture::songs(1, 6));
        SongMenu menu;
        // The properties are set by name, as QML would set them. A misspelt name would not fail
        // here: Qt would add a dynamic property and the menu would never see the value.
        menu.setProperty("store", QVariant::fromValue(rig.store.get()));
        menu.setProperty("player", QVariant::fromValue(rig.player.get()));
        menu.setProperty("songId", qint64(4));
        menu.refresh();
        QCOMPARE(menu.entries().value(0).toMap().value(QStringLiteral("label")),
                 QVariant(QStringLiteral("play")));

        // Another queue is started first, so the check shows that "play" replaces it. With no list
        // behind the menu the queue becomes song 4 alone, and the context label is empty.
        rig.start(1, 3, 0);
        menu.trigger(QStringLiteral("play"));
        QCOMPARE(rig.player->current()->id(), qint64(4));
        QCOMPARE(rig.player->queue(), Ids{4});
        QCOMPARE(rig.player->ctxLabel(), QString());

        // From a list, the list plays from the menu's row.
        SongListModel list(rig.store.get(), rig.player.get());
        list.setSongs(fixture::songs(2, 5),
                      {QStringLiteral("late set"), QStringLiteral("pl:x"), QStringLiteral("x")});
        menu.setProperty("list", QVariant::fromValue(&list));
        menu.setProperty("row", 1);
        // The list and row now decide the song, not the id set earlier: row 1 of songs 2 to 5 is
        // song 3. The whole list becomes the queue, under the list's label.
        menu.trigger(QStringLiteral("play"));
        QCOMPARE(rig.player->current()->id(), qint64(3));
        QCOMPARE(rig.player->queue(), (Ids{2, 3, 4, 5}));
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("late set"));
    }

    void menuEntriesAct() {
        Rig rig(vault());
        rig.store->setLib(pagesLibrary());
        const auto page = openPage(rig, Route::playlist(QStringLiteral("p1")));
        UIState ui;
        QSignalSpy routes(&ui, &UIState::routeRequested);
        SongMenu menu;
        menu.setProperty("store", QVariant::fromValue(rig.store.get()));
        menu.setProperty("player", QVariant::fromValue(rig.player.get()));
        menu.setProperty("ui", QVariant::fromValue(&ui));
        menu.setProperty("list", QVariant::fromValue(page->rows()));
        menu.setProperty("row", 1); // song 3
        menu.refresh();
        rig.start(1, 2, 0);

        // "go to era" shows its page on the tabs: what is presented over them closes first.
        ui.setNowPlaying(true);
        ui.setDetailsSong(QVariantMap{{QStringLiteral("id"), 9}});
        // Triggered apart from the others, because "viewQueue" and "details" open the very things
        // this entry has to close. Song 3 is tagged "AB", so the route requested later on names
        // Alpha Beta, the era's own name.
        menu.trigger(QStringLiteral("goToEra"));
        QVERIFY(!ui.nowPlaying());
        QVERIFY(ui.detailsSong().isNull());
        for (const char *key : {"playNext", "addToQueue", "like", "addToPlaylist", "details", "viewQueue",
                                "removeDownload", "removeFromPlaylist"})
            menu.trigger(QString::fromLatin1(key));
        // The queue began as 1, 2 with song 1 current. "playNext" put 3 right after it and
        // "addToQueue" put 3 at the end, so the same song may stand in the queue twice.
        QCOMPARE(rig.player->queue(), (Ids{1, 3, 2, 3}));
        QCOMPARE(rig.store->lib().likes, (Ids{99, 1, 5})); // 3 was liked
        QCOMPARE(UIState::idsOf(ui.playlistPicker()).value_or(Ids{}), Ids{3});
        QCOMPARE(ui.detailsSong().toMap().value(QStringLiteral("id")).toLongLong(), qint64(3));
        QCOMPARE(routes.count(), 1);
        QCOMPARE(routes.at(0).at(0).value<Route>(), Route::era(QStringLiteral("Alpha Beta")));
        QVERIFY(ui.nowPlaying());
        QVERIFY(ui.queueSheet());
        QVERIFY(!rig.store->lib().downloads.contains(QStringLiteral("3")));
        // Only song 3 leaves the stored playlist. The unknown ids 404 and 505 stay in it, so these
        // songs would come back with a later catalog; the page's rows go on hiding them.
        QCOMPARE(rig.store->lib().playlists.at(0).songs, (Ids{7, 404, 505, 1, 5, 9}));
        QCOMPARE(rowIds(*page->rows()), (Ids{7, 1, 5, 9}));

        // The playlist page's own menu hands the playlist to the shell's prompts.
        page->renamePlaylist(&ui);
        QCOMPARE(UIState::playlistIdOf(ui.renamePlaylist()), QStringLiteral("p1"));
        page->deletePlaylist(&ui);
        QCOMPARE(UIState::playlistIdOf(ui.confirmDeletePlaylist()), QStringLiteral("p1"));
    }

    // A counted play moves the history's rows while a row's menu is open.
    void menuActsOnTheSongItWasOpenedFor() {
        Rig rig(vault());
        Library lib;
        lib.history = {{1, 1}, {3, 2}, {5, 3}};
        rig.store->setLib(lib);
        const auto recent = openPage(rig, Route::recent());
        QCOMPARE(rowIds(*recent->rows()), (Ids{5, 3, 1}));
        SongMenu menu;
        menu.setProperty("store", QVariant::fromValue(rig.store.get()));
        menu.setProperty("player", QVariant::fromValue(rig.player.get()));
        menu.setProperty("list", QVariant::fromValue(recent->rows()));
        menu.setProperty("row", 1);
        menu.refresh();

        // Song 7 takes the first row and pushes the others down, so row 1 now holds song 5 while
        // the menu was opened for song 3. Acting on the row number would like the wrong song.
        rig.store->recordPlay(*rig.store->byId().find(7));
        QCOMPARE(rowIds(*recent->rows()), (Ids{7, 5, 3, 1}));
        menu.trigger(QStringLiteral("like"));
        QCOMPARE(rig.store->lib().likes, Ids{3});
        menu.trigger(QStringLiteral("play"));
        QCOMPARE(rig.player->current()->id(), qint64(3));
        // The queue is the list as it stood when the menu was opened, so song 7 is not in it and
        // song 3 is still at the place the user saw.
        QCOMPARE(rig.player->queue(), (Ids{5, 3, 1}));
        QCOMPARE(rig.player->ctxLabel(), QStringLiteral("recently played"));
    }
};

// Expands to a main() that sets up the Qt application and runs the test class. The moc output has
// to be included after it, because a Q_OBJECT class defined in a source file is not reached
// through a header.
QTEST_MAIN(TestBrowse)
#include "test_browse.moc"
