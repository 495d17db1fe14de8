#pragma once

// The library tab's tiles and the playlist picker's rows, free of drawing so the tests read
// them. Every count is of what the tile's page lists: songs the catalog holds, and offline only
// those on this computer.

#include "screens/shell/route.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class AppStore;
struct Library;
struct Playlist;

namespace library {

struct Tile {
    QString key;        // "liked", "recent", "downloads", "playlist" or "new"
    QString icon;       // a symbol; empty for a playlist, which shows its mosaic
    QString title;
    QString subtitle;
    QString playlistId; // playlist tiles only
    QList<qint64> mosaic;
    std::optional<Route> route; // none for "new playlist"
    friend bool operator==(const Tile &, const Tile &) = default;
};

// Liked songs, recently played, downloads, one tile per playlist in stored order, new playlist.
QList<Tile> tiles(const AppStore &store);

// Up to four of the songs its page lists, in playlist order.
QList<qint64> playlistMosaic(const AppStore &store, const Playlist &playlist);

// The playlist with that id, or none.
const Playlist *findPlaylist(const Library &lib, const QString &id);
// { id, name, songs }: what the shell's rename prompt and delete confirmation are handed.
QVariantMap playlistMap(const Playlist &playlist);

// "1,234 tracks".
QString tracksText(qint64 count);
// "1 new song", "1,234 new songs"; empty for none.
QString newSongsText(qint64 count);

struct PickerRow {
    QString playlistId;
    QString name;
    QString count; // "12 tracks", the number without grouping
    QList<qint64> mosaic;
    friend bool operator==(const PickerRow &, const PickerRow &) = default;
};

// One row per playlist, in stored order (the "new playlist" row is the view's own).
QList<PickerRow> pickerRows(const AppStore &store);

} // namespace library
