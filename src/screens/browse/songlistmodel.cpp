/*
 * Serves rows as positions into a song list and keeps snapshots of what they last showed: the
 * playing song, download progress, downloads, likes and new marks. Store and player signals reach
 * handlers that take a fresh snapshot, work out which songs differ and announce just their rows.
 * data() reads these marks from the snapshots, so a handler must store the new one before it
 * emits. setSongs() swaps the whole list, resetting the model unless the rows would draw the same.
 * The drawn rows, m_rows, may be fewer than m_songs, which playing runs through.
 */
#include "screens/browse/songlistmodel.h"

#include "playback/player.h"
#include "screens/browse/browserules.h"
#include "store/appstore.h"
#include "store/whatsnew.h"

#include <QRandomGenerator>

namespace {

// The ids in one set and not the other.
QSet<qint64> flippedBetween(const QSet<qint64> &a, const QSet<qint64> &b) {
    // Union minus intersection: {1, 2} and {2, 3} give {1, 3}. The intersection is taken on a copy
    // because intersect() changes the set it is called on.
    QSet<qint64> flipped = a;
    flipped.unite(b);
    flipped.subtract(QSet<qint64>(a).intersect(b));
    return flipped;
}

} // namespace

SongListModel::SongListModel(AppStore *store, Player *player, QObject *parent) : QAbstractListModel(parent) {
    bind(store, player);
}

// Drops the old connections, then takes every snapshot from the new store and player, so that
// later handlers compare against the right starting state. The rows themselves stay, and either
// pointer may be null.
void SongListModel::bind(AppStore *store, Player *player) {
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    m_player = player;
    m_currentId = m_player && m_player->current() ? m_player->current()->id() : 0;
    m_progress = m_store ? m_store->downloadProgress() : QHash<qint64, double>();
    m_downloaded = downloadedIds();
    m_liked = m_store ? QSet<qint64>(m_store->lib().likes.cbegin(), m_store->lib().likes.cend()) : QSet<qint64>();
    m_new = m_store ? m_store->whatsNew().ids() : QSet<qint64>();
    if (m_player) m_connections.append(connect(m_player, &Player::currentChanged, this, &SongListModel::onCurrentChanged));
    if (m_store) {
        m_connections.append(
            connect(&m_store->whatsNew(), &WhatsNew::changed, this, &SongListModel::onWhatsNewChanged));
        m_connections.append(
            connect(m_store, &AppStore::downloadProgressChanged, this, &SongListModel::onDownloadsChanged));
        m_connections.append(connect(m_store, &AppStore::libChanged, this, &SongListModel::onLibraryChanged));
    }
    // The songs have not changed, so only the marks that depend on the store or player are
    // announced. An empty list is left out because it has no first or last index to name.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0), index(m_rows - 1),
                           {CurrentRole, ProgressRole, DownloadedRole, LikedRole, NewRole});
}

void SongListModel::setSongs(SongSlice songs, const Description &description, QStringList subs, bool ranked,
                             int rowLimit) {
    const int oldRows = m_rows;
    const bool describedAnew = description.label != m_description.label || description.ctx != m_description.ctx ||
                               description.removable != m_description.removable;
    const int oldTotal = total();
    // A negative limit means no limit. With 500 songs, a limit of 200 draws 200 rows while total()
    // stays 500.
    const int newRows = rowLimit < 0 ? int(songs.size()) : int(std::min<qsizetype>(rowLimit, songs.size()));
    if (!describedAnew && sameRows(songs, subs, ranked, newRows)) {
        // The slice is still taken over, so later reads and play() use the new storage. The index
        // by id and the version counts stay valid, since the same ids stand in the same rows.
        m_songs = std::move(songs);
        return;
    }
    beginResetModel();
    m_songs = std::move(songs);
    m_description = description;
    m_subs = std::move(subs);
    // Version counts and the index by id are tied to row numbers of the old list, so both go
    // inside the reset; rowsOf() builds the index again when next asked.
    m_versionCounts.clear();
    m_ranked = ranked;
    m_rows = rowLimit < 0 ? int(m_songs.size()) : int(std::min<qsizetype>(rowLimit, m_songs.size()));
    m_rowsById.clear();
    m_rowsByIdBuilt = false;
    endResetModel();
    // Sent after the reset has ended, so listeners read the new list. The total is compared too,
    // because a capped list can grow from 300 to 400 songs and still draw 200 rows.
    if (oldRows != m_rows || oldTotal != total()) Q_EMIT countChanged();
    if (describedAnew) Q_EMIT descriptionChanged();
}

