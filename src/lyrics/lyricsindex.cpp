/*
 * Turns track lyrics into one compact searchable block and answers text searches from it. Saved
 * lyrics become tracks, each track's lines are folded into search keys by searchKey, and the parts
 * are joined in ascending id order into flat arrays. Start tables with one closing entry mark each
 * track's slice, so slice t runs from start[t] to start[t + 1]. A search scans the keys of
 * playable tracks and returns hits as positions in that block; shownLine later turns one hit back
 * into the written line. The index is saved with a fingerprint of the lyrics folders and reused
 * only while that fingerprint still matches.
 */
#include "lyrics/lyricsindex.h"

#include "catalog/keyscan.h"
#include "catalog/texts.h"
#include "lyrics/lrc.h"
#include "lyrics/wordmatch.h"
#include "platform/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace LyricsIndex {

namespace {

constexpr char magic[8] = {'A', 'U', 'L', 'Y', 'R', 'I', 'D', 'X'};
// Raise this whenever the sections, their order or the way keys are made changes: decode rejects
// any other version, which leads loadOrBuild to a fresh build.
constexpr quint32 formatVersion = 1;
// Numbers are written in the machine's own byte order; on a machine with the other order this
// reads back as 0x04030201 and the saved form is refused.
constexpr quint32 byteOrderMark = 0x01020304;
constexpr int maxLines = 65535; // line numbers are kept in 16 bits

// Spreads every input bit over the whole word. Each step can be undone (xor with a shifted copy,
// multiplication by an odd number), so two different inputs never give the same result.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Deterministic across runs, unlike qHash, so a saved fingerprint or checksum can be compared.
std::uint64_t hashBytes(const char *data, std::size_t size, std::uint64_t seed = 0) {
    // The size goes into the start value because the tail is padded with zeros: "abc" and "abc"
    // plus a zero byte have the same tail and differ only here.
    std::uint64_t h = mix(seed ^ size);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    // The last 0 to 7 bytes, zero-filled to a full word.
    std::uint64_t tail = 0;
    std::memcpy(&tail, data + i, size - i);
    return mix(h ^ tail);
}

// The characters that stay in a key; anything else separates words. The apostrophe belongs to
// them, so "don't" remains one word.
bool isKeyUnit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'&' || c == u'\'';
}

