#include "catalog/search.h"

#include "catalog/keyscan.h"
#include "catalog/texts.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <emmintrin.h>
#include <optional>

namespace {

// Search keys are ASCII, one byte a character whether the song keeps them narrow or not; other
// texts go in as UTF-8.
void appendLine(std::string &out, QAnyStringView text) {
    const std::size_t start = out.size();
    bool ascii = true;
    text.visit([&](auto view) {
        for (qsizetype i = 0; i < view.size(); ++i) {
            std::uint32_t unit = 0;
            if constexpr (std::is_same_v<std::decay_t<decltype(view)>, QStringView>)
                unit = view[i].unicode();
            else
                unit = std::uint8_t(view.data()[i]);
            ascii = ascii && unit < 0x80;
            out.push_back(char(unit));
        }
    });
    if (!ascii) {
        out.resize(start);
        const QByteArray bytes = text.toString().toUtf8();
        out.append(bytes.constData(), std::size_t(bytes.size()));
    }
    out.push_back('\n');
}

// The pool numbers of the texts a song's second buffer holds.
struct HayTexts {
    quint32 era, prod, author;
    friend bool operator==(const HayTexts &, const HayTexts &) = default;
    friend size_t qHash(const HayTexts &t, size_t seed) { return qHashMulti(seed, t.era, t.prod, t.author); }
};

QString hayText(const Song &song) {
    return searchKey(song.era() + QLatin1Char(' ') + song.prod() + QLatin1Char(' ') + song.author());
}

// The first occurrence of needle in [at, end), or null. Sixteen candidate positions at a time:
// those whose first and last bytes both match are compared in full. Keys are short and most
// positions fail the two-byte test, so this runs at close to memory speed.
const char *findIn(const char *at, const char *end, std::string_view needle) {
    const std::size_t m = needle.size();
    if (std::size_t(end - at) < m) return nullptr;
    const char *limit = end - m + 1; // candidates start before this
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; at + 16 <= limit; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + m - 1));
        auto mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            // First and last bytes already match: that is the whole needle up to two bytes.
            if (m <= 2 || std::memcmp(at + bit + 1, needle.data() + 1, m - 2) == 0) return at + bit;
            mask &= mask - 1;
        }
    }
    for (; at < limit; ++at)
        if (*at == needle.front() && std::memcmp(at, needle.data(), m) == 0) return at;
    return nullptr;
}

// Calls found(text, position) for the leftmost occurrence of needle in each text of the buffer
// that has one, in buffer order. Matches come in that order, so the owning text is found by
// walking the start table forward rather than searching it.
template <typename Found>
void forEachTextContaining(const std::string &buffer, const std::vector<std::uint32_t> &starts,
                           std::string_view needle, Found found) {
    const char *begin = buffer.data();
    const char *end = begin + buffer.size();
    const char *at = begin;
    std::size_t song = 0;
    const std::size_t songs = starts.size() - 1;
    while (at < end) {
        const char *hit = findIn(at, end, needle);
        if (!hit) return;
        const auto position = std::uint32_t(hit - begin);
        while (song + 1 < songs && starts[song + 1] <= position)
            ++song;
        found(song, position);
        // One report per song: carry on from the next song's text.
        at = begin + starts[song + 1];
    }
}

enum Mark : std::uint8_t {
    KeyInQ = 1,
    KeyStartsQ = 2,
    KeyIsQ = 4,
    KeyInHay = 8,
};

} // namespace

const char *findKeyInSse2(const char *at, const char *end, std::string_view needle) {
    return needle.empty() ? nullptr : findIn(at, end, needle);
}

SearchKeys SearchKeys::of(const QList<Song> &songs) {
    SearchKeys keys;
    std::size_t qSize = 0;
    for (const Song &song : songs)
        qSize += std::size_t(song.view(Song::Q).size()) + 1;
    keys.m_q.reserve(qSize);
    keys.m_qStart.reserve(std::size_t(songs.size()) + 1);
    keys.m_hayOf.reserve(std::size_t(songs.size()));
    keys.m_plays.reserve(std::size_t(songs.size()));
    // The era, producers and artist are repeated texts: each combination is normalised and
    // stored once.
    QHash<HayTexts, std::uint32_t> hays;
    for (const Song &song : songs) {
        keys.m_qStart.push_back(std::uint32_t(keys.m_q.size()));
        appendLine(keys.m_q, song.view(Song::Q));
        const HayTexts combination{song.sharedNumber(Song::Era), song.sharedNumber(Song::Prod),
                                   song.sharedNumber(Song::Author)};
        auto hay = hays.constFind(combination);
        if (hay == hays.cend()) {
            hay = hays.insert(combination, std::uint32_t(keys.m_hayStart.size()));
            keys.m_hayStart.push_back(std::uint32_t(keys.m_hay.size()));
            appendLine(keys.m_hay, hayText(song));
        }
        keys.m_hayOf.push_back(*hay);
        keys.m_plays.push_back(song.plays());
    }
    keys.m_qStart.push_back(std::uint32_t(keys.m_q.size()));
    keys.m_hayStart.push_back(std::uint32_t(keys.m_hay.size()));
    keys.m_q.shrink_to_fit(); // larger than reserved only for keys beyond ASCII
    keys.m_hay.shrink_to_fit();
    keys.m_hayStart.shrink_to_fit();
    return keys;
}

