/*
 * Turns the store's catalog and library into plain lists and maps for QML, and passes the playlist
 * actions on. A change in the store or in its what's-new object leads to rebuild(), which computes
 * the tiles, the picker rows and the new-songs text afresh and signals only if one of them
 * differs. Renaming and deleting just hand the playlist to the shell state; adding songs goes
 * straight to the store.
 */
#include "screens/library/librarymodel.h"

#include "library/library.h"
#include "screens/library/libraryrules.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"
#include "store/whatsnew.h"

namespace {

QVariantList idList(const QList<qint64> &ids) {
    QVariantList list;
    for (qint64 id : ids)
        list.append(id);
    return list;
}

// A value that does not convert to a number becomes 0 and stays in, so the result is as long as
// the list passed in.
QList<qint64> ids(const QVariantList &list) {
    QList<qint64> result;
    for (const QVariant &id : list)
        result.append(id.toLongLong());
    return result;
}

} // namespace

LibraryModel::LibraryModel(QObject *parent) : QObject(parent) {}

void LibraryModel::setStore(AppStore *store) {
    if (m_store == store) return;
    if (m_store) {
        // The what's-new object is a sender of its own, so it takes a second disconnect. With
        // either left connected, the old store would go on triggering rebuilds after the switch.
        disconnect(m_store, nullptr, this, nullptr);
        disconnect(&m_store->whatsNew(), nullptr, this, nullptr);
    }
    m_store = store;
    if (m_store) {
        for (auto signal :
             {&AppStore::catalogVersionChanged, &AppStore::libChanged, &AppStore::settingsChanged})
            connect(m_store, signal, this, &LibraryModel::rebuild);
        connect(&m_store->whatsNew(), &WhatsNew::changed, this, &LibraryModel::rebuild);
    }
    Q_EMIT inputsChanged();
    // Runs for a null store too: the new values then stay empty, and anything still held from the
    // old store is cleared.
    rebuild();
}

void LibraryModel::rebuild() {
    QVariantList tiles;
    QVariantList playlists;
    QString newSongs;
    if (m_store) {
        newSongs = library::newSongsText(m_store->whatsNew().offered().size());
        for (const library::Tile &tile : library::tiles(*m_store))
            tiles.append(QVariantMap{{QStringLiteral("key"), tile.key},
                                     {QStringLiteral("icon"), tile.icon},
                                     {QStringLiteral("title"), tile.title},
                                     {QStringLiteral("subtitle"), tile.subtitle},
                                     {QStringLiteral("playlistId"), tile.playlistId},
                                     {QStringLiteral("mosaic"), idList(tile.mosaic)},
                                     {QStringLiteral("route"), tile.route ? QVariant::fromValue(*tile.route) : QVariant()}});
        for (const library::PickerRow &row : library::pickerRows(*m_store))
            playlists.append(QVariantMap{{QStringLiteral("playlistId"), row.playlistId},
                                         {QStringLiteral("name"), row.name},
                                         {QStringLiteral("count"), row.count},
                                         {QStringLiteral("mosaic"), idList(row.mosaic)}});
    }
    // A play recorded elsewhere often leaves the tab as it was; nothing redraws then.
    if (tiles == m_tiles && playlists == m_playlists && newSongs == m_newSongs) return;
    // All three are stored before the one signal they share, so a binding woken by it reads values
    // of the same pass.
    m_tiles = tiles;
    m_playlists = playlists;
    m_newSongs = newSongs;
    Q_EMIT changed();
}

void LibraryModel::renamePlaylist(const QString &id) const {
    if (!m_store || !m_ui) return;
    // The pointer leads into the library's own list, so it is turned into a map at once and not
    // kept.
    if (const Playlist *playlist = library::findPlaylist(m_store->lib(), id)) m_ui->setRenamePlaylist(library::playlistMap(*playlist));
}

void LibraryModel::deletePlaylist(const QString &id) const {
    if (!m_store || !m_ui) return;
    if (const Playlist *playlist = library::findPlaylist(m_store->lib(), id))
        m_ui->setConfirmDeletePlaylist(library::playlistMap(*playlist));
}

void LibraryModel::newPlaylist(const QVariantList &songIds) const {
    if (m_ui) m_ui->setNewPlaylistFor(songIds);
}

void LibraryModel::addToPlaylist(const QString &id, const QVariantList &songIds) const {
    if (m_store) m_store->addToPlaylist(id, ids(songIds));
}
