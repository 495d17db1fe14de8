#include "catalog/songjson.h"

#include "catalog/songtexts.h"

#include <array>

namespace {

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

void optionalText(json::Writer &w, Key key, const QString &value) {
    if (!value.isNull()) w.key(keyNames[key]).string(value);
}

struct Decoder {
    std::array<std::optional<json::Element>, KeyCount> slots;
    SongTextPool *pool = nullptr;
    bool ok = true;

    bool utf8(Key key, std::string_view &out) {
        if (!slots[key] || slots[key]->get(out) != simdjson::SUCCESS) return ok = false;
        return true;
    }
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
    // A repeated text, required or not: its number in the pool, 0 when absent.
    bool shared(Key key, bool required, quint32 &out) {
        if (!slots[key]) {
            if (required) return ok = false;
            out = 0;
            return true;
        }
        std::string_view s;
        if (slots[key]->get(s) != simdjson::SUCCESS) return ok = false;
        out = pool ? pool->number(s) : TextPool::internUtf8(s);
        return true;
    }
    // One of the song's own texts into the block being built.
    bool own(Key key, bool required, SongTextsBuilder &texts) {
        if (!slots[key]) {
            if (required) return ok = false;
            texts.addAbsent();
            return true;
        }
        std::string_view s;
        if (slots[key]->get(s) != simdjson::SUCCESS) return ok = false;
        texts.addUtf8(s);
        return true;
    }
};

struct SharedKey {
    Key key;
    Song::SharedText field;
    bool required;
};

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

quint32 SongTextPool::number(std::string_view utf8) {
    const QByteArrayView key(utf8.data(), qsizetype(utf8.size()));
    auto it = m_numbers.constFind(key);
    if (it == m_numbers.cend()) it = m_numbers.insert(key, TextPool::internUtf8(utf8));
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
            const int k = (next + step) % KeyCount;
            if (keyNames[k] == key) {
                if (!d.slots[k]) d.slots[k] = value;
                next = k + 1;
                break;
            }
        }
    }
    Song s;
    SongBuilder build(s);
    qint64 id = 0, dur = 0, plays = 0;
    bool lyr = false, wt = false, est = false;
    if (!(d.integer(Id, id) && d.integer(Dur, dur) && d.integer(Plays, plays) && d.boolean(Lyr, lyr) &&
          d.boolean(Wt, wt) && d.boolean(Est, est)))
        return std::nullopt;
    s.setId(id);
    s.setDur(dur);
    s.setPlays(plays);
    s.setLyr(lyr);
    s.setWt(wt);
    s.setEst(est);
    for (const SharedKey &k : sharedKeys) {
        quint32 number = 0;
        if (!d.shared(k.key, k.required, number)) return std::nullopt;
        build.setShared(k.field, number);
    }

    thread_local SongTextsBuilder texts;
    texts.clear();
    std::string_view title, nm;
    if (!d.utf8(Title, title) || !d.utf8(Nm, nm)) return std::nullopt;
    texts.addUtf8(title);
    if (!(d.own(Path, true, texts) && d.own(Img, false, texts) && d.own(Created, false, texts)))
        return std::nullopt;
    // Most display names are the title itself.
    if (nm == title) {
        build.setNmIsTitle();
        texts.addAbsent();
    } else {
        texts.addUtf8(nm);
    }
    if (!d.own(Q, true, texts)) return std::nullopt;
    json::Array alts;
    if (!d.slots[Alt] || d.slots[Alt]->get(alts) != simdjson::SUCCESS) return std::nullopt;
    for (json::Element item : alts) {
        std::string_view alt;
        if (item.get(alt) != simdjson::SUCCESS) return std::nullopt;
        texts.addUtf8(alt);
    }
    build.setOwnBlock(texts.finish());
    return s;
}