// The id a lyrics file is named after: "12.json" and "+12.json" both give 12, while "a1.json",
// "-.json" and a number beyond 64 bits give nothing. Since two names can give one id, callers that
// collect ids must remove duplicates.
std::optional<qint64> trackFileId(const QString &name) {
    if (!name.endsWith(QLatin1String(".json"))) return std::nullopt;
    const QStringView stem = QStringView(name).chopped(5);
    if (stem.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < stem.size(); ++i) {
        const QChar c = stem.at(i);
        const bool sign = i == 0 && (c == u'+' || c == u'-') && stem.size() > 1;
        if (!sign && (c < u'0' || c > u'9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 id = stem.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// A track's parts, made on a worker and joined in id order.
struct Prepared {
    qint64 id = 0;
    qint64 offsetMs = 0;
    // One entry per distinct line: a space, the key, a line break. The leading space lets a search
    // for space plus text find word starts even at the beginning of a line.
    std::string keys;
    // For each entry in keys, the number of its first occurrence among the lines in written.
    std::vector<std::uint16_t> lineNo;
    QByteArray written;
};

// Packs lines as 4 bytes of milliseconds, 4 bytes of text size, then the UTF-8 text, and
// compresses the whole at the fastest level. readLines must mirror this layout.
QByteArray writeLines(const QList<Line> &lines) {
    QByteArray raw;
    for (const Line &line : lines) {
        const QByteArray text = line.text.toUtf8();
        // -1 marks an untimed line, so real times are clamped to 0 or more: a line at -0.2 s is
        // stored as 0 and stays timed. 12.345 s becomes 12345.
        const qint32 ms =
            line.t ? qint32(std::clamp(std::llround(*line.t * 1000), 0LL, qint64(INT32_MAX))) : -1;
        const auto size = quint32(text.size());
        raw.append(reinterpret_cast<const char *>(&ms), 4);
        raw.append(reinterpret_cast<const char *>(&size), 4);
        raw.append(text);
    }
    return qCompress(raw, 1);
}

// Returns nothing if the data cannot be unpacked or a record runs past the end, so a caller never
// gets half a track.
std::optional<QList<Line>> readLines(const char *data, std::size_t size) {
    const QByteArray raw = qUncompress(reinterpret_cast<const uchar *>(data), qsizetype(size));
    // qUncompress reports failure as an empty array, which is told apart from empty input by the
    // size.
    if (raw.isEmpty() && size > 0) return std::nullopt;
    QList<Line> lines;
    qsizetype at = 0;
    while (at < raw.size()) {
        if (raw.size() - at < 8) return std::nullopt;
        qint32 ms;
        quint32 length;
        std::memcpy(&ms, raw.constData() + at, 4);
        std::memcpy(&length, raw.constData() + at + 4, 4);
        at += 8;
        // Compared with what is left, before the position moves, so a wrong length cannot lead to
        // a read beyond the buffer.
        if (length > quint32(raw.size() - at)) return std::nullopt;
        Line line;
        if (ms >= 0) line.t = ms / 1000.0;
        line.text = QString::fromUtf8(raw.constData() + at, qsizetype(length));
        at += qsizetype(length);
        lines.append(std::move(line));
    }
    return lines;
}

// Works on one track alone and touches no shared state. A track without a single searchable line
// ends with empty keys, and Index::build then leaves it out.
Prepared prepare(const Track &track) {
    Prepared prepared;
    prepared.id = track.id;
    prepared.offsetMs = track.offsetMs;
    // Lines beyond the limit are neither searchable nor stored, so each number below fits in 16
    // bits.
    const QList<Line> lines = track.lines.mid(0, maxLines);
    std::unordered_set<std::string> seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray key = searchKey(lines.at(i).text).toUtf8();
        if (key.isEmpty()) continue;
        std::string k(key.constData(), std::size_t(key.size()));
        // A refrain sung four times is kept once, under the number of its first occurrence, which
        // is therefore the line and time a hit shows.
        if (!seen.insert(k).second) continue;
        prepared.keys.push_back(' ');
        prepared.keys += k;
        prepared.keys.push_back('\n');
        prepared.lineNo.push_back(std::uint16_t(i));
    }
    // The full list is written, repeats and keyless lines included, because lineNo counts
    // positions in it.
    if (!prepared.keys.empty()) prepared.written = writeLines(lines);
    return prepared;
}

// Sections of the saved form, in order.
template <typename T> void appendArray(QByteArray &out, const std::vector<T> &values) {
    const quint64 bytes = values.size() * sizeof(T);
    out.append(reinterpret_cast<const char *>(&bytes), 8);
    out.append(reinterpret_cast<const char *>(values.data()), qsizetype(bytes));
}

void appendBytes(QByteArray &out, const char *data, std::size_t size) {
    const quint64 bytes = size;
    out.append(reinterpret_cast<const char *>(&bytes), 8);
    out.append(data, qsizetype(size));
}

// Walks the sections written by appendBytes and appendArray: an 8-byte length, then the data. It
// does not own or copy the buffer, and bytes() hands out pointers into it, so the buffer must
// outlive both.
class Reader {
public:
    Reader(const char *data, std::size_t size) : m_at(data), m_end(data + size) {}
    bool bytes(const char *&data, std::size_t &size) {
        quint64 length;
        if (std::size_t(m_end - m_at) < 8) return false;
        std::memcpy(&length, m_at, 8);
        m_at += 8;
        // The length is measured against the remaining bytes; adding it to the pointer first could
        // overflow.
        if (length > quint64(m_end - m_at)) return false;
        data = m_at;
        size = std::size_t(length);
        m_at += length;
        return true;
    }
    template <typename T> bool array(std::vector<T> &out) {
        const char *data;
        std::size_t size;
        // A section that is not a whole number of elements is refused rather than cut short.
        if (!bytes(data, size) || size % sizeof(T) != 0) return false;
        out.resize(size / sizeof(T));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (size > 0) std::memcpy(out.data(), data, size);
        return true;
    }
    bool atEnd() const { return m_at == m_end; }

private:
    const char *m_at;
    const char *m_end;
};

// Checks that a table has one start per entry plus the closing one, begins at 0, never falls and
// ends at the size. Together these keep every slice inside its array.
template <typename T> bool startsTable(const std::vector<T> &starts, std::size_t entries, std::size_t size) {
    if (starts.size() != entries + 1 || starts.front() != 0 || starts.back() != size) return false;
    return std::is_sorted(starts.begin(), starts.end());
}

} // namespace

Track trackOf(qint64 id, const LyricsStore::Saved &saved) {
    Track track;
    track.id = id;
    if (!saved.lyrics) return track;
    // As the lyrics view reads them: word timings may time an untimed text, a timed text shows
    // only its timed lines, in time order.
    const LRC::ParseResult parsed = LRC::attachWords(LRC::parse(*saved.lyrics), saved.words).parsed;
    // The offset from the text's own metadata and the saved one add up; 200 and -50 give 150 ms.
    // Line times stay as written, and shownLine applies the sum.
    track.offsetMs = parsed.offsetMs + saved.offsetMs;
    for (const LRC::Line &line : parsed.lines) {
        if (line.kind != QLatin1String("line") || line.text.isEmpty()) continue;
        if (parsed.timed && !line.t) continue;
        track.lines.append(Line{line.t, line.text});
    }
    // The comparison reads t without a check, which holds only because the loop above dropped
    // untimed lines from a timed text. Lines with equal times keep their order.
    if (parsed.timed)
        std::stable_sort(track.lines.begin(), track.lines.end(),
                         [](const Line &a, const Line &b) { return *a.t < *b.t; });
    return track;
}

// Identifies the folders' state from file names, sizes and modification times without opening a
// file. Files whose names are not track ids do not count.
Fingerprint fingerprintOf(const LyricsStore::Folders &folders) {
    Fingerprint fingerprint;
    std::uint64_t tag = 1;
    for (const QString &folder : {folders.user, folders.shipped}) {
        // Raised before the empty check, so each folder keeps its own tag (2 and 3) even if the
        // other is unset. The same file in the other folder thus gives another hash.
        ++tag;
        if (folder.isEmpty()) continue;
        // The sum of each file's own hash: the listing's order does not matter.
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (!trackFileId(info.fileName())) continue;
            const QByteArray name = info.fileName().toUtf8();
            const std::uint64_t stamp[2] = {std::uint64_t(info.size()),
                                            std::uint64_t(info.lastModified().toMSecsSinceEpoch())};
            fingerprint.hash += mix(hashBytes(name.constData(), std::size_t(name.size()), tag) ^
                                    hashBytes(reinterpret_cast<const char *>(stamp), sizeof stamp));
            ++fingerprint.files;
        }
    }
    return fingerprint;
}

// Gives each indexed track a sort value, smaller being better: more plays first, then the earlier
// place in playable. With 120 plays at place 7 it is (4880 << 32) | 7. Values are stored by track
// position, so a ranking fits only the index it was made from.
Ranking::Ranking(const Index &index, const QList<Song> &playable) {
    m_order.assign(index.trackCount(), unplayable);
    for (qsizetype p = 0; p < playable.size(); ++p) {
        const Song &song = playable.at(p);
        const auto it = std::lower_bound(index.m_ids.begin(), index.m_ids.end(), song.id());
        // A playable song without indexed lyrics has no slot; tracks no song reaches keep the
        // unplayable mark.
        if (it == index.m_ids.end() || *it != song.id()) continue;
        const std::uint64_t bonus = std::uint64_t(std::clamp<qint64>(song.plays(), 0, 5000));
        const std::uint64_t order = ((5000 - bonus) << 32) | std::uint64_t(p);
        std::uint64_t &slot = m_order[std::size_t(it - index.m_ids.begin())];
        // If two songs share an id, the better place counts.
        slot = std::min(slot, order);
    }
}

Index Index::build(const QList<Track> &tracks) {
    std::vector<Prepared> parts;
    parts.reserve(std::size_t(tracks.size()));
    for (const Track &track : tracks)
        parts.push_back(prepare(track));
    // A track listed twice keeps its first part: the sort keeps the listing's order among equals.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Prepared &a, const Prepared &b) { return a.id < b.id; });
    parts.erase(std::unique(parts.begin(), parts.end(),
                            [](const Prepared &a, const Prepared &b) { return a.id == b.id; }),
                parts.end());
    Index index;
    std::size_t keys = 0, lines = 0, written = 0;
    for (const Prepared &part : parts) {
        keys += part.keys.size();
        lines += part.lineNo.size();
        written += std::size_t(part.written.size());
    }
    index.m_keys.reserve(keys);
    index.m_lineNo.reserve(lines);
    index.m_written.reserve(qsizetype(written));
    for (Prepared &part : parts) {
        if (part.keys.empty()) continue;
        // Starts are 32-bit, so building stops before either block outgrows them; the tracks with
        // the highest ids are the ones left out.
        if (index.m_keys.size() + part.keys.size() > UINT32_MAX ||
            std::size_t(index.m_written.size()) + std::size_t(part.written.size()) > UINT32_MAX)
            break;
        index.m_ids.push_back(part.id);
        index.m_offsetMs.push_back(part.offsetMs);
        index.m_keyStart.push_back(std::uint32_t(index.m_keys.size()));
        index.m_keys += part.keys;
        index.m_lineStart.push_back(std::uint32_t(index.m_lineNo.size()));
        index.m_lineNo.insert(index.m_lineNo.end(), part.lineNo.begin(), part.lineNo.end());
        index.m_writtenStart.push_back(std::uint32_t(index.m_written.size()));
        index.m_written += part.written;
        // Swapping with an empty string releases the memory at once, which clear() need not do.
        std::string().swap(part.keys);
    }
    // The closing entries: they let the last track's slice be read like any other, and an empty
    // index still has one start of 0.
    index.m_keyStart.push_back(std::uint32_t(index.m_keys.size()));
    index.m_lineStart.push_back(std::uint32_t(index.m_lineNo.size()));
    index.m_writtenStart.push_back(std::uint32_t(index.m_written.size()));
    return index;
}

Index Index::build(const LyricsStore::Folders &folders) {
    QList<qint64> ids;
    for (const QString &folder : {folders.user, folders.shipped}) {
        if (folder.isEmpty()) continue;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();)
            if (const auto id = trackFileId(QFileInfo(it.next()).fileName())) ids.append(*id);
    }
    // An id present in both folders, or under two spellings, is looked up once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    // Reading and parsing tens of thousands of files is the cost: every core takes a share.
    auto readShare = [folders](QList<qint64> share) {
        QList<Track> tracks;
        tracks.reserve(share.size());
        for (const qint64 id : share)
            if (const auto saved = LyricsStore::lookup(folders, id)) tracks.append(trackOf(id, *saved));
        return tracks;
    };
    const int shares = std::max(1, QThread::idealThreadCount());
    // Rounded up, so no id is left over: 10 ids in 4 shares make 3, 3, 3 and 1. With 5 ids the
    // size is 2, and the loop below stops after three shares.
    const qsizetype per = (ids.size() + shares - 1) / shares;
    QList<QFuture<QList<Track>>> others;
    for (int s = 1; s < shares && s * per < ids.size(); ++s)
        others.append(QtConcurrent::run(readShare, ids.mid(s * per, per)));
    // The calling thread reads the first share itself, then waits for the others.
    QList<Track> tracks = readShare(ids.mid(0, per));
    for (QFuture<QList<Track>> &other : others)
        tracks += other.result();
    return build(tracks);
}

