#pragma once

// The songs of a catalog by id, without copying a single song: positions into the catalog
// list, whose storage the index shares.

#include "catalog/song.h"

#include <QList>
#include <cstdint>
#include <optional>
#include <vector>

class SongIndex {
public:
    SongIndex() = default;
    // When two songs share an id, the later one wins.
    explicit SongIndex(const QList<Song> &songs);

    qsizetype size() const { return m_count; }
    bool contains(qint64 id) const { return find(id) != nullptr; }
    // Nothing when no song has the id.
    const Song *find(qint64 id) const {
        const std::uint32_t slot = m_slots.empty() ? 0 : m_slots[slotOf(id)];
        return slot == 0 ? nullptr : &m_songs.at(slot - 1);
    }
    // Where the song with the id stands in the catalog list.
    std::optional<qsizetype> positionOf(qint64 id) const {
        const Song *song = find(id);
        if (!song) return std::nullopt;
        return qsizetype(song - m_songs.constData());
    }
    Song value(qint64 id) const {
        const Song *song = find(id);
        return song ? *song : Song();
    }

private:
    // The slot holding the id, or the empty slot where it would go.
    std::size_t slotOf(qint64 id) const;

    QList<Song> m_songs;
    // Open addressing over the songs' own ids: each slot is a position + 1, 0 when empty. Four
    // bytes a slot and at most half of them taken, where a hash of ids to positions took some
    // 24 bytes a song.
    std::vector<std::uint32_t> m_slots;
    int m_shift = 64; // leaves the hash's top bits, as many as the table has slots
    qsizetype m_count = 0;
};
