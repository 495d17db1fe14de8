#pragma once

// The generated archive: every track's row, lyrics, word timing and sound parameters are a
// pure function of (seed, track index), so any row can be rebuilt on demand in any order.

#include "value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class VaultProfile;

class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); } // inclusive
    bool chance(int percent) { return below(100) < percent; }
    double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    template <class List> const auto &pick(const List &list) { return list[below(int(list.size()))]; }

private:
    quint64 m_state;
};

struct Track {
    enum class Lyrics { Null, Empty, Timed, Untimed };
    enum class Shape {
        Plain,
        NumbersAsTextInMetadata,
        NumbersForText,
        CreditsWithBreaks,
        DatesWithLabels,
        AltTitleArrays,
        AltFallback,
        StemSubcategory,
        EmptySubcategory,
        AlmostNull,
        OddEras,
        InstrumentalVariant,
        SnakeCaseMetadata,
    };

    int index = 0;
    qint64 id = 0;
    quint64 seed = 0;
    int seconds = 0; // length of the synthesised audio
    Lyrics lyrics = Lyrics::Null;
    bool wordTiming = false;
    Shape shape = Shape::Plain;
};

// One line of generated lyrics as heard: when it starts and what it says.
struct LyricEvent {
    double t = 0;
    QString text; // empty for an instrumental pause
};

class Catalog {
public:
    Catalog(const VaultProfile &profile, int trackCount, quint64 seed);

    // Used for the rows that carry full addresses ("http://127.0.0.1:<port>/").
    void setBaseUrl(const QString &base) { m_base = base; }
    QString baseUrl() const { return m_base; }

    int size() const { return int(m_tracks.size()); }
    const Track &at(int index) const { return m_tracks[index]; }
    const Track *byId(qint64 id) const;

    // Table columns in table order.
    static const QStringList &columns();
    // The whole row. Without heavy, the costly values (lyrics text, word lists, first lyric
    // time) are stand-ins of the same kind: for selects that do not look at them.
    Value::Object row(const Track &track, bool heavy) const;
    // One cell; for "lyrics" without full set, a stand-in that only tells null, "" and text apart.
    Value cell(const Track &track, const QString &column, bool full) const;

    QString lyricsText(const Track &track) const;
    QList<LyricEvent> lyricEvents(const Track &track) const;

private:
    Value::Object metadata(const Track &track, Rng &rng, bool heavy) const;
    Value wordTiming(const Track &track, bool snakeCase, bool withWords) const;
    QString title(Rng &rng) const;
    QString eraText(Rng &rng) const;

    QString m_base;
    QString m_artist;
    QString m_blocked;
    QStringList m_eraTexts;
    QList<Track> m_tracks;
    QHash<qint64, int> m_indexById;
};
