#include "catalog/newestfirst.h"

#include <algorithm>

namespace {

// A view: compared twice per step of the sort, and the text is kept narrow.
QAnyStringView createdOf(const Song &song) {
    return song.view(Song::Created);
}

// Far above any real archive; a larger count from the server grows the list as it fills.
constexpr qint64 reserveAtMost = 500'000;

} // namespace

bool uploadedAfter(const Song &a, const Song &b) {
    return QAnyStringView::compare(createdOf(a), createdOf(b)) > 0;
}

void NewestFirstList::reserve(qint64 songs) {
    // Reserving copies every song already held, so only an empty list takes the hint.
    if (!m_songs.isEmpty() || songs <= 0) return;
    const qint64 room = std::min(songs, reserveAtMost);
    m_songs.reserve(qsizetype(room));
    m_order.reserve(size_t(room));
}

void NewestFirstList::append(Song song) {
    m_order.push_back(m_songs.size());
    m_songs.append(std::move(song));
}

void NewestFirstList::endPage() {
    const auto end = qsizetype(m_order.size());
    if (end == m_sorted) return;
    std::stable_sort(m_order.begin() + m_sorted, m_order.end(), [this](qsizetype a, qsizetype b) {
        return uploadedAfter(m_songs.at(a), m_songs.at(b));
    });
    m_runStarts.push_back(m_sorted);
    m_sorted = end;
    // Merge like a binary counter: each song is merged about log2(pages) times, and runs of
    // the same length are merged while later pages are still on their way.
    while (m_runStarts.size() >= 2) {
        const qsizetype last = m_runStarts.back();
        if (last - m_runStarts[m_runStarts.size() - 2] > m_sorted - last) break;
        mergeLastTwoRuns();
    }
}

void NewestFirstList::mergeLastTwoRuns() {
    const qsizetype middle = m_runStarts.back();
    m_runStarts.pop_back();
    // Stable: of songs that tie, the earlier run's come first.
    std::inplace_merge(
        m_order.begin() + m_runStarts.back(), m_order.begin() + middle, m_order.begin() + m_sorted,
        [this](qsizetype a, qsizetype b) { return uploadedAfter(m_songs.at(a), m_songs.at(b)); });
}

QList<Song> NewestFirstList::take() {
    endPage();
    while (m_runStarts.size() >= 2)
        mergeLastTwoRuns();
    // Each song moves once, along the cycles of the order, into memory the list already holds.
    Song *songs = m_songs.data();
    for (qsizetype i = 0; i < qsizetype(m_order.size()); ++i) {
        if (m_order[size_t(i)] == i) continue;
        Song held = std::move(songs[i]);
        qsizetype to = i;
        for (;;) {
            const qsizetype from = m_order[size_t(to)];
            m_order[size_t(to)] = to;
            if (from == i) {
                songs[to] = std::move(held);
                break;
            }
            songs[to] = std::move(songs[from]);
            to = from;
        }
    }
    m_order.clear();
    m_runStarts.clear();
    m_sorted = 0;
    return std::exchange(m_songs, {});
}