SongSlice rankSearch(const QList<Song> &songs, const QString &text, const SearchKeys *keys) {
    const QByteArray keyBytes = searchKey(text).toUtf8();
    const std::string_view key(keyBytes.constData(), std::size_t(keyBytes.size()));
    if (key.empty() || songs.isEmpty()) return {};
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0; start < key.size();) {
        const std::size_t end = std::min(key.find(' ', start), key.size());
        if (end > start) tokens.emplace_back(key.data() + start, end - start);
        start = end + 1;
    }
    const bool manyWords = tokens.size() >= 2;

    std::optional<SearchKeys> ownKeys;
    if (!keys || keys->size() != std::size_t(songs.size())) keys = &ownKeys.emplace(SearchKeys::of(songs));
    const std::size_t count = keys->size();

    std::vector<std::uint8_t> marks(count, 0);
    forEachTextContaining(keys->qBuffer(), keys->qStarts(), key, [&](std::size_t song, std::uint32_t at) {
        std::uint8_t mark = KeyInQ;
        if (at == keys->qStarts()[song]) {
            mark |= KeyStartsQ;
            if (keys->q(song).size() == key.size()) mark |= KeyIsQ;
        }
        marks[song] = mark;
    });
    // Which of the distinct other texts hold a text: a mark per distinct text, read per song.
    std::vector<std::uint8_t> inHay(keys->hayStarts().size(), 0);
    const auto findInHays = [&](std::string_view text) {
        std::fill(inHay.begin(), inHay.end(), 0);
        forEachTextContaining(keys->hayBuffer(), keys->hayStarts(), text,
                              [&](std::size_t hay, std::uint32_t) { inHay[hay] = 1; });
    };
    findInHays(key);
    for (std::size_t i = 0; i < count; ++i)
        if (inHay[keys->hayOf(i)]) marks[i] |= KeyInHay;

    // For several words: how many of them each song's key holds, and how many its key or its
    // other texts hold. A word is counted once per song even when both hold it.
    std::vector<std::uint32_t> inQ, inEither, lastWord;
    if (manyWords) {
        inQ.assign(count, 0);
        inEither.assign(count, 0);
        lastWord.assign(count, 0);
        for (std::uint32_t word = 1; word <= tokens.size(); ++word) {
            const std::string_view token = tokens[word - 1];
            forEachTextContaining(keys->qBuffer(), keys->qStarts(), token,
                                  [&](std::size_t song, std::uint32_t) {
                                      ++inQ[song];
                                      ++inEither[song];
                                      lastWord[song] = word;
                                  });
            findInHays(token);
            for (std::size_t i = 0; i < count; ++i) {
                if (!inHay[keys->hayOf(i)] || lastWord[i] == word) continue;
                ++inEither[i];
                lastWord[i] = word;
            }
        }
    }

    // Scores in thousandths, so the popularity bonus (plays / 1000, at most 5) stays exact.
    // Ties go to the earlier catalog position. A catalog with negative play counts (none seen
    // in practice) takes the slower general sort.
    constexpr qint64 top = 100'000 + 5'000;
    struct Hit {
        qint64 score;
        qsizetype index;
    };
    std::vector<Hit> hits;
    bool negative = false;
    const auto all = std::uint32_t(tokens.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t mark = marks[i];
        int base = 0;
        if (mark & KeyIsQ)
            base = 100;
        else if (mark & KeyStartsQ)
            base = 60;
        else if (mark & KeyInQ)
            base = 40;
        else if (manyWords && inQ[i] == all)
            base = 25;
        else if (mark & KeyInHay)
            base = 12;
        else if (manyWords && inEither[i] == all)
            base = 10;
        if (base == 0) continue;
        // Popularity can lift a weak match over the next weaker rule, never over a stronger one.
        // The lower bound only keeps absurd negative counts from overflowing.
        const qint64 bonus = std::clamp<qint64>(keys->plays(i), -(qint64(1) << 50), 5000);
        const qint64 score = qint64(base) * 1000 + bonus;
        negative = negative || bonus < 0;
        hits.push_back({score, qsizetype(i)});
    }

    QList<qsizetype> positions;
    positions.reserve(qsizetype(hits.size()));
    if (!negative) {
        // Hits arrive in catalog order and (top - score) fits in 18 bits, so two stable
        // counting passes of 9 bits order them by score with ties left in catalog order, in
        // linear time: a comparison sort of some 50,000 hits was most of a one-letter search.
        static_assert(top < (1 << 18));
        struct Ranked {
            std::uint32_t key;
            std::uint32_t index;
        };
        std::vector<Ranked> ranked(hits.size()), spare(hits.size());
        for (std::size_t k = 0; k < hits.size(); ++k)
            ranked[k] = {std::uint32_t(top - hits[k].score), std::uint32_t(hits[k].index)};
        for (const int shift : {0, 9}) {
            std::array<std::uint32_t, 513> starts{};
            for (const Ranked &r : ranked) ++starts[((r.key >> shift) & 511u) + 1];
            for (std::size_t d = 0; d < 512; ++d) starts[d + 1] += starts[d];
            for (const Ranked &r : ranked) spare[starts[(r.key >> shift) & 511u]++] = r;
            ranked.swap(spare);
        }
        for (const Ranked &r : ranked)
            positions.append(qsizetype(r.index));
    } else {
        std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
            return a.score != b.score ? a.score > b.score : a.index < b.index;
        });
        for (const Hit &hit : hits)
            positions.append(hit.index);
    }
    return SongSlice(songs, std::move(positions));
}
