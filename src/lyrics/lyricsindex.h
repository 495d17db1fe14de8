#pragma once

// Every lyric on this computer, searchable: the shipped bundle and the user's stored files
// (the user's file wins for a track), each line normalised as song titles are for search.
// Built once and read-only afterwards, so any thread may search it. Repeated lines (a chorus)
// are searched once; the lines as written are kept compressed per track and opened only for
// the hits that are shown.

#include "catalog/song.h"
#include "lyrics/lyricsstore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LyricsIndex {

// One sung line as written, with its start in the track's own time (before any offset).
struct Line {
    std::optional<double> t;
    QString text;
    friend bool operator==(const Line &, const Line &) = default;
};

// A track's sung lines (no section headers, no instrumental breaks) as the lyrics view times
// them: word timings can make an untimed text timed. offsetMs is what the view adds to them.
struct Track {
    qint64 id = 0;
    qint64 offsetMs = 0;
    QList<Line> lines;
};
Track trackOf(qint64 id, const LyricsStore::Saved &saved);

// What the saved index was built from: the track files of both folders, their sizes and
// modification times. A saved index whose fingerprint differs is out of date.
struct Fingerprint {
    quint64 hash = 0;
    quint64 files = 0;
    friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
};
Fingerprint fingerprintOf(const LyricsStore::Folders &folders);

// How well a line holds what was typed: whole words, a part that starts a word, any other part.
enum class Fit : std::uint8_t { WholeWords = 0, WordStart = 1, PartOfWord = 2 };

class Index;

// The catalog as the search ranks it: which indexed tracks can be played now, and their order
// among hits of the same fit, which is the title search's own: more plays (counted up to
// 5,000) first, then the catalog's order.
class Ranking {
public:
    Ranking() = default;
    Ranking(const Index &index, const QList<Song> &playable);
    bool playable(std::size_t track) const { return track < m_order.size() && m_order[track] != unplayable; }
    // Lower ranks first.
    std::uint64_t order(std::size_t track) const { return m_order[track]; }

private:
    static constexpr std::uint64_t unplayable = ~std::uint64_t(0);
    std::vector<std::uint64_t> m_order;
};

struct Hit {
    qint64 id = 0;
    std::size_t track = 0; // into the index
    Fit fit = Fit::WholeWords;
    std::uint32_t at = 0;     // where the match starts in the index's normalised text
    std::uint32_t length = 0; // of the normalised text typed
};

struct Found {
    QList<Hit> hits;     // the best first, at most the limit asked for
    qsizetype total = 0; // every playable track that matched
};

// The line a hit shows: as written, lower-cased as the lyrics view shows it, with the typed
// text's place in it, and when the line is timed, where playing from it starts.
struct ShownLine {
    QString text;
    qsizetype matchFrom = 0;
    qsizetype matchLength = 0;     // 0 when the match cannot be placed in the text
    int line = 0;                  // among the track's sung lines
    std::optional<double> seconds; // the line's time with the track's offset
    friend bool operator==(const ShownLine &, const ShownLine &) = default;
};

class Index {
public:
    Index() = default;
    static Index build(const QList<Track> &tracks);
    // Reads the two folders (the user's file first, as a track's details do) on all cores.
    static Index build(const LyricsStore::Folders &folders);

    std::size_t trackCount() const { return m_ids.size(); }
    qint64 idAt(std::size_t track) const { return m_ids[track]; }
    // Bytes held: the normalised text, the tables and the compressed lines.
    std::size_t memoryBytes() const;

    // Ranked: by fit, then by the ranking's order. Empty for a text whose normalised form is
    // shorter than shortestKey: one or two letters are in nearly every song's lyrics, so their
    // hits would be every song, and scanning them all is the slowest search there is.
    static constexpr qsizetype shortestKey = 3;
    Found search(const QString &text, const Ranking &ranking, int limit) const;
    // The hit's line; nothing when its stored lines cannot be read.
    std::optional<ShownLine> shownLine(const Hit &hit) const;
    // The track's sung lines as stored, for tests and the saved form's checks.
    std::optional<QList<Line>> linesOf(std::size_t track) const;

    QByteArray encode(const Fingerprint &fingerprint) const;
    // Nothing when the bytes are not a whole, undamaged index made from that fingerprint.
    static std::optional<Index> decode(const QByteArray &bytes, const Fingerprint &fingerprint);

private:
    friend class Ranking;
    // Per track, its distinct lines, each as " " + key + "\n": a match that starts a word is
    // one that follows a space, and no match crosses a line.
    std::string m_keys;
    std::vector<std::uint32_t> m_keyStart;  // per track, and one more: the text's size
    std::vector<std::uint16_t> m_lineNo;    // per distinct line: its first place among the lines
    std::vector<std::uint32_t> m_lineStart; // per track into m_lineNo, and one more
    std::vector<qint64> m_ids;
    std::vector<qint64> m_offsetMs;
    QByteArray m_written;                      // per track: its lines as written, compressed
    std::vector<std::uint32_t> m_writtenStart; // per track, and one more
};

// The saved index when it matches the folders, else a new one, saved to path. Never fails: an
// unreadable or damaged file is built again.
Index loadOrBuild(const LyricsStore::Folders &folders, const QString &path, bool mayReuse);

// For each unit of the key searchKey(text) makes, the position in text it comes from; nothing
// when a unit cannot be traced back (the key is then left unmarked).
std::optional<QList<qsizetype>> keySources(const QString &text);

} // namespace LyricsIndex
