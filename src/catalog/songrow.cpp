/*
 * Builds a Song from one archive row, whose columns may be missing or of an unexpected type. The
 * row is first sorted into an array by column, then small readers turn each value into a text,
 * number or flag with a fallback. Some fields depend on earlier ones: the category on the
 * subcategory, a missing length on the duration, the lyrics flag on the id and the era key on the
 * era. The song's own texts are set together near the end, once the alternative titles are known.
 */
#include "catalog/songrow.h"

#include "catalog/categories.h"
#include "catalog/texts.h"
#include "catalog/vaultprofile.h"

#include <array>
#include <cmath>

namespace {

// The archive's columns this client reads.
enum Column {
    // The order must match columnNames, since a value serves as the index into both that table and
    // the collected columns.
    Id,
    Subc,
    Subc2,
    SourceCategory,
    DurationSeconds,
    Length,
    Era,
    Title,
    Author,
    SongPath,
    ImagePath,
    CreatedAt,
    WeeklyPlays,
    Producers,
    Engineers,
    RecordingLocations,
    RecordDates,
    ReleaseDate,
    PreviewDate,
    DateLeaked,
    LeakType,
    UploadedBy,
    Source,
    Alt,
    Alt2,
    Disp,
    Wtv,
    Est,
    ColumnCount
};

constexpr std::array<std::string_view, ColumnCount> columnNames = {
    "id",
    "subc",
    "subc2",
    "source_category",
    "duration_seconds",
    "length",
    "era",
    "title",
    "author",
    "song_path",
    "image_path",
    "created_at",
    "weekly_plays",
    "producers",
    "engineers",
    "recording_locations",
    "record_dates",
    "release_date",
    "preview_date",
    "date_leaked",
    "leak_type",
    "uploaded_by",
    "source",
    "alt",
    "alt2",
    "disp",
    "wtv",
    "est",
};

using Columns = std::array<std::optional<json::Element>, ColumnCount>;

// One pass over the row instead of one key search per column; the first of duplicate keys
// wins, as with a key search.
Columns collect(const json::Object &row) {
    // A column the row lacks stays empty, which the readers below treat like a value of the wrong
    // type.
    Columns columns;
    for (auto [key, value] : row) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (columnNames[c] == key) {
                if (!columns[c]) columns[c] = value;
                break;
            }
        }
    }
    return columns;
}

// JSON null, numbers and booleans give nothing, just as a missing column does.
std::optional<QString> textOf(const std::optional<json::Element> &value) {
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return json::toQString(text);
}

QString pad2(qint64 n) {
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

// A text is never true, not even "true" or "1"; numbers count when they are not zero.
bool isTrue(const std::optional<json::Element> &value) {
    if (!value) return false;
    switch (value->type()) {
    case simdjson::dom::element_type::BOOL:
        return bool(*value);
    case simdjson::dom::element_type::INT64:
        return int64_t(*value) != 0;
    case simdjson::dom::element_type::UINT64:
        return uint64_t(*value) != 0;
    case simdjson::dom::element_type::DOUBLE:
        return double(*value) != 0;
    default:
        return false;
    }
}

} // namespace

qint64 intValue(const std::optional<json::Element> &value) {
    if (!value) return 0;
    switch (value->type()) {
    case simdjson::dom::element_type::BOOL:
        return bool(*value) ? 1 : 0;
    case simdjson::dom::element_type::INT64:
        return int64_t(*value);
    case simdjson::dom::element_type::UINT64:
        return 0; // only numbers above the signed range land here
    case simdjson::dom::element_type::DOUBLE: {
        // Truncation drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The range
        // is tested before the cast, because converting a double that does not fit is undefined.
        const double d = std::trunc(double(*value));
        // 2^63 itself does not fit; -2^63 does.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
        return qint64(d);
    }
    case simdjson::dom::element_type::STRING:
        return intFromText(std::string_view(*value));
    default:
        return 0;
    }
}

