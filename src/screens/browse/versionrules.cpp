/*
 * Lists a song's versions and starts a picked one. versionRows() is the base of both menu
 * functions: versionsEntry() calls it without the song to learn whether there is another version,
 * versionsMenu() with the song to fill the menu. collapseVersions() and holdsVersions() go through
 * a whole list by family number instead, where a negative number means no family.
 */
#include "screens/browse/versionrules.h"

#include "catalog/categories.h"
#include "catalog/formatting.h"
#include "playback/player.h"
#include "playback/versionswitch.h"
#include "store/appstore.h"

#include <algorithm>

namespace browse {

QList<VersionRow> versionRows(const AppStore &store, const Song &song, bool withSelf, qint64 playing) {
    QList<VersionRow> rows;
    const SongSlice versions = store.versionsOf(song.id());
    for (const Song &version : versions) {
        // The offer test holds for the song itself too, so with withSelf it can still be absent.
        if ((!withSelf && version.id() == song.id()) || !offered(store, version.id())) continue;
        QString detail = catFor(version.cat()).name;
        // The canonical era: the archive spells one era many ways.
        if (!version.eraKey().isNull()) detail += QStringLiteral(" · ") + version.eraKey().toLower();
        rows.append({version.id(), version.title().trimmed(), detail,
                     version.dur() > 0 ? clockText(double(version.dur())) : QString(), version.id() == playing});
    }
    // A list of one is the song alone.
    if (withSelf && rows.size() < 2) rows.clear();
    return rows;
}

std::optional<MenuEntry> versionsEntry(const AppStore &store, const Song &song, bool nowPlaying) {
    if (versionRows(store, song, false).isEmpty()) return std::nullopt;
    return MenuEntry{QStringLiteral("versions"),
                     nowPlaying ? QStringLiteral("other versions") : QStringLiteral("versions"),
                     QStringLiteral("square.on.square")};
}

VersionsMenu versionsMenu(const AppStore &store, const Player &player, const Song &song) {
    const QList<VersionRow> rows =
        versionRows(store, song, true, player.current() ? player.current()->id() : 0);
    VersionsMenu menu;
    menu.total = rows.size();
    // Stays -1 when none of the rows is playing, and the menu is then simply the first rows.
    qsizetype playingAt = -1;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).playing) playingAt = i;
    for (qsizetype i = 0; i < rows.size() && menu.shown.size() < menuVersionLimit; ++i) {
        // The last place goes to the playing one when it would not be reached.
        const bool last = menu.shown.size() == menuVersionLimit - 1;
        // With 14 rows and the playing one at index 12, places 0 to 8 show rows 0 to 8 and place 9
        // shows row 12. Playing at index 9 or lower, it is reached anyway and rows 0 to 9 show.
        menu.shown.append(last && playingAt >= menuVersionLimit ? rows.at(playingAt) : rows.at(i));
    }
    if (menu.total > menu.shown.size())
        menu.allLabel = QStringLiteral("all ") + QString::number(menu.total) + QStringLiteral(" versions");
    return menu;
}

// Songs of families 7, none, 7 and 3 give three rows, for the first, second and fourth song, with
// counts 2, 1 and 1.
CollapsedList collapseVersions(const AppStore &store, const SongSlice &songs) {
    QHash<std::int32_t, qsizetype> rowOfFamily;
    QList<qsizetype> positions;
    CollapsedList out;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const std::int32_t family = store.familyOf(songs.at(i).id());
        if (family >= 0) {
            const auto it = rowOfFamily.constFind(family);
            if (it != rowOfFamily.cend()) {
                ++out.counts[*it];
                continue;
            }
            // The size before the append below is the index of the row about to be made. positions
            // and counts must grow together, as this index is used for both.
            rowOfFamily.insert(family, positions.size());
        }
        positions.append(songs.positions().at(i));
        out.counts.append(1);
    }
    // The positions point into songs.all(), not into the slice, so the result is a slice of the
    // same full list.
    out.songs = SongSlice(songs.all(), std::move(positions));
    return out;
}

bool holdsVersions(const AppStore &store, const SongSlice &songs) {
    QSet<std::int32_t> met;
    for (const Song &song : songs) {
        const std::int32_t family = store.familyOf(song.id());
        if (family < 0) continue;
        // The second song of a family settles it, so the rest of the list isn't read.
        if (met.contains(family)) return true;
        met.insert(family);
    }
    return false;
}

void playVersion(AppStore &store, Player &player, qint64 id) {
    const Song *picked = store.byId().find(id);
    if (!picked) return;
    const std::optional<Song> &current = player.current();
    // Picking the version already playing leaves it running instead of starting it over.
    if (current && current->id() == id) return;
    if (current) {
        const SongSlice family = store.versionsOf(current->id());
        // Membership is checked against the current song's family, since the pick may come from
        // the sheet of an unrelated song.
        if (std::any_of(family.begin(), family.end(), [id](const Song &song) { return song.id() == id; })) {
            versions::switchTo(&store, &player, id);
            return;
        }
    }
    // A queue of one with an empty label; the song is copied into it from the catalog.
    player.play(QList<Song>{*picked}, 0, QString());
}

} // namespace browse
