#include "catalog/search.h"

#include "catalog/texts.h"

#include <algorithm>
#include <optional>

namespace {

void appendUtf8(std::string &out, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), std::size_t(bytes.size()));
}

QString hayText(const Song &song) {
    return searchKey(song.era.value_or(QString()) + QLatin1Char(' ') + song.prod.value_or(QString()) +
                     QLatin1Char(' ') + song.author);
}

bool containsAll(std::string_view haystack, const std::vector<std::string_view> &tokens) {
    return std::all_of(tokens.begin(), tokens.end(),
                       [&](std::string_view t) { return haystack.find(t) != std::string_view::npos; });
}

int baseScore(std::string_view q, std::string_view hay, std::string_view key,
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
    keys.m_spans.reserve(std::size_t(songs.size()));
    keys.m_text.reserve(std::size_t(songs.size()) * 64);
    for (const Song &song : songs) {
        Span span{};
        span.q = std::uint32_t(keys.m_text.size());
        appendUtf8(keys.m_text, song.q);
        span.qLength = std::uint32_t(keys.m_text.size() - span.q);
        span.hay = std::uint32_t(keys.m_text.size());
        appendUtf8(keys.m_text, hayText(song));
        span.hayLength = std::uint32_t(keys.m_text.size() - span.hay);
        keys.m_spans.push_back(span);
    }
    return keys;
}

SongSlice rankSearch(const QList<Song> &songs, const QString &text, const SearchKeys *keys) {
    const QByteArray keyBytes = searchKey(text).toUtf8();
    const std::string_view key(keyBytes.constData(), std::size_t(keyBytes.size()));
    if (key.empty()) return {};
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0; start < key.size();) {
        const std::size_t end = std::min(key.find(' ', start), key.size());
        if (end > start) tokens.emplace_back(key.data() + start, end - start);
        start = end + 1;
    }

    std::optional<SearchKeys> ownKeys;
    if (!keys || keys->size() != std::size_t(songs.size())) keys = &ownKeys.emplace(SearchKeys::of(songs));

    // Scores in thousandths, so the popularity bonus (plays / 1000, at most 5) stays exact.
    // Ties go to the earlier catalog position, which makes a plain sort stable.
    struct Hit {
        qint64 score;
        qsizetype index;
    };
    std::vector<Hit> hits;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const int base = baseScore(keys->q(std::size_t(i)), keys->hay(std::size_t(i)), key, tokens);
        if (base == 0) continue;
        // Popularity can lift a weak match over the next weaker rule, never over a stronger one.
        // The lower bound only keeps absurd negative counts from overflowing.
        const qint64 bonus = std::clamp<qint64>(songs.at(i).plays, -(qint64(1) << 50), 5000);
        hits.push_back({qint64(base) * 1000 + bonus, i});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return a.score != b.score ? a.score > b.score : a.index < b.index;
    });

    QList<qsizetype> positions;
    positions.reserve(qsizetype(hits.size()));
    for (const Hit &hit : hits)
        positions.append(hit.index);
    return SongSlice(songs, std::move(positions));
}
