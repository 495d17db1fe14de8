#pragma once

// Versions of one song gathered into families: the release, its demos, snippets, takes,
// remasters, a version with a guest, a leak under a working title. Pure and safe on any
// thread. When a title leaves any doubt the songs stay apart: a wrong family plays the wrong
// song, a missing one only hides a version.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The normalised title a song's versions share: the title without a feature credit, without
// brackets, parentheses or a " - " tail naming a version (demo, take 2, remaster, snippet,
// v2...) and without a trailing version tag, folded as the search folds it. A group that
// also names a part, a reprise or an interlude is kept: those are songs of their own. Empty
// when nothing would be left.
std::string familyKey(const QString &title);

class SongFamilies {
public:
    // Families of at least two songs; a song alone has none.
    qsizetype count() const { return qsizetype(m_starts.empty() ? 0 : m_starts.size() - 1); }
    // Catalog positions of one family's songs, in catalog order.
    std::span<const std::int32_t> family(qsizetype f) const {
        return {m_members.data() + m_starts[f], std::size_t(m_starts[f + 1] - m_starts[f])};
    }
    // The family of the song at a catalog position, or -1.
    std::int32_t familyAt(qsizetype position) const {
        return position >= 0 && position < qsizetype(m_familyOf.size()) ? m_familyOf[position] : -1;
    }
    // The songs of the family of the song at a catalog position, itself included; empty for a
    // song alone.
    std::span<const std::int32_t> versionsAt(qsizetype position) const {
        const std::int32_t f = familyAt(position);
        return f < 0 ? std::span<const std::int32_t>() : family(f);
    }
    // The memory the families hold.
    std::size_t bytes() const {
        return (m_familyOf.capacity() + m_members.capacity() + m_starts.capacity()) * sizeof(std::int32_t);
    }

    // What the grouping reads of one song. Filled from the catalog in one place, so the
    // record's shape can change without touching the rules.
    struct Entry {
        // Null for an earlier row whose id a later row takes over: left out. (A flag here would
        // cost 8 bytes a song with padding, a sixth of the input.)
        QString title;
        QStringList alt;
    };
    static std::vector<Entry> entriesOf(const QList<Song> &songs);
    static SongFamilies of(const std::vector<Entry> &entries);
    static SongFamilies of(const QList<Song> &songs) { return of(entriesOf(songs)); }

private:
    std::vector<std::int32_t> m_familyOf;
    std::vector<std::int32_t> m_members;
    std::vector<std::int32_t> m_starts;
};
