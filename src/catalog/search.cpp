#include "catalog/search.h"

#include "catalog/texts.h"

#include <algorithm>

namespace {

bool containsAll(const QString &haystack, const QStringList &tokens) {
    return std::all_of(tokens.begin(), tokens.end(), [&](const QString &t) { return haystack.contains(t); });
}

double baseScore(const Song &song, const QString &key, const QStringList &tokens) {
    const QString &q = song.q;
    if (q == key) return 100;
    if (q.startsWith(key)) return 60;
    if (q.contains(key)) return 40;
    const bool manyWords = tokens.size() >= 2;
    if (manyWords && containsAll(q, tokens)) return 25;
    const QString h = searchKey(song.era.value_or(QString()) + QLatin1Char(' ') +
                                song.prod.value_or(QString()) + QLatin1Char(' ') + song.author);
    if (h.contains(key)) return 12;
    if (manyWords && std::all_of(tokens.begin(), tokens.end(),
                                 [&](const QString &t) { return h.contains(t) || q.contains(t); }))
        return 10;
    return 0;
}

} // namespace

std::optional<double> searchScore(const Song &song, const QString &key, const QStringList &tokens) {
    const double base = baseScore(song, key, tokens);
    if (base == 0) return std::nullopt;
    // Popularity can lift a weak match over the next weaker rule, never over a stronger one.
    return base + double(std::min<qint64>(song.plays, 5000)) / 1000.0;
}

QList<Song> rankSearch(const QList<Song> &songs, const QString &text) {
    const QString key = searchKey(text);
    if (key.isEmpty()) return {};
    const QStringList tokens = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    struct Scored {
        double score;
        qsizetype index;
    };
    std::vector<Scored> hits;
    for (qsizetype i = 0; i < songs.size(); ++i)
        if (const auto score = searchScore(songs.at(i), key, tokens)) hits.push_back({*score, i});
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });

    QList<Song> result;
    result.reserve(qsizetype(hits.size()));
    for (const Scored &hit : hits)
        result.append(songs.at(hit.index));
    return result;
}
