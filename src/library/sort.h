#pragma once

// The orders a track list can be shown in.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

class Sort {
public:
    enum Value : quint8 { Default, Newest, Oldest, Az, Plays, Longest, Shortest };

    constexpr Sort(Value value = Default) : m_value(value) {}
    constexpr Value value() const { return m_value; }

    // Every order, in menu order.
    static const QList<Sort> &allCases();

    // The text kept in a list's preferences: "default", "newest", "oldest", "az", "plays",
    // "longest", "shortest".
    QString rawValue() const;
    static std::optional<Sort> fromRaw(QStringView raw);
    // A text that names no order means the list's own default.
    static Sort fromRaw(QStringView raw, Sort listDefault) { return fromRaw(raw).value_or(listDefault); }

    // Stable: songs that compare equal keep their incoming order.
    QList<Song> apply(QList<Song> songs) const;
    // The same order over positions into a list, so a large list is sorted without copying
    // a song.
    QList<qsizetype> order(const QList<Song> &all, QList<qsizetype> positions) const;

    friend constexpr bool operator==(Sort, Sort) = default;

private:
    Value m_value;
};

inline QList<Song> apply(Sort sort, QList<Song> songs) {
    return sort.apply(std::move(songs));
}
