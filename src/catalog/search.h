#pragma once

// Ranked search over a song list, as typed into the search screen.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The normalised texts a catalog is searched by, in catalog order, packed into one buffer so a
// search walks memory front to back. Search keys hold only ASCII letters, digits, "&", "'" and
// spaces, so byte-wise matching on their UTF-8 form is the same as matching the texts.
class SearchKeys {
public:
    static SearchKeys of(const QList<Song> &songs);

    std::size_t size() const { return m_spans.size(); }
    // The song's search key.
    std::string_view q(std::size_t i) const { return {m_text.data() + m_spans[i].q, m_spans[i].qLength}; }
    // Its era, producers and artist, normalised.
    std::string_view hay(std::size_t i) const {
        return {m_text.data() + m_spans[i].hay, m_spans[i].hayLength};
    }

private:
    struct Span {
        std::uint32_t q, qLength, hay, hayLength;
    };
    std::string m_text;
    std::vector<Span> m_spans;
};

// Scores each song by where the normalised text meets its search key (exact, prefix, inside,
// every word) or, weaker, its era, producers and artist; popular songs get up to 5 points more.
// Highest score first; equal scores keep the incoming order. Empty for a text with no letters
// or digits. keys, when given, must be SearchKeys::of(songs). The result shares the list's
// storage, so a search with thousands of hits copies no song.
SongSlice rankSearch(const QList<Song> &songs, const QString &text, const SearchKeys *keys = nullptr);
