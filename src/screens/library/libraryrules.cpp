/*
 * Works out what the library tab and the playlist picker show, from the store alone and with
 * nothing kept between calls. Likes and playlists are counted through browse::listedSongs and
 * recent plays through browse::offeredSongs, so a shown count can differ from the number of stored
 * ids. Tiles and picker rows take their pictures from the same function, so a playlist looks alike
 * in both.
 */
#include "screens/library/libraryrules.h"

#include "catalog/formatting.h"
#include "library/library.h"
#include "screens/browse/browserules.h"
#include "screens/theme/trackcount.h"
#include "store/appstore.h"

#include <algorithm>

namespace library {

QList<qint64> playlistMosaic(const AppStore &store, const Playlist &playlist) {
    QList<qint64> mosaic;
    // The limit applies after the filtering: of seven stored ids with five listed songs, the first
    // four of those five are taken, and fewer than four listed songs give a shorter list.
    for (const Song &song : browse::listedSongs(store, playlist.songs)) {
        if (mosaic.size() == 4) break;
        mosaic.append(song.id());
    }
    return mosaic;
}

// The result points into the library passed in, so it holds only while that playlist list is alive
// and unchanged.
const Playlist *findPlaylist(const Library &lib, const QString &id) {
    for (const Playlist &playlist : lib.playlists)
        if (playlist.id == id) return &playlist;
    return nullptr;
}

// The song ids are copied unfiltered, so the map can hold more songs than the playlist's tile
// counts.
QVariantMap playlistMap(const Playlist &playlist) {
    QVariantList songs;
    for (qint64 id : playlist.songs)
        songs.append(id);
    return {{QStringLiteral("id"), playlist.id}, {QStringLiteral("name"), playlist.name}, {QStringLiteral("songs"), songs}};
}

QString tracksText(qint64 count) {
    return screens::trackCount(count);
}

QString newSongsText(qint64 count) {
    if (count <= 0) return {};
    return formatCount(count) + (count == 1 ? QStringLiteral(" new song") : QStringLiteral(" new songs"));
}

QList<Tile> tiles(const AppStore &store) {
    // Each tile counts what its page lists.
    const Library &lib = store.lib();
    const qsizetype liked = browse::listedSongs(store, lib.likes).size();
    const qsizetype recent = browse::offeredSongs(store, store.recentSongs()).size();

    // Filled by position in the order of Tile's fields; the two empty braces are playlistId and
    // mosaic. Several fields share a type, so reordering the struct would swap texts without an
    // error.
    QList<Tile> result{
        {QStringLiteral("liked"), QStringLiteral("heart"), QStringLiteral("liked songs"), tracksText(liked), {}, {},
         Route::liked()},
        {QStringLiteral("recent"), QStringLiteral("clock"), QStringLiteral("recently played"),
         recent > 0 ? tracksText(recent) : QStringLiteral("nothing yet"), {}, {}, Route::recent()},
        {QStringLiteral("downloads"), QStringLiteral("arrow.down.circle"), QStringLiteral("downloads"),
         tracksText(store.downloadedSongs().size()), {}, {}, Route::downloads()},
    };
    // The key is the same for each playlist tile; playlistId and the route tell them apart.
    for (const Playlist &playlist : lib.playlists)
        result.append({QStringLiteral("playlist"),
                       {},
                       playlist.name,
                       tracksText(browse::listedSongs(store, playlist.songs).size()),
                       playlist.id,
                       playlistMosaic(store, playlist),
                       Route::playlist(playlist.id)});
    // A single space keeps the tile's text block as tall as its neighbours'.
    result.append({QStringLiteral("new"), QStringLiteral("plus"), QStringLiteral("new playlist"), QStringLiteral(" "),
                   {}, {}, std::nullopt});
    return result;
}

QList<PickerRow> pickerRows(const AppStore &store) {
    QList<PickerRow> rows;
    for (const Playlist &playlist : store.lib().playlists)
        rows.append({playlist.id, playlist.name,
                     screens::trackCount(browse::listedSongs(store, playlist.songs).size()),
                     playlistMosaic(store, playlist)});
    return rows;
}

} // namespace library
