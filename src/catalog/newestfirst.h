#pragma once

// The catalog's order, built while a read is under way: newest upload first, songs with the
// same upload time (or none) in the order they came. Songs stay where they were appended and
// only their positions are sorted, a page at a time and merged as pages pile up, so the end of
// a read is one short merge and one move of each song to its place. The result is the list a
// stable sort of all the songs together gives.

#include "catalog/song.h"

#include <QList>
#include <vector>

// Whether a belongs before b by upload time alone; a song without one goes with the empty text.
bool uploadedAfter(const Song &a, const Song &b);

class NewestFirstList {
public:
    // Room for the songs a read expects. Only a hint: the count comes from the server.
    void reserve(qint64 songs);
    void append(Song song);
    // Puts the songs appended since the page before in order.
    void endPage();
    // The songs, newest first. Leaves the list empty.
    QList<Song> take();

private:
    void mergeLastTwoRuns();

    QList<Song> m_songs;
    // Positions into m_songs. Split into runs, oldest first, each listing the positions of
    // consecutive pages in order; positions past the last run belong to the open page.
    std::vector<qsizetype> m_order;
    std::vector<qsizetype> m_runStarts;
    qsizetype m_sorted = 0; // where the last run ends
};
