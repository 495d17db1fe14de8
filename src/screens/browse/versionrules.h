#pragma once

// The versions of a song as the details sheet and the song menus list them, and what picking
// one does.

#include "catalog/song.h"
#include "screens/browse/browserules.h"

#include <QList>
#include <QString>
#include <optional>

class AppStore;
class Player;

namespace browse {

struct VersionRow {
    qint64 id = 0;
    QString title;    // the archive's title, markers and all: they tell the versions apart
    QString detail;   // the category's name, and the canonical era when there is one
    QString duration; // "3:12"; empty when unknown
    bool playing = false;
    friend bool operator==(const VersionRow &, const VersionRow &) = default;
};

// The song's versions that can be played now, in catalog order, the one with the id playing
// marked; the song itself only when withSelf. Empty when it has no other.
QList<VersionRow> versionRows(const AppStore &store, const Song &song, bool withSelf, qint64 playing = 0);

// A menu shows this many versions at most, the playing one always among them; the details
// sheet lists them all.
constexpr int menuVersionLimit = 10;
// The menu entry that opens the versions: "other versions" in the now-playing menu, "versions"
// in a row's; none when the song has no other version.
std::optional<MenuEntry> versionsEntry(const AppStore &store, const Song &song, bool nowPlaying);
// The versions menu: a song's versions, at most menuVersionLimit of them with the playing one
// kept, and how many there are in all; more than shown offers "all N versions", which opens
// the details sheet.
struct VersionsMenu {
    QList<VersionRow> shown;
    qsizetype total = 0;
    QString allLabel; // empty when every version is shown
};
VersionsMenu versionsMenu(const AppStore &store, const Player &player, const Song &song);

// A list with each song's versions in one row: the first of them in the list's order stands
// for the others, with the number of versions the list holds.
struct CollapsedList {
    SongSlice songs;
    QList<int> counts; // per row; 1 for a song alone in the list
};
CollapsedList collapseVersions(const AppStore &store, const SongSlice &songs);
// Whether two songs of the list are versions of one song.
bool holdsVersions(const AppStore &store, const SongSlice &songs);

// Plays a picked version: in place of the one playing, from the same moment, when that one is
// of its family; otherwise alone, as the details sheet's "play" does.
void playVersion(AppStore &store, Player &player, qint64 id);

} // namespace browse
