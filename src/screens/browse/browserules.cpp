/*
 * Turns the store's catalog and library into what the browse pages, search, home page and song
 * menus show, and starts playback from those lists. A page is built whole from its route, then
 * narrowed and sorted by the listener's filter without copying songs: a slice is a full list plus
 * positions into it, so positions must stay paired with the list they were made from. The offline
 * setting is applied through one shared test, which keeps pages, eras and home shelves in
 * agreement. Little is kept between calls, so results are as current as the store was when asked.
 */
#include "screens/browse/browserules.h"

#include "catalog/categories.h"
#include "catalog/formatting.h"
#include "catalog/texts.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "playback/offlinerule.h"
#include "playback/player.h"
#include "screens/theme/trackcount.h"
#include "store/appstore.h"

#include <QLocale>
#include <algorithm>

namespace browse {

namespace {

const QString middleDot = QStringLiteral(" · ");

// Fewer than four ids come back for a shorter list, and none for an empty one.
QList<qint64> firstFour(const SongSlice &songs) {
    QList<qint64> ids;
    for (qsizetype i = 0; i < songs.size() && i < 4; ++i)
        ids.append(songs.at(i).id());
    return ids;
}

// Wraps a whole list as a slice by giving it the positions 0 to n-1, so the list's own order is
// the slice's order.
SongSlice sliceOf(const QList<Song> &songs) {
    QList<qsizetype> positions(songs.size());
    for (qsizetype i = 0; i < positions.size(); ++i)
        positions[i] = i;
    return SongSlice(songs, std::move(positions));
}

// Ids the index does not know are dropped without a gap; the order of the rest, and any id that
// occurs twice, stay as given.
QList<Song> resolved(const SongIndex &byId, const QList<qint64> &ids) {
    QList<Song> songs;
    songs.reserve(ids.size());
    for (qint64 id : ids)
        if (const Song *song = byId.find(id)) songs.append(*song);
    return songs;
}

QString tracksText(qsizetype n) {
    return screens::trackCount(qint64(n));
}

// The subtitle a page shows when it has none of its own: the count and the total length.
QString defaultSubtitle(const SongSlice &songs) {
    QString text = tracksText(songs.size());
    if (songs.isEmpty()) return text;
    qint64 seconds = 0;
    for (const Song &song : songs)
        seconds += song.dur();
    return text + middleDot + durationText(seconds);
}

// The texts are read as UTF-8 because some hold characters outside ASCII, such as the arrow in the
// playlist and downloads hints.
void setEmptyTexts(ListPage &page, const char *title, const char *text) {
    page.emptyTitle = QString::fromUtf8(title);
    page.emptyText = QString::fromUtf8(text);
}

// The era's songs and spellings with only what is offered.
EraInfo offeredEra(const AppStore &store, const EraInfo &era) {
    // These are positions in the full list behind the slice, not in the slice. For a slice at 3, 7
    // and 9 whose second song is not offered, the result is 3 and 9, which fits era.songs.all()
    // below.
    QList<qsizetype> positions;
    // Collected anew from the songs that remain, so a spelling carried only by songs left out is
    // not shown as a tag of the era.
    QSet<QString> raw;
    const QList<qsizetype> &all = era.songs.positions();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Song &song = era.songs.at(i);
        if (!offered(store, song.id())) continue;
        positions.append(all.at(i));
        if (!song.era().isNull()) raw.insert(song.era());
    }
    // Taken before the positions are moved into the new slice, after which their size can no
    // longer be relied on.
    const int count = int(positions.size());
    return EraInfo{era.key, count, SongSlice(era.songs.all(), std::move(positions)), std::move(raw)};
}

} // namespace

bool offered(const AppStore &store, qint64 id) {
    return !playback::passedOver(&store, id);
}

// With the offline setting off the list goes back as it came, without a look at each song.
// Otherwise the kept songs stay in their order.
QList<Song> offeredSongs(const AppStore &store, const QList<Song> &songs) {
    if (!store.settings().offlineOnly) return songs;
    QList<Song> kept;
    for (const Song &song : songs)
        if (offered(store, song.id())) kept.append(song);
    return kept;
}

// Resolves first and filters second, so a page built from this counts only songs it can list, not
// the ids saved in the library.
QList<Song> listedSongs(const AppStore &store, const QList<qint64> &ids) {
    return offeredSongs(store, resolved(store.byId(), ids));
}

