/*
 * Builds a song's Detail from an archive row or from a catalog song, and writes and reads it as
 * JSON. The two JSON readers differ in strictness: a row is read leniently, an unusable field
 * being left empty or zero, while the written form is refused whole when a required key is missing
 * or a value has the wrong type. A row's facts lie partly in the row and partly in its nested
 * "source_metadata", where one fact may go by several spellings. The lyrics and their timing
 * travel as one group, so a saved set can replace the fetched one.
 */
#include "catalog/detail.h"

#include "catalog/songrow.h"
#include "catalog/texts.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <initializer_list>
#include <limits>

using namespace std::string_view_literals;

namespace {

using Kind = simdjson::dom::element_type;

// The parser types a number by its form and size: 3 is INT64, 3.0 is DOUBLE, and a whole number
// too large for the signed type is UINT64. Testing one kind alone would miss valid numbers.
bool isNumber(const json::Element &value) {
    const Kind kind = value.type();
    return kind == Kind::INT64 || kind == Kind::UINT64 || kind == Kind::DOUBLE;
}

// The value of the first listed key that exists, whatever it holds (null included).
std::optional<json::Element> firstPresent(const json::Object &object,
                                          std::initializer_list<std::string_view> keys) {
    // The order of the keys is their priority. A null under the first key hides a good value under
    // the second; firstUsable is the variant that looks further.
    for (std::string_view key : keys) {
        if (auto value = json::field(object, key)) return value;
    }
    return std::nullopt;
}

// Whole numbers are printed from their integer, so digits a double could not hold are kept; others
// get the shortest text that reads back as the same double. The default branch takes the value for
// a double, so callers test isNumber first.
QString numberText(const json::Element &value) {
    switch (value.type()) {
    case Kind::INT64:
        return QString::number(qint64(int64_t(value)));
    case Kind::UINT64:
        return QString::number(quint64(uint64_t(value)));
    default:
        return QString::number(double(value), 'g', QLocale::FloatingPointShortest);
    }
}

// The first key holding non-empty text or a number; other values are passed over.
std::optional<QString> firstUsable(const json::Object &object, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const auto value = json::field(object, key);
        if (!value) continue;
        // A number becomes its text, so a bitrate of 320 and one of "320" give the same result.
        if (isNumber(*value)) return numberText(*value);
        std::string_view text;
        if (value->get(text) == simdjson::SUCCESS && !text.empty()) return json::toQString(text);
    }
    return std::nullopt;
}

// The integer part of a JSON number; 0 for anything else or a value beyond 64 bits.
qint64 wholeNumber(const std::optional<json::Element> &value) {
    if (!value) return 0;
    switch (value->type()) {
    case Kind::INT64:
        return int64_t(*value);
    case Kind::UINT64: {
        const uint64_t n = uint64_t(*value);
        return n <= uint64_t(std::numeric_limits<qint64>::max()) ? qint64(n) : 0;
    }
    case Kind::DOUBLE: {
        // Truncation goes toward zero: 1.9 gives 1 and -1.9 gives -1.
        const double d = std::trunc(double(*value));
        // 2^63 itself is out of range, hence the strict bound.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
        // The range check has to come before this conversion, since converting a double that does
        // not fit is undefined. The lower bound lets -2^63 through because that value does fit.
        return qint64(d);
    }
    default:
        return 0;
    }
}

// A flag may come as a boolean or as a number, so 1 counts as set; a missing one is not set.
bool truthy(const std::optional<json::Element> &value) {
    if (!value) return false;
    if (value->type() == Kind::BOOL) return bool(*value);
    const auto number = json::asDouble(*value);
    return number && *number != 0;
}

// Empty text comes back as an empty string, not as nothing, unlike in firstUsable.
std::optional<QString> textOf(const std::optional<json::Element> &value) {
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return json::toQString(text);
}

// A time may be a number or text holding one: 12.5 and "12.5" give the same result.
std::optional<double> wordTime(const std::optional<json::Element> &value) {
    if (!value) return std::nullopt;
    if (auto number = json::asDouble(*value)) return number;
    if (auto text = textOf(value)) return parseWordTime(*text);
    return std::nullopt;
}

