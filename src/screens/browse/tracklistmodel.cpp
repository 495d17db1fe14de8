/*
 * Turns a route into the rows of a list page in two stages. rebuildPage() gets the page's songs,
 * texts and era menu, and refilter() then filters and perhaps collapses the songs and hands them
 * to the row model. Both stages return at once until componentComplete() has run and a store is
 * set, so the inputs may be set in any order. A new route or catalog enters at the first stage; an
 * edited filter enters at the second through filterEdited(), which also stores the choices under
 * the page's context key.
 */
#include "screens/browse/tracklistmodel.h"

#include "catalog/vaultprofile.h"
#include "playback/player.h"
#include "screens/browse/songlistmodel.h"
#include "screens/browse/versionrules.h"
#include "screens/library/libraryrules.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"

#include <algorithm>

TrackListModel::TrackListModel(QObject *parent) : QObject(parent), m_rows(new SongListModel(nullptr, nullptr, this)) {}

void TrackListModel::setStore(AppStore *store) {
    if (m_store == store) return;
    // The handles are kept so that exactly the connections made below are cut; a replaced store
    // would otherwise go on rebuilding this page.
    for (const auto &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    if (m_store) {
        // Every catalog install moves the version on, also one that only changes fields of the
        // same songs (names, weekly plays), which the rows and the orders read.
        m_storeConnections = {
            connect(m_store, &AppStore::catalogVersionChanged, this, &TrackListModel::rebuildPage),
            connect(m_store, &AppStore::libChanged, this, &TrackListModel::onLibraryChanged),
            connect(m_store, &AppStore::settingsChanged, this, &TrackListModel::onSettingsChanged),
            // The families arrive a moment after the catalog they are made of.
            connect(m_store, &AppStore::familiesChanged, this, &TrackListModel::onFamiliesChanged),
        };
        // The starting value onSettingsChanged() compares with, so that a change of some other
        // setting doesn't rebuild the page.
        m_offline = m_store->settings().offlineOnly;
    }
    // Bound before the rebuild, which ends by giving the row model its songs.
    m_rows->bind(m_store, m_player);
    Q_EMIT inputsChanged();
    rebuildPage();
}

void TrackListModel::setPlayer(Player *player) {
    if (m_player == player) return;
    m_player = player;
    m_rows->bind(m_store, m_player);
    Q_EMIT inputsChanged();
    rebuildPage();
}

void TrackListModel::setRoute(const Route &route) {
    if (m_route == route) return;
    m_route = route;
    // The new route's list has choices of its own, so the next build loads them over the filter
    // now in use.
    m_loadedPrefs = false;
    Q_EMIT inputsChanged();
    rebuildPage();
}

void TrackListModel::componentComplete() {
    m_complete = true;
    rebuildPage();
}

void TrackListModel::rebuildPage() {
    if (!m_complete || !m_store) return;
    m_page = browse::listPage(*m_store, m_route, VaultProfile::active());
    // Stored choices are read once per route; later rebuilds keep the filter in use. A missing
    // page leaves the flag false, so they load when the list turns up after all.
    if (!m_loadedPrefs && !m_page.missing) {
        const ListPrefs prefs = m_store->listPrefs(m_page.ctxKey, m_page.defaultSort);
        m_filter.q = prefs.q;
        m_filter.era = prefs.era;
        m_filter.lyr = prefs.lyr;
        m_filter.sort = Sort::fromRaw(prefs.sort, m_page.defaultSort);
        m_collapsed = prefs.collapsed;
        m_loadedPrefs = true;
        Q_EMIT filterChanged();
    }
    // Made from all the page's songs, not the visible ones, so that choosing one era leaves the
    // others in the menu.
    m_eraMenu = browse::eraMenu(m_page.songs, m_store->eras(), VaultProfile::active().eraOrder);
    m_canCollapse = browse::holdsVersions(*m_store, m_page.songs);
    Q_EMIT pageChanged();
    Q_EMIT eraMenuChanged();
    // Must come last: it reads m_page, m_filter and m_canCollapse as set above, and its
    // shownChanged() also announces canCollapse.
    refilter();
}

void TrackListModel::refilter() {
    if (!m_complete || !m_store) return;
    const SongSlice visible = browse::visibleSongs(m_page.songs, m_filter);
    // Counted before collapsing, so the subtitle counts songs, not rows: of five songs with three
    // versions of one among them, 5 are shown in 3 rows.
    m_shown = visible.size();
    // The user's choice stays in m_collapsed even where the page has nothing to collapse; it just
    // has no effect there.
    if (m_collapsed && m_canCollapse) {
        browse::CollapsedList collapsed = browse::collapseVersions(*m_store, visible);
        m_rows->setSongs(std::move(collapsed.songs), {m_page.title, m_page.ctxKey, m_page.removable});
        // Counts belong to rows by position, so they follow the songs they were made with. Only
        // the songs were moved out of the struct; its counts are still whole.
        m_rows->setVersionCounts(collapsed.counts);
    } else {
        m_rows->setSongs(visible, {m_page.title, m_page.ctxKey, m_page.removable});
        // Drops the counts of an earlier collapsed pass, which would not fit these rows.
        m_rows->setVersionCounts({});
    }
    Q_EMIT shownChanged();
}

QString TrackListModel::emptyTitle() const {
    // A page without songs keeps its own text even with filters on, as the filters are not what
    // emptied it.
    return filtered() && !m_page.songs.isEmpty() ? QStringLiteral("no matches") : m_page.emptyTitle;
}

QString TrackListModel::emptyText() const {
    return filtered() && !m_page.songs.isEmpty() ? QStringLiteral("nothing in this list matches the filters.")
                                                 : m_page.emptyText;
}

void TrackListModel::clearFilters() {
    if (!filtered()) return;
    // The fields are set directly, not through their setters, so that one store write and one
    // refilter cover all three.
    m_filter.q.clear();
    m_filter.era.reset();
    m_filter.lyr = false;
    filterEdited();
}

void TrackListModel::filterEdited() {
    // Until the route's own choices are loaded, m_filter still holds those of the list before,
    // which must not be stored under this page's key.
    if (m_store && m_loadedPrefs)
        m_store->setListPrefs(
            m_page.ctxKey, {m_filter.q, m_filter.era, m_filter.lyr, m_filter.sort.rawValue(), m_collapsed});
    Q_EMIT filterChanged();
    refilter();
}

void TrackListModel::onFamiliesChanged() {
    if (!m_complete || !m_store) return;
    // Families decide only the grouping, so the page's songs stay and just the collapsing is done
    // again.
    m_canCollapse = browse::holdsVersions(*m_store, m_page.songs);
    refilter();
}

void TrackListModel::onLibraryChanged() {
    // A missing page is tried again too, since the library change may be what brings its list into
    // being.
    if (m_page.followsLibrary || m_page.missing) rebuildPage();
}

void TrackListModel::onSettingsChanged() {
    // The signal comes for other settings as well; only a flip of offlineOnly against the
    // remembered value leads to a rebuild.
    if (!m_store || m_store->settings().offlineOnly == m_offline) return;
    m_offline = m_store->settings().offlineOnly;
    rebuildPage();
}

QVariantList TrackListModel::mosaic() const {
    QVariantList ids;
    for (qint64 id : m_page.mosaic)
        ids.append(id);
    return ids;
}

void TrackListModel::setQ(const QString &q) {
    if (m_filter.q == q) return;
    m_filter.q = q;
    filterEdited();
}

void TrackListModel::setEra(const QString &era) {
    // "All eras" is held as no value, so that clearing the era and choosing the menu's empty key
    // end in the same state.
    const std::optional<QString> value = era.isEmpty() ? std::nullopt : std::optional<QString>(era);
    if (m_filter.era == value) return;
    m_filter.era = value;
    filterEdited();
}

void TrackListModel::setLyr(bool on) {
    if (m_filter.lyr == on) return;
    m_filter.lyr = on;
    filterEdited();
}

void TrackListModel::setSortRaw(const QString &raw) {
    // Goes through Sort so that the comparison below is between orders, not between texts.
    const Sort sort = Sort::fromRaw(raw, m_page.defaultSort);
    if (m_filter.sort == sort) return;
    m_filter.sort = sort;
    filterEdited();
}

void TrackListModel::setCollapsed(bool on) {
    if (m_collapsed == on) return;
    m_collapsed = on;
    filterEdited();
}

QString TrackListModel::sortButtonText() const {
    return m_filter.sort == m_page.defaultSort ? QString() : browse::sortLabel(m_filter.sort);
}

QVariantList TrackListModel::eraMenu() const {
    QVariantList entries;
    // Empty when no era is chosen, which equals the key of "all eras" and so checks that entry.
    const QString selected = era();
    for (const auto &entry : m_eraMenu)
        entries.append(QVariantMap{{QStringLiteral("key"), entry.key},
                                   {QStringLiteral("label"), entry.label},
                                   {QStringLiteral("checked"), entry.key == selected}});
    return entries;
}

QVariantList TrackListModel::sortMenu() const {
    QVariantList entries;
    for (Sort sort : Sort::allCases())
        entries.append(QVariantMap{{QStringLiteral("raw"), sort.rawValue()},
                                   {QStringLiteral("label"), browse::sortLabel(sort)},
                                   {QStringLiteral("checked"), sort == m_filter.sort}});
    return entries;
}

// Takes the page's whole list, also the songs that the filters hide.
void TrackListModel::downloadAll() {
    if (!m_store || !m_page.hasPlaylistMenu) return;
    // The list is copied first: a download that finishes at once changes the library.
    const QList<Song> songs = m_page.songs.toList();
    for (const Song &song : songs)
        if (!m_store->lib().downloads.contains(songKey(song.id()))) m_store->download(song);
}

QVariantMap TrackListModel::playlistMap() const {
    if (!m_store) return {};
    // Looked up at each call, so the caller gets the playlist as the library has it now. Without a
    // store or a match the map is empty, which both callers below take as nothing to do.
    const Playlist *playlist = library::findPlaylist(m_store->lib(), m_page.removable);
    return playlist ? library::playlistMap(*playlist) : QVariantMap();
}

void TrackListModel::renamePlaylist(UIState *ui) const {
    if (const QVariantMap playlist = playlistMap(); ui && !playlist.isEmpty()) ui->setRenamePlaylist(playlist);
}

// Deletes nothing itself: the playlist goes to the UI state to be confirmed.
void TrackListModel::deletePlaylist(UIState *ui) const {
    if (const QVariantMap playlist = playlistMap(); ui && !playlist.isEmpty()) ui->setConfirmDeletePlaylist(playlist);
}
