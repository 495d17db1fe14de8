#pragma once

// The songs of a catalog by id, without copying a single song: positions into the catalog
// list, whose storage the index shares.

#include "catalog/song.h"

#include <QHash>
#include <QList>
#include <optional>

class SongIndex {
public:
    SongIndex() = default;
    // When two songs share an id, the later one wins.
    explicit SongIndex(const QList<Song> &songs) : m_songs(songs) {
        m_positions.reserve(songs.size());
        for (qsizetype i = 0; i < songs.size(); ++i)
            m_positions.insert(songs.at(i).id(), i);
    }

    qsizetype size() const { return m_positions.size(); }
    bool contains(qint64 id) const { return m_positions.contains(id); }
    // Nothing when no song has the id.
    const Song *find(qint64 id) const {
        const auto it = m_positions.constFind(id);
        return it == m_positions.cend() ? nullptr : &m_songs.at(*it);
    }
    // Where the song with the id stands in the catalog list.
    std::optional<qsizetype> positionOf(qint64 id) const {
        const auto it = m_positions.constFind(id);
        if (it == m_positions.cend()) return std::nullopt;
        return *it;
    }
    Song value(qint64 id) const {
        const Song *song = find(id);
        return song ? *song : Song();
    }

private:
    QList<Song> m_songs;
    QHash<qint64, qsizetype> m_positions;
};
