/*
 * Converts a Song to a JSON object and back, with one table of key names serving both directions.
 * The writer emits the keys in table order; the reader goes over the object once, gathers the
 * values in a per-thread Decoder and builds the Song after that. Repeated texts become pool
 * numbers, through a SongTextPool when the caller passes one, and the song's own texts go into one
 * block in OwnText order. A failed read gives nothing, and the next call starts with fresh seen
 * flags.
 */
#include "catalog/songjson.h"

#include "catalog/songtexts.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Each value is an index into keyNames and into the Decoder's arrays, so a new key goes at the
// same place in both lists.
enum Key {
    Id,
    Title,
    Author,
    Path,
    Img,
    Dur,
    Len,
    CatKey,
    Era,
    Created,
    Plays,
    Prod,
    Eng,
    Loc,
    Rec,
    Rel,
    Prev,
    Leaked,
    LeakType,
    Up,
    Src,
    Alt,
    Disp,
    Sub,
    Lyr,
    Wt,
    Est,
    Nm,
    Q,
    EraKey,
    KeyCount
};

constexpr std::array<std::string_view, KeyCount> keyNames = {
    "id",    "title", "author", "path", "img", "dur", "len",  "cat",    "era",      "created",
    "plays", "prod",  "eng",    "loc",  "rec", "rel", "prev", "leaked", "leakType", "up",
    "src",   "alt",   "disp",   "sub",  "lyr", "wt",  "est",  "nm",     "q",        "eraKey",
};

// An empty text is still written, which keeps it distinct from an absent one when read back.
void optionalText(json::Writer &w, Key key, const QString &value) {
    if (!value.isNull()) w.key(keyNames[key]).string(value);
}

// What one song's keys held, read as each key came: the one-pass reader cannot go back.
struct Decoder {
    // Views own no bytes and are left over from the previous song when a key was not met, so check
    // seen before trusting an optional one.
    std::array<std::string_view, KeyCount> texts;
    std::array<bool, KeyCount> seen = {};
    qint64 id = 0, dur = 0, plays = 0;
    bool lyr = false, wt = false, est = false;
    std::vector<std::string_view> alts;

    // Reads the value of a key by the type the key takes. The first of two equal keys wins;
    // a later one is only checked.
    bool read(Key key, json::lazy::Value &value) {
        // The duplicate still has to be consumed, and a malformed one fails the whole song.
        if (seen[key]) return json::lazy::skip(value);
        seen[key] = true;
        switch (key) {
        case Id:
            return json::lazy::int64(value, id);
        case Dur:
            return json::lazy::int64(value, dur);
        case Plays:
            return json::lazy::int64(value, plays);
        case Lyr:
            return json::lazy::boolean(value, lyr);
        case Wt:
            return json::lazy::boolean(value, wt);
        case Est:
            return json::lazy::boolean(value, est);
        case Alt: {
            // The decoder is reused from song to song, so titles of the previous one must go
            // first.
            alts.clear();
            json::lazy::Array array;
            if (value.get_array().get(array) != simdjson::SUCCESS) return false;
            for (auto item : array) {
                json::lazy::Value element;
                std::string_view alt;
                if (std::move(item).get(element) != simdjson::SUCCESS || !json::lazy::text(element, alt))
                    return false;
                alts.push_back(alt);
            }
            return true;
        }
        // The remaining keys all take text; a key of another type needs a case of its own above.
        default:
            return json::lazy::text(value, texts[key]);
        }
    }
};

struct SharedKey {
    Key key;
    Song::SharedText field;
    bool required;
};

// Pairs each JSON key with its place among a song's shared numbers. A missing optional key leaves
// number 0, the absent text; a missing required one rejects the song.
constexpr std::array<SharedKey, Song::SharedCount> sharedKeys = {{
    {Author, Song::Author, true},
    {Len, Song::Len, false},
    {CatKey, Song::Cat, true},
    {Era, Song::Era, false},
    {Prod, Song::Prod, false},
    {Eng, Song::Eng, false},
    {Loc, Song::Loc, false},
    {Rec, Song::Rec, false},
    {Rel, Song::Rel, false},
    {Prev, Song::Prev, false},
    {Leaked, Song::Leaked, false},
    {LeakType, Song::LeakType, false},
    {Up, Song::Up, false},
    {Src, Song::Src, false},
    {Disp, Song::Disp, false},
    {Sub, Song::Sub, false},
    {EraKey, Song::EraKey, false},
}};

} // namespace