QHash<QString, EraInfo> offeredEras(const AppStore &store) {
    if (!store.settings().offlineOnly) return store.eras();
    QHash<QString, EraInfo> eras;
    // An era with nothing offered is left out entirely. The key is read from the store's entry,
    // not from the one being moved into the hash.
    for (const EraInfo &era : store.eras())
        if (EraInfo kept = offeredEra(store, era); kept.count > 0) eras.insert(era.key, std::move(kept));
    return eras;
}

// Choosing the song that is already current pauses or resumes it and leaves queue and label alone,
// even if it was started from another list. An index outside the list does nothing.
void playFrom(Player &player, const SongSlice &items, int index, const QString &label) {
    if (index < 0 || index >= items.size()) return;
    if (player.current() && player.current()->id() == items.at(index).id()) {
        player.togglePlayPause();
        return;
    }
    QList<qint64> ids;
    ids.reserve(items.size());
    for (const Song &song : items)
        ids.append(song.id());
    player.play(ids, index, label);
}

// An empty list means the menu has no surrounding list to play: the song then plays as a queue of
// one without a label, and index is ignored. Otherwise this behaves like a tap on the row.
void playFromMenu(Player &player, const Song &song, const SongSlice &items, int index, const QString &label) {
    if (items.isEmpty()) {
        if (player.current() && player.current()->id() == song.id())
            player.togglePlayPause();
        else
            player.play({song}, 0, QString());
        return;
    }
    playFrom(player, items, index, label);
}

void playAll(Player &player, AppStore &store, const SongSlice &items, bool shuffled, int start,
             const QString &label) {
    if (items.isEmpty()) return;
    // The mode is set before play() is called, and settings are written only when it really
    // changes. The settings are copied, altered and put back whole so that the other values
    // survive.
    if (player.shuffle() != shuffled) {
        player.setShuffle(shuffled);
        Settings settings = store.settings();
        settings.shuffle = shuffled;
        store.setSettings(settings);
        store.saveSettings();
    }
    QList<qint64> ids;
    ids.reserve(items.size());
    for (const Song &song : items)
        ids.append(song.id());
    // The start only matters when shuffled; in order, playback begins at the first song. It is
    // clamped to the list, so 20 in a list of 12 becomes 11. The early return for an empty list
    // keeps the upper bound from being -1.
    player.play(ids, shuffled ? int(std::clamp<qsizetype>(start, 0, ids.size() - 1)) : 0, label);
}

// Falls back from the era's key to its raw text, and to the author alone when both are empty, so
// no separator is left dangling.
QString subLine(const Song &song) {
    // The era as the app names it ("Go" is Glass Orchard); the raw text stays in the details.
    if (!song.eraKey().isEmpty()) return song.author() + middleDot + song.eraKey();
    if (!song.era().isEmpty()) return song.author() + middleDot + song.era();
    return song.author();
}

QString playsLine(qint64 plays, const QString &author) {
    return QString::number(plays) + QStringLiteral(" plays") + middleDot + author;
}

QString sortLabel(Sort sort) {
    switch (sort.value()) {
    case Sort::Default:
        return QStringLiteral("default order");
    case Sort::Newest:
        return QStringLiteral("newest");
    case Sort::Oldest:
        return QStringLiteral("oldest");
    case Sort::Az:
        return QStringLiteral("title a–z");
    case Sort::Plays:
        return QStringLiteral("most played");
    case Sort::Longest:
        return QStringLiteral("longest");
    case Sort::Shortest:
        return QStringLiteral("shortest");
    }
    return {};
}

// Instrumental variants are kept out of "all" and gathered under "misc", whatever their own
// category. Any other key compares the category alone, so a variant can appear both there and
// under "misc". The positions returned fit only the list passed in.
QList<qsizetype> categoryPositions(const QList<Song> &playable, const QString &key) {
    QList<qsizetype> positions;
    const bool all = key == QLatin1String("all");
    const bool misc = key == QLatin1String("misc");
    for (qsizetype i = 0; i < playable.size(); ++i) {
        const Song &song = playable.at(i);
        const bool keep = all    ? !isInstrumentalVariant(song)
                          : misc ? song.cat() == QLatin1String("misc") || isInstrumentalVariant(song)
                                 : song.cat() == key;
        if (keep) positions.append(i);
    }
    return positions;
}