void SongListModel::setSongs(const QList<Song> &songs, const Description &description, QStringList subs,
                             bool ranked, int rowLimit) {
    // Positions 0 to size - 1 make a slice that runs through the plain list in its own order.
    QList<qsizetype> positions(songs.size());
    for (qsizetype i = 0; i < positions.size(); ++i)
        positions[i] = i;
    setSongs(SongSlice(songs, std::move(positions)), description, std::move(subs), ranked, rowLimit);
}

void SongListModel::setVersionCounts(const QList<int> &counts) {
    // Two empty lists are not compared: this Qt's comparison hands their null data to memcmp.
    if (counts.size() == m_versionCounts.size() && (counts.isEmpty() || counts == m_versionCounts)) return;
    // A missing entry counts as 1, as it does in data(). Going from no counts to {1, 3} therefore
    // announces only row 1.
    const QList<int> old = std::exchange(m_versionCounts, counts);
    for (int row = 0; row < m_rows; ++row)
        if (old.value(row, 1) != counts.value(row, 1))
            Q_EMIT dataChanged(index(row), index(row), {VersionsRole});
}

void SongListModel::play(int row) {
    // The bound is the whole list, not the rows drawn.
    if (!m_player || row < 0 || row >= m_songs.size()) return;
    browse::playFrom(*m_player, m_songs, row, m_description.label);
}

void SongListModel::playAll(bool shuffled) {
    if (!m_player || !m_store || m_songs.isEmpty()) return;
    // bounded() excludes its upper end, so the start is a position from 0 to size - 1. It needs a
    // size above zero, which the check for an empty list ensures.
    const int start = shuffled ? int(QRandomGenerator::global()->bounded(qint64(m_songs.size()))) : 0;
    browse::playAll(*m_player, *m_store, m_songs, shuffled, start, m_description.label);
}

qint64 SongListModel::songIdAt(int row) const {
    return row >= 0 && row < m_songs.size() ? m_songs.at(row).id() : 0;
}

QVariantMap SongListModel::songAt(int row) const {
    if (row < 0 || row >= m_songs.size()) return {};
    return songMap(m_songs.at(row));
}

bool SongListModel::sameRows(const SongSlice &songs, const QStringList &subs, bool ranked, int rows) const {
    if (rows != m_rows || songs.size() != m_songs.size() || subs != m_subs || ranked != m_ranked) return false;
    // Over the same storage, equal ids are enough and the field comparison is skipped. Over
    // different storage, such as a reloaded catalog, a song can keep its id while its text
    // changes, so the fields are compared as well.
    const bool sameStorage = songs.all().constData() == m_songs.all().constData();
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Song &a = songs.at(i), &b = m_songs.at(i);
        if (a.id() != b.id() || (!sameStorage && !a.sameFields(b))) return false;
    }
    return true;
}

int SongListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant SongListModel::data(const QModelIndex &index, int role) const {
    // A valid index lies below m_rows, which never exceeds m_songs.size(), so the lookup below
    // stays inside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int row = index.row();
    const Song &song = m_songs.at(row);
    switch (role) {
    case SongIdRole:
        return song.id();
    case NameRole:
    case Qt::DisplayRole:
        return song.nm();
    case SubRole:
        // Rows past the end of m_subs fall back to the line built from the song.
        return row < m_subs.size() ? m_subs.at(row) : browse::subLine(song);
    case LyricsMarkRole:
        return m_subs.isEmpty() && song.lyr();
    case DownloadedRole:
        return m_downloaded.contains(song.id());
    case ProgressRole:
        return m_progress.value(song.id(), -1.0);
    case CurrentRole:
        // The check for 0 keeps a song with id 0 from showing as current when nothing plays.
        return m_currentId != 0 && song.id() == m_currentId;
    case RankRole:
        return m_ranked ? row + 1 : 0;
    case LikedRole:
        return m_liked.contains(song.id());
    case NewRole:
        return m_new.contains(song.id());
    case VersionsRole: {
        const int count = m_versionCounts.value(row, 1);
        return count > 1 ? count : 0;
    }
    }
    return {};
}

QHash<int, QByteArray> SongListModel::roleNames() const {
    return {{SongIdRole, "songId"},
            {NameRole, "nm"},
            {SubRole, "sub"},
            {LyricsMarkRole, "lyricsMark"},
            {DownloadedRole, "downloaded"},
            {ProgressRole, "progress"},
            {CurrentRole, "current"},
            {RankRole, "rank"},
            {LikedRole, "liked"},
            {NewRole, "newMark"},
            {VersionsRole, "versions"}};
}