std::size_t Index::memoryBytes() const {
    return m_keys.capacity() + m_keyStart.capacity() * 4 + m_lineNo.capacity() * 2 +
           m_lineStart.capacity() * 4 + m_ids.capacity() * 8 + m_offsetMs.capacity() * 8 +
           std::size_t(m_written.capacity()) + m_writtenStart.capacity() * 4 + sizeof(Index);
}

// Finds each playable track whose keys contain the text and ranks it by its best place. The text
// is folded by the same searchKey as the lines, so plain byte comparison suffices. total counts
// all matching tracks, even when limit keeps fewer hits.
Found Index::search(const QString &text, const Ranking &ranking, int limit) const {
    Found found;
    const QByteArray keyBytes = searchKey(text).toUtf8();
    if (keyBytes.size() < shortestKey || m_ids.empty()) return found;
    const std::string_view key(keyBytes.constData(), std::size_t(keyBytes.size()));
    const std::string spacedKey = ' ' + std::string(key);
    const std::string_view spaced(spacedKey);

    struct Ranked {
        std::uint64_t order;
        Hit hit;
    };
    std::vector<Ranked> ranked;
    const char *base = m_keys.data();
    for (std::size_t t = 0; t < m_ids.size(); ++t) {
        if (!ranking.playable(t)) continue;
        const char *begin = base + m_keyStart[t];
        const char *end = base + m_keyStart[t + 1];
        // Most tracks hold no match: one scan for the text anywhere decides, and only a track
        // that holds it is searched on for a better place.
        const char *first = findKeyIn(begin, end, key);
        if (!first) continue;
        // For "love": " my love" is WholeWords, " lovely" is WordStart and " glove" is PartOfWord.
        auto fitAt = [&](const char *at) {
            if (at == begin || at[-1] != ' ') return Fit::PartOfWord;
            const char *after = at + key.size();
            return after < end && (*after == ' ' || *after == '\n') ? Fit::WholeWords : Fit::WordStart;
        };
        Fit fit = fitAt(first);
        const char *at = first;
        // Only word starts can improve on the first place, hence the search with a leading space.
        // A later place wins only if strictly better, so the earliest of the best ones is kept,
        // and a whole-word match ends the scan.
        for (const char *from = first; fit != Fit::WholeWords;) {
            const char *next = findKeyIn(from, end, spaced);
            if (!next) break;
            const Fit nextFit = fitAt(next + 1);
            if (nextFit < fit) {
                fit = nextFit;
                at = next + 1;
            }
            from = next + 1;
        }
        // The fit takes the top two bits, above anything the plays and list place reach, so a
        // better fit always beats a more played track.
        const std::uint64_t order = (std::uint64_t(fit) << 62) | ranking.order(t);
        ranked.push_back({order, Hit{m_ids[t], t, fit, std::uint32_t(at - base), std::uint32_t(key.size())}});
    }
    found.total = qsizetype(ranked.size());
    const std::size_t kept = std::min(ranked.size(), std::size_t(std::max(limit, 0)));
    std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(kept), ranked.end(),
                      [](const Ranked &a, const Ranked &b) { return a.order < b.order; });
    found.hits.reserve(qsizetype(kept));
    for (std::size_t i = 0; i < kept; ++i)
        found.hits.append(ranked[i].hit);
    return found;
}

