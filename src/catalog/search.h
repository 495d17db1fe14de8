#pragma once

// Ranked search over a song list, as typed into the search screen.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The normalised texts a catalog is searched by: every song's search key in one buffer, in
// catalog order, and each distinct combination of era, producers and artist once in another,
// each text ended by a line break. A search then scans two buffers front to back instead of
// visiting songs one by one, and the second, shared by thousands of songs, is short. Search
// keys hold only ASCII letters, digits, "&", "'" and spaces, so byte-wise matching on their
// UTF-8 form is the same as matching the texts, and no match can cross a line break.
class SearchKeys {
public:
    static SearchKeys of(const QList<Song> &songs);

    std::size_t size() const { return m_qStart.empty() ? 0 : m_qStart.size() - 1; }
    // The song's search key.
    std::string_view q(std::size_t i) const {
        return {m_q.data() + m_qStart[i], m_qStart[i + 1] - m_qStart[i] - 1};
    }
    // The song's play count, kept beside the texts so ranking thousands of hits does not
    // visit thousands of song records.
    qint64 plays(std::size_t i) const { return m_plays[i]; }
    // Which of the distinct era, producers and artist texts is the song's.
    std::uint32_t hayOf(std::size_t i) const { return m_hayOf[i]; }

    const std::string &qBuffer() const { return m_q; }
    const std::string &hayBuffer() const { return m_hay; }
    // Where each song's key, and each distinct other text, starts in its buffer, and one more
    // entry: the buffer's size.
    const std::vector<std::uint32_t> &qStarts() const { return m_qStart; }
    const std::vector<std::uint32_t> &hayStarts() const { return m_hayStart; }

private:
    std::string m_q, m_hay;
    std::vector<std::uint32_t> m_qStart, m_hayStart, m_hayOf;
    std::vector<qint64> m_plays;
};

// Scores each song by where the normalised text meets its search key (exact, prefix, inside,
// every word) or, weaker, its era, producers and artist; popular songs get up to 5 points more.
// Highest score first; equal scores keep the incoming order. Empty for a text with no letters
// or digits. keys, when given, must be SearchKeys::of(songs). The result shares the list's
// storage, so a search with thousands of hits copies no song.
SongSlice rankSearch(const QList<Song> &songs, const QString &text, const SearchKeys *keys = nullptr);