// 1.236 becomes 1.24. The multiplication can overflow to infinity for huge input, so the caller
// checks the result.
double roundToHundredths(double seconds) {
    return std::round(seconds * 100) / 100;
}

// Entries are judged one by one: a word that is no object or lacks a readable start or end is
// dropped and the rest are kept. readWords, for the written form, fails on the first bad entry
// instead.
std::optional<QList<WordTiming>> wordsFrom(const std::optional<json::Element> &timing) {
    json::Object object;
    if (!timing || timing->get(object) != simdjson::SUCCESS) return std::nullopt;
    const auto array = json::arrayField(object, "words");
    if (!array) return std::nullopt;
    QList<WordTiming> words;
    for (json::Element element : *array) {
        json::Object word;
        if (element.get(word) != simdjson::SUCCESS) continue;
        const auto start = wordTime(firstPresent(word, {"start", "s"}));
        const auto end = wordTime(firstPresent(word, {"end", "e"}));
        if (!start || !end) continue;
        // A time near the largest double overflows when rounded; such a word could not be
        // written back to the detail file.
        const double s = roundToHundredths(*start), e = roundToHundredths(*end);
        if (!std::isfinite(s) || !std::isfinite(e)) continue;
        // A word without text keeps its timing and gets an empty string.
        words.append(WordTiming{s, e,
                                textOf(firstPresent(word, {"text", "word"})).value_or(QString())});
    }
    // A list with no usable word counts as no timing at all, the same as a missing one.
    if (words.isEmpty()) return std::nullopt;
    return words;
}

std::optional<QString> lyricsText(const std::optional<QString> &raw) {
    if (!raw) return std::nullopt;
    QString text = *raw;
    // Pairs go first: replacing single carriage returns before them would turn each "\r\n" into
    // two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text = text.trimmed();
    // Lyrics of nothing but white space count as none, so applySavedLyrics and the screens see one
    // form of "no lyrics".
    if (text.isEmpty()) return std::nullopt;
    return text;
}

} // namespace

// The text is scanned for its form first and converted only when the scan reaches its end. "1.5"
// and "2e1" (20) pass; "1:20", "1.5s" and "0x10" give nothing.
std::optional<double> parseWordTime(const QString &text) {
    const QByteArray ascii = trimSpacesAndTabs(text).toLatin1();
    // Digits with at most one point, then an optional exponent; strtod alone would also take
    // hex, "inf" and "nan".
    qsizetype i = 0;
    const qsizetype n = ascii.size();
    // The bounds test is part of the check, so the loops below stop at the end of the text without
    // a test of their own.
    auto isDigit = [&](qsizetype at) { return at < n && ascii[at] >= '0' && ascii[at] <= '9'; };
    if (i < n && (ascii[i] == '+' || ascii[i] == '-')) ++i;
    // Counts digits on both sides of the point, so a lone "." or "-" is refused below.
    qsizetype digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < n && ascii[i] == '.') {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        if (i < n && (ascii[i] == '+' || ascii[i] == '-')) ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (!isDigit(i)) return std::nullopt;
        while (isDigit(i))
            ++i;
    }
    if (i != n) return std::nullopt;
    bool ok = false;
    // The C locale keeps the point as the decimal sign whatever the user's language is.
    const double value = QLocale::c().toDouble(QLatin1String(ascii), &ok);
    // The scan checks form, not size: "1e999" gets this far and is refused here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The values are given by position, so their order must follow the members of DetailLyrics.
DetailLyrics Detail::lyricFields() const {
    return {lyrics, words, offsetMs, estimated, startSec, lyricsSource};
}

// All six fields are replaced, empty ones included, so no word timing or offset of the earlier
// lyrics is left beside the new text.
void Detail::setLyricFields(const DetailLyrics &fields) {
    lyrics = fields.lyrics;
    words = fields.words;
    offsetMs = fields.offsetMs;
    estimated = fields.estimated;
    startSec = fields.startSec;
    lyricsSource = fields.lyricsSource;
}

