#pragma once

// The one track record and the small records around it. Plain values.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct WordTiming {
    double s = 0; // start, seconds from the beginning of the audio
    double e = 0; // end, seconds
    QString text;

    friend bool operator==(const WordTiming &, const WordTiming &) = default;
};

struct Song {
    qint64 id = 0;
    QString title;
    QString author;
    QString path;
    std::optional<QString> img;
    qint64 dur = 0;
    std::optional<QString> len;
    QString cat;
    std::optional<QString> era;
    std::optional<QString> created;
    qint64 plays = 0;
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
    QStringList alt;
    std::optional<QString> disp;
    std::optional<QString> sub;
    bool lyr = false;
    bool wt = false;
    bool est = false;
    QString nm;
    QString q;
    std::optional<QString> eraKey;

    // Two songs are the same song when their ids are equal.
    friend bool operator==(const Song &a, const Song &b) { return a.id == b.id; }
    // Field-by-field comparison, for tests and change detection.
    bool sameFields(const Song &other) const;
};

inline size_t qHash(const Song &song, size_t seed = 0) { return qHash(song.id, seed); }

// One catalog category.
struct Cat {
    QString key;
    QString name;
    QString icon;
    QString blurb;
};

// One entry of the era index.
struct EraInfo {
    QString key;
    int count = 0;
    QList<Song> songs; // highest plays first, ties in catalog order
    QSet<QString> raw; // the distinct era texts met among its songs
};