// Builds a page for each kind of route. When an era or playlist cannot be found, missing is set
// and the rest of the page keeps its defaults, so callers must look at it first. The subtitles of
// the listed pages begin with the track count, which shownSubtitle() relies on.
ListPage listPage(const AppStore &store, const Route &route, const VaultProfile &profile) {
    ListPage page;
    switch (route.kind) {
    case Route::Kind::None:
        page.missing = ListPage::Missing{QStringLiteral("music.note"), QString()};
        break;
    case Route::Kind::Cat: {
        const Cat &cat = catFor(route.payload);
        const QList<Song> playable = store.playableSongs();
        // Positions and slice are made from the same local list, as the positions would mean
        // nothing against a different one.
        page.songs = SongSlice(playable, categoryPositions(playable, route.payload));
        page.title = cat.name;
        page.subtitle = tracksText(page.songs.size()) + middleDot + cat.blurb;
        page.ctxKey = QStringLiteral("cat:") + route.payload;
        page.defaultSort = Sort::Newest;
        setEmptyTexts(page, "nothing here yet", "try another filter or search.");
        // Of the settings read here, only the offline one ties a category to the library, since
        // downloads then decide what it lists.
        page.followsLibrary = store.settings().offlineOnly;
        break;
    }
    case Route::Kind::Era: {
        const auto found = store.eras().constFind(route.payload);
        if (found == store.eras().cend()) {
            page.missing = ListPage::Missing{QStringLiteral("square.3.layers.3d"), QStringLiteral("unknown era")};
            break;
        }
        const bool offline = store.settings().offlineOnly;
        // When offline the filtered era lives in this optional and the pointer below refers into
        // it, so it has to last until the page is filled. Otherwise the pointer refers to the
        // store's own entry and nothing is copied.
        const std::optional<EraInfo> kept = offline ? std::optional(offeredEra(store, *found)) : std::nullopt;
        const EraInfo *era = kept ? &*kept : &*found;
        page.songs = era->songs;
        // Offline, a download added or removed changes the page.
        page.followsLibrary = offline;
        page.title = era->key;
        QStringList parts{tracksText(page.songs.size())};
        if (const QString years = profile.eraYears.value(era->key); !years.isEmpty()) parts.append(years);
        // Spellings that differ from the name (or from each other) by case and punctuation
        // alone are the same tag.
        QStringList others;
        // Starts with the era's own name, so a spelling that folds to the same key is never listed
        // as another tag.
        QSet<QString> seen{searchKey(era->key)};
        QStringList raws(era->raw.cbegin(), era->raw.cend());
        // A set has no fixed order. Sorting before the folded duplicates are dropped makes the
        // same spelling win each time.
        std::sort(raws.begin(), raws.end());
        for (const QString &raw : raws)
            if (const QString folded = searchKey(raw); !seen.contains(folded)) {
                seen.insert(folded);
                others.append(raw);
            }
        if (!others.isEmpty()) {
            std::sort(others.begin(), others.end());
            parts.append(QStringLiteral("also tagged ") + others.join(QStringLiteral(", ")));
        }
        page.subtitle = parts.join(middleDot);
        page.ctxKey = QStringLiteral("era:") + era->key;
        page.defaultSort = Sort::Plays;
        page.mosaic = firstFour(page.songs);
        setEmptyTexts(page, "nothing here yet", "try another filter or search.");
        break;
    }
    case Route::Kind::Playlist: {
        const auto &playlists = store.lib().playlists;
        const auto found = std::find_if(playlists.cbegin(), playlists.cend(),
                                        [&](const Playlist &p) { return p.id == route.payload; });
        // Set before the lookup, so it also holds for the page that reports a missing playlist.
        page.followsLibrary = true;
        if (found == playlists.cend()) {
            page.missing = ListPage::Missing{QStringLiteral("music.note"), QStringLiteral("playlist not found")};
            break;
        }
        page.songs = sliceOf(listedSongs(store, found->songs));
        page.title = found->name;
        page.subtitle = tracksText(page.songs.size()) + QStringLiteral(" · created ") +
                        dayText(qint64(found->created));
        page.ctxKey = QStringLiteral("pl:") + found->id;
        page.mosaic = firstFour(page.songs);
        page.removable = found->id;
        page.hasPlaylistMenu = true;
        setEmptyTexts(page, "this playlist is empty", "hold any track → add to playlist.");
        break;
    }
    case Route::Kind::Liked:
        // Filtering comes before ordering, so likedOrder() sees only songs that will be listed.
        page.songs = sliceOf(store.likedOrder(listedSongs(store, store.lib().likes)));
        page.title = QStringLiteral("liked songs");
        page.subtitle = defaultSubtitle(page.songs);
        page.ctxKey = QStringLiteral("liked");
        page.mosaic = firstFour(page.songs);
        page.followsLibrary = true;
        setEmptyTexts(page, "songs you like will appear here", "tap the heart in now playing, or hold a track.");
        break;
    case Route::Kind::Recent:
        page.songs = sliceOf(offeredSongs(store, store.recentSongs()));
        page.title = QStringLiteral("recently played");
        page.subtitle = defaultSubtitle(page.songs);
        page.ctxKey = QStringLiteral("recent");
        page.mosaic = firstFour(page.songs);
        page.followsLibrary = true;
        setEmptyTexts(page, "no plays yet", "everything you listen to shows up here.");
        break;
    case Route::Kind::Downloads: {
        page.songs = sliceOf(store.downloadedSongs());
        page.title = QStringLiteral("downloads");
        qint64 bytes = 0;
        for (const DownloadInfo &info : store.lib().downloads)
            bytes += info.size;
        page.subtitle = tracksText(page.songs.size());
        // A total of zero is left out of the subtitle rather than shown as "0 bytes".
        if (bytes >= 1) page.subtitle += middleDot + fileSizeText(bytes);
        page.ctxKey = QStringLiteral("downloads");
        page.mosaic = firstFour(page.songs);
        page.followsLibrary = true;
        setEmptyTexts(page, "no downloads yet", "hold any track → download to keep it on this computer.");
        break;
    }
    }
    return page;
}

