/*
 * Turns a typed query into a list of songs with the lyric line that matched, and starts playback
 * at that line. Property setters and store signals lead to one search routine, which builds the
 * new rows apart and then merges them into the shown ones. The ranking of songs is the part kept
 * between searches: a changed query reuses it, while changes in the catalog, settings or lyrics
 * index drop it first. No search runs before the QML component is complete.
 */
#include "screens/browse/lyrichitsmodel.h"

#include "catalog/texts.h"
#include "lyrics/karaoke/lyricsnudges.h"
#include "lyrics/lyricssearch.h"
#include "playback/player.h"
#include "screens/shell/uistate.h"
#include "store/appstore.h"
#include "store/lyricssearchof.h"

LyricHitsModel::LyricHitsModel(QObject *parent) : QAbstractListModel(parent) {}

void LyricHitsModel::setStore(AppStore *store) {
    if (m_store == store) return;
    // Without this the former store, and the lyrics search that belongs to it, would still cause
    // new rankings here.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (m_store) {
        m_connections = {connect(m_store, &AppStore::catalogVersionChanged, this, &LyricHitsModel::rankAgain),
                         connect(m_store, &AppStore::settingsChanged, this, &LyricHitsModel::rankAgain),
                         connect(m_store, &AppStore::libChanged, this, [this] {
                             // Offline, the downloads are the songs that can be played.
                             if (m_store && m_store->settings().offlineOnly) rankAgain();
                         })};
        // This connection goes into the same list as the others, so a change of store drops it
        // with them.
        if (LyricsSearch *search = lyricsSearchOf(*m_store))
            m_connections.append(connect(search, &LyricsSearch::changed, this, &LyricHitsModel::rankAgain));
    }
    Q_EMIT inputsChanged();
    rankAgain();
}

void LyricHitsModel::setPlayer(Player *player) {
    if (m_player == player) return;
    m_player = player;
    Q_EMIT inputsChanged();
}

void LyricHitsModel::setUi(UIState *ui) {
    if (m_ui == ui) return;
    m_ui = ui;
    Q_EMIT inputsChanged();
}

// Searches without resetting the ranking, since the query has no part in it.
void LyricHitsModel::setQ(const QString &q) {
    if (m_q == q) return;
    m_q = q;
    Q_EMIT inputsChanged();
    research();
}

void LyricHitsModel::setMarkColor(const QColor &color) {
    if (m_markColor == color) return;
    m_markColor = color;
    Q_EMIT inputsChanged();
    // The colour is written into the line's markup when data() is asked for it, so the stored rows
    // stay valid and only that role has to be read again.
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {LineRole});
}

void LyricHitsModel::componentComplete() {
    m_complete = true;
    research();
}

void LyricHitsModel::rankAgain() {
    m_ranking.reset();
    research();
}

