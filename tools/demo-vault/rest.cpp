/*
 * Answers table queries in the style of a REST gateway from the generated catalog. A request
 * passes the key check, then its query string becomes select items, filters, an order and a
 * window. The filters yield a list of matching catalog indexes, cached across requests, and only
 * the rows inside the window are built and written as JSON. Parsing refuses whatever the later
 * steps could not handle, so comparing and writing do no error handling of their own. The cache
 * relies on rows that do not change while requests are served.
 */
#include "rest.h"

#include "catalog.h"

#include <optional>

namespace {

// One output column: "t:source_metadata->a->>b" has alias t, column source_metadata, path a then
// b, and lastAsText set.
struct SelectItem {
    QString alias;
    QString column;
    QStringList path;
    bool lastAsText = false; // the last step was ->>
};

// One condition: "id=not.gte.5" has column id, op gte, operand 5 and negated set.
struct Filter {
    QString column;
    QString op;
    QString operand;
    bool negated = false;
};

// These compare as numbers; as text, "10" would sort before "9".
const QStringList &integerColumns() {
    static const QStringList names = {QStringLiteral("id"), QStringLiteral("duration_seconds"),
                                      QStringLiteral("weekly_plays")};
    return names;
}

HttpResponse badRequest(const QString &message) {
    return HttpResponse::error(400, "PGRST100", message);
}

std::optional<qint64> wholeNumber(const QString &text) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // toLongLong ignores surrounding spaces, so they are refused by hand. Empty text has already
    // failed the conversion, which keeps front and back off an empty string.
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    return v;
}

// Parses "a:col->k->>k2"; nothing when malformed.
std::optional<SelectItem> parseSelectItem(QString text) {
    SelectItem item;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        item.alias = text.left(colon);
        text = text.mid(colon + 1);
        if (item.alias.isEmpty()) return std::nullopt;
    }
    const qsizetype arrow = text.indexOf(QStringLiteral("->"));
    item.column = arrow < 0 ? text : text.left(arrow);
    QString rest = arrow < 0 ? QString() : text.mid(arrow);
    while (!rest.isEmpty()) {
        // The longer arrow has to be tested, since "->>" also begins with "->". For "->a->>b" the
        // first round stores a and leaves "->>b"; the second stores b as text.
        const bool asText = rest.startsWith(QStringLiteral("->>"));
        rest = rest.mid(asText ? 3 : 2);
        const qsizetype next = rest.indexOf(QStringLiteral("->"));
        const QString key = next < 0 ? rest : rest.left(next);
        if (key.isEmpty() || item.lastAsText) return std::nullopt; // ->> yields text; nothing can follow it
        item.path << key;
        item.lastAsText = asText;
        rest = next < 0 ? QString() : rest.mid(next);
    }
    if (item.column.isEmpty()) return std::nullopt;
    return item;
}

std::optional<Filter> parseFilter(const QString &column, const QString &text) {
    Filter f;
    f.column = column;
    QString rest = text;
    if (rest.startsWith(QStringLiteral("not."))) {
        f.negated = true;
        rest = rest.mid(4);
    }
    // Only the first dot separates, so "eq.a.b" has the operand "a.b".
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    f.op = rest.left(dot);
    f.operand = rest.mid(dot + 1);
    static const QStringList ops = {QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("gt"),
                                    QStringLiteral("gte"), QStringLiteral("lt"),  QStringLiteral("lte"),
                                    QStringLiteral("is")};
    if (!ops.contains(f.op)) return std::nullopt;
    if (f.op == QLatin1String("is") && f.operand != QLatin1String("null") &&
        f.operand != QLatin1String("true") && f.operand != QLatin1String("false"))
        return std::nullopt;
    // passes dereferences this conversion without checking, so a bad number must be stopped here.
    if (f.op != QLatin1String("is") && integerColumns().contains(column) && !wholeNumber(f.operand))
        return std::nullopt;
    return f;
}

// Whether a lyrics filter can be decided from the stand-in that only tells null, "" and text apart.
bool decidableWithoutText(const Filter &f) {
    // Any other comparison needs the real lyrics, which cell then has to generate for every track
    // tested.
    return f.op == QLatin1String("is") ||
           ((f.op == QLatin1String("eq") || f.op == QLatin1String("neq")) && f.operand.isEmpty());
}