std::optional<QList<Line>> Index::linesOf(std::size_t track) const {
    if (track >= m_ids.size()) return std::nullopt;
    return readLines(m_written.constData() + m_writtenStart[track],
                     m_writtenStart[track + 1] - m_writtenStart[track]);
}

// Turns a hit into the line as written, lower-cased, with the span to highlight. The hit must come
// from this same index. If only the span cannot be worked out, the line is still returned without
// one.
std::optional<ShownLine> Index::shownLine(const Hit &hit) const {
    const std::size_t t = hit.track;
    if (t >= m_ids.size() || hit.at < m_keyStart[t] || hit.at >= m_keyStart[t + 1]) return std::nullopt;
    // Which distinct line the match is in, and where in that line's key.
    std::size_t distinct = 0;
    std::uint32_t lineKey = m_keyStart[t];
    // Each line break passed is one distinct line. With keys " my love\n glove\n" a hit on "glove"
    // is at 10: one break passed, the line's key begins at 9, and the place within it is 10 - 9 -
    // 1 = 0.
    for (std::uint32_t i = m_keyStart[t]; i < hit.at; ++i)
        if (m_keys[i] == '\n') {
            ++distinct;
            lineKey = i + 1;
        }
    const std::size_t slot = m_lineStart[t] + distinct;
    if (slot >= m_lineStart[t + 1]) return std::nullopt;
    const auto lines = linesOf(t);
    const int number = m_lineNo[slot];
    if (!lines || number >= lines->size()) return std::nullopt;
    const Line &line = lines->at(number);

    ShownLine shown;
    shown.text = line.text.toLower();
    shown.line = number;
    if (line.t) shown.seconds = *line.t + double(m_offsetMs[t]) / 1000.0;
    // The key starts after the line's leading space.
    const qsizetype from = qsizetype(hit.at) - qsizetype(lineKey) - 1;
    // Mapped from the lower-cased text, not the original, since lower-casing can change the length
    // and the span must fit the text shown.
    const auto sources = keySources(shown.text);
    if (sources && from >= 0 && hit.length > 0 && from + qsizetype(hit.length) <= sources->size()) {
        const qsizetype first = sources->at(from);
        const qsizetype last = sources->at(from + hit.length - 1);
        // A source is the first unit of its character, so a last character made of a surrogate
        // pair needs both units in the span.
        const qsizetype lastSize = shown.text.at(last).isHighSurrogate() ? 2 : 1;
        shown.matchFrom = first;
        shown.matchLength = last + lastSize - first;
    }
    return shown;
}