// A query that folds to nothing, such as an empty one, does not count as a filter. Neither does
// the sort, because it hides no songs.
bool filtersOn(const ListFilter &filter) {
    return !searchKey(filter.q).isEmpty() || filter.era.has_value() || filter.lyr;
}

QString shownSubtitle(const ListPage &page, qsizetype shown, bool filtered) {
    if (!filtered) return page.subtitle;
    const QString whole = tracksText(page.songs.size());
    // Whatever follows the count is kept: if the count reads "120 tracks", "120 tracks · 2016"
    // with 14 shown becomes "14 of 120 tracks · 2016". A subtitle that does not begin with the
    // count loses its remainder.
    const QString rest = page.subtitle.startsWith(whole) ? page.subtitle.mid(whole.size()) : QString();
    return formatCount(qint64(shown)) + QStringLiteral(" of ") + whole + rest;
}

// A song must pass the era, the lyrics and the text test; the text may match its own search key,
// its era or its producer. The era and lyrics tests come first because they need no text search.
// Sorting comes last and so handles only the songs that remain.
SongSlice visibleSongs(const SongSlice &songs, const ListFilter &filter) {
    const QString key = searchKey(filter.q);
    // Era and producer texts repeat across a list: each is normalised once per call.
    QHash<QString, QString> keys;
    // The reference points into the hash, and a later call may insert and move its entries. Use
    // each result before calling again, as the conditions below do.
    const auto keyOf = [&keys](const QString &text) -> const QString & {
        static const QString none;
        if (text.isEmpty()) return none;
        auto it = keys.find(text);
        if (it == keys.end()) it = keys.insert(text, searchKey(text));
        return *it;
    };
    const QList<Song> &all = songs.all();
    QList<qsizetype> positions;
    positions.reserve(songs.size());
    for (qsizetype p : songs.positions()) {
        const Song &song = all.at(p);
        if (filter.era && song.eraKey() != filter.era) continue;
        if (filter.lyr && !song.lyr()) continue;
        // The song's key is read in place: a copy of it for every song on each keystroke costs.
        if (!key.isEmpty() && !viewContains(song.view(Song::Q), key) && !keyOf(song.era()).contains(key) &&
            !keyOf(song.prod()).contains(key))
            continue;
        positions.append(p);
    }
    return SongSlice(all, filter.sort.order(all, std::move(positions)));
}