// SQL semantics: a comparison with null is unknown, and unknown rows are not returned even
// under not.
bool passes(const Filter &f, const Value &cell) {
    // Handled before the null check below, because here null is a definite answer and
    // "not.is.null" must work.
    if (f.op == QLatin1String("is")) {
        bool result = false;
        if (f.operand == QLatin1String("null"))
            result = cell.isNull();
        else
            result = cell.toJson() == f.operand.toLatin1();
        return result != f.negated;
    }
    // Returns before negation is applied, so a null cell fails both "neq.5" and "not.eq.5".
    if (cell.isNull()) return false;
    int order = 0;
    if (integerColumns().contains(f.column)) {
        // The cell may hold its number as text. Text that is no whole number is treated like null
        // and never matches, negated or not.
        std::optional<qint64> left;
        if (const qint64 *i = cell.integer())
            left = *i;
        else if (const QString *s = cell.string())
            left = wholeNumber(*s);
        if (!left) return false;
        const qint64 right = *wholeNumber(f.operand);
        order = *left < right ? -1 : *left > right ? 1 : 0;
    } else {
        // Values other than strings are compared by their JSON text.
        const QString left = cell.string() ? *cell.string() : QString::fromUtf8(cell.toJson());
        order = left.compare(f.operand);
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    bool result = false;
    if (f.op == QLatin1String("eq"))
        result = order == 0;
    else if (f.op == QLatin1String("neq"))
        result = order != 0;
    else if (f.op == QLatin1String("gt"))
        result = order > 0;
    else if (f.op == QLatin1String("gte"))
        result = order >= 0;
    else if (f.op == QLatin1String("lt"))
        result = order < 0;
    else
        result = order <= 0;
    return result != f.negated;
}

// Writes one select item of a row without copying any of its values: a page is a thousand
// rows of some thirty items each.
void writeProjected(const Value::Object &row, const SelectItem &item, json::Writer &writer) {
    // Points into the row, which must stay alive until the value is written.
    const Value *value = nullptr;
    for (const auto &[key, cell] : row)
        if (key == item.column) {
            value = &cell;
            break;
        }
    // Once a step is missing the pointer stays null through the remaining ones, so a broken path
    // at any depth is written as null.
    for (const QString &key : item.path)
        value = value ? value->member(key) : nullptr;
    if (!value)
        writer.null();
    else if (item.lastAsText)
        value->asText().write(writer);
    else
        value->write(writer);
}

} // namespace

// The key is kept as UTF-8 because it is compared with raw header bytes.
RestTable::RestTable(const Catalog &catalog, const QString &key) : m_catalog(catalog), m_key(key.toUtf8()) {}

// Returns the catalog indexes that keep accepts. On a cache hit keep is not called, so cacheKey
// must name everything that affects the outcome. The reference points into m_matches and may
// become invalid with the next call.
const QList<int> &RestTable::matching(const QByteArray &cacheKey, const std::function<bool(int)> &keep,
                                      bool descending) {
    auto it = m_matches.find(cacheKey);
    if (it != m_matches.end()) return *it;
    // Dropping everything is a plain way to bound memory: at most 65 lists are held at once.
    if (m_matches.size() > 64) m_matches.clear();
    QList<int> out;
    for (int i = 0; i < m_catalog.size(); ++i)
        if (keep(i)) out.append(i);
    // Descending is just the catalog order reversed, so sorting by id relies on ids rising with
    // the index.
    if (descending) std::reverse(out.begin(), out.end());
    return *m_matches.insert(cacheKey, out);
}

