#include "catalog/families.h"

#include "catalog/texts.h"

#include <QSet>
#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using Words = std::vector<std::string>;

bool inSet(std::string_view word, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), word) != set.end();
}

bool isDigits(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "v2", "v10": a version tag; "v3.1" arrives as "v3" followed by "1".
bool isVersionTag(std::string_view word) {
    return word.size() >= 2 && word[0] == 'v' && isDigits(word.substr(1));
}

// Words that make a group name a version of the song rather than part of its title.
bool isVersionWord(std::string_view word) {
    return inSet(word, {"demo",     "demos",      "snippet",     "snip",     "take",     "takes",
                        "remaster", "remastered", "remasters",   "version",  "ver",      "mix",
                        "remix",    "edit",       "leak",        "leaked",   "og",       "original",
                        "alt",      "alternate",  "alternative", "session",  "sessions", "instrumental",
                        "inst",     "acapella",   "acappella",   "cappella", "live",     "acoustic",
                        "extended", "cdq",        "hq",          "lq",       "hd",       "rough",
                        "early",    "final",      "reference",   "ref",      "master",   "mastered",
                        "mixed",    "unmixed",    "unmastered",  "stem",     "stems",    "raw",
                        "vocals",   "vocal",      "slowed",      "reverb",   "sped",     "radio",
                        "clean",    "explicit",   "unfinished",  "finished", "bounce",   "mono",
                        "stereo",   "memo",       "scratch",     "preview",  "teaser",   "rehearsal"}) ||
           isVersionTag(word);
}

// A group holding one of these is part of the title even beside a version word: "part 2 demo"
// is a demo of another song.
bool isOwnSongWord(std::string_view word) {
    return inSet(word, {"part", "pt", "reprise", "interlude", "intro", "outro", "skit", "chapter", "act",
                        "movement", "vol", "volume", "ii", "iii", "iv"});
}

bool isCreditWord(std::string_view word) {
    return inSet(word, {"feat", "ft", "featuring", "with", "prod", "produced"});
}

bool namesVersion(const Words &words) {
    if (words.empty()) return false;
    if (std::any_of(words.begin(), words.end(), isOwnSongWord)) return false;
    if (isCreditWord(words.front())) return true;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (isVersionWord(words[i]) || (words[i] == "v" && i + 1 < words.size() && isDigits(words[i + 1])))
            return true;
    return false;
}

// Titles that name no song in particular: rows without a title, numbered tracks, beats. Two
// songs called that are no more alike than any two.
bool isPlaceholder(const Words &words) {
    if (words.empty()) return true;
    if (inSet(words.front(), {"untitled", "unknown", "unnamed", "untitle"})) return true;
    return std::all_of(words.begin(), words.end(), [](const std::string &word) {
        return isDigits(word) ||
               inSet(word, {"intro", "outro", "interlude", "skit", "freestyle", "beat", "track", "song", "no",
                            "title", "demo", "snippet", "instrumental", "jam"});
    });
}

struct Token {
    enum Kind { Word, Open, Close, Dash } kind;
    char bracket = 0; // the closer an opener waits for, or the closer itself
    std::string word;
};

bool isSpace(QChar c) {
    return c.isSpace();
}

// Folded as the search key folds: lower case, accents and width dropped; brackets and dashes
// kept as tokens of their own.
std::vector<Token> tokens(const QString &title) {
    const QString folded = foldedForKey(title);
    std::vector<Token> out;
    std::string word;
    const auto flush = [&] {
        if (word.empty()) return;
        out.push_back({Token::Word, 0, std::move(word)});
        word.clear();
    };
    for (qsizetype i = 0; i < folded.size(); ++i) {
        char16_t c = folded.at(i).unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
        if (isKeyChar(c)) {
            word.push_back(char(c));
            continue;
        }
        flush();
        switch (c) {
        case u'(':
            out.push_back({Token::Open, ')', {}});
            break;
        case u'[':
            out.push_back({Token::Open, ']', {}});
            break;
        case u'{':
            out.push_back({Token::Open, '}', {}});
            break;
        case u')':
        case u']':
        case u'}':
            out.push_back({Token::Close, char(c), {}});
            break;
        case u'-':
        case u'\u2013':
        case u'\u2014': {
            // Only a dash standing free splits off a tail: "re-up" is one title.
            const bool before = i > 0 && isSpace(folded.at(i - 1));
            const bool after = i + 1 >= folded.size() || isSpace(folded.at(i + 1));
            if (before && after) out.push_back({Token::Dash, 0, {}});
            break;
        }
        default:
            break;
        }
    }
    flush();
    return out;
}

Words baseWords(const QString &title) {
    const std::vector<Token> toks = tokens(title);
    std::vector<Words> segments(1);
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token &tok = toks[i];
        if (tok.kind == Token::Word) {
            segments.back().push_back(tok.word);
        } else if (tok.kind == Token::Dash) {
            if (!segments.back().empty()) segments.emplace_back();
        } else if (tok.kind == Token::Open) {
            std::size_t end = i + 1;
            while (end < toks.size() && !(toks[end].kind == Token::Close && toks[end].bracket == tok.bracket))
                ++end;
            if (end == toks.size()) continue; // never closed: an opener like any other mark
            Words group;
            for (std::size_t k = i + 1; k < end; ++k)
                if (toks[k].kind == Token::Word) group.push_back(toks[k].word);
            if (!namesVersion(group))
                segments.back().insert(segments.back().end(), group.begin(), group.end());
            i = end;
        }
    }
    while (segments.size() > 1 && (segments.back().empty() || namesVersion(segments.back())))
        segments.pop_back();
    Words words;
    for (const Words &segment : segments)
        words.insert(words.end(), segment.begin(), segment.end());

    // A credit written without brackets: "harbor feat someone".
    for (std::size_t i = 1; i < words.size(); ++i)
        if (inSet(words[i], {"feat", "ft", "featuring"})) {
            words.resize(i);
            break;
        }
    // A trailing "v2", "v3.1" or "take 4", when something is left before it.
    std::size_t end = words.size();
    while (end > 1 && isDigits(words[end - 1]))
        --end;
    if (end > 1 && isVersionTag(words[end - 1])) {
        words.resize(end - 1);
    } else if (words.size() > 2 && words[words.size() - 2] == "take" && isDigits(words.back())) {
        words.resize(words.size() - 2);
    }
    return words;
}

