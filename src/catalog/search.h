#pragma once

// Ranked search over a song list, as typed into the search screen.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Scores each song by where the normalised text meets its search key (exact, prefix, inside,
// every word) or, weaker, its era, producers and artist; popular songs get up to 5 points more.
// Highest score first; equal scores keep the incoming order. Empty for a text with no letters
// or digits.
QList<Song> rankSearch(const QList<Song> &songs, const QString &text);

// The score of one song for an already normalised text and its words; nothing when it does
// not match.
std::optional<double> searchScore(const Song &song, const QString &key, const QStringList &tokens);
