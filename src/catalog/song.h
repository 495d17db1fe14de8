#pragma once

// The one track record and the small records around it. Plain values.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <iterator>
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

inline size_t qHash(const Song &song, size_t seed = 0) {
    return qHash(song.id, seed);
}

// One catalog category.
struct Cat {
    QString key;
    QString name;
    QString icon;
    QString blurb;
};

// Some songs of a catalog list, in an order of their own. Shares the list's storage and holds
// positions only, so indexes over a large catalog copy no song.
class SongSlice {
public:
    SongSlice() = default;
    SongSlice(QList<Song> all, QList<qsizetype> positions)
        : m_all(std::move(all)), m_positions(std::move(positions)) {}

    qsizetype size() const { return m_positions.size(); }
    bool isEmpty() const { return m_positions.isEmpty(); }
    const Song &at(qsizetype i) const { return m_all.at(m_positions.at(i)); }
    const Song &operator[](qsizetype i) const { return at(i); }
    // The list the slice points into, and its positions there.
    const QList<Song> &all() const { return m_all; }
    const QList<qsizetype> &positions() const { return m_positions; }
    QList<Song> toList() const {
        QList<Song> out;
        out.reserve(size());
        for (qsizetype p : m_positions)
            out.append(m_all.at(p));
        return out;
    }

    class const_iterator {
    public:
        using value_type = Song;
        using difference_type = qsizetype;
        using reference = const Song &;
        using pointer = const Song *;
        using iterator_category = std::forward_iterator_tag;
        const_iterator(const SongSlice *slice, qsizetype i) : m_slice(slice), m_i(i) {}
        const Song &operator*() const { return m_slice->at(m_i); }
        const Song *operator->() const { return &m_slice->at(m_i); }
        const_iterator &operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++m_i;
            return old;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_i == b.m_i; }

    private:
        const SongSlice *m_slice;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QList<Song> m_all;
    QList<qsizetype> m_positions;
};

// One entry of the era index.
struct EraInfo {
    QString key;
    int count = 0;
    SongSlice songs;   // highest plays first, ties in catalog order
    QSet<QString> raw; // the distinct era texts met among its songs
};