// The number beside each era counts the songs in this list, while ties in the order are settled by
// the era's count in eras. Songs without an era key, or with one that eras lacks, are not counted.
QList<EraEntry> eraMenu(const SongSlice &songs, const QHash<QString, EraInfo> &eras, const QStringList &eraOrder) {
    QHash<QString, int> counts;
    for (const Song &song : songs)
        if (!song.eraKey().isNull() && eras.contains(song.eraKey())) ++counts[song.eraKey()];
    QStringList keys = counts.keys();
    const auto position = [&eraOrder](const QString &key) {
        const qsizetype at = eraOrder.indexOf(key);
        // Eras missing from the given order share the position 1000, which puts them behind those
        // listed up to there. Among themselves the larger count comes first, then the name, so the
        // result does not depend on the hash's order.
        return at < 0 ? qsizetype(1000) : at;
    };
    std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
        const qsizetype pa = position(a), pb = position(b);
        if (pa != pb) return pa < pb;
        const int ca = eras.value(a).count, cb = eras.value(b).count;
        if (ca != cb) return ca > cb;
        return a < b;
    });
    // The first entry has a null key, which sets it apart from the entries for real eras.
    QList<EraEntry> entries{{QString(), QStringLiteral("all eras")}};
    for (const QString &key : keys)
        entries.append({key, key + middleDot + QString::number(counts.value(key))});
    return entries;
}

// The pointers refer into the hash passed in, so it must outlive them and stay unchanged while
// they are used. A query that folds to nothing finds no eras rather than all of them.
QList<const EraInfo *> searchEras(const QHash<QString, EraInfo> &eras, const QString &query) {
    const QString key = searchKey(query);
    QList<const EraInfo *> found;
    if (key.isEmpty()) return found;
    for (const EraInfo &era : eras) {
        bool hit = searchKey(era.key).contains(key);
        // The other spellings are tried only while the name has not matched, and the loop ends at
        // the first that does.
        for (auto it = era.raw.cbegin(); !hit && it != era.raw.cend(); ++it)
            hit = searchKey(*it).contains(key);
        if (hit) found.append(&era);
    }
    // Equal counts have no order of their own; the key keeps the chips from trading places.
    std::sort(found.begin(), found.end(), [](const EraInfo *a, const EraInfo *b) {
        return a->count != b->count ? a->count > b->count : a->key < b->key;
    });
    // Cut only after sorting, so the eight that stay are those with the most songs.
    if (found.size() > 8) found.resize(8);
    return found;
}

// Returns the first six matches in the order of the playlists, as pointers into that list, which
// must outlive them. There is no ranking, so the search can stop early.
QList<const Playlist *> searchPlaylists(const QList<Playlist> &playlists, const QString &query) {
    const QString key = searchKey(query);
    QList<const Playlist *> found;
    if (key.isEmpty()) return found;
    for (const Playlist &playlist : playlists) {
        if (found.size() == 6) break;
        if (searchKey(playlist.name).contains(key)) found.append(&playlist);
    }
    return found;
}