Detail detailFromRow(const json::Object &row) {
    // Dividing by 1000.0 gives Unix seconds and keeps the milliseconds as a fraction.
    return detailFromRow(row, QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

Detail detailFromRow(const json::Object &row, double now) {
    // An empty object for rows without metadata, so the lookups below need no special case. The
    // parsed document is static too because the object only refers into it and would dangle
    // without it.
    static const json::Object noMetadata = [] {
        static const auto empty = json::parse(QByteArrayLiteral("{}"));
        return json::Object(empty->root);
    }();
    const json::Object sm = json::objectField(row, "source_metadata").value_or(noMetadata);

    Detail d;
    d.id = intValue(json::field(row, "id"));
    d.lyrics = lyricsText(json::stringField(row, "lyrics"));
    d.words = wordsFrom(firstPresent(sm, {"lyricsWordTiming", "lyrics_word_timing"}));
    const auto offset = firstPresent(sm, {"lyricsTimingOffsetMs", "lyrics_timing_offset_ms"});
    // Only a JSON number counts: 250.7 gives 250, and an offset sent as text gives 0.
    d.offsetMs = offset && isNumber(*offset) ? wholeNumber(offset) : 0;
    d.estimated = truthy(firstPresent(sm, {"lyricsTimingEstimated", "lyrics_timing_estimated"}));
    if (const auto start = firstPresent(sm, {"lyricsStartTimeSeconds", "firstTimedLyricSeconds"}))
        d.startSec = json::asDouble(*start);
    d.lyricsSource = firstUsable(sm, {"lyricsSource", "lyrics_source"});
    // altTitles gets all six spellings, absent ones included, where the fields around it settle on
    // one key.
    d.alt = altTitles({json::field(sm, "alternateTitles"), json::field(sm, "alternativeTitles"),
                       json::field(sm, "alternate_titles"), json::field(sm, "alternative_titles"),
                       json::field(sm, "alternateTitle"), json::field(sm, "alternate_title")});
    d.disp = firstUsable(sm, {"displayCategory", "display_category", "subcategoryLabel"});
    d.sub = firstUsable(sm, {"subcategory", "subCategory", "sub_category"});
    d.prod = creditText(json::field(row, "producers"));
    d.eng = creditText(json::field(row, "engineers"));
    d.loc = creditText(json::field(row, "recording_locations"));
    d.leakType = creditText(json::field(row, "leak_type"));
    d.rec = dateListText(json::field(row, "record_dates"));
    d.rel = dateListText(json::field(row, "release_date"));
    d.prev = dateListText(json::field(row, "preview_date"));
    d.leaked = dateListText(json::field(row, "date_leaked"));
    d.up = creditText(json::field(row, "uploaded_by"));
    // The row's own uploader wins; the metadata is asked only when the row yields none.
    if (!d.up) d.up = creditText(json::field(sm, "uploadedBy"));
    d.src = json::stringField(row, "source");
    d.plays = intValue(json::field(row, "weekly_plays"));
    d.created = json::stringField(row, "created_at");
    d.bitrate = firstUsable(sm, {"bitrate", "audioBitrate"});
    d.instrumental = firstUsable(sm, {"instrumentals", "instrumental", "instrumental_names"});
    d.originalName = firstUsable(sm, {"originalSongName", "originalFileName"});
    d.editedBy = firstUsable(sm, {"editedBy"});
    d.fetchedAt = now;
    return d;
}

// A saved set counts only when it has lyrics; one holding just an offset or timing changes
// nothing. When it counts, its timing comes along, since the fetched timing belongs to the fetched
// text.
Detail applySavedLyrics(Detail detail, const std::optional<DetailLyrics> &saved) {
    if (saved && saved->lyrics) detail.setLyricFields(*saved);
    return detail;
}

// Covers what a catalog song carries. Lyrics, word timing, bitrate and the other fields not set
// here keep their defaults.
Detail offlineDetail(const Song &song) {
    Detail d;
    d.id = song.id();
    d.alt = song.alt();
    d.disp = presentText(song.disp());
    d.sub = presentText(song.sub());
    d.prod = presentText(song.prod());
    d.eng = presentText(song.eng());
    d.loc = presentText(song.loc());
    d.rec = presentText(song.rec());
    d.rel = presentText(song.rel());
    d.prev = presentText(song.prev());
    d.leaked = presentText(song.leaked());
    d.leakType = presentText(song.leakType());
    d.up = presentText(song.up());
    d.src = presentText(song.src());
    d.plays = song.plays();
    d.created = presentText(song.created());
    // Nothing was fetched, so the time is 0 and not now; a detail made from a row at the current
    // time is always later.
    d.fetchedAt = 0;
    return d;
}

// ---- file form ----

namespace {

// An empty value leaves its key out instead of writing null. optString reads both back as empty.
void writeOptional(json::Writer &w, std::string_view key, const std::optional<QString> &value) {
    if (value) w.key(key).string(*value);
}

// Tri-state read of an optional key: absent (or null) is fine, a wrong type fails the file.
template <typename T> struct Opt {
    // True with no value means the key was absent, false means it held the wrong type. Callers
    // must test this before using the value, or a damaged file would pass as one without the
    // field.
    bool ok = true;
    std::optional<T> value;
};

bool isAbsent(const std::optional<json::Element> &value) {
    return !value || value->is_null();
}

Opt<QString> optString(const json::Object &o, std::string_view key) {
    const auto value = json::field(o, key);
    if (isAbsent(value)) return {};
    auto text = textOf(value);
    // Braces evaluate from left to right, so the flag is read before the text is moved out.
    return {bool(text), std::move(text)};
}

Opt<double> optNumber(const json::Object &o, std::string_view key) {
    const auto value = json::field(o, key);
    if (isAbsent(value)) return {};
    const auto number = json::asDouble(*value);
    return {bool(number), number};
}

// Times are taken as stored, since wordsFrom has already rounded them. An empty array gives an
// empty list, not a failure.
std::optional<QList<WordTiming>> readWords(const json::Array &array) {
    QList<WordTiming> words;
    for (json::Element element : array) {
        json::Object word;
        if (element.get(word) != simdjson::SUCCESS) return std::nullopt;
        const auto s = json::doubleField(word, "s");
        const auto e = json::doubleField(word, "e");
        auto text = json::stringField(word, "text");
        if (!s || !e || !text) return std::nullopt;
        words.append(WordTiming{*s, *e, std::move(*text)});
    }
    return words;
}

} // namespace

// The keys must match those in readDetail. The six written without a condition besides the
// optional ones ("id", "offsetMs", "estimated", "alt", "plays", "fetchedAt") are required there,
// so dropping one makes every new file unreadable.
void writeDetail(json::Writer &w, const Detail &d) {
    w.startObject();
    w.key("id"sv).int64(d.id);
    writeOptional(w, "lyrics", d.lyrics);
    if (d.words) {
        w.key("words"sv).startArray();
        for (const WordTiming &word : *d.words)
            w.startObject()
                .key("s"sv)
                .number(word.s)
                .key("e"sv)
                .number(word.e)
                .key("text"sv)
                .string(word.text)
                .endObject();
        w.endArray();
    }
    w.key("offsetMs"sv).int64(d.offsetMs);
    w.key("estimated"sv).boolean(d.estimated);
    if (d.startSec) w.key("startSec"sv).number(*d.startSec);
    writeOptional(w, "lyricsSource", d.lyricsSource);
    w.key("alt"sv).startArray();
    for (const QString &title : d.alt)
        w.string(title);
    w.endArray();
    writeOptional(w, "disp", d.disp);
    writeOptional(w, "sub", d.sub);
    writeOptional(w, "prod", d.prod);
    writeOptional(w, "eng", d.eng);
    writeOptional(w, "loc", d.loc);
    writeOptional(w, "rec", d.rec);
    writeOptional(w, "rel", d.rel);
    writeOptional(w, "prev", d.prev);
    writeOptional(w, "leaked", d.leaked);
    writeOptional(w, "leakType", d.leakType);
    writeOptional(w, "up", d.up);
    writeOptional(w, "src", d.src);
    w.key("plays"sv).int64(d.plays);
    writeOptional(w, "created", d.created);
    writeOptional(w, "bitrate", d.bitrate);
    writeOptional(w, "instrumental", d.instrumental);
    writeOptional(w, "originalName", d.originalName);
    writeOptional(w, "editedBy", d.editedBy);
    w.key("fetchedAt"sv).number(d.fetchedAt);
    w.endObject();
}

QByteArray encodeDetail(const Detail &detail) {
    json::Writer writer;
    writeDetail(writer, detail);
    return writer.bytes();
}

std::optional<Detail> readDetail(const json::Object &o) {
    Detail d;
    const auto id = json::int64Field(o, "id");
    const auto offsetMs = json::int64Field(o, "offsetMs");
    const auto estimated = json::boolField(o, "estimated");
    const auto alt = json::arrayField(o, "alt");
    const auto plays = json::int64Field(o, "plays");
    const auto fetchedAt = json::doubleField(o, "fetchedAt");
    // A key added to this check makes files written before it fail to decode; a new field that
    // older files lack belongs with the optional ones below.
    if (!id || !offsetMs || !estimated || !alt || !plays || !fetchedAt) return std::nullopt;
    d.id = *id;
    d.offsetMs = *offsetMs;
    d.estimated = *estimated;
    d.plays = *plays;
    d.fetchedAt = *fetchedAt;
    for (json::Element element : *alt) {
        std::string_view title;
        if (element.get(title) != simdjson::SUCCESS) return std::nullopt;
        d.alt.append(json::toQString(title));
    }

    const auto words = json::field(o, "words");
    if (!isAbsent(words)) {
        json::Array array;
        if (words->get(array) != simdjson::SUCCESS) return std::nullopt;
        // readWords returns nothing for a bad entry, which the next line turns into a failure of
        // the whole detail instead of a detail without timing.
        d.words = readWords(array);
        if (!d.words) return std::nullopt;
    }
    const auto startSec = optNumber(o, "startSec");
    if (!startSec.ok) return std::nullopt;
    d.startSec = startSec.value;

    // Pairs each optional text key with its member, so one loop reads them all. A new text field
    // needs a row here as well as a line in writeDetail; without the row it would be written but
    // never read back.
    const std::pair<std::string_view, std::optional<QString> Detail::*> texts[] = {
        {"lyrics", &Detail::lyrics},
        {"lyricsSource", &Detail::lyricsSource},
        {"disp", &Detail::disp},
        {"sub", &Detail::sub},
        {"prod", &Detail::prod},
        {"eng", &Detail::eng},
        {"loc", &Detail::loc},
        {"rec", &Detail::rec},
        {"rel", &Detail::rel},
        {"prev", &Detail::prev},
        {"leaked", &Detail::leaked},
        {"leakType", &Detail::leakType},
        {"up", &Detail::up},
        {"src", &Detail::src},
        {"created", &Detail::created},
        {"bitrate", &Detail::bitrate},
        {"instrumental", &Detail::instrumental},
        {"originalName", &Detail::originalName},
        {"editedBy", &Detail::editedBy},
    };
    for (const auto &[key, member] : texts) {
        // A number under one of these keys fails the file, although detailFromRow accepts numbers
        // for some of them: by the time they are written they have become text.
        auto text = optString(o, key);
        if (!text.ok) return std::nullopt;
        d.*member = std::move(text.value);
    }
    return d;
}

// The object refers into the parsed document, so the document has to live until readDetail has
// returned. Bytes that do not parse and a root that is no object both give nothing.
std::optional<Detail> decodeDetail(QByteArrayView bytes) {
    const auto document = json::parse(bytes);
    if (!document) return std::nullopt;
    json::Object object;
    if (document->root.get(object) != simdjson::SUCCESS) return std::nullopt;
    return readDetail(object);
}
