#include "catalog/search.h"

#include "catalog/texts.h"

#include <algorithm>
#include <string_view>

namespace {

std::string utf8(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string hayKey(const Song &song) {
    return utf8(searchKey(song.era.value_or(QString()) + QLatin1Char(' ') + song.prod.value_or(QString()) +
                          QLatin1Char(' ') + song.author));
}

bool containsAll(std::string_view haystack, const std::vector<std::string_view> &tokens) {
    return std::all_of(tokens.begin(), tokens.end(),
                       [&](std::string_view t) { return haystack.find(t) != std::string_view::npos; });
}

double baseScore(std::string_view q, std::string_view hay, std::string_view key,
                 const std::vector<std::string_view> &tokens) {
    if (q == key) return 100;
    if (q.starts_with(key)) return 60;
    if (q.find(key) != std::string_view::npos) return 40;
    const bool manyWords = tokens.size() >= 2;
    if (manyWords && containsAll(q, tokens)) return 25;
    if (hay.find(key) != std::string_view::npos) return 12;
    if (manyWords && std::all_of(tokens.begin(), tokens.end(), [&](std::string_view t) {
            return hay.find(t) != std::string_view::npos || q.find(t) != std::string_view::npos;
        }))
        return 10;
    return 0;
}

} // namespace

SearchKeys SearchKeys::of(const QList<Song> &songs) {
    SearchKeys keys;
    keys.q.reserve(std::size_t(songs.size()));
    keys.hay.reserve(std::size_t(songs.size()));
    for (const Song &song : songs) {
        keys.q.push_back(utf8(song.q));
        keys.hay.push_back(hayKey(song));
    }
    return keys;
}

QList<Song> rankSearch(const QList<Song> &songs, const QString &text, const SearchKeys *keys) {
    const std::string key = utf8(searchKey(text));
    if (key.empty()) return {};
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0; start < key.size();) {
        const std::size_t end = std::min(key.find(' ', start), key.size());
        if (end > start) tokens.emplace_back(key.data() + start, end - start);
        start = end + 1;
    }

    if (keys && keys->size() != std::size_t(songs.size())) keys = nullptr; // not made for this list

    struct Scored {
        double score;
        qsizetype index;
    };
    std::vector<Scored> hits;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Song &song = songs.at(i);
        double base = 0;
        if (keys) {
            base = baseScore(keys->q[std::size_t(i)], keys->hay[std::size_t(i)], key, tokens);
        } else {
            const std::string q = utf8(song.q);
            const std::string hay = hayKey(song);
            base = baseScore(q, hay, key, tokens);
        }
        // Popularity can lift a weak match over the next weaker rule, never over a stronger one.
        if (base > 0) hits.push_back({base + double(std::min<qint64>(song.plays, 5000)) / 1000.0, i});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });

    QList<Song> result;
    result.reserve(qsizetype(hits.size()));
    for (const Scored &hit : hits)
        result.append(songs.at(hit.index));
    return result;
}
