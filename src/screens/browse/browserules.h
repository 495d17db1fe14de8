#pragma once

// The rules of the browsing screens, free of any drawing: which songs each list shows and in
// what order, the texts of its header and menus, and what the song menu offers. The view
// models bind these to QML; the tests read them directly.

#include "catalog/song.h"
#include "library/listprefs.h"
#include "library/sort.h"
#include "screens/shell/route.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppStore;
class Player;
class VaultProfile;
struct Playlist;

namespace browse {

// Offline, only what is on this computer is offered: every list, its counts and what it plays
// draw from it. Online every song is.
bool offered(const AppStore &store, qint64 id);
QList<Song> offeredSongs(const AppStore &store, const QList<Song> &songs);
// Stored ids (a playlist's, the likes) as their page lists them: those the catalog holds (and
// offline, those on this computer), in stored order. Tiles, picker rows and chips count the same.
QList<Song> listedSongs(const AppStore &store, const QList<qint64> &ids);
// The era index as the lists count it: offline, each era holds only what is on this computer,
// and an era with nothing there is left out.
QHash<QString, EraInfo> offeredEras(const AppStore &store);

// The play rule of rows, cards and tiles: the playing song pauses or resumes and the queue
// stays; another song plays the list it is shown in, from that song.
void playFrom(Player &player, const SongSlice &items, int index, const QString &label);
// The song menu's "play": the same rule, and with no list, the one song alone.
void playFromMenu(Player &player, const Song &song, const SongSlice &items, int index, const QString &label);

// A row's sub line when the list gives none: the artist credit and the era text.
QString subLine(const Song &song);
// A list's "play" (in order, from its first song) or "shuffle" (shuffle on, from the song at
// start); shuffle is kept in the settings as the player's switch keeps it.
void playAll(Player &player, AppStore &store, const SongSlice &items, bool shuffled, int start,
             const QString &label);
// "12 plays · artist", the ranked list's sub line.
QString playsLine(qint64 plays, const QString &author);
// The sort menu's label of an order.
QString sortLabel(Sort sort);

// Positions into playable of a category's songs: "all" leaves instrumental and vocal-only
// versions out, "misc" takes them in.
QList<qsizetype> categoryPositions(const QList<Song> &playable, const QString &key);

// What a track list page shows before the user filters it.
struct ListPage {
    // Set when the route leads nowhere: the page is only an empty state.
    struct Missing {
        QString icon;
        QString title;
    };
    std::optional<Missing> missing;
    QString title;
    QString subtitle;
    SongSlice songs;
    QString ctxKey;
    Sort defaultSort;
    QList<qint64> mosaic;
    QString removable; // playlist id; empty for none
    QString emptyTitle;
    QString emptyText;
    bool hasPlaylistMenu = false;
    // Whether the page's songs follow the library (likes, history, downloads, playlists):
    // other pages need not be rebuilt each time a play is recorded.
    bool followsLibrary = false;
};
ListPage listPage(const AppStore &store, const Route &route, const VaultProfile &profile);

// The user's filter over a page's songs.
struct ListFilter {
    QString q;
    std::optional<QString> era;
    bool lyr = false;
    Sort sort;
};
// The visible list: the era, then lyrics, then the text (title key, era, producers), then the
// order. It points into the same list as songs.
SongSlice visibleSongs(const SongSlice &songs, const ListFilter &filter);
// Whether the filter hides anything by itself: text to match, an era, or lyrics only. The
// order is not a filter.
bool filtersOn(const ListFilter &filter);
// The header over the visible rows: the page's own subtitle, or with filters on, "8 of 139
// tracks" in place of its count.
QString shownSubtitle(const ListPage &page, qsizetype shown, bool filtered);

struct EraEntry {
    QString key;   // empty for "all eras"
    QString label; // "era · n"
};
// "all eras", then each era among the songs that the catalog's era index knows, by the
// profile's era order (unknown eras after all listed ones), then by catalog count.
QList<EraEntry> eraMenu(const SongSlice &songs, const QHash<QString, EraInfo> &eras, const QStringList &eraOrder);

// The search screen's era chips: eras whose key or any raw text contains the normalised
// query, by catalog count, at most 8. Empty for a query with nothing to search.
QList<const EraInfo *> searchEras(const QHash<QString, EraInfo> &eras, const QString &query);
// The playlists whose name contains the normalised query, in library order, at most 6.
QList<const Playlist *> searchPlaylists(const QList<Playlist> &playlists, const QString &query);
constexpr int searchRowLimit = 200;

// The home screen's selections, in the order they are made.
struct HomeSelections {
    QList<Song> playable;
    QList<Song> recent;   // at most 6
    QList<Song> popular;  // at most 12, most played first, ties in catalog order
    QList<Song> sessions; // at most 12
    QList<QPair<Song, qint64>> top; // at most 5
    QList<Song> uploads;  // at most 12, no instrumental versions
};
HomeSelections homeSelections(const AppStore &store);
constexpr int shelfLimit = 12;

// One entry of the song menu; a divider has only its key.
struct MenuEntry {
    QString key;
    QString label;
    QString icon;
    bool destructive = false;
    friend bool operator==(const MenuEntry &, const MenuEntry &) = default;
};
QList<MenuEntry> songMenu(const AppStore &store, const Player &player, const Song &song, const QString &removable);

// "12.4 MB": decimal units as files are usually sized.
QString fileSizeText(qint64 bytes);

} // namespace browse
