/*
 * Turns the typed text into ranked songs, handed to a SongListModel this object owns, and into
 * matching eras and playlists, kept as lists of maps for QML. Store, text and library changes lead
 * to research() or the narrower rematchPlaylists(). Both do nothing until componentComplete() has
 * run and a store is set, so QML may assign the properties in any order.
 */
#include "screens/browse/searchmodel.h"

#include "catalog/texts.h"
#include "playback/player.h"
#include "screens/browse/browserules.h"
#include "screens/browse/songlistmodel.h"
#include "store/appstore.h"

SearchModel::SearchModel(QObject *parent) : QObject(parent), m_results(new SongListModel(nullptr, nullptr, this)) {}

void SearchModel::setStore(AppStore *store) {
    if (m_store == store) return;
    // The handles are kept so that a replaced store can no longer start searches here.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (m_store) {
        m_connections = {connect(m_store, &AppStore::catalogVersionChanged, this, &SearchModel::research),
                         connect(m_store, &AppStore::settingsChanged, this, &SearchModel::research),
                         connect(m_store, &AppStore::libChanged, this, &SearchModel::onLibraryChanged)};
    }
    // The list must know the store before research() fills it, or its first rows would lack the
    // download, like and new marks.
    m_results->bind(m_store, m_player);
    Q_EMIT inputsChanged();
    research();
}

void SearchModel::setPlayer(Player *player) {
    if (m_player == player) return;
    m_player = player;
    m_results->bind(m_store, m_player);
    Q_EMIT inputsChanged();
}

void SearchModel::setQ(const QString &q) {
    if (m_q == q) return;
    m_q = q;
    Q_EMIT qChanged();
    research();
}

void SearchModel::componentComplete() {
    m_complete = true;
    research();
}

void SearchModel::research() {
    if (!m_complete || !m_store) return;
    const SongSlice found = m_store->search(m_q);
    m_results->setSongs(found, {QStringLiteral("search"), QStringLiteral("search"), {}}, {}, false,
                        browse::searchRowLimit);
    // Judged by the search key, not the raw text, so text that reduces to an empty key still
    // counts as browsing; noResults() then stays false whatever was found.
    m_browsing = searchKey(m_q).isEmpty();
    m_noResults = found.isEmpty();
    m_eras.clear();
    // Offline, the chips count (and offer) only what is on this computer, as their pages do.
    const QHash<QString, EraInfo> eras = browse::offeredEras(*m_store);
    for (const EraInfo *era : browse::searchEras(eras, m_q))
        m_eras.append(QVariantMap{{QStringLiteral("key"), era->key}, {QStringLiteral("count"), era->count}});
    rematchPlaylists();
    Q_EMIT resultsChanged();
}

void SearchModel::onLibraryChanged() {
    // Offline, the downloads are the songs searched.
    if (m_store && m_store->settings().offlineOnly)
        research();
    else
        rematchPlaylists();
}

void SearchModel::rematchPlaylists() {
    if (!m_complete || !m_store) return;
    QVariantList playlists;
    for (const Playlist *playlist : browse::searchPlaylists(m_store->lib().playlists, m_q))
        playlists.append(
            QVariantMap{{QStringLiteral("id"), playlist->id},
                        {QStringLiteral("name"), playlist->name},
                        {QStringLiteral("count"), browse::listedSongs(*m_store, playlist->songs).size()}});
    // A library change that leaves the matches, their names and their counts alone ends here
    // without a signal.
    if (playlists == m_playlists) return;
    m_playlists = playlists;
    Q_EMIT resultsChanged();
}
