#include "catalog/vaultapi.h"

#include "catalog/newestfirst.h"
#include "catalog/songrow.h"
#include "catalog/texts.h"
#include "catalog/vaultprofile.h"
#include "platform/gzip.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QFuture>

#include <algorithm>
#include <cmath>

const QString VaultAPI::catalogQuery = QStringLiteral(
    "select=id,title,author,song_path,image_path,duration_seconds,length,source_category,era,created_at,"
    "weekly_plays,producers,engineers,recording_locations,record_dates,release_date,preview_date,date_leaked,"
    "leak_type,uploaded_by,source,alt:source_metadata->alternateTitles,alt2:source_metadata->"
    "alternativeTitles,"
    "disp:source_metadata->displayCategory,subc:source_metadata->subcategory,subc2:source_metadata->"
    "subCategory,"
    "wtv:source_metadata->lyricsWordTiming->version,est:source_metadata->lyricsTimingEstimated&order=id.asc");

const QString VaultAPI::lyricIdQuery =
    QStringLiteral("select=id&lyrics=not.is.null&lyrics=neq.&order=id.asc");

VaultAPI::Endpoints VaultAPI::Endpoints::fromProfile(const VaultProfile &profile) {
    return {profile.restBase, profile.mediaBase, profile.imageProxyBase, profile.archiveKey};
}

QString VaultAPI::HTTPError::description() const {
    return QStringLiteral("vault replied ") + QString::number(status);
}

VaultAPI::Error VaultAPI::Error::http(int status) {
    return {Kind::Http, status, HTTPError{status}.description()};
}

VaultAPI::Error VaultAPI::Error::transport(const net::TransportError &error) {
    return {Kind::Transport, 0, error.toString()};
}

VaultAPI::Error VaultAPI::Error::parse(const QString &why) {
    return {Kind::Parse, 0, why};
}

VaultAPI::Error VaultAPI::Error::gone() {
    return {Kind::Transport, 0, QStringLiteral("cancelled")};
}

std::optional<VaultAPI::HTTPError> VaultAPI::Error::httpError() const {
    if (kind != Kind::Http) return std::nullopt;
    return HTTPError{status};
}

VaultAPI::VaultAPI(net::HttpClient &http) : VaultAPI(http, Endpoints::fromProfile(VaultProfile::active())) {}

VaultAPI::VaultAPI(net::HttpClient &http, Endpoints endpoints)
    : m_http(http), m_endpoints(std::move(endpoints)) {}

qint64 VaultAPI::totalFromContentRange(QByteArrayView header) {
    const qsizetype slash = header.lastIndexOf('/');
    if (slash < 0) return -1;
    const QByteArray rest = header.sliced(slash + 1).toByteArray().trimmed();
    if (rest.isEmpty()) return -1;
    for (char c : rest)
        if (c < '0' || c > '9') return -1;
    bool ok = false;
    const qint64 total = rest.toLongLong(&ok);
    return ok ? total : -1;
}

std::optional<qint64> VaultAPI::rowsFromContentRange(QByteArrayView header, qint64 from) {
    const qsizetype slash = header.lastIndexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArray span = header.first(slash).toByteArray().trimmed();
    if (span == "*") return 0;
    const qsizetype dash = span.indexOf('-');
    if (dash <= 0) return std::nullopt;
    auto number = [](const QByteArray &text) -> std::optional<qint64> {
        if (text.isEmpty()) return std::nullopt;
        for (char c : text)
            if (c < '0' || c > '9') return std::nullopt;
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        return ok ? std::optional(n) : std::nullopt;
    };
    const auto first = number(span.first(dash));
    const auto last = number(span.sliced(dash + 1));
    if (!first || !last || *first != from || *last < *first) return std::nullopt;
    return *last - *first + 1;
}