// Keys that readSong requires are written unconditionally, even when zero, false or an empty list.
// Keeping the calls in table order is what makes the reader's key search short.
void writeSong(json::Writer &w, const Song &s) {
    w.startObject();
    w.key(keyNames[Id]).int64(s.id());
    w.key(keyNames[Title]).string(s.title());
    w.key(keyNames[Author]).string(s.author());
    w.key(keyNames[Path]).string(s.path());
    optionalText(w, Img, s.img());
    w.key(keyNames[Dur]).int64(s.dur());
    optionalText(w, Len, s.len());
    w.key(keyNames[CatKey]).string(s.cat());
    optionalText(w, Era, s.era());
    optionalText(w, Created, s.created());
    w.key(keyNames[Plays]).int64(s.plays());
    optionalText(w, Prod, s.prod());
    optionalText(w, Eng, s.eng());
    optionalText(w, Loc, s.loc());
    optionalText(w, Rec, s.rec());
    optionalText(w, Rel, s.rel());
    optionalText(w, Prev, s.prev());
    optionalText(w, Leaked, s.leaked());
    optionalText(w, LeakType, s.leakType());
    optionalText(w, Up, s.up());
    optionalText(w, Src, s.src());
    w.key(keyNames[Alt]).startArray();
    for (const QString &alt : s.alt())
        w.string(alt);
    w.endArray();
    optionalText(w, Disp, s.disp());
    optionalText(w, Sub, s.sub());
    w.key(keyNames[Lyr]).boolean(s.lyr());
    w.key(keyNames[Wt]).boolean(s.wt());
    w.key(keyNames[Est]).boolean(s.est());
    w.key(keyNames[Nm]).string(s.nm());
    w.key(keyNames[Q]).string(s.q());
    optionalText(w, EraKey, s.eraKey());
    w.endObject();
}

namespace {

// Up to eight bytes as one number, without a call for the variable length.
quint64 load(const char *p, size_t n) {
    quint64 word = 0;
    if (n >= 8) {
        // Copying through memcpy allows a text to start at any address.
        std::memcpy(&word, p, 8);
    } else if (n >= 4) {
        // Two four-byte reads overlap to cover 4 to 7 bytes: for n = 5 they take bytes 0-3 and
        // 1-4.
        quint32 low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        word = low | (quint64(high) << 32);
    } else if (n > 0) {
        // First, middle and last byte cover 1 to 3 bytes: n = 2 takes p[0], p[1], p[1], and n = 3
        // takes each byte once.
        word = quint8(p[0]) | (quint64(quint8(p[n / 2])) << 8) | (quint64(quint8(p[n - 1])) << 16);
    }
    return word;
}

// Mixes every eight bytes; the repeated texts are short, mostly under 24 bytes.
quint64 hashOf(std::string_view s) {
    constexpr quint64 k = 0x9E3779B97F4A7C15ull;
    // Starting from the length separates texts whose loaded words are equal, such as "a" and
    // "aaa".
    quint64 h = quint64(s.size()) * k;
    const char *p = s.data();
    size_t n = s.size();
    // The loop stops with 1 to 8 bytes left for the tail: 20 bytes take two rounds here and a last
    // load of 4.
    for (; n > 8; n -= 8, p += 8)
        h = (h ^ load(p, 8)) * k;
    if (n > 0) h = (h ^ load(p, n)) * k;
    // The tables pick a slot by the low bits, which a multiplication feeds from low input bits
    // alone, so high bits are folded down.
    return h ^ (h >> 29);
}

} // namespace

// Gives the same number as TextPool::internUtf8, but a text already met for this field is found by
// its bytes, without building a QString or taking the global lock.
quint32 SongTextPool::number(Song::SharedText field, std::string_view utf8) {
    Table &table = m_tables[field];
    // Growing comes before the mask and slot are taken, since it replaces the slots. At least half
    // stay free, so the probe below always ends: 64 slots hold 32 texts, and the next call doubles
    // them.
    if (2 * (table.used + 1) > qsizetype(table.slots.size())) grow(table);
    const quint64 hash = hashOf(utf8);
    const size_t mask = table.slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot &slot = table.slots[i];
        if (slot.number == 0) {
            // The offset is read before the bytes are appended, so it marks where they will start.
            // It is an offset and not a pointer because m_bytes may move as it grows.
            slot = Slot{hash, quint32(m_bytes.size()), quint32(utf8.size()), TextPool::internUtf8(utf8)};
            m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
            ++table.used;
            return slot.number;
        }
        // Hash and size rule out nearly all other texts before the bytes are compared.
        if (slot.hash == hash && slot.size == utf8.size() &&
            (utf8.empty() || std::memcmp(m_bytes.data() + slot.offset, utf8.data(), utf8.size()) == 0))
            return slot.number;
    }
}

