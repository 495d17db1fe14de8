/*
 * Converts a Song to and from a JSON object, with one key table serving both directions. writeSong
 * emits the keys in table order; readSong first files the values of an object into slots by key,
 * then has Decoder check and convert them slot by slot into a Song. A failed conversion discards
 * the whole song. When a pool is passed, repeated texts come out as one shared QString instead of
 * a fresh copy per song.
 */
#include "catalog/songjson.h"

#include <array>

namespace {

// Each value is an index into keyNames, so the two lists must change together and keep the same
// order: Dur is 5 and keyNames[5] is "dur". KeyCount stays last because it sizes the table and the
// slots.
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

// An absent value writes neither key nor null, since the decoder takes a missing key as absent but
// rejects a null. An empty text that is present is still written.
void optionalText(json::Writer &w, Key key, const std::optional<QString> &value) {
    if (value) w.key(keyNames[key]).string(*value);
}

struct Decoder {
    std::array<std::optional<json::Element>, KeyCount> slots;
    SongTextPool *pool = nullptr;
    // Turns false on a failure and is not set back, so one Decoder serves one object.
    bool ok = true;

    bool sharedText(Key key, QString &out) {
        std::string_view s;
        if (!slots[key] || slots[key]->get(s) != simdjson::SUCCESS) return ok = false;
        out = pool ? pool->text(s) : json::toQString(s);
        return true;
    }
    // A missing key leaves out as it was and succeeds; a key holding null or a number fails.
    bool sharedOptionalText(Key key, std::optional<QString> &out) {
        if (!slots[key]) return true;
        std::string_view s;
        if (slots[key]->get(s) != simdjson::SUCCESS) return ok = false;
        out = pool ? pool->text(s) : json::toQString(s);
        return true;
    }

    // A number written with a fraction, such as 3.0, is a double to simdjson and fails here.
    bool integer(Key key, qint64 &out) {
        int64_t n = 0;
        if (!slots[key] || slots[key]->get(n) != simdjson::SUCCESS) return ok = false;
        out = n;
        return true;
    }
    bool boolean(Key key, bool &out) {
        if (!slots[key] || slots[key]->get(out) != simdjson::SUCCESS) return ok = false;
        return true;
    }
    bool text(Key key, QString &out) {
        std::string_view s;
        if (!slots[key] || slots[key]->get(s) != simdjson::SUCCESS) return ok = false;
        out = json::toQString(s);
        return true;
    }
    bool optionalText(Key key, std::optional<QString> &out) {
        if (!slots[key]) return true;
        std::string_view s;
        if (slots[key]->get(s) != simdjson::SUCCESS) return ok = false;
        out = json::toQString(s);
        return true;
    }
    bool list(Key key, QStringList &out) {
        json::Array array;
        if (!slots[key] || slots[key]->get(array) != simdjson::SUCCESS) return ok = false;
        // One item that is not a text fails the whole list; an empty array passes.
        for (json::Element item : array) {
            std::string_view s;
            if (item.get(s) != simdjson::SUCCESS) return ok = false;
            out.append(json::toQString(s));
        }
        return true;
    }
};

} // namespace

void writeSong(json::Writer &w, const Song &s) {
    w.startObject();
    w.key(keyNames[Id]).int64(s.id);
    w.key(keyNames[Title]).string(s.title);
    w.key(keyNames[Author]).string(s.author);
    w.key(keyNames[Path]).string(s.path);
    optionalText(w, Img, s.img);
    w.key(keyNames[Dur]).int64(s.dur);
    optionalText(w, Len, s.len);
    w.key(keyNames[CatKey]).string(s.cat);
    optionalText(w, Era, s.era);
    optionalText(w, Created, s.created);
    w.key(keyNames[Plays]).int64(s.plays);
    optionalText(w, Prod, s.prod);
    optionalText(w, Eng, s.eng);
    optionalText(w, Loc, s.loc);
    optionalText(w, Rec, s.rec);
    optionalText(w, Rel, s.rel);
    optionalText(w, Prev, s.prev);
    optionalText(w, Leaked, s.leaked);
    optionalText(w, LeakType, s.leakType);
    optionalText(w, Up, s.up);
    optionalText(w, Src, s.src);
    // Written even when empty, because list() fails on a missing key.
    w.key(keyNames[Alt]).startArray();
    for (const QString &alt : s.alt)
        w.string(alt);
    w.endArray();
    optionalText(w, Disp, s.disp);
    optionalText(w, Sub, s.sub);
    w.key(keyNames[Lyr]).boolean(s.lyr);
    w.key(keyNames[Wt]).boolean(s.wt);
    w.key(keyNames[Est]).boolean(s.est);
    w.key(keyNames[Nm]).string(s.nm);
    w.key(keyNames[Q]).string(s.q);
    optionalText(w, EraKey, s.eraKey);
    w.endObject();
}

const QString &SongTextPool::text(std::string_view utf8) {
    const QByteArrayView key(utf8.data(), qsizetype(utf8.size()));
    // Looks up by the raw UTF-8 bytes, so a repeated text skips decoding. The returned reference
    // may not survive a later insert into the hash, so callers copy the QString at once, which
    // shares its data.
    auto it = m_texts.find(key);
    if (it == m_texts.end()) it = m_texts.insert(key, json::toQString(utf8));
    return *it;
}

std::optional<Song> readSong(const json::Object &object, SongTextPool *pool) {
    Decoder d;
    d.pool = pool;
    // One pass over the object; unknown keys are ignored so newer files still load.
    // Files this program wrote list the keys in table order, so the search starts where the
    // previous key matched and usually succeeds at once.
    int next = 0;
    for (auto [key, value] : object) {
        for (int step = 0; step < KeyCount; ++step) {
            // For example, after "path" (3) next is 4; if "img" was left out, "dur" (5) matches at
            // the second step. After "eraKey" next equals KeyCount, and the modulo wraps it to 0.
            const int k = (next + step) % KeyCount;
            if (keyNames[k] == key) {
                if (!d.slots[k]) d.slots[k] = value;
                next = k + 1;
                break;
            }
        }
    }
    Song s;
    // The chain stops at the first failure; its own value is dropped because the failing call has
    // cleared d.ok.
    d.integer(Id, s.id) && d.text(Title, s.title) && d.sharedText(Author, s.author) && d.text(Path, s.path) &&
        d.optionalText(Img, s.img) && d.integer(Dur, s.dur) && d.optionalText(Len, s.len) &&
        d.sharedText(CatKey, s.cat) && d.sharedOptionalText(Era, s.era) &&
        d.optionalText(Created, s.created) && d.integer(Plays, s.plays) && d.optionalText(Prod, s.prod) &&
        d.optionalText(Eng, s.eng) && d.optionalText(Loc, s.loc) && d.optionalText(Rec, s.rec) &&
        d.optionalText(Rel, s.rel) && d.optionalText(Prev, s.prev) && d.optionalText(Leaked, s.leaked) &&
        d.sharedOptionalText(LeakType, s.leakType) && d.sharedOptionalText(Up, s.up) &&
        d.optionalText(Src, s.src) && d.list(Alt, s.alt) && d.sharedOptionalText(Disp, s.disp) &&
        d.sharedOptionalText(Sub, s.sub) && d.boolean(Lyr, s.lyr) && d.boolean(Wt, s.wt) &&
        d.boolean(Est, s.est) && d.text(Nm, s.nm) && d.text(Q, s.q) && d.sharedOptionalText(EraKey, s.eraKey);
    if (!d.ok) return std::nullopt;
    return s;
}
