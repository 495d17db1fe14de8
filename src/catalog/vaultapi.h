#pragma once

// The client of the archive's track table: builds the REST requests, reads the replies and
// turns rows into songs. Holds no catalog state; failures come back as values.

#include "catalog/detail.h"
#include "catalog/requestlane.h"
#include "catalog/song.h"
#include "platform/json.h"
#include "platform/net/http.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

class VaultProfile;

class VaultAPI {
public:
    struct Endpoints {
        QString restBase;       // ends in "/rest/v1/songs?"; a query string is appended
        QString mediaBase;      // ends in "/"
        QString imageProxyBase; // ends in "/_next/image?url="
        QString archiveKey;

        static Endpoints fromProfile(const VaultProfile &profile);
    };

    // An HTTP status outside 200-299, or 0 when the reply was not HTTP at all.
    struct HTTPError {
        int status = 0;
        QString description() const;
        friend bool operator==(const HTTPError &, const HTTPError &) = default;
    };

    // Why a read failed. description is what reaches the screen.
    struct Error {
        enum class Kind { Http, Transport, Parse };
        Kind kind = Kind::Transport;
        int status = 0; // the HTTP status when kind is Http
        QString description;

        static Error http(int status);
        static Error transport(const net::TransportError &error);
        static Error parse(const QString &why);
        // The client went away while the read was under way.
        static Error gone();
        std::optional<HTTPError> httpError() const;
    };

    template <typename T> class Result {
    public:
        Result() = default;
        Result(T value) : m_value(std::move(value)) {}
        Result(Error error) : m_value(std::move(error)) {}
        bool ok() const { return m_value.index() == 0; }
        explicit operator bool() const { return ok(); }
        T &value() { return std::get<0>(m_value); }
        const T &value() const { return std::get<0>(m_value); }
        const Error &error() const { return std::get<1>(m_value); }

    private:
        std::variant<T, Error> m_value;
    };

    // One reply of the table: the rows in the server's order and the row count the server
    // reported for the whole query (-1 when it reported none). Rows point into document.
    struct Page {
        std::shared_ptr<json::Document> document;
        std::vector<json::Object> rows;
        qint64 total = -1;
    };

    static constexpr qint64 pageSize = 1000;
    // Far above any real archive: a table that keeps going past it fails the read.
    static constexpr qint64 defaultRowLimit = 2'000'000;
    static constexpr double requestTimeoutSeconds = 60;
    static const QString catalogQuery;
    static const QString lyricIdQuery;

    using Progress = std::function<void(qint64 rowsSoFar)>;
    using KnownLyricIds = std::function<QSet<qint64>()>;

    explicit VaultAPI(net::HttpClient &http);
    VaultAPI(net::HttpClient &http, Endpoints endpoints);

    const Endpoints &endpoints() const { return m_endpoints; }
    // The most rows one paged read takes before it fails; tests lower it.
    void setRowLimit(qint64 rows) { m_rowLimit = rows; }

    // Ids that have lyrics without the archive saying so (the lyrics the user already holds);
    // added to the archive's own set by fetchAll.
    void setKnownLyricIds(KnownLyricIds known) { m_knownLyricIds = std::move(known); }

    // One GET of restBase + query; unless noRange, asks for the inclusive item range from..to.
    // Every request takes its turn in the archive's one lane.
    QCoro::Task<Result<Page>> fetchPage(QString query, qint64 from, qint64 to, bool noRange = false,
                                        RequestLane::Priority priority = RequestLane::Priority::Background);

    // A whole table read in pages of pageRows rows, one request to the archive at a time. The
    // next page is asked for as soon as the previous one has arrived, so the archive's time
    // and the client's overlap: for each page, arrived (rows so far, reported total) runs on
    // the calling thread, then work (page, rows so far) on the thread pool, one page after the
    // other in table order, while the next request is out. A failed page ends the read with
    // its error; work already handed over finishes first, and nothing runs after the read
    // has returned. Returns the rows read.
    struct PagedRead {
        QString query;
        qint64 pageRows = pageSize;
        std::function<void(qint64 rowsSoFar, qint64 total)> arrived;
        std::function<void(const Page &page, qint64 rowsSoFar)> work;
    };
    QCoro::Task<Result<qint64>> readPages(PagedRead read);
    QCoro::Task<Result<QSet<qint64>>> fetchLyricIds();
    // The whole catalog, blocked songs dropped, newest upload first. progress is called with
    // the rows received so far after each catalog page. A failed lyric-id read is not a failure.
    QCoro::Task<Result<QList<Song>>> fetchAll(Progress progress = {});
    // One track's details row through detailFromRow; status 404 when the archive has no row.
    QCoro::Task<Result<Detail>> fetchDetail(qint64 id);
    static QString detailQuery(qint64 id);

    std::optional<QUrl> audioURL(const Song &song) const;
    std::optional<QUrl> imageURL(const Song &song) const;
    std::optional<QUrl> imageProxyURL(const Song &song, int width) const;

    // Reads a reply body into a page; any thread. A body that is valid JSON but not an array
    // of objects is a page without rows.
    static Result<Page> pageOf(const QByteArray &body, qint64 total);
    // The ids of a lyric-id page: every row whose "id" is a JSON number with a whole part that
    // fits in 64 bits; other rows are passed over.
    static void addLyricIds(const Page &page, QSet<qint64> &ids);

    // Reads a Content-Range header: the number after the last "/", or -1.
    static qint64 totalFromContentRange(QByteArrayView header);
    // The rows a Content-Range header says its page holds when that page starts at row from:
    // "0-999/…" holds 1000 and "*/…" none; nothing when the header says no such thing.
    static std::optional<qint64> rowsFromContentRange(QByteArrayView header, qint64 from);
    // The first row a Content-Range header says its page starts at; nothing for "*/…" or a
    // header that names no row.
    static std::optional<qint64> firstRowOfContentRange(QByteArrayView header);
    // The proxy's nearest size at or above the wanted width.
    static int proxyWidth(int width);

private:
    // A page's answer before its body is read.
    struct Reply {
        QByteArray body;
        qint64 total = -1;
        std::optional<qint64> announcedRows; // what Content-Range says the page holds
    };
    struct ParsedPage {
        Page page;
        QByteArray signature; // tells pages with other rows apart
    };

    // Sends one page request and checks its status; the body is left unread.
    QCoro::Task<Result<Reply>> request(QString query, qint64 from, qint64 to, bool noRange,
                                       RequestLane::Priority priority = RequestLane::Priority::Background);

    static Result<ParsedPage> parsedPageOf(const QByteArray &body, qint64 total);

    // The address texts behind the URL builders, exactly as they are composed.
    std::optional<QString> audioAddress(const Song &song) const;
    std::optional<QString> imageAddress(const Song &song) const;

    net::HttpClient &m_http;
    Endpoints m_endpoints;
    KnownLyricIds m_knownLyricIds;
    qint64 m_rowLimit = defaultRowLimit;
    RequestLane m_lane;
    // Expires with this object: a read resumed after the work off the main thread checks it
    // before it touches the object again.
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
};
