#include "catalog/vaultapi.h"

#include "catalog/songrow.h"
#include "catalog/texts.h"
#include "catalog/vaultprofile.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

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

QCoro::Task<VaultAPI::Result<VaultAPI::Page>> VaultAPI::fetchPage(QString query, qint64 from, qint64 to,
                                                                  bool noRange) {
    net::Request request;
    request.url = QUrl(m_endpoints.restBase + query);
    request.timeoutSeconds = requestTimeoutSeconds;
    const QByteArray key = m_endpoints.archiveKey.toUtf8();
    request.header("apikey", key)
        .header("Authorization", QByteArrayLiteral("Bearer ") + key)
        .header("Accept", "application/json")
        .header("User-Agent", "Aurelin/1.0 (ios)");
    if (!noRange)
        request.header("Range-Unit", "items")
            .header("Range", QByteArray::number(from) + '-' + QByteArray::number(to))
            .header("Prefer", "count=exact");

    auto sending = m_http.send(std::move(request));
    const net::Result result = co_await sending;
    if (const auto *failure = std::get_if<net::TransportError>(&result)) co_return Error::transport(*failure);
    const auto &response = std::get<net::Response>(result);
    if (!response.http) co_return Error::http(0);
    if (response.status < 200 || response.status > 299) co_return Error::http(response.status);

    // A page of the catalog is a megabyte of text: it is read on the thread pool, so the
    // screens keep drawing while a sync runs.
    const qint64 total = totalFromContentRange(response.header("Content-Range"));
    auto parsing = QtConcurrent::run(&VaultAPI::pageOf, response.body, total);
    co_return co_await parsing;
}