std::string joined(const Words &words) {
    std::string out;
    for (const std::string &word : words) {
        if (!out.empty()) out.push_back(' ');
        out += word;
    }
    return out;
}

// A song's place in the grouping: every song of one title shares a node; a placeholder title
// gets a node of its own.
struct Nodes {
    std::unordered_map<std::string, std::int32_t> byKey;
    std::int32_t count = 0;
};

struct UnionFind {
    std::vector<std::int32_t> parent;
    explicit UnionFind(std::int32_t n) : parent(std::size_t(n)) {
        std::iota(parent.begin(), parent.end(), 0);
    }
    std::int32_t find(std::int32_t x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    }
    void join(std::int32_t a, std::int32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

// A title that an alternative title links with more than this many other titles is too
// common to say which song it is.
constexpr int maxPartners = 3;
// Alternative titles that chain more titles than this into one family are not trusted.
constexpr int maxTitlesPerFamily = 4;

} // namespace

std::string familyKey(const QString &title) {
    return joined(baseWords(title));
}

std::vector<SongFamilies::Entry> SongFamilies::entriesOf(const QList<Song> &songs) {
    std::vector<Entry> entries(std::size_t(songs.size()));
    QSet<qint64> later;
    later.reserve(songs.size());
    for (qsizetype i = songs.size() - 1; i >= 0; --i) {
        const Song &song = songs.at(i);
        // The id index keeps the later of two rows with one id; the earlier one is never shown.
        if (later.contains(song.id())) continue;
        later.insert(song.id());
        Entry &entry = entries[std::size_t(i)];
        const QString title = song.title();
        entry.title = title.isNull() ? QStringLiteral("") : title;
        entry.alt = song.alt();
    }
    return entries;
}

SongFamilies SongFamilies::of(const std::vector<Entry> &entries) {
    const std::size_t n = entries.size();
    Nodes nodes;
    nodes.byKey.reserve(n);
    std::vector<std::int32_t> nodeOf(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].title.isNull()) continue;
        const Words words = baseWords(entries[i].title);
        if (isPlaceholder(words)) {
            nodeOf[i] = nodes.count++;
            continue;
        }
        const auto [it, added] = nodes.byKey.try_emplace(joined(words), nodes.count);
        if (added) ++nodes.count;
        nodeOf[i] = it->second;
    }

    // Links made by alternative titles that are another song's title.
    std::vector<std::pair<std::int32_t, std::int32_t>> links;
    for (std::size_t i = 0; i < n; ++i) {
        if (nodeOf[i] < 0) continue;
        for (const QString &alt : entries[i].alt) {
            const Words words = baseWords(alt);
            if (isPlaceholder(words)) continue;
            const auto it = nodes.byKey.find(joined(words));
            if (it == nodes.byKey.end() || it->second == nodeOf[i]) continue;
            links.emplace_back(std::min(it->second, nodeOf[i]), std::max(it->second, nodeOf[i]));
        }
    }
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    std::vector<int> partners(std::size_t(nodes.count), 0);
    for (const auto &[a, b] : links) {
        ++partners[a];
        ++partners[b];
    }
    std::erase_if(links, [&](const auto &link) {
        return partners[link.first] > maxPartners || partners[link.second] > maxPartners;
    });
    UnionFind chained(nodes.count);
    for (const auto &[a, b] : links)
        chained.join(a, b);
    std::unordered_map<std::int32_t, int> titlesIn;
    std::unordered_set<std::int32_t> counted;
    for (const auto &[a, b] : links)
        for (std::int32_t node : {a, b})
            if (counted.insert(node).second) ++titlesIn[chained.find(node)];
    UnionFind joined(nodes.count);
    for (const auto &[a, b] : links)
        if (titlesIn[chained.find(a)] <= maxTitlesPerFamily) joined.join(a, b);

    // Families numbered in the order their first song appears in the catalog.
    std::vector<std::int32_t> songsOfRoot(std::size_t(nodes.count), 0);
    for (std::size_t i = 0; i < n; ++i)
        if (nodeOf[i] >= 0) ++songsOfRoot[joined.find(nodeOf[i])];
    SongFamilies result;
    result.m_familyOf.assign(n, -1);
    std::vector<std::int32_t> familyOfRoot(std::size_t(nodes.count), -1);
    std::vector<std::int32_t> sizes;
    for (std::size_t i = 0; i < n; ++i) {
        if (nodeOf[i] < 0) continue;
        const std::int32_t root = joined.find(nodeOf[i]);
        if (songsOfRoot[root] < 2) continue;
        if (familyOfRoot[root] < 0) {
            familyOfRoot[root] = std::int32_t(sizes.size());
            sizes.push_back(0);
        }
        result.m_familyOf[i] = familyOfRoot[root];
        ++sizes[familyOfRoot[root]];
    }
    result.m_starts.resize(sizes.size() + 1, 0);
    for (std::size_t f = 0; f < sizes.size(); ++f)
        result.m_starts[f + 1] = result.m_starts[f] + sizes[f];
    result.m_members.resize(std::size_t(result.m_starts.back()));
    std::vector<std::int32_t> filled(result.m_starts.begin(), result.m_starts.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        if (result.m_familyOf[i] >= 0) result.m_members[filled[result.m_familyOf[i]]++] = std::int32_t(i);
    if (sizes.empty()) result.m_starts.clear();
    return result;
}