HomeSelections homeSelections(const AppStore &store) {
    HomeSelections home;
    home.playable = store.playableSongs();
    // Offline, only what is on this computer is offered, the history and the ranking too.
    for (const Song &song : store.recentSongs()) {
        // The limit counts songs already accepted, so one that is not offered takes no place and
        // the next in the history moves up.
        if (home.recent.size() == 6) break;
        if (offered(store, song.id())) home.recent.append(song);
    }

    // The twelve most played in one pass: ties keep catalog order.
    QList<qsizetype> order(home.playable.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    // Keeps the middle of the partial sort within the list when there are fewer songs than the
    // shelf holds.
    const qsizetype popularCount = std::min<qsizetype>(shelfLimit, order.size());
    std::partial_sort(order.begin(), order.begin() + popularCount, order.end(),
                      [&](qsizetype a, qsizetype b) {
                          // A partial sort is not stable, so the position has to break ties: plays
                          // of 50, 90 and 50 give the order 1, 0, 2.
                          const qint64 pa = home.playable.at(a).plays(), pb = home.playable.at(b).plays();
                          return pa != pb ? pa > pb : a < b;
                      });
    for (qsizetype i = 0; i < popularCount; ++i)
        home.popular.append(home.playable.at(order.at(i)));

    // Takes the first matches in the order of the playable list and stops when the shelf is full;
    // the uploads below are picked the same way.
    for (const Song &song : std::as_const(home.playable)) {
        if (home.sessions.size() == shelfLimit) break;
        if (song.cat() == QLatin1String("sessions")) home.sessions.append(song);
    }
    // Filtered before it is counted, as with the history, so five entries appear whenever five are
    // offered.
    for (const auto &entry : store.mostPlayed()) {
        if (home.top.size() == 5) break;
        if (offered(store, entry.first.id())) home.top.append(entry);
    }
    for (const Song &song : std::as_const(home.playable)) {
        if (home.uploads.size() == shelfLimit) break;
        if (!isInstrumentalVariant(song)) home.uploads.append(song);
    }
    return home;
}

// Lists the actions for one song in a fixed order, leaving out those that do not apply. The first
// text is the action's key and stays the same when the label changes: "play" also stands for
// pause, and "download" for one in progress. The flag at the end is set on the two entries that
// remove something.
QList<MenuEntry> songMenu(const AppStore &store, const Player &player, const Song &song, const QString &removable) {
    const bool isCurrent = player.current() && player.current()->id() == song.id();
    const bool playing = isCurrent && player.state() == Player::State::Playing;
    const bool liked = store.lib().likes.contains(song.id());
    // Finished downloads are looked up by the text key of the song, running ones by the id itself.
    const bool downloaded = store.lib().downloads.contains(songKey(song.id()));
    const bool downloading = store.downloadProgress().contains(song.id());
    const MenuEntry divider{QStringLiteral("divider"), {}, {}};

    QList<MenuEntry> menu;
    menu.append({QStringLiteral("play"), playing ? QStringLiteral("pause") : QStringLiteral("play"),
                 playing ? QStringLiteral("pause") : QStringLiteral("play")});
    menu.append({QStringLiteral("playNext"), QStringLiteral("play next"),
                 QStringLiteral("text.line.first.and.arrowtriangle.forward")});
    menu.append({QStringLiteral("addToQueue"), QStringLiteral("add to queue"), QStringLiteral("text.badge.plus")});
    if (isCurrent)
        menu.append({QStringLiteral("viewQueue"), QStringLiteral("view queue"), QStringLiteral("list.bullet")});
    menu.append(divider);
    menu.append({QStringLiteral("like"),
                 liked ? QStringLiteral("remove from liked songs") : QStringLiteral("save to liked songs"),
                 liked ? QStringLiteral("heart.slash") : QStringLiteral("heart")});
    menu.append({QStringLiteral("addToPlaylist"), QStringLiteral("add to playlist"), QStringLiteral("plus")});
    // An empty id means the menu was not opened from a playlist the song could be taken out of.
    if (!removable.isEmpty())
        menu.append({QStringLiteral("removeFromPlaylist"), QStringLiteral("remove from this playlist"),
                     QStringLiteral("minus.circle"), true});
    if (downloaded)
        menu.append({QStringLiteral("removeDownload"), QStringLiteral("remove download"), QStringLiteral("trash"), true});
    else
        menu.append({QStringLiteral("download"), downloading ? QStringLiteral("downloading…") : QStringLiteral("download"),
                     QStringLiteral("arrow.down.circle")});
    menu.append(divider);
    // Checked against all of the store's eras, not just the offered ones, so the entry does not
    // depend on the offline setting.
    if (!song.eraKey().isNull() && store.eras().contains(song.eraKey()))
        menu.append({QStringLiteral("goToEra"), QStringLiteral("go to era · ") + song.eraKey(),
                     QStringLiteral("square.3.layers.3d")});
    menu.append({QStringLiteral("details"), QStringLiteral("track details"), QStringLiteral("info.circle")});
    // Sharing is offered only when there is an audio address for the song.
    if (store.api().audioURL(song))
        menu.append({QStringLiteral("share"), QStringLiteral("share"), QStringLiteral("square.and.arrow.up")});
    return menu;
}

// Units step by 1000, not 1024, and anything below 1000 is given in exact bytes.
QString fileSizeText(qint64 bytes) {
    const QLocale &locale = countFormatter();
    if (bytes < 1000) return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    int unit = 0;
    // The limit is 999.5 because a value from there on would round to 1000: 999,600 bytes reads "1
    // MB", not "1000 KB". The check on unit keeps the index within the four names, so larger sizes
    // stay in terabytes.
    while (value >= 999.5 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    // Whole kilobytes, a tenth of a megabyte, hundredths above, as file sizes are usually read.
    const int digits = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QString text = locale.toString(value, 'f', digits);
    // Trailing zeros go only when there are decimals, so 1.50 becomes 1.5. Without this condition
    // 500 KB would be cut down to 5 KB.
    if (digits > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace browse