Song songFromRow(const json::Object &row, const QSet<qint64> &lyricIds) {
    const Columns col = collect(row);
    Song s;
    // Set first, because the lyrics lookup below goes by s.id().
    s.setId(intValue(col[Id]));

    std::optional<QString> sub = textOf(col[Subc]);
    // The second column is a fallback for a first one that is missing or not text. An empty first
    // one still counts, and then sub stays absent.
    if (!sub) sub = textOf(col[Subc2]);
    if (sub && !sub->isEmpty()) s.setSub(sub->toLower());

    // The comparison works for any letter case because sub was lowercased, and a stem goes to its
    // own category whatever the source says.
    if (s.sub() == QLatin1String("stem")) {
        s.setCat(QStringLiteral("stems"));
    } else {
        const QString source = textOf(col[SourceCategory]).value_or(QString()).toLower();
        // A source the map does not know lands in "misc", so the category is always set.
        s.setCat(sourceCategoryMap().value(source, QStringLiteral("misc")));
    }

    s.setDur(intValue(col[DurationSeconds]));
    s.setLen(textOf(col[Length]).value_or(QString()));
    // A length is made up from the duration when the archive gives none: 185 seconds become 3:05
    // and 3725 become 62:05, with no hours. Below one second it stays absent.
    if (s.len().isNull() && s.dur() >= 1)
        s.setLen(QString::number(s.dur() / 60) + QLatin1Char(':') + pad2(s.dur() % 60));

    if (const auto era = textOf(col[Era])) {
        const QString trimmed = trimSpacesAndTabs(*era);
        // A blank era is left absent, so no era key is derived from it either.
        if (!trimmed.isEmpty()) s.setEra(trimmed);
    }
    const auto titleText = textOf(col[Title]);
    // The default stands in for a title that is missing or not text; a blank one is trimmed and
    // kept.
    const QString title = titleText ? trimSpacesAndTabs(*titleText) : QStringLiteral("Untitled");
    const auto author = textOf(col[Author]);
    s.setAuthor(author ? trimSpacesAndTabs(*author) : VaultProfile::active().defaultArtist);
    s.setPlays(intValue(col[WeeklyPlays]));
    // Here and below, value_or(QString()) turns a missing value into a null QString, which Song
    // stores as absent.
    s.setProd(creditText(col[Producers]).value_or(QString()));
    s.setEng(creditText(col[Engineers]).value_or(QString()));
    s.setLoc(creditText(col[RecordingLocations]).value_or(QString()));
    s.setRec(dateListText(col[RecordDates]).value_or(QString()));
    s.setRel(dateListText(col[ReleaseDate]).value_or(QString()));
    s.setPrev(dateListText(col[PreviewDate]).value_or(QString()));
    s.setLeaked(dateListText(col[DateLeaked]).value_or(QString()));
    s.setLeakType(creditText(col[LeakType]).value_or(QString()));
    s.setUp(creditText(col[UploadedBy]).value_or(QString()));
    s.setSrc(textOf(col[Source]).value_or(QString()));
    // Worked out before the own texts are set, since both the search key and the stored list need
    // it.
    const QStringList alt = altTitles({col[Alt], col[Alt2]});
    s.setDisp(textOf(col[Disp]).value_or(QString()));

    s.setLyr(lyricIds.contains(s.id()));
    // Presence is what counts: any value but null sets the flag, even false or 0.
    s.setWt(col[Wtv] && !col[Wtv]->is_null());
    s.setEst(isTrue(col[Est]));

    // The local title also feeds the display name and search key. The key's input is the title, a
    // space and the alternative titles: "A" with "B" and "C" gives "A B C", and without any it is
    // "A" and a space.
    s.setOwnTexts(title, textOf(col[SongPath]).value_or(QString()),
                  textOf(col[ImagePath]).value_or(QString()), textOf(col[CreatedAt]).value_or(QString()),
                  displayName(title),
                  searchKey(alt.isEmpty() ? title + QLatin1Char(' ')
                                          : title + QLatin1Char(' ') + alt.join(QLatin1Char(' '))),
                  alt);
    // Must follow setEra, as the key comes from the trimmed era stored in the song.
    s.setEraKey(eraKeyFor(presentText(s.era())).value_or(QString()));
    return s;
}