// Writes a 40-byte header (magic, version, byte order, fingerprint, checksum) and then the
// sections. Their order here is the order decode reads them in.
QByteArray Index::encode(const Fingerprint &fingerprint) const {
    QByteArray payload;
    appendBytes(payload, m_keys.data(), m_keys.size());
    appendArray(payload, m_keyStart);
    appendArray(payload, m_lineNo);
    appendArray(payload, m_lineStart);
    appendArray(payload, m_ids);
    appendArray(payload, m_offsetMs);
    appendBytes(payload, m_written.constData(), std::size_t(m_written.size()));
    appendArray(payload, m_writtenStart);

    QByteArray out;
    out.reserve(payload.size() + 40);
    out.append(magic, 8);
    out.append(reinterpret_cast<const char *>(&formatVersion), 4);
    out.append(reinterpret_cast<const char *>(&byteOrderMark), 4);
    out.append(reinterpret_cast<const char *>(&fingerprint.hash), 8);
    out.append(reinterpret_cast<const char *>(&fingerprint.files), 8);
    const std::uint64_t check = hashBytes(payload.constData(), std::size_t(payload.size()));
    out.append(reinterpret_cast<const char *>(&check), 8);
    out.append(payload);
    return out;
}

// Gives an index only if the header, the checksum and the structure all hold; otherwise nothing,
// and the caller builds anew.
std::optional<Index> Index::decode(const QByteArray &bytes, const Fingerprint &fingerprint) {
    constexpr qsizetype header = 8 + 4 + 4 + 8 + 8 + 8;
    if (bytes.size() < header || std::memcmp(bytes.constData(), magic, 8) != 0) return std::nullopt;
    quint32 version, order;
    Fingerprint saved;
    std::uint64_t check;
    const char *at = bytes.constData() + 8;
    std::memcpy(&version, at, 4);
    std::memcpy(&order, at + 4, 4);
    std::memcpy(&saved.hash, at + 8, 8);
    std::memcpy(&saved.files, at + 16, 8);
    std::memcpy(&check, at + 24, 8);
    // A different fingerprint means the lyrics files have changed since the index was saved.
    if (version != formatVersion || order != byteOrderMark || !(saved == fingerprint)) return std::nullopt;
    const char *payload = bytes.constData() + header;
    const auto size = std::size_t(bytes.size() - header);
    if (hashBytes(payload, size) != check) return std::nullopt;

    Index index;
    Reader reader(payload, size);
    const char *data;
    std::size_t length;
    if (!reader.bytes(data, length)) return std::nullopt;
    index.m_keys.assign(data, length);
    if (!reader.array(index.m_keyStart) || !reader.array(index.m_lineNo) ||
        !reader.array(index.m_lineStart) || !reader.array(index.m_ids) || !reader.array(index.m_offsetMs) ||
        !reader.bytes(data, length))
        return std::nullopt;
    index.m_written = QByteArray(data, qsizetype(length));
    if (!reader.array(index.m_writtenStart) || !reader.atEnd()) return std::nullopt;

    // Everything a search or a shown line relies on, checked once here.
    const std::size_t n = index.m_ids.size();
    // Ids must rise strictly, without duplicates, because Ranking finds them by binary search.
    if (index.m_offsetMs.size() != n || !startsTable(index.m_keyStart, n, index.m_keys.size()) ||
        !startsTable(index.m_lineStart, n, index.m_lineNo.size()) ||
        !startsTable(index.m_writtenStart, n, std::size_t(index.m_written.size())) ||
        std::adjacent_find(index.m_ids.begin(), index.m_ids.end(), std::greater_equal<>()) !=
            index.m_ids.end())
        return std::nullopt;
    // Each track needs as many line breaks in its keys as it has line numbers, since shownLine
    // counts the former to pick the latter.
    for (std::size_t t = 0; t < n; ++t) {
        const auto lines = std::count(index.m_keys.begin() + index.m_keyStart[t],
                                      index.m_keys.begin() + index.m_keyStart[t + 1], '\n');
        if (std::size_t(lines) != index.m_lineStart[t + 1] - index.m_lineStart[t]) return std::nullopt;
    }
    return index;
}

