#include "browsefixture.h"
#include "screens/browse/songlistmodel.h"
#include "screens/browse/songmenu.h"
#include "screens/browse/tracklistmodel.h"
#include "screens/browse/versionrules.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QThreadPool>

using namespace browsefixture;

namespace {

// A catalog whose families are ready: "Harbor" in twelve versions (ids 1..12), "Comet" alone.
QList<Song> harborCatalog() {
    QList<Song> songs;
    songs.append(Tune(1, QStringLiteral("Harbor")).cat(QStringLiteral("released")).era(QStringLiteral("AB")));
    for (qint64 id = 2; id <= 12; ++id)
        songs.append(
            Tune(id, QStringLiteral("Harbor (Take %1)").arg(id)).cat(QStringLiteral("sessions")).dur(95));
    songs.append(Tune(13, QStringLiteral("Comet")));
    return songs;
}

void waitForFamilies(AppStore &store) {
    QTRY_VERIFY(store.families().count() > 0);
}

QList<qint64> idsOfRows(const QList<browse::VersionRow> &rows) {
    QList<qint64> ids;
    for (const auto &row : rows)
        ids.append(row.id);
    return ids;
}

QStringList keysOf(const QVariantList &entries) {
    QStringList keys;
    for (const QVariant &entry : entries)
        keys.append(entry.toMap().value(QStringLiteral("key")).toString());
    return keys;
}

std::unique_ptr<TrackListModel> openPage(fixture::Rig &rig, const Route &route) {
    auto page = std::make_unique<TrackListModel>();
    page->setStore(rig.store.get());
    page->setPlayer(rig.player.get());
    page->setRoute(route);
    page->componentComplete();
    return page;
}

// "idxcount" per row of a list, "id" for a row of one song.
QString rowsOf(const SongListModel &rows) {
    QStringList out;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex at = rows.index(row);
        const int versions = rows.data(at, SongListModel::VersionsRole).toInt();
        const QString id = QString::number(rows.data(at, SongListModel::SongIdRole).toLongLong());
        out << (versions > 0 ? id + QStringLiteral("x") + QString::number(versions) : id);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestVersions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installProfile(); }

    void rowsTellTheVersionsApart() {
        fixture::Rig rig(harborCatalog());
        waitForFamilies(*rig.store);
        const Song harbor = rig.store->byId().value(1);
        const auto others = browse::versionRows(*rig.store, harbor, false, 3);
        QCOMPARE(others.size(), 11);
        QCOMPARE(others.at(0),
                 (browse::VersionRow{2, QStringLiteral("Harbor (Take 2)"), QStringLiteral("studio sessions"),
                                     QStringLiteral("1:35"), false}));
        QVERIFY(others.at(1).playing);
        const auto all = browse::versionRows(*rig.store, rig.store->byId().value(5), true);
        QCOMPARE(all.at(0),
                 (browse::VersionRow{1, QStringLiteral("Harbor"), QStringLiteral("released · alpha beta"),
                                     QStringLiteral("3:00"), false}));
        QVERIFY(browse::versionRows(*rig.store, rig.store->byId().value(13), true).isEmpty());

        // Offline, only the versions on this computer are offered; one alone is no family.
        Library lib = rig.store->lib();
        for (qint64 id : {1, 4})
            lib.downloads.insert(songKey(id), DownloadInfo{QStringLiteral("downloads/x.mp3"), 1, 0});
        rig.store->setLib(lib);
        rig.store->setOfflineOnly(true);
        QCOMPARE(idsOfRows(browse::versionRows(*rig.store, harbor, true)), (QList<qint64>{1, 4}));
        QCOMPARE(idsOfRows(browse::versionRows(*rig.store, harbor, false)), QList<qint64>{4});
        lib.downloads.remove(songKey(4));
        rig.store->setLib(lib);
        QVERIFY(browse::versionRows(*rig.store, harbor, true).isEmpty());
        QVERIFY(!browse::versionsEntry(*rig.store, harbor, true));
    }

    // Ten at most, the playing one always among them, and the way to the rest.
    void theMenuKeepsThePlayingOne() {
        fixture::Rig rig(harborCatalog());
        waitForFamilies(*rig.store);
        rig.player->play(QList<Song>{rig.store->byId().value(12)}, 0, {});
        const browse::VersionsMenu menu =
            browse::versionsMenu(*rig.store, *rig.player, rig.store->byId().value(1));
        QCOMPARE(menu.total, 12);
        QCOMPARE(menu.shown.size(), browse::menuVersionLimit);
        QCOMPARE(menu.shown.last().id, 12);
        QVERIFY(menu.shown.last().playing);
        QCOMPARE(menu.shown.at(8).id, 9);
        QCOMPARE(menu.allLabel, QStringLiteral("all 12 versions"));
    }

