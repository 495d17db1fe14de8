/*
 * Puts a song list, or a list of positions into one, into one of several fixed orders, and
 * converts an order to and from its stored text. Both entry points pass through one template that
 * picks the comparison from the order and fetches the song behind each element through a callable,
 * so a new order needs a single comparison. Nothing is shared between calls except the constant
 * list of orders, which the text lookup also walks.
 */
#include "library/sort.h"

#include <QCollator>
#include <algorithm>

namespace {

// A view: a sort reads it twice per comparison, and the text is kept narrow.
QAnyStringView createdText(const Song &song) {
    return song.view(Song::Created);
}

} // namespace

const QList<Sort> &Sort::allCases() {
    static const QList<Sort> cases{Default, Newest, Oldest, Az, Plays, Longest, Shortest};
    return cases;
}

QString Sort::rawValue() const {
    switch (m_value) {
    case Default:
        return QStringLiteral("default");
    case Newest:
        return QStringLiteral("newest");
    case Oldest:
        return QStringLiteral("oldest");
    case Az:
        return QStringLiteral("az");
    case Plays:
        return QStringLiteral("plays");
    case Longest:
        return QStringLiteral("longest");
    case Shortest:
        return QStringLiteral("shortest");
    }
    return QStringLiteral("default");
}

// Matches against rawValue() of each listed order, so an order left out of allCases() could be
// written but not read back. The match is exact and case-sensitive: "az" gives Az, "AZ" gives
// nothing.
std::optional<Sort> Sort::fromRaw(QStringView raw) {
    for (Sort sort : allCases())
        if (raw == sort.rawValue()) return sort;
    return std::nullopt;
}

namespace {

// Sorts anything that leads to a song with the order's comparison, stably.
template <typename List, typename SongOf>
void stableOrder(Sort::Value order, List &list, SongOf songOf) {
    const auto by = [&](auto less) {
        std::stable_sort(list.begin(), list.end(),
                         [&](const auto &a, const auto &b) { return less(songOf(a), songOf(b)); });
    };
    switch (order) {
    case Sort::Default:
        break;
    case Sort::Newest:
        by([](const Song &a, const Song &b) {
            // The operands are swapped rather than the result negated: equal texts must compare as
            // not less both ways, or the sort loses its strict ordering and its stability.
            return QAnyStringView::compare(createdText(b), createdText(a)) < 0;
        });
        break;
    case Sort::Oldest:
        by([](const Song &a, const Song &b) {
            return QAnyStringView::compare(createdText(a), createdText(b)) < 0;
        });
        break;
    case Sort::Az: {
        QCollator collator; // the user's locale
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Compared directly: the C locale's collation keys would not ignore case.
        by([&collator](const Song &a, const Song &b) { return collator.compare(a.nm(), b.nm()) < 0; });
        break;
    }
    case Sort::Plays:
        by([](const Song &a, const Song &b) { return a.plays() > b.plays(); });
        break;
    case Sort::Longest:
        by([](const Song &a, const Song &b) { return a.dur() > b.dur(); });
        break;
    case Sort::Shortest:
        by([](const Song &a, const Song &b) { return a.dur() < b.dur(); });
        break;
    }
}

} // namespace

QList<Song> Sort::apply(QList<Song> songs) const {
    stableOrder(m_value, songs, [](const Song &song) -> const Song & { return song; });
    return songs;
}

// Each position must be a valid index into the full list. For Longest with durations 100, 300 and
// 300, the positions {0, 1, 2} become {1, 2, 0}.
QList<qsizetype> Sort::order(const QList<Song> &all, QList<qsizetype> positions) const {
    stableOrder(m_value, positions, [&all](qsizetype p) -> const Song & { return all.at(p); });
    return positions;
}