Index loadOrBuild(const LyricsStore::Folders &folders, const QString &path, bool mayReuse) {
    // Taken before the build: a file that changes while the build runs leaves an outdated
    // fingerprint in the saved form, so the next start builds again.
    const Fingerprint fingerprint = fingerprintOf(folders);
    // Without mayReuse the saved form is not even read, but it is still replaced below.
    if (mayReuse)
        if (const auto bytes = files::read(path))
            if (auto saved = Index::decode(*bytes, fingerprint)) return std::move(*saved);
    Index built = Index::build(folders);
    // A failed write only costs the next start a build.
    files::writeAtomically(path, built.encode(fingerprint));
    return built;
}

// Repeats the folding of searchKey while noting, for each key unit, the index in text it came
// from. "Don't — stop!" gives "don't stop" with sources 0 to 4, 5, then 8 to 11.
std::optional<QList<qsizetype>> keySources(const QString &text) {
    QString key;
    QList<qsizetype> sources;
    bool inserted = false;
    auto take = [&](QChar unit, qsizetype source) {
        char16_t c = unit.unicode();
        // Needed after decomposition too: "™" becomes capital "TM" there, which lower-casing the
        // sign itself does not prevent.
        if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
        if (isKeyUnit(c)) {
            key.append(QChar(c));
            sources.append(source);
            inserted = false;
        } else if (!inserted) {
            key.append(QLatin1Char(' '));
            sources.append(source);
            inserted = true;
        }
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        qsizetype size = 1;
        if (c.unicode() < 0x80) {
            take(c, i);
        } else {
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) size = 2;
            const QString folded = text.mid(i, size).toLower().normalized(QString::NormalizationForm_KD);
            // Accents are dropped instead of separating words, so "é" gives "e". One character may
            // give several units with the same source: the ligature "ﬁ" gives "f" and "i".
            for (const QChar unit : folded)
                if (unit.category() != QChar::Mark_NonSpacing) take(unit, i);
        }
        i += size;
    }
    // Key and sources are trimmed in step, so they stay equally long.
    while (!key.isEmpty() && key.back() == u' ') {
        key.chop(1);
        sources.removeLast();
    }
    qsizetype lead = 0;
    while (lead < key.size() && key.at(lead) == u' ')
        ++lead;
    key.remove(0, lead);
    sources.remove(0, lead);
    // The index holds keys made by searchKey; if the two foldings ever disagree, the positions
    // would point at wrong characters, so none are given.
    if (key != searchKey(text)) return std::nullopt;
    return sources;
}

} // namespace LyricsIndex
