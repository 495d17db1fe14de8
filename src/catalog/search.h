#pragma once

// Ranked search over a song list, as typed into the search screen.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <string>
#include <vector>

// The normalised texts a catalog is searched by, kept per song in catalog order. Search keys
// hold only ASCII letters, digits, "&", "'" and spaces, so byte-wise matching on their UTF-8
// form is the same as matching the texts, and much cheaper.
struct SearchKeys {
    std::vector<std::string> q;   // each song's search key
    std::vector<std::string> hay; // its era, producers and artist, normalised

    static SearchKeys of(const QList<Song> &songs);
    std::size_t size() const { return q.size(); }
};

// Scores each song by where the normalised text meets its search key (exact, prefix, inside,
// every word) or, weaker, its era, producers and artist; popular songs get up to 5 points more.
// Highest score first; equal scores keep the incoming order. Empty for a text with no letters
// or digits. keys, when given, must be SearchKeys::of(songs).
QList<Song> rankSearch(const QList<Song> &songs, const QString &text, const SearchKeys *keys = nullptr);