    // "versions" in a row's menu, "other versions" in the now-playing one, just before the
    // details; nothing for a song alone. Picking one while another version plays switches in
    // place; picking one of another song plays it alone.
    void theSongMenuOffersAndPlaysVersions() {
        fixture::Rig rig(harborCatalog());
        waitForFamilies(*rig.store);
        SongMenu menu;
        menu.setProperty("store", QVariant::fromValue(rig.store.get()));
        menu.setProperty("player", QVariant::fromValue(rig.player.get()));
        menu.setProperty("songId", qint64(1));
        menu.refresh();
        QStringList keys = keysOf(menu.entries());
        QCOMPARE(keys.indexOf(QStringLiteral("versions")) + 1, keys.indexOf(QStringLiteral("details")));
        QCOMPARE(menu.entries()
                     .at(keys.indexOf(QStringLiteral("versions")))
                     .toMap()
                     .value(QStringLiteral("label")),
                 QStringLiteral("other versions"));
        menu.setProperty("songId", qint64(13));
        menu.refresh();
        QVERIFY(!keysOf(menu.entries()).contains(QStringLiteral("versions")));

        rig.player->play(QList<Song>{rig.store->byId().value(13), rig.store->byId().value(1)}, 1, {});
        menu.setProperty("songId", qint64(1));
        menu.refresh();
        menu.trigger(QStringLiteral("versions"));
        QCOMPARE(keysOf(menu.versionEntries()).first(), QStringLiteral("version:1"));
        QVERIFY(keysOf(menu.versionEntries()).endsWith(QStringLiteral("allVersions")));
        menu.triggerVersion(QStringLiteral("version:3"));
        QCOMPARE(rig.player->current()->id(), 3);
        QCOMPARE(rig.player->queue(), (QList<qint64>{13, 3}));

        browse::playVersion(*rig.store, *rig.player, 13);
        QCOMPARE(rig.player->queue(), QList<qint64>{13});
    }

    // One row per song, the first version in the list's order standing for the rest with their
    // count; the option is the list's own, and the count follows the filter.
    void aCollapsedListShowsOneRowPerSong() {
        QList<Song> catalog{
            Tune(1, QStringLiteral("Comet [Demo]")), Tune(2, QStringLiteral("Harbor (Take 2)")),
            Tune(3, QStringLiteral("Ember")),        Tune(4, QStringLiteral("Harbor")).lyrics(),
            Tune(5, QStringLiteral("Comet")),        Tune(6, QStringLiteral("Harbor - Live")).lyrics()};
        fixture::Rig rig(catalog);
        waitForFamilies(*rig.store);
        auto page = openPage(rig, Route::cat(QStringLiteral("all")));
        QAbstractItemModelTester tester(page->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(page->canCollapse());
        QCOMPARE(rowsOf(*page->rows()), QStringLiteral("1 2 3 4 5 6"));
        page->setCollapsed(true);
        QCOMPARE(rowsOf(*page->rows()), QStringLiteral("1x2 2x3 3"));
        QCOMPARE(page->subtitle(), page->page().subtitle); // a way of showing, not a filter
        page->setLyr(true);
        QCOMPARE(rowsOf(*page->rows()), QStringLiteral("4x2"));
        page->setLyr(false);

        // Kept for the list: the same page again opens collapsed, another list does not.
        QVERIFY(openPage(rig, Route::cat(QStringLiteral("all")))->collapsed());
        auto misc = openPage(rig, Route::cat(QStringLiteral("misc")));
        QVERIFY(!misc->collapsed());
        page->setCollapsed(false);
        QCOMPARE(rowsOf(*page->rows()), QStringLiteral("1 2 3 4 5 6"));

        // A list without two versions of one song offers nothing to collapse.
        rig.store->applyCatalog({Tune(1, QStringLiteral("Comet")), Tune(3, QStringLiteral("Ember"))}, 2);
        QTRY_VERIFY(rig.store->versionsOf(1).isEmpty());
        QVERIFY(!page->canCollapse());
    }
};

QTEST_MAIN(TestVersions)
#include "test_versions.moc"
