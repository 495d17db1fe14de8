#include "catalog/songindex.h"

#include <bit>

SongIndex::SongIndex(const QList<Song> &songs) : m_songs(songs) {
    if (songs.isEmpty()) return;
    // Positions are kept in 32 bits, a few billion songs beyond any catalog.
    if (quint64(songs.size()) >= quint64(UINT32_MAX)) qBadAlloc();
    const std::size_t slots = std::bit_ceil(std::size_t(songs.size()) * 2);
    m_slots.assign(slots, 0);
    m_shift = 64 - std::countr_zero(slots);
    for (qsizetype i = 0; i < songs.size(); ++i) {
        std::uint32_t &slot = m_slots[slotOf(songs.at(i).id())];
        if (slot == 0) ++m_count;
        slot = std::uint32_t(i + 1);
    }
}

std::size_t SongIndex::slotOf(qint64 id) const {
    const std::size_t mask = m_slots.size() - 1;
    // The top bits of a multiplicative hash: ids running in steps spread over the whole table.
    std::size_t at = std::size_t((quint64(id) * 0x9E3779B97F4A7C15ull) >> m_shift) & mask;
    while (m_slots[at] != 0 && m_songs.at(m_slots[at] - 1).id() != id)
        at = (at + 1) & mask;
    return at;
}