// Sizes go 0, 64, 128 and so on, staying powers of two as the masks require. The stored hashes
// place the slots again without reading any text, and used does not change.
void SongTextPool::grow(Table &table) {
    std::vector<Slot> old =
        std::exchange(table.slots, std::vector<Slot>(std::max<size_t>(64, table.slots.size() * 2)));
    const size_t mask = table.slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.number == 0) continue;
        size_t i = size_t(slot.hash) & mask;
        // The old entries are distinct, so the first free slot will do without comparing.
        while (table.slots[i].number != 0)
            i = (i + 1) & mask;
        table.slots[i] = slot;
    }
}

std::optional<Song> readSong(json::lazy::Object &object, SongTextPool *pool) {
    // Reused on each thread to keep the storage of its alternative titles; resetting seen is
    // enough, as the other members are read after their flags are checked.
    thread_local Decoder d;
    d.seen = {};
    // One pass over the object; unknown keys are ignored so newer files still load, though
    // their values are checked like any other. Files this program wrote list the keys in table
    // order, so the search starts where the previous key matched and usually succeeds at once.
    int next = 0;
    for (auto item : object) {
        json::lazy::Field field;
        std::string_view key;
        if (std::move(item).get(field) != simdjson::SUCCESS || !json::lazy::key(field, key))
            return std::nullopt;
        int found = -1;
        for (int step = 0; step < KeyCount; ++step) {
            // The modulo wraps past the last key. After "path" at 3 the search starts at 4, so
            // with "img" left out "dur" at 5 matches on the second step.
            const int k = (next + step) % KeyCount;
            if (keyNames[k] == key) {
                found = k;
                next = k + 1;
                break;
            }
        }
        if (!(found < 0 ? json::lazy::skip(field.value()) : d.read(Key(found), field.value())))
            return std::nullopt;
    }
    // Author and category are required too, but are checked with the shared keys below.
    for (Key required : {Id, Dur, Plays, Lyr, Wt, Est, Title, Path, Nm, Q, Alt})
        if (!d.seen[required]) return std::nullopt;

    Song s;
    SongBuilder build(s);
    s.setId(d.id);
    s.setDur(d.dur);
    s.setPlays(d.plays);
    s.setLyr(d.lyr);
    s.setWt(d.wt);
    s.setEst(d.est);
    for (const SharedKey &k : sharedKeys) {
        if (!d.seen[k.key]) {
            if (k.required) return std::nullopt;
            continue;
        }
        const std::string_view text = d.texts[k.key];
        // Both branches give the same process-wide number; the pool just gets there faster for
        // repeated texts.
        build.setShared(k.field, pool ? pool->number(k.field, text) : TextPool::internUtf8(text));
    }

    thread_local SongTextsBuilder texts;
    texts.clear();
    // An absent text still takes its place in the block; skipping it would shift the later ones to
    // the wrong OwnText.
    const auto own = [](Key key, SongTextsBuilder &into) {
        if (d.seen[key])
            into.addUtf8(d.texts[key]);
        else
            into.addAbsent();
    };
    texts.addUtf8(d.texts[Title]);
    own(Path, texts);
    own(Img, texts);
    own(Created, texts);
    // Most display names are the title itself.
    if (d.texts[Nm] == d.texts[Title]) {
        // With the flag set, nm() reads the title, so the block holds the text once and leaves
        // this place absent.
        build.setNmIsTitle();
        texts.addAbsent();
    } else {
        texts.addUtf8(d.texts[Nm]);
    }
    own(Q, texts);
    for (const std::string_view alt : d.alts)
        texts.addUtf8(alt);
    // Finishing also empties the builder for the next song.
    build.setOwnBlock(texts.finish());
    return s;
}