HttpResponse RestTable::handle(const HttpRequest &request) {
    const QByteArray apikey = request.header("apikey");
    if (apikey.isEmpty())
        return HttpResponse::error(401, "PGRST301", QStringLiteral("no api key found in request"));
    // The Authorization header may be left out, but if sent it must carry the same key.
    if (apikey != m_key ||
        (request.hasHeader("authorization") && request.header("authorization") != "Bearer " + m_key))
        return HttpResponse::error(401, "PGRST301", QStringLiteral("invalid api key"));

    const QStringList &columns = Catalog::columns();
    QList<SelectItem> select;
    QList<Filter> filters;
    bool descending = false;
    std::optional<qint64> limit;
    qint64 offset = 0;
    bool haveSelect = false;
    // Splitting comes before percent-decoding, so an encoded "&" or "=" inside a value stays part
    // of it. A plus sign is not turned into a space.
    for (const QByteArray &pair : request.query.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const QString name =
            QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? pair : pair.left(eq)));
        const QString value =
            QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
        if (name == QLatin1String("select")) {
            haveSelect = true;
            for (const QString &part : value.split(QLatin1Char(','))) {
                if (part == QLatin1String("*")) {
                    // "*" may stand beside other items; duplicates are kept and written twice.
                    for (const QString &c : columns)
                        select.append({QString(), c, {}, false});
                    continue;
                }
                const auto item = parseSelectItem(part.trimmed());
                if (!item) return badRequest(QStringLiteral("malformed select item \"%1\"").arg(part));
                if (!columns.contains(item->column))
                    return HttpResponse::error(
                        400, "42703", QStringLiteral("column songs.%1 does not exist").arg(item->column));
                // Arrows need a JSON value, and source_metadata is the one column accepted as
                // such.
                if (!item->path.isEmpty() && item->column != QLatin1String("source_metadata"))
                    return badRequest(QStringLiteral("column %1 is not json").arg(item->column));
                select.append(*item);
            }
        } else if (name == QLatin1String("order")) {
            // A repeated order, limit or offset replaces the earlier one, whereas repeated filters
            // add up.
            if (value == QLatin1String("id") || value == QLatin1String("id.asc"))
                descending = false;
            else if (value == QLatin1String("id.desc"))
                descending = true;
            else
                return badRequest(QStringLiteral("unsupported order \"%1\"").arg(value));
        } else if (name == QLatin1String("limit") || name == QLatin1String("offset")) {
            const auto n = wholeNumber(value);
            if (!n || *n < 0) return badRequest(QStringLiteral("invalid %1 \"%2\"").arg(name, value));
            if (name == QLatin1String("limit"))
                limit = *n;
            else
                offset = *n;
        } else if (columns.contains(name)) {
            const auto filter = parseFilter(name, value);
            if (!filter) return badRequest(QStringLiteral("unsupported filter %1=%2").arg(name, value));
            filters.append(*filter);
        } else {
            return HttpResponse::error(400, "42703",
                                       QStringLiteral("column songs.%1 does not exist").arg(name));
        }
    }
    // No select means the whole row, as "*" would.
    if (!haveSelect)
        for (const QString &c : columns)
            select.append({QString(), c, {}, false});

    // The heavy values (lyrics text, word lists, first lyric time) are produced only when a
    // select looks at them; a select of ids alone needs no row at all.
    bool heavy = false;
    bool idsOnly = true;
    for (const SelectItem &item : select) {
        idsOnly = idsOnly && item.column == QLatin1String("id") && item.path.isEmpty();
        if (item.column == QLatin1String("lyrics")) heavy = true;
        if (item.column != QLatin1String("source_metadata")) continue;
        // Empty when the whole column is selected, which then includes the costly parts. Of the
        // word timing only its version is cheap: a path of lyricsWordTiming then version stays
        // light, lyricsWordTiming alone does not.
        const QString first = item.path.value(0);
        const bool timing =
            first == QLatin1String("lyricsWordTiming") || first == QLatin1String("lyrics_word_timing");
        if (first.isEmpty() || first == QLatin1String("lyricsStartTimeSeconds") ||
            (timing && item.path.value(1) != QLatin1String("version")))
            heavy = true;
    }

    // Holds the order and the filters, for example "asc&id=not.gte.5", but neither select nor
    // window, so all pages of one listing share a list.
    QByteArray cacheKey = descending ? "desc" : "asc";
    for (const Filter &f : filters)
        cacheKey += '&' + f.column.toUtf8() + '=' + (f.negated ? "not." : "") + f.op.toUtf8() + '.' +
                    f.operand.toUtf8();
    const QList<int> &rows = matching(
        cacheKey,
        [this, &filters](int index) {
            // A track must pass every filter; with none, all tracks are kept.
            const Track &track = m_catalog.at(index);
            for (const Filter &f : filters)
                if (!passes(f, m_catalog.cell(track, f.column, !decidableWithoutText(f)))) return false;
            return true;
        },
        descending);
    const qint64 total = rows.size();

    // The requested window: the Range header (items), then offset and limit inside it.
    qint64 lower = 0;
    std::optional<qint64> upper;
    const QByteArray unit = request.header("range-unit");
    if (request.hasHeader("range") && (unit.isEmpty() || unit == "items")) {
        const QByteArray range = request.header("range");
        // "0-999" gives both ends, inclusive, and "500-" leaves the end open. A range that cannot
        // be read is ignored, while one that ends before it starts is refused.
        const qsizetype dash = range.indexOf('-');
        bool okLower = false, okUpper = true;
        const qint64 a = range.left(dash).toLongLong(&okLower);
        const QByteArray upperText = range.mid(dash + 1);
        const qint64 b = upperText.isEmpty() ? 0 : upperText.toLongLong(&okUpper);
        if (dash > 0 && okLower && okUpper && a >= 0) {
            if (!upperText.isEmpty() && b < a)
                return HttpResponse::error(416, "PGRST103", QStringLiteral("range end precedes its start"))
                    .header("Content-Range", "*/" + QByteArray::number(total));
            lower = a;
            if (!upperText.isEmpty()) upper = b;
        }
    }
    // Range 100-199 with offset 10 and limit 20 starts at 110 and ends at the smaller of 199 and
    // 129, so rows 110 to 129 are sent. A limit of 0 puts the end before the start and sends none.
    lower += offset;
    if (limit) upper = upper ? std::min(*upper, lower + *limit - 1) : lower + *limit - 1;

    const bool counted = request.header("prefer").contains("count=exact");
    // Starting exactly at the total is still an empty page, not an error. Without a requested
    // count, a start past the end is also just empty.
    if (counted && lower > total)
        return HttpResponse::error(416, "PGRST103",
                                   QStringLiteral("requested range not satisfiable: offset %1 of %2 rows")
                                       .arg(lower)
                                       .arg(total))
            .header("Content-Range", "*/" + QByteArray::number(total));

    const qint64 end = std::min(total, upper ? *upper + 1 : total); // exclusive
    // Each item's name in the answer, as UTF-8 once rather than once per row.
    QList<QByteArray> names;
    names.reserve(select.size());
    // The alias comes first, then the last path key, then the column: "source_metadata->a->>b" is
    // named b.
    for (const SelectItem &item : std::as_const(select))
        names.append(
            (item.alias.isEmpty() ? (item.path.isEmpty() ? item.column : item.path.last()) : item.alias)
                .toUtf8());
    json::Writer writer;
    writer.startArray();
    qint64 count = 0;
    // i is a position in the filtered list; rows[i] is the catalog index.
    for (qint64 i = lower; i < end; ++i, ++count) {
        const Track &track = m_catalog.at(rows[i]);
        const Value::Object row =
            idsOnly
                ? Value::Object{{QStringLiteral("id"), m_catalog.cell(track, QStringLiteral("id"), false)}}
                : m_catalog.row(track, heavy);
        writer.startObject();
        for (qsizetype k = 0; k < select.size(); ++k) {
            writer.key(std::string_view(names[k].constData(), size_t(names[k].size())));
            writeProjected(row, select[k], writer);
        }
        writer.endObject();
    }
    writer.endArray();

    // Positions are inclusive and count from 0 in the filtered list, as in "110-129/150". An empty
    // page has "*" for the span, an uncounted one for the total.
    const QByteArray span =
        count > 0 ? QByteArray::number(lower) + '-' + QByteArray::number(lower + count - 1) : "*";
    const QByteArray of = counted ? QByteArray::number(total) : "*";
    // 20 of 150 counted rows answer 206; without a count the status is 200 however small the
    // window.
    const int status = counted && count < total ? 206 : 200;
    return HttpResponse::json(status, writer.bytes()).header("Content-Range", span + '/' + of);
}