std::optional<qint64> VaultAPI::firstRowOfContentRange(QByteArrayView header) {
    const qsizetype slash = header.lastIndexOf('/');
    const QByteArray span = (slash < 0 ? header : header.first(slash)).toByteArray().trimmed();
    const qsizetype dash = span.indexOf('-');
    if (dash <= 0) return std::nullopt;
    const QByteArray first = span.first(dash).trimmed();
    for (char c : first)
        if (c < '0' || c > '9') return std::nullopt;
    bool ok = false;
    const qint64 n = first.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

QCoro::Task<VaultAPI::Result<VaultAPI::Reply>>
VaultAPI::request(QString query, qint64 from, qint64 to, bool noRange, RequestLane::Priority priority) {
    const std::weak_ptr<const bool> life = m_life;
    auto waiting = m_lane.take(priority);
    // Held until the answer is in: the next request in line goes out after it.
    const RequestLane::Turn turn = co_await waiting;
    if (life.expired()) co_return Error::gone();
    net::Request request;
    request.url = QUrl(m_endpoints.restBase + query);
    request.timeoutSeconds = requestTimeoutSeconds;
    const QByteArray key = m_endpoints.archiveKey.toUtf8();
    request.header("apikey", key)
        .header("Authorization", QByteArrayLiteral("Bearer ") + key)
        .header("Accept", "application/json")
        .header("User-Agent", "Aurelin/1.0 (ios)")
        // Named here, the network stack hands the body over as it came and pageOf inflates it
        // on the thread pool; left to the stack, a page is inflated on the main thread,
        // between one request and the next.
        .header("Accept-Encoding", "gzip");
    if (!noRange)
        request.header("Range-Unit", "items")
            .header("Range", QByteArray::number(from) + '-' + QByteArray::number(to))
            .header("Prefer", "count=exact");

    // Nothing below touches this object: it may be gone by the time the answer arrives.
    auto sending = m_http.send(std::move(request));
    net::Result result = co_await sending;
    if (const auto *failure = std::get_if<net::TransportError>(&result)) co_return Error::transport(*failure);
    auto &response = std::get<net::Response>(result);
    if (!response.http) co_return Error::http(0);
    if (response.status < 200 || response.status > 299) co_return Error::http(response.status);
    const QByteArray contentRange = response.header("Content-Range");
    // Rows from elsewhere in the table would be counted as the ones asked for.
    if (!noRange && firstRowOfContentRange(contentRange).value_or(from) != from)
        co_return Error::parse(QStringLiteral("the vault sent rows other than those asked for"));
    co_return Reply{std::move(response.body), totalFromContentRange(contentRange),
                    noRange ? std::nullopt : rowsFromContentRange(contentRange, from)};
}

QCoro::Task<VaultAPI::Result<VaultAPI::Page>>
VaultAPI::fetchPage(QString query, qint64 from, qint64 to, bool noRange, RequestLane::Priority priority) {
    auto requesting = request(std::move(query), from, to, noRange, priority);
    auto reply = co_await requesting;
    if (!reply) co_return reply.error();
    // A page of the catalog is a megabyte of text: it is read on the thread pool, so the
    // screens keep drawing while a sync runs.
    auto parsing = QtConcurrent::run(&VaultAPI::pageOf, std::move(reply.value().body), reply.value().total);
    co_return co_await parsing;
}

namespace {

VaultAPI::Result<VaultAPI::Page> pageOfText(const QByteArray &body, qint64 total) {
    QString parseError;
    auto document = json::parse(body, &parseError, json::OutOfRange::Zero);
    if (!document) return VaultAPI::Error::parse(parseError);

    VaultAPI::Page page;
    page.document = std::make_shared<json::Document>(std::move(*document));
    page.total = total;
    json::Array array;
    if (page.document->root.get(array) == simdjson::SUCCESS) {
        for (json::Element item : array) {
            json::Object row;
            if (item.get(row) != simdjson::SUCCESS) {
                // One stray element makes the whole body "not an array of objects".
                page.rows.clear();
                break;
            }
            page.rows.push_back(row);
        }
    }
    return page;
}

} // namespace

VaultAPI::Result<VaultAPI::Page> VaultAPI::pageOf(const QByteArray &body, qint64 total) {
    if (!gzip::isCompressed(body)) return pageOfText(body, total);
    auto inflated = gzip::inflate(body);
    if (!inflated) return Error::parse(QStringLiteral("the vault sent a damaged compressed body"));
    json::reservePadding(*inflated);
    return pageOfText(*inflated, total);
}

VaultAPI::Result<VaultAPI::ParsedPage> VaultAPI::parsedPageOf(const QByteArray &body, qint64 total) {
    auto page = pageOf(body, total);
    if (!page) return page.error();
    ParsedPage parsed{std::move(page.value()), {}};
    const auto &rows = parsed.page.rows;
    if (!rows.empty()) {
        // The ids of the first and last rows and the row count: rows are told apart by their
        // ids, so two pages with the same signature hold the same rows.
        json::Writer writer;
        writer.startArray().int64(qint64(rows.size()));
        for (const json::Object &row : {rows.front(), rows.back()}) {
            if (const auto id = json::field(row, "id"))
                writer.element(*id);
            else
                writer.null();
        }
        writer.endArray();
        parsed.signature = writer.bytes();
    }
    return parsed;
}

namespace {

// The paging rule. With a reported total, the table goes on until the total is reached,
// whatever size the server's pages have: operators cap replies below the rows asked for.
// Without one, a short page ends the table.
bool morePagesAfter(qint64 count, qint64 rowsSoFar, qint64 total, qint64 pageRows) {
    if (total >= 0) return count > 0 && rowsSoFar < total;
    return count == pageRows;
}

} // namespace

QCoro::Task<VaultAPI::Result<qint64>> VaultAPI::readPages(PagedRead read) {
    const std::weak_ptr<const bool> life = m_life;
    const qint64 pageRows = std::max<qint64>(1, read.pageRows);
    const qint64 rowLimit = m_rowLimit;
    const Error tooMany = Error::parse(QStringLiteral("the vault sent more than ") +
                                       QString::number(rowLimit) + QStringLiteral(" rows"));
    qint64 from = 0;
    qint64 rowsSoFar = 0;
    qint64 knownTotal = -1; // the last total a page reported
    QSet<QByteArray> seen;  // the signature of every page so far
    // While Content-Range has told the truth about its pages, the next request goes out on its
    // word, before the page is read. Once it has not, every page is read first.
    bool takeAnnouncedRows = true;
    // The pages' work, chained so that each starts when the one before has finished.
    QFuture<void> work = QtFuture::makeReadyFuture();
    std::optional<QCoro::Task<Result<Reply>>> next = request(read.query, from, from + pageRows - 1, false);
    Result<qint64> outcome;

    for (;;) {
        auto arriving = std::move(*next);
        next.reset();
        auto reply = co_await arriving;
        if (life.expired()) {
            outcome = Error::gone();
            break;
        }
        if (!reply) {
            outcome = reply.error();
            break;
        }
        const qint64 total = reply.value().total;
        // A page without a total does not take back what an earlier one reported.
        if (total >= 0) knownTotal = total;
        const std::optional<qint64> announced =
            takeAnnouncedRows ? reply.value().announcedRows : std::optional<qint64>();
        if (announced && morePagesAfter(*announced, rowsSoFar + *announced, knownTotal, pageRows) &&
            rowsSoFar + *announced <= rowLimit)
            next = request(read.query, from + *announced, from + *announced + pageRows - 1, false);

        auto parsing = QtConcurrent::run(&VaultAPI::parsedPageOf, std::move(reply.value().body), total);
        auto parsed = co_await parsing;
        if (life.expired()) {
            outcome = Error::gone();
            break;
        }
        if (!parsed) {
            outcome = parsed.error();
            break;
        }
        Page page = std::move(parsed.value().page);
        const auto count = qint64(page.rows.size());
        if (announced && count != *announced) {
            // The header and the body disagree: whatever was asked on the header's word is
            // not this table's next page. From here on the rows decide, as they do without it.
            takeAnnouncedRows = false;
            if (next) {
                auto dropping = std::move(*next);
                next.reset();
                co_await dropping;
                if (life.expired()) {
                    outcome = Error::gone();
                    break;
                }
            }
        }
        if (count > pageRows) {
            // The server ignored the range and sent the whole table; only a first page can be
            // taken as that without counting rows twice.
            if (from > 0) {
                outcome = Error::parse(QStringLiteral("the vault ignored the requested rows"));
                break;
            }
            if (count > rowLimit) {
                outcome = tooMany;
                break;
            }
            rowsSoFar = count;
        } else {
            if (count > 0) {
                const QByteArray &signature = parsed.value().signature;
                if (seen.contains(signature)) {
                    // A full first page sent again: the server ignores the range and that page
                    // was the whole table, unless a total said there is more. Any other repeat
                    // leaves no way to tell what the table holds.
                    if (seen.size() == 1 && knownTotal < 0)
                        outcome = rowsSoFar;
                    else
                        outcome = Error::parse(QStringLiteral("the vault sent the same rows twice"));
                    break;
                }
                seen.insert(signature);
            }
            rowsSoFar += count;
            if (rowsSoFar > rowLimit) {
                outcome = tooMany;
                break;
            }
        }

        // A table that stops short of its own total cannot be read whole: a sync that took
        // it would pass a part of the catalog off as all of it.
        const bool more = morePagesAfter(count, rowsSoFar, knownTotal, pageRows);
        if (!more && knownTotal >= 0 && rowsSoFar < knownTotal) {
            outcome =
                Error::parse(QStringLiteral("the vault sent ") + QString::number(rowsSoFar) +
                             QStringLiteral(" of ") + QString::number(knownTotal) + QStringLiteral(" rows"));
            break;
        }
        if (read.arrived) read.arrived(rowsSoFar, total);
        // The next request goes out before this page's work is handed over.
        if (more) {
            from += count;
            if (!next) next = request(read.query, from, from + pageRows - 1, false);
        }
        if (read.work)
            work = work.then(QtFuture::Launch::Async, [task = read.work, page = std::move(page), rowsSoFar] {
                task(page, rowsSoFar);
            });
        if (!more) {
            outcome = rowsSoFar;
            break;
        }
    }

    // Never more than one request: the one still out is answered before the read ends, and
    // the work handed over is done before anyone hears of the result.
    if (next) {
        auto dropping = std::move(*next);
        next.reset();
        co_await dropping;
    }
    co_await work;
    co_return outcome;
}

namespace {

std::optional<qint64> integerOf(const json::Element &value) {
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return qint64(int64_t(value));
    case simdjson::dom::element_type::UINT64: {
        const uint64_t n = uint64_t(value);
        if (n > uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(n);
    }
    case simdjson::dom::element_type::DOUBLE: {
        const double d = std::trunc(double(value));
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

void VaultAPI::addLyricIds(const Page &page, QSet<qint64> &ids) {
    for (const json::Object &row : page.rows)
        if (const auto id = json::field(row, "id"))
            if (const auto n = integerOf(*id)) ids.insert(*n);
}

QCoro::Task<VaultAPI::Result<QSet<qint64>>> VaultAPI::fetchLyricIds() {
    // Filled by the pages' work, one page after the other, and read once the read is over.
    auto ids = std::make_shared<QSet<qint64>>();
    PagedRead read{lyricIdQuery, pageSize, {}, [ids](const Page &page, qint64) { addLyricIds(page, *ids); }};
    auto reading = readPages(std::move(read));
    const auto result = co_await reading;
    if (!result) co_return result.error();
    co_return std::move(*ids);
}

QCoro::Task<VaultAPI::Result<QList<Song>>> VaultAPI::fetchAll(Progress progress) {
    const std::weak_ptr<const bool> life = m_life;
    // The saved lyrics' indexes are tens of thousands of entries of JSON: read on the thread
    // pool while the archive answers, never on the main thread.
    auto knownReading =
        QtConcurrent::run([known = m_knownLyricIds] { return known ? known() : QSet<qint64>{}; });
    auto lyricFetch = fetchLyricIds();
    auto lyricResult = co_await lyricFetch;
    QSet<qint64> known = co_await knownReading;
    if (life.expired()) co_return Error::gone();
    QSet<qint64> lyricIds = lyricResult ? std::move(lyricResult.value()) : QSet<qint64>{};
    lyricIds.unite(known);

    // Rows become songs page by page on the thread pool while the next page is on its way, so
    // only a page or two of parsed text is held at a time; each page is filtered and put in
    // order there too. The result is the same as converting, filtering and stably sorting the
    // accumulated rows at the end.
    auto songs = std::make_shared<NewestFirstList>();
    auto ids = std::make_shared<const QSet<qint64>>(std::move(lyricIds));
    PagedRead read{catalogQuery, pageSize,
                   [progress](qint64 rowsSoFar, qint64) {
                       if (progress) progress(rowsSoFar);
                   },
                   [songs, ids](const Page &page, qint64) {
                       songs->reserve(page.total);
                       for (const json::Object &row : page.rows) {
                           Song song = songFromRow(row, *ids);
                           if (!isBlocked(song)) songs->append(std::move(song));
                       }
                       songs->endPage();
                   }};
    auto reading = readPages(std::move(read));
    const auto loop = co_await reading;
    if (!loop) co_return loop.error();

    auto finishing = QtConcurrent::run([songs] { return songs->take(); });
    co_return co_await finishing;
}

QString VaultAPI::detailQuery(qint64 id) {
    return QStringLiteral("select=id,title,author,lyrics,source_metadata,weekly_plays,producers,engineers,"
                          "recording_locations,record_dates,release_date,preview_date,date_leaked,leak_type,"
                          "uploaded_by,source,created_at,era,source_category&id=eq.") +
           QString::number(id) + QStringLiteral("&limit=1");
}

QCoro::Task<VaultAPI::Result<Detail>> VaultAPI::fetchDetail(qint64 id) {
    // Someone is waiting on the sheet: it goes ahead of the next page of a longer read.
    auto fetching = fetchPage(detailQuery(id), 0, 0, true, RequestLane::Priority::Waited);
    auto result = co_await fetching;
    if (!result) co_return result.error();
    if (result.value().rows.empty()) co_return Error::http(404);
    co_return detailFromRow(result.value().rows.front());
}

namespace {

// The text is used as written: it is a URL only when it is valid without any escaping.
bool validURLText(const QString &text) {
    return QUrl(text, QUrl::StrictMode).isValid();
}

QString withoutLeadingSlashes(const QString &text) {
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char('/'))
        ++n;
    return text.mid(n);
}

bool startsWithHttp(const QString &text) {
    return text.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

std::optional<QUrl> urlOf(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    return QUrl(*text, QUrl::StrictMode);
}

} // namespace

std::optional<QString> VaultAPI::audioAddress(const Song &song) const {
    const QString path = song.path(); // a copy each time it is read: the song keeps it narrow
    const QString text = startsWithHttp(path)
                             ? path
                             : m_endpoints.mediaBase + QStringLiteral("songs/") + withoutLeadingSlashes(path);
    if (!validURLText(text)) return std::nullopt;
    return text;
}

std::optional<QString> VaultAPI::imageAddress(const Song &song) const {
    const QString img = song.img(); // a copy each time it is read: the song keeps it narrow
    if (img.isEmpty()) return std::nullopt;
    QString text;
    if (startsWithHttp(img)) {
        text = img;
    } else {
        QString rest = withoutLeadingSlashes(img);
        if (!rest.startsWith(QLatin1String("images/")) &&
            !rest.startsWith(QLatin1String("playlist-covers/")) &&
            !rest.startsWith(QLatin1String("liked-songs/")))
            rest.prepend(QStringLiteral("images/"));
        text = m_endpoints.mediaBase + rest;
    }
    if (!validURLText(text)) return std::nullopt;
    return text;
}

std::optional<QUrl> VaultAPI::audioURL(const Song &song) const {
    return urlOf(audioAddress(song));
}

std::optional<QUrl> VaultAPI::imageURL(const Song &song) const {
    return urlOf(imageAddress(song));
}

int VaultAPI::proxyWidth(int width) {
    for (int size : {64, 96, 128, 256, 640, 750})
        if (width <= size) return size;
    return 1080;
}

std::optional<QUrl> VaultAPI::imageProxyURL(const Song &song, int width) const {
    const auto address = imageAddress(song);
    if (!address) return std::nullopt;
    // Everything but ASCII letters and digits is escaped, the unreserved marks included.
    const QByteArray encoded = address->toUtf8().toPercentEncoding({}, QByteArrayLiteral("-._~"));
    return QUrl(m_endpoints.imageProxyBase + QString::fromLatin1(encoded) + QStringLiteral("&w=") +
                QString::number(proxyWidth(width)) + QStringLiteral("&q=75"));
}
