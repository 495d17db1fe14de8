#pragma once

// The heavy part of a track that the catalog rows leave out: lyrics, word timing and the
// rest of the archive's metadata. Plain values, fetched one track at a time.

#include "catalog/song.h"
#include "platform/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The six lyric fields of a detail, as a unit: stored lyrics replace them all at once.
struct DetailLyrics {
    std::optional<QString> lyrics;
    std::optional<QList<WordTiming>> words;
    qint64 offsetMs = 0;
    bool estimated = false;
    std::optional<double> startSec;
    std::optional<QString> lyricsSource;

    friend bool operator==(const DetailLyrics &, const DetailLyrics &) = default;
};

struct Detail {
    qint64 id = 0;
    std::optional<QString> lyrics; // "\n" line ends only
    std::optional<QList<WordTiming>> words;
    qint64 offsetMs = 0;
    bool estimated = false;
    std::optional<double> startSec;
    std::optional<QString> lyricsSource;
    QStringList alt;
    std::optional<QString> disp;
    std::optional<QString> sub; // as written, case kept
    std::optional<QString> prod;
    std::optional<QString> eng;
    std::optional<QString> loc;
    std::optional<QString> rec;
    std::optional<QString> rel;
    std::optional<QString> prev;
    std::optional<QString> leaked;
    std::optional<QString> leakType;
    std::optional<QString> up;
    std::optional<QString> src;
    qint64 plays = 0;
    std::optional<QString> created;
    std::optional<QString> bitrate;
    std::optional<QString> instrumental;
    std::optional<QString> originalName;
    std::optional<QString> editedBy;
    double fetchedAt = 0; // Unix seconds; 0 for a detail pieced together offline

    DetailLyrics lyricFields() const;
    void setLyricFields(const DetailLyrics &fields);

    friend bool operator==(const Detail &, const Detail &) = default;
};

// How long a detail read from the archive is trusted before asking again.
inline constexpr double detailFreshSeconds = 86400;

inline bool isFresh(const Detail &detail, double now) {
    return now - detail.fetchedAt < detailFreshSeconds;
}

// One row of the details query. Never fails: missing or mistyped columns take their defaults.
Detail detailFromRow(const json::Object &row, double now);
Detail detailFromRow(const json::Object &row); // stamped with the current wall time

// Lyrics the user holds win over the archive's: when saved has lyrics text, all six lyric
// fields are replaced by the saved ones (absent values included).
Detail applySavedLyrics(Detail detail, const std::optional<DetailLyrics> &saved);

// The detail the catalog alone can give when the archive cannot be reached. No lyrics of its
// own: the caller adds stored ones.
Detail offlineDetail(const Song &song);

// The per-track file form: keys are the field names, absent optionals are left out.
void writeDetail(json::Writer &writer, const Detail &detail);
QByteArray encodeDetail(const Detail &detail);
// Nothing when a required key ("id", "offsetMs", "estimated", "alt", "plays", "fetchedAt") is
// missing or any key has the wrong type. A null optional counts as absent.
std::optional<Detail> readDetail(const json::Object &object);
std::optional<Detail> decodeDetail(QByteArrayView bytes);

// A word start or end given as text: a plain decimal number once spaces and tabs are trimmed.
std::optional<double> parseWordTime(const QString &text);