// At most two songs change their mark: going from song 7 to song 9 announces the rows of both, and
// starting from silence only those of 9.
void SongListModel::onCurrentChanged() {
    const qint64 now = m_player && m_player->current() ? m_player->current()->id() : 0;
    if (now == m_currentId) return;
    QSet<qint64> ids;
    if (m_currentId) ids.insert(m_currentId);
    if (now) ids.insert(now);
    m_currentId = now;
    tell(ids, {CurrentRole});
}

void SongListModel::onDownloadsChanged() {
    if (!m_store) return;
    const QHash<qint64, double> &progress = m_store->downloadProgress();
    QSet<qint64> moved;
    // The first pass finds downloads that began or advanced, the second those that left the
    // store's map. From {5: 0.4, 6: 0.9} to {5: 0.5}, both 5 and 6 are announced, and 6 then reads
    // -1.
    for (auto it = progress.cbegin(); it != progress.cend(); ++it)
        if (m_progress.value(it.key(), -1.0) != it.value()) moved.insert(it.key());
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it)
        if (!progress.contains(it.key())) moved.insert(it.key());
    m_progress = progress;

    const QSet<qint64> downloaded = downloadedIds();
    const QSet<qint64> flipped = flippedBetween(downloaded, m_downloaded);
    m_downloaded = downloaded;

    // Both snapshots are in place before either signal, so a view that reads a row in answer sees
    // progress and downloaded state from the same moment.
    tell(moved, {ProgressRole});
    tell(flipped, {DownloadedRole});
}


void SongListModel::onLibraryChanged() {
    if (!m_store) return;
    const QSet<qint64> liked(m_store->lib().likes.cbegin(), m_store->lib().likes.cend());
    const QSet<qint64> flipped = flippedBetween(liked, m_liked);
    m_liked = liked;
    tell(flipped, {LikedRole});
    // The downloads are part of the library, so a library change may have flipped downloaded marks
    // too.
    onDownloadsChanged();
}

void SongListModel::onWhatsNewChanged() {
    if (!m_store) return;
    // A sync can flip the marks of a whole catalog at once: one pass over this list's own rows,
    // telling each run of neighbours together, costs less than comparing the sets or indexing
    // the rows by id.
    const QSet<qint64> was = std::exchange(m_new, m_store->whatsNew().ids());
    int first = -1;
    // Runs one step past the last row, where hit is false, to close a run that reaches the end.
    // With rows 2 to 4 of 5 flipped, first is 2 and the step at row 5 announces 2 to 4.
    for (int row = 0; row <= m_rows; ++row) {
        const qint64 id = row < m_rows ? m_songs.at(row).id() : 0;
        const bool hit = row < m_rows && was.contains(id) != m_new.contains(id);
        if (hit && first < 0) first = row;
        if (!hit && first >= 0) {
            Q_EMIT dataChanged(index(first), index(row - 1), {NewRole});
            first = -1;
        }
    }
}

QSet<qint64> SongListModel::downloadedIds() const {
    QSet<qint64> ids;
    if (!m_store) return ids;
    const auto &downloads = m_store->lib().downloads;
    ids.reserve(downloads.size());
    for (auto it = downloads.cbegin(); it != downloads.cend(); ++it) {
        bool ok = false;
        // The keys are text. One that is not a whole number would convert to 0, so it is left out.
        const qint64 id = it.key().toLongLong(&ok);
        if (ok) ids.insert(id);
    }
    return ids;
}

// A song may stand in several rows, so each id maps to a list. Only drawn rows are indexed; an id
// found in none of them gives an empty list.
QList<int> SongListModel::rowsOf(qint64 id) const {
    if (!m_rowsByIdBuilt) {
        m_rowsById.reserve(m_rows);
        for (int row = 0; row < m_rows; ++row)
            m_rowsById[m_songs.at(row).id()].append(row);
        m_rowsByIdBuilt = true;
    }
    return m_rowsById.value(id);
}

void SongListModel::tell(const QSet<qint64> &ids, const QList<int> &roles) {
    // Returning early also spares building the index by id when there is nothing to announce.
    if (ids.isEmpty() || m_rows == 0) return;
    for (qint64 id : ids)
        for (int row : rowsOf(id))
            Q_EMIT dataChanged(index(row), index(row), roles);
}