VaultAPI::Result<VaultAPI::Page> VaultAPI::pageOf(const QByteArray &body, qint64 total) {
    QString parseError;
    auto document = json::parse(body, &parseError, json::OutOfRange::Zero);
    if (!document) return Error::parse(parseError);

    Page page;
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

namespace {

// The ids of the first and last rows and the row count: rows are told apart by their ids, so
// two pages with the same signature hold the same rows.
QByteArray pageSignature(const VaultAPI::Page &page) {
    json::Writer writer;
    writer.startArray().int64(qint64(page.rows.size()));
    for (const json::Object &row : {page.rows.front(), page.rows.back()}) {
        if (const auto id = json::field(row, "id"))
            writer.element(*id);
        else
            writer.null();
    }
    writer.endArray();
    return writer.bytes();
}

} // namespace

QCoro::Task<VaultAPI::Result<qint64>> VaultAPI::pageLoop(QString query,
                                                         std::function<void(const Page &, qint64)> onPage) {
    const std::weak_ptr<const bool> life = m_life;
    qint64 from = 0;
    qint64 accumulated = 0;
    QSet<QByteArray> seen; // a signature of every page so far
    for (;;) {
        auto pending = fetchPage(query, from, from + pageSize - 1);
        auto result = co_await pending;
        if (life.expired()) co_return Error::gone();
        if (!result) co_return result.error();
        const Page &page = result.value();
        const auto count = qint64(page.rows.size());
        if (count > pageSize) {
            // The server ignored the range and sent the whole table; only a first page can be
            // taken as that without counting rows twice.
            if (from > 0) co_return Error::parse(QStringLiteral("the vault ignored the requested rows"));
            if (count > m_rowLimit)
                co_return Error::parse(QStringLiteral("the vault sent more than ") + QString::number(m_rowLimit) +
                                       QStringLiteral(" rows"));
            auto handing = QtConcurrent::run([onPage, page, count] { onPage(page, count); });
            co_await handing;
            co_return count;
        }
        if (count > 0) {
            const QByteArray signature = pageSignature(page);
            if (seen.contains(signature)) {
                // A full first page sent again: the server ignores the range and that page was
                // the whole table. Any other repeat leaves no way to tell what the table holds.
                if (seen.size() == 1) co_return accumulated;
                co_return Error::parse(QStringLiteral("the vault sent the same rows twice"));
            }
            seen.insert(signature);
        }
        accumulated += count;
        if (accumulated > m_rowLimit)
            co_return Error::parse(QStringLiteral("the vault sent more than ") + QString::number(m_rowLimit) +
                                   QStringLiteral(" rows"));
        // The page's rows are turned into values on the thread pool too; one page at a time, so
        // onPage never runs twice at once.
        auto handing = QtConcurrent::run([onPage, page, accumulated] { onPage(page, accumulated); });
        co_await handing;
        if (life.expired()) co_return Error::gone();
        if (count == 0 || (page.total >= 0 && accumulated >= page.total) || count < pageSize)
            co_return accumulated;
        from += count;
    }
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
    QSet<qint64> ids;
    std::function<void(const Page &, qint64)> collect = [&ids](const Page &page, qint64) {
        addLyricIds(page, ids);
    };
    auto looping = pageLoop(lyricIdQuery, std::move(collect));
    const auto loop = co_await looping;
    if (!loop) co_return loop.error();
    co_return ids;
}

QCoro::Task<VaultAPI::Result<QList<Song>>> VaultAPI::fetchAll(Progress progress) {
    const std::weak_ptr<const bool> life = m_life;
    auto lyricFetch = fetchLyricIds();
    auto lyricResult = co_await lyricFetch;
    if (life.expired()) co_return Error::gone();
    QSet<qint64> lyricIds = lyricResult ? std::move(lyricResult.value()) : QSet<qint64>{};
    if (m_knownLyricIds) lyricIds.unite(m_knownLyricIds());

    // Rows become songs page by page so only one parsed page is held at a time; the result
    // is the same as converting the accumulated rows at the end. The conversion runs on the
    // thread pool (see pageLoop); the list is shared with it, one page after the other.
    auto songs = std::make_shared<QList<Song>>();
    auto ids = std::make_shared<const QSet<qint64>>(std::move(lyricIds));
    std::function<void(const Page &, qint64)> convert = [songs, ids, progress](const Page &page, qint64 soFar) {
        songs->reserve(qsizetype(soFar));
        for (const json::Object &row : page.rows)
            songs->append(songFromRow(row, *ids));
        if (progress) progress(soFar);
    };
    auto looping = pageLoop(catalogQuery, std::move(convert));
    const auto loop = co_await looping;
    if (!loop) co_return loop.error();

    auto finishing = QtConcurrent::run([songs] {
        QList<Song> list = std::move(*songs);
        list.removeIf([](const Song &song) { return isBlocked(song); });
        std::stable_sort(list.begin(), list.end(), [](const Song &a, const Song &b) {
            return a.created.value_or(QString()) > b.created.value_or(QString());
        });
        return list;
    });
    co_return co_await finishing;
}

QString VaultAPI::detailQuery(qint64 id) {
    return QStringLiteral("select=id,title,author,lyrics,source_metadata,weekly_plays,producers,engineers,"
                          "recording_locations,record_dates,release_date,preview_date,date_leaked,leak_type,"
                          "uploaded_by,source,created_at,era,source_category&id=eq.") +
           QString::number(id) + QStringLiteral("&limit=1");
}

QCoro::Task<VaultAPI::Result<Detail>> VaultAPI::fetchDetail(qint64 id) {
    auto fetching = fetchPage(detailQuery(id), 0, 0, true);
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
    const QString text = startsWithHttp(song.path) ? song.path
                                                   : m_endpoints.mediaBase + QStringLiteral("songs/") +
                                                         withoutLeadingSlashes(song.path);
    if (!validURLText(text)) return std::nullopt;
    return text;
}

std::optional<QString> VaultAPI::imageAddress(const Song &song) const {
    if (!song.img || song.img->isEmpty()) return std::nullopt;
    QString text;
    if (startsWithHttp(*song.img)) {
        text = *song.img;
    } else {
        QString rest = withoutLeadingSlashes(*song.img);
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