// Without a store, an index or a searchable query the new rows stay empty, and the merge below
// then clears the list.
void LyricHitsModel::research() {
    if (!m_complete) return;
    QList<Row> rows;
    LyricsSearch *search = m_store ? lyricsSearchOf(*m_store) : nullptr;
    const auto lyrics = search ? search->index() : nullptr;
    if (lyrics && !searchKey(m_q).isEmpty()) {
        // Online the catalog is the same from one keystroke to the next; offline the downloads
        // decide, and the few of them are ranked again each time.
        if (!m_ranking || m_rankedIndex != lyrics || m_store->settings().offlineOnly) {
            // The ranking is built from one particular index, so it is remembered which one, and a
            // different index forces a new ranking even if no reset came first.
            m_ranking.emplace(*lyrics, m_store->playableSongs());
            m_rankedIndex = lyrics;
        }
        const LyricsIndex::Found found = lyrics->search(m_q, *m_ranking, rowLimit);
        for (const LyricsIndex::Hit &hit : found.hits) {
            // A hit is dropped when the catalog no longer holds its song or it has no line to
            // show, so the list can be shorter than the hits found.
            const Song *song = m_store->byId().find(hit.id);
            const auto line = lyrics->shownLine(hit);
            if (song && line) rows.append(Row{hit.id, song->nm(), *line});
        }
    }
    // Row by row, so typing one more letter keeps the rows drawn instead of making them again.
    const qsizetype before = m_rows.size();
    // Rows are matched by position. From 5 rows to 3, common is 3: rows 3 and 4 are removed, then
    // rows 0 to 2 are compared. From 3 to 5, rows 0 to 2 are compared and rows 3 and 4 are
    // inserted. The begin and end calls must enclose each change of size, or attached views lose
    // track of the rows.
    const qsizetype common = std::min(before, rows.size());
    if (rows.size() < before) {
        beginRemoveRows({}, int(common), int(before) - 1);
        m_rows.resize(common);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < common; ++i) {
        if (m_rows.at(i) == rows.at(i)) continue;
        m_rows[i] = rows.at(i);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    if (rows.size() > common) {
        beginInsertRows({}, int(common), int(rows.size()) - 1);
        m_rows.append(rows.mid(common));
        endInsertRows();
    }
    // Rows may have been replaced without a change in their number, and then the count is not
    // announced.
    if (m_rows.size() != before) Q_EMIT countChanged();
}

// Queues all the hits, starting from the chosen one, so playback can go on through the results.
void LyricHitsModel::play(int row) {
    if (row < 0 || row >= m_rows.size() || !m_player || !m_store) return;
    QList<qint64> ids;
    ids.reserve(m_rows.size());
    for (const Row &hit : std::as_const(m_rows))
        ids.append(hit.id);
    // The ids and the start time are both read from the rows before the player starts, so a new
    // search set off by playback cannot shift them. The seek is made only if the player's current
    // song is the chosen one; otherwise it would move a different song.
    const double at = startAt(row);
    m_player->play(ids, row, QStringLiteral("search"));
    // The audio player takes the seek once the song has loaded.
    if (at >= 0 && m_player->current() && m_player->current()->id() == ids.at(row)) m_player->seek(at);
    if (m_ui) {
        m_ui->setNowPlaying(true);
        m_ui->setLyricsMode(true);
    }
}

// Returns -1 for a row out of range or a line without a time, which play() takes as no seek at
// all; 0 is a real position.
double LyricHitsModel::startAt(int row) const {
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).line.seconds) return -1;
    const Row &hit = m_rows.at(row);
    // The lyrics run later by the user's nudge: the line is sung that much later too.
    const double nudge = m_store ? LyricsNudges(m_store->dataFolder()).seconds(hit.id) : 0.0;
    // A nudge can be negative: a line at 1.0 s nudged by -3.0 s would start before the song does
    // whenever intoTheLine is under 2, so the result is held at 0.
    return std::max(0.0, *hit.line.seconds + nudge + intoTheLine);
}

// Builds rich text, so each piece of the lyric is escaped separately: characters such as < in the
// line stay text, while the tags added around the match keep working.
QString LyricHitsModel::markedLine(const LyricsIndex::ShownLine &line, const QColor &color) {
    const QString &text = line.text;
    if (line.matchLength <= 0) return text.toHtmlEscaped();
    qsizetype from = 0;
    QString lead;
    if (line.matchFrom > leadBeforeMatch) {
        // Begin at a word not far before the match.
        const qsizetype space = text.lastIndexOf(QLatin1Char(' '), line.matchFrom - leadBeforeMatch / 2);
        // If no space is found, or only one at position 0, the text is cut at a fixed distance
        // before the match, even inside a word.
        from = space > 0 ? space + 1 : line.matchFrom - leadBeforeMatch / 2;
        lead = QStringLiteral("…");
    }
    const qsizetype end = line.matchFrom + line.matchLength;
    return lead + text.mid(from, line.matchFrom - from).toHtmlEscaped() + QStringLiteral("<font color=\"") +
           color.name() + QStringLiteral("\"><b>") +
           text.mid(line.matchFrom, line.matchLength).toHtmlEscaped() + QStringLiteral("</b></font>") +
           text.mid(end).toHtmlEscaped();
}

int LyricHitsModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LyricHitsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case SongIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case LineRole:
        return markedLine(row.line, m_markColor);
    case TimedRole:
        return row.line.seconds.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> LyricHitsModel::roleNames() const {
    return {{SongIdRole, "songId"}, {NameRole, "name"}, {LineRole, "line"}, {TimedRole, "timed"}};
}
