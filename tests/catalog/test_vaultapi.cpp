/*
 * Checks how VaultAPI reads a table page by page, turns rows into songs and builds addresses,
 * using HTTP clients whose answers the tests script. In most tests a handler plays the server, a
 * call is run to its end with QCoro::waitFor, and the result is compared with the requests the
 * client recorded. Lyric ids and catalog rows come through the same client, so many handlers look
 * at the query first to tell them apart. Handlers and callbacks capture locals by reference, so
 * those locals must outlive the read. The helpers in the anonymous namespace rebuild the expected
 * catalog from the same rows the fake table serves, and one test repeats the comparison against a
 * demo vault process over a real transport.
 */
#include "catalog/songjson.h"
#include "catalog/songrow.h"
#include "catalog/texts.h"
#include "catalog/vaultapi.h"
#include "catalog/vaultprofile.h"
#include "fakes/countinghttpclient.h"
#include "fakes/demovaultprocess.h"
#include "fakes/fakehttpclient.h"
#include "fakes/pagedtable.h"
#include "platform/net/qthttpclient.h"

#include <QCoroTask>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <zlib.h>

namespace {

// Queries and paths are appended to these as they stand, which is why the first ends in "?" and
// the image proxy in "url=". The last value is the key expected in both the apikey and the
// Authorization header.
const VaultAPI::Endpoints endpoints{
    QStringLiteral("https://rest.test/rest/v1/songs?"), QStringLiteral("https://media.test/"),
    QStringLiteral("https://site.test/_next/image?url="), QStringLiteral("k3y")};

// Builds an answer with at most one header. Leaving contentRange out gives a reply from which the
// reader can learn no total.
net::Response reply(int status, QByteArray body, QByteArray contentRange = {}) {
    net::Response r;
    r.status = status;
    r.body = std::move(body);
    if (!contentRange.isEmpty()) r.headers.append({"Content-Range", contentRange});
    return r;
}

using Table = fakes::PagedTable;

// Answers straight from the handler: send has no co_await, so it never suspends and a reply is
// ready as soon as it is asked for. Tests that need replies to overlap with other work use
// fakes::FakeHttpClient with a delay instead.
class FakeHttp : public net::HttpClient {
public:
    // Must be set before the first send, since calling an empty std::function throws.
    std::function<net::Result(const net::Request &)> handler;
    // Every request in the order it was sent, including those answered with an error.
    QList<net::Request> requests;

    QCoro::Task<net::Result> send(net::Request request) override {
        // Recorded before the handler runs, so a request counts even when its answer is a failure.
        requests.append(request);
        co_return handler(request);
    }

    // The "&" right after "id" matters: a query that selects more columns, such as
    // "select=id,title,...", does not match, while one that selects the id alone does.
    bool isLyricQuery(const net::Request &r) const {
        return r.url.query().startsWith(QLatin1String("select=id&"));
    }

    // Keeps the order of sending, so the tests can compare page starts as a list and notice a
    // swapped or doubled request.
    QList<net::Request> catalogRequests() const {
        QList<net::Request> out;
        for (const auto &r : requests)
            if (!isLyricQuery(r)) out.append(r);
        return out;
    }
};

// Names are compared byte for byte, case included, and the first match wins.
QByteArray headerOf(const net::Request &request, QByteArrayView name) {
    for (const auto &[key, value] : request.headers)
        if (key == name) return value;
    // A null array, which lets a caller tell a header that is missing from one that is empty.
    return {};
}

// A catalog row with the shapes that decide the result's order and content: upload times
// that tie, rows without one, and now and then the blocked word.
QByteArray catalogRow(qint64 i) {
    // Ids are one ahead of the row index. Row 3 becomes id 4 with the blocked word in its title
    // and "2023-01-11"; row 0 becomes id 1, titled "t0", with no upload time.
    QByteArray row = "{\"id\":" + QByteArray::number(i + 1) + ",\"title\":\"";
    row += i % 11 == 3 ? "x " + VaultProfile::active().blockedWord.toUtf8() : "t" + QByteArray::number(i);
    row += "\",\"duration_seconds\":" + QByteArray::number(i % 300);
    // Three neighbouring rows share a day, and the days start over after 54 rows (3 x 18), so
    // equal times also fall on different pages. Days run from 10 to 27 and so need no zero
    // padding.
    if (i % 7 != 0) row += ",\"created_at\":\"2023-01-" + QByteArray::number(10 + (i / 3) % 18) + "\"";
    return row + '}';
}

// What reading the table one page after the other gives: every row in table order made a
// song, the blocked ones dropped, newest upload first.
QList<Song> catalogOf(qint64 rows, const QSet<qint64> &lyricIds) {
    // Builds the expected list without any paging, so it depends neither on where pages were cut
    // nor on the order in which they were worked on.
    QList<Song> songs;
    for (qint64 i = 0; i < rows; ++i) {
        // The parsed document has to stay alive while its row is made into a song. value_unsafe
        // skips the type check and relies on catalogRow writing an object.
        const auto document = json::parse(catalogRow(i));
        songs.append(songFromRow(document->root.get_object().value_unsafe(), lyricIds));
    }
    songs.removeIf([](const Song &song) { return isBlocked(song); });
    // Must be stable: rows with equal upload times keep their table order, and the read is held to
    // that same order. With std::sort the tied rows could land either way and the comparison would
    // mean nothing.
    std::stable_sort(songs.begin(), songs.end(),
                     [](const Song &a, const Song &b) { return a.created() > b.created(); });
    return songs;
}

// Songs compare by id alone; their stored form holds every field.
QByteArray fieldsOf(const QList<Song> &songs) {
    // Writing the songs into one array makes a single byte comparison cover their number, their
    // order and each stored field.
    json::Writer writer;
    writer.startArray();
    for (const Song &song : songs)
        writeSong(writer, song);
    writer.endArray();
    return writer.bytes();
}

// Takes the first number of each Range header, so "1000-1999" gives 1000. The query has to match
// in full, and a request without a Range header adds nothing, so lyric id reads and details stay
// out of a catalog's list.
QList<qint64> rangeStarts(const QList<net::Request> &requests, const QString &query) {
    QList<qint64> starts;
    for (const net::Request &r : requests)
        if (r.url.query() == query)
            for (const auto &[name, value] : r.headers)
                if (name == "Range") starts.append(value.split('-').value(0).toLongLong());
    return starts;
}

// Compresses the whole input in one call and returns a complete gzip member, or an empty array if
// zlib cannot be set up.
QByteArray gzipped(const QByteArray &bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // wrapper.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound is asked after the setup because its answer depends on the settings. The buffer
    // it sizes is large enough for one Z_FINISH call to write everything, so no loop is needed.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    // The cast is there because zlib's input pointer is not const; deflate reads these bytes and
    // does not write them.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The bound is an upper limit, so the part of the buffer that was not written is cut off.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Without an img the song gets an empty string, so an absent image and an empty one reach the
// address builders in the same form.
Song songWith(const QString &path, std::optional<QString> img = std::nullopt) {
    Song s;
    s.setPath(path);
    s.setImg(img.value_or(QString()));
    return s;
}

} // namespace

// Qt Test calls the private slots one by one. A slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row and picks up its values with QFETCH, so
// column names and types must agree in both.
class TestVaultAPI : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "starts" lists the first row of each expected request, and "progress" the running row count
    // after each page.
    void pagingFollowsTheReportedTotalAndShortPages_data() {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<bool>("reportTotal");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<QList<qint64>>("progress");
        // A full page does not say whether it is the last. Without a total the reader has to ask
        // again from 1000, gets nothing, and reports 1000 a second time.
        QTest::newRow("1000 without a total")
            << 1000LL << false << QList<qint64>{0, 1000} << QList<qint64>{1000, 1000};
        // Here the total of 1000 is reached with the first page, so the extra request falls away.
        QTest::newRow("1000 with a total") << 1000LL << true << QList<qint64>{0} << QList<qint64>{1000};
        QTest::newRow("2500 with a total")
            << 2500LL << true << QList<qint64>{0, 1000, 2000} << QList<qint64>{1000, 2000, 2500};
        // The third page holds 500 rows, fewer than the 1000 asked for, and that alone ends the
        // read even without a total.
        QTest::newRow("2500 without a total")
            << 2500LL << false << QList<qint64>{0, 1000, 2000} << QList<qint64>{1000, 2000, 2500};
        // An empty table still costs one request and still reports progress once, with 0.
        QTest::newRow("empty table") << 0LL << true << QList<qint64>{0} << QList<qint64>{0};
    }
    void pagingFollowsTheReportedTotalAndShortPages() {
        QFETCH(qint64, rows);
        QFETCH(bool, reportTotal);
        QFETCH(QList<qint64>, starts);
        QFETCH(QList<qint64>, progress);
        const Table catalog{rows, reportTotal};
        FakeHttp http;
        http.handler = [&](const net::Request &r) -> net::Result {
            // An empty lyric list with a total of 0 keeps the lyric read out of the way, so the
            // lists below describe the catalog's paging alone.
            return http.isLyricQuery(r) ? reply(200, "[]", "*/0") : catalog.serve(r);
        };
        VaultAPI api(http, endpoints);
        QList<qint64> reported;
        // The callback gets the rows read so far, not the size of the latest page: 2500 rows
        // report 1000, 2000, 2500.
        auto result = QCoro::waitFor(api.fetchAll([&](qint64 n) { reported.append(n); }));
        QVERIFY(result);
        QCOMPARE(result.value().size(), rows);
        QCOMPARE(reported, progress);
        QList<qint64> seen;
        for (const auto &r : http.catalogRequests()) {
            const auto range = headerOf(r, "Range").split('-');
            QCOMPARE(range.size(), 2);
            // Both ends of a range are inclusive, hence the + 1: "0-999" is 1000 rows. The last
            // request asks for a full page too, even when fewer rows remain.
            QCOMPARE(range[1].toLongLong() - range[0].toLongLong() + 1, VaultAPI::pageSize);
            seen.append(range[0].toLongLong());
        }
        QCOMPARE(seen, starts);
    }

    // Servers that ignore the range or never stop: the read ends, and fails when it cannot tell
    // what the table holds.
    void pagingDoesNotTrustTheServer_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<qint64>("songs"); // -1: the read fails
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // More rows than were asked for on the very first page are taken as the whole table, so no
        // second request goes out.
        QTest::newRow("range ignored, whole table at once") << "whole 2500" << 2500LL << "" << 1;
        // Exactly 1000 rows look like an honest first page. The second request brings the same
        // rows again, and here the read ends well with the 1000 songs it has, not with an error.
        QTest::newRow("range ignored, table of one full page") << "whole 1000" << 1000LL << "" << 2;
        // Five full pages reach the limit of 5000 without crossing it, so it takes a sixth to fail
        // the read.
        QTest::newRow("endless table") << "endless" << -1LL << "the vault sent more than 5000 rows" << 6;
        // Rows 0 to 999 come back as the third page. By then 2000 different rows have been read,
        // so the table cannot be the one page, and the read fails.
        QTest::newRow("a page sent again later") << "repeat" << -1LL << "the vault sent the same rows twice" << 3;
        QTest::newRow("range ignored after the first page")
            << "late whole" << -1LL << "the vault ignored the requested rows" << 2;
    }
    void pagingDoesNotTrustTheServer() {
        QFETCH(QString, server);
        QFETCH(qint64, songs);
        QFETCH(QString, error);
        QFETCH(int, requests);
        // Builds bodies by row number, with ids one ahead as in the other tables. The comma goes
        // in front of each object but the first, so a count of 0 still gives a valid "[]".
        auto rowsFrom = [](qint64 from, qint64 count) {
            QByteArray body = "[";
            for (qint64 i = from; i < from + count; ++i)
                body += (i > from ? ",{\"id\":" : "{\"id\":") + QByteArray::number(i + 1) + '}';
            return body + ']';
        };
        FakeHttp http;
        http.handler = [&](const net::Request &r) -> net::Result {
            if (http.isLyricQuery(r)) return reply(200, "[]");
            const qint64 from = headerOf(r, "Range").split('-').value(0).toLongLong();
            // The number after the six characters of "whole " is the table's size. The Range
            // header is ignored altogether, so each request gets the same body.
            if (server.startsWith(QLatin1String("whole ")))
                return reply(200, rowsFrom(0, server.mid(6).toLongLong()), "*/*");
            if (server == QLatin1String("endless")) return reply(206, rowsFrom(from, 1000), "*/*");
            if (server == QLatin1String("repeat")) return reply(206, rowsFrom(from == 2000 ? 0 : from, 1000), "*/*");
            // The "late whole" server: an honest first page, then 1500 rows from the start of the
            // table where 1000 were asked for.
            return reply(206, rowsFrom(0, from == 0 ? 1000 : 1500), "*/*");
        };
        VaultAPI api(http, endpoints);
        // Sets the bound the endless table runs into; the other servers stay below it and have to
        // end for reasons of their own.
        api.setRowLimit(5000);
        const auto result = QCoro::waitFor(api.fetchAll());
        // Checked before the outcomes part ways, so the number of requests is held for failed
        // reads as well as good ones.
        QCOMPARE(http.catalogRequests().size(), requests);
        // A failed result holds no list, so the size comparison at the end must not be reached.
        if (songs < 0) {
            QVERIFY(!result);
            QCOMPARE(result.error().description, error);
            return;
        }
        QVERIFY(result);
        QCOMPARE(result.value().size(), songs);
    }

    // A server whose replies hold fewer rows than asked for, with a total to go by, is read
    // on from the first row not yet seen, for the catalog and the lyric ids alike. Without a
    // total a short page still ends the table.
    void aRowCapIsReadPastWithATotal_data() {
        // "cap" is the most rows the server puts in one reply, whatever the range asks for;
        // "songs" is what the read should end up with.
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("reportTotal");
        QTest::addColumn<qint64>("songs");
        QTest::addColumn<QList<qint64>>("starts");
        // Five replies of 500 make 2500, and the sixth brings the last 100. Each start is the
        // number of rows already seen, not a multiple of the page size.
        QTest::newRow("cap 500 of 2600")
            << 500LL << true << 2600LL << QList<qint64>{0, 500, 1000, 1500, 2000, 2500};
        // A cap just below the page size shows that the starts follow the rows: 999 + 999 = 1998,
        // and the 602 rows left fit in one more reply.
        QTest::newRow("cap 999 of 2600") << 999LL << true << 2600LL << QList<qint64>{0, 999, 1998};
        QTest::newRow("cap 500 without a total") << 500LL << false << 500LL << QList<qint64>{0};
    }
    void aRowCapIsReadPastWithATotal() {
        QFETCH(qint64, cap);
        QFETCH(bool, reportTotal);
        QFETCH(qint64, songs);
        QFETCH(QList<qint64>, starts);
        Table catalog{2600, reportTotal};
        catalog.cap = cap;
        // Larger than either cap, so the lyric ids also need several replies when a total is
        // given: three at 500, two at 999.
        Table lyrics{1200, reportTotal};
        lyrics.cap = cap;
        fakes::FakeHttpClient http([&](const net::Request &r) -> net::Result {
            return r.url.query() == VaultAPI::lyricIdQuery ? lyrics.serve(r) : catalog.serve(r);
        });
        VaultAPI api(http, endpoints);
        const auto result = QCoro::waitFor(api.fetchAll());
        // The message looks at the error only if the read failed, because a good result has none
        // to read.
        QVERIFY2(result, result ? "" : qPrintable(result.error().description));
        QCOMPARE(result.value().size(), songs);
        QCOMPARE(rangeStarts(http.requests(), VaultAPI::catalogQuery), starts);
        const auto withLyrics = std::count_if(result.value().cbegin(), result.value().cend(),
                                              [](const Song &song) { return song.lyr(); });
        // With a total all 1200 lyric ids are found. Without one the lyric read also stops after
        // its first short page, so cap 500 leaves 500 ids for 500 songs.
        QCOMPARE(qint64(withLyrics), std::min<qint64>(songs, reportTotal ? 1200 : cap));
    }

    // A reply that cannot be the rows asked for, or a table that ends before its own total,
    // fails the read instead of passing a part off as the whole.
    void aTableThatCannotBeReadWholeFails_data() {
        // The three servers give an honest first page and a total of 2600, and go wrong from the
        // second request on.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("error");
        QTest::newRow("first page sent again, total larger") << "repeat"
                                                             << "the vault sent the same rows twice";
        QTest::newRow("rows from elsewhere in the table") << "elsewhere"
                                                          << "the vault sent rows other than those asked for";
        // The total says rows are missing and the server sends no more, so asking again could go
        // on forever. The error names how far the read came.
        QTest::newRow("an empty page before the total") << "stops"
                                                        << "the vault sent 1000 of 2600 rows";
    }
    void aTableThatCannotBeReadWholeFails() {
        QFETCH(QString, server);
        QFETCH(QString, error);
        const Table catalog{2600, true};
        FakeHttp http;
        http.handler = [&](const net::Request &r) -> net::Result {
            if (http.isLyricQuery(r)) return reply(200, "[]", "*/0");
            const qint64 from = headerOf(r, "Range").split('-').value(0).toLongLong();
            // The first page is served as it should be, so the reader has 1000 rows and a total to
            // hold the next reply against.
            if (from == 0) return catalog.serve(r);
            if (server == QLatin1String("repeat")) {
                // Starts from the honest reply to keep its status, then swaps in the rows of the
                // first page. The replacement header names a total but no range, so it does not
                // contradict the request and the repeated rows have to give the reply away.
                net::Response again = catalog.serve(r);
                again.body = catalog.serve(net::Request{}.header("Range", "0-999")).body;
                again.headers = {{"Content-Range", "*/2600"}};
                return again;
            }
            // Here the header itself disagrees: it announces row 0 where the request began at
            // 1000.
            if (server == QLatin1String("elsewhere")) return reply(206, "[{\"id\":1}]", "0-0/2600");
            return reply(206, "[]", "*/2600");
        };
        VaultAPI api(http, endpoints);
        const auto result = QCoro::waitFor(api.fetchAll());
        QVERIFY(!result);
        QCOMPARE(result.error().description, error);
    }

    // Every request to the archive takes its turn in one lane: a sync and a second paged read
    // started together never overlap, and a details fetch goes out between two of their pages
    // instead of after both reads.
    void oneRequestAtATimeWithDetailsBetweenPages() {
        // Serves both the lyric ids and the catalog, so the sync needs four requests for each.
        const Table table{4000, true};
        fakes::FakeHttpClient fake([&](const net::Request &r) -> net::Result {
            // The details query is known by its ending and gets one row. It has to be tested
            // first, as the table would answer it with a page.
            if (r.url.query().endsWith(QLatin1String("&limit=1")))
                return reply(200, "[{\"id\":7,\"title\":\"t\"}]");
            return table.serve(r);
        });
        // Long enough that both reads are still under way when the details are asked for.
        fake.setDelayMs(40);
        fakes::CountingHttpClient http(fake);
        VaultAPI api(http, endpoints);
        // QCoro tasks start running when they are called, so this read is under way without being
        // awaited. The task has to be kept until it is waited for further down.
        auto sync = api.fetchAll();
        auto other =
            api.readPages({QStringLiteral("select=id,lyrics&order=id.asc"), VaultAPI::pageSize, {}, {}});
        // Runs the event loop until the reads have got going, so the details join a lane that is
        // already in use.
        QTRY_VERIFY(http.sent() >= 2);
        const auto detail = QCoro::waitFor(api.fetchDetail(7));
        QVERIFY(detail);
        // Taken as soon as the details are back, to see how much of the paging was still to come.
        const int sentWithDetail = http.sent();
        QVERIFY(QCoro::waitFor(sync));
        QVERIFY(QCoro::waitFor(other));
        QCOMPARE(http.mostInFlight(), 1);
        QCOMPARE(http.sent(), 4 + 4 + 4 + 1); // lyric ids, catalog, the other read, the details
        // Of the 13 requests at most 9 may have gone out by the time the details arrive. Had they
        // waited for both reads, none would be left.
        QVERIFY2(http.sent() - sentWithDetail >= 4, "the details waited for a whole read");
    }

    // Pages overlap with the work on the ones before, yet the catalog is the one reading the
    // table page after page gives, from the same requests, one at a time. A Content-Range
    // that disagrees with its body costs at most a request, never a row.
    void overlappedReadMatchesTheSequentialOne_data() {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<bool>("reportTotal");
        QTest::addColumn<QString>("header"); // "": honest; "more"/"fewer": a page's header says so
        QTest::addColumn<QList<qint64>>("starts");
        QTest::newRow("empty table") << 0LL << true << "" << QList<qint64>{0};
        QTest::newRow("one page") << 640LL << true << "" << QList<qint64>{0};
        QTest::newRow("one full page without a total") << 1000LL << false << "" << QList<qint64>{0, 1000};
        QTest::newRow("three full pages") << 3000LL << true << "" << QList<qint64>{0, 1000, 2000};
        QTest::newRow("2500 rows") << 2500LL << true << "" << QList<qint64>{0, 1000, 2000};
        // Enough pages that sorted pages are merged both during the read and at its end.
        QTest::newRow("seven pages") << 7000LL << true << ""
                                     << QList<qint64>{0, 1000, 2000, 3000, 4000, 5000, 6000};
        QTest::newRow("2500 rows without a total") << 2500LL << false << "" << QList<qint64>{0, 1000, 2000};
        // The header's total is larger than the rows: the read goes on from the first row not
        // yet seen, where the server's own total ends it.
        QTest::newRow("short last page announced as full")
            << 2500LL << true << "more" << QList<qint64>{0, 1000, 2000, 3000, 2500};
        // The header 0-499 sends the reader on to row 500 before it has looked at the body. The
        // body turns out to hold 1000 rows, so the request after that starts at 1000, and the rows
        // fetched twice must not appear twice.
        QTest::newRow("full first page announced as half")
            << 2500LL << true << "fewer" << QList<qint64>{0, 500, 1000, 2000};
    }
    void overlappedReadMatchesTheSequentialOne() {
        QFETCH(qint64, rows);
        QFETCH(bool, reportTotal);
        QFETCH(QString, header);
        QFETCH(QList<qint64>, starts);
        Table catalog{rows, reportTotal};
        // Gives the table rows with ties, missing times and blocked titles, so a mistake in
        // merging pages changes the result.
        catalog.row = catalogRow;
        Table lyrics{rows / 4, true};
        // Marks every fourth song: index 0 gives id 1, index 1 gives id 5, index 2 gives id 9. The
        // expected set further down uses the same formula.
        lyrics.row = [](qint64 i) { return "{\"id\":" + QByteArray::number(4 * i + 1) + '}'; };
        fakes::FakeHttpClient fake([&](const net::Request &r) -> net::Result {
            // Lyric replies leave before any header is changed, so the false headers touch the
            // catalog alone.
            if (r.url.query() == VaultAPI::lyricIdQuery) return lyrics.serve(r);
            net::Response response = catalog.serve(r);
            const qint64 from = headerOf(r, "Range").split('-').value(0).toLongLong();
            if (header == QLatin1String("more") && from == 2000)
                response.headers = {{"Content-Range", "2000-2999/5000"}};
            // Only the header is replaced; the body keeps all 1000 rows, which is the disagreement
            // under test.
            if (header == QLatin1String("fewer") && from == 0)
                response.headers = {{"Content-Range", "0-499/2500"}};
            return response;
        });
        // With a delay the replies no longer come back at once, which leaves room for work on one
        // page to overlap with the request for the next.
        fake.setDelayMs(2);
        fakes::CountingHttpClient http(fake);
        VaultAPI api(http, endpoints);
        QList<qint64> reported;
        const auto result = QCoro::waitFor(api.fetchAll([&](qint64 n) { reported.append(n); }));
        QVERIFY2(result, result ? "" : qPrintable(result.error().description));

        QSet<qint64> lyricIds;
        // Rebuilt from the formula and not read back from the API, so a lost lyric id shows up as
        // a difference.
        for (qint64 i = 0; i < rows / 4; ++i)
            lyricIds.insert(4 * i + 1);
        QCOMPARE(fieldsOf(result.value()), fieldsOf(catalogOf(rows, lyricIds)));
        QCOMPARE(rangeStarts(fake.requests(), VaultAPI::catalogQuery), starts);
        QCOMPARE(http.mostInFlight(), 1);
        // The last progress value counts table rows, so it equals "rows" although blocked songs
        // are missing from the result. If nothing was reported, the default of -1 makes this fail
        // instead of reading past the list.
        QCOMPARE(reported.value(reported.size() - 1, -1), rows);
    }

    // The next page is asked for before the work on this one starts, with or without a
    // Content-Range to go by; the work runs page after page, in table order.
    void nextPageIsAskedForBeforeThisPageIsWorkedOn_data() {
        // With a Content-Range the next start can be taken from the header; without one the reader
        // has no total either, and still must not wait for the page's work.
        QTest::addColumn<bool>("contentRange");
        QTest::newRow("with content-range") << true;
        QTest::newRow("without") << false;
    }
    void nextPageIsAskedForBeforeThisPageIsWorkedOn() {
        QFETCH(bool, contentRange);
        const Table table{2500, true};
        // Atomic because the handler counts while the page work reads the value from a pool
        // thread.
        std::atomic<int> sent = 0;
        fakes::FakeHttpClient fake([&](const net::Request &r) -> net::Result {
            ++sent;
            net::Response response = table.serve(r);
            // Removes the total along with the range, so a short page has to end the read.
            if (!contentRange) response.headers.clear();
            return response;
        });
        fake.setDelayMs(2);
        fakes::CountingHttpClient http(fake);
        VaultAPI api(http, endpoints);
        QList<qint64> worked; // rows so far of each page worked on
        QList<qint64> pageRows;
        QList<int> sentBefore; // requests sent when each page's work began
        QList<qint64> arrived;
        // The members are the query, the page size, a callback for rows that have arrived and one
        // for the work on a page. The lists they fill have no lock: the work runs one page at a
        // time, and the test reads them after the read has returned.
        VaultAPI::PagedRead read{QStringLiteral("select=id&order=id.asc"), 1000,
                                 [&](qint64 n, qint64) { arrived.append(n); },
                                 [&](const VaultAPI::Page &page, qint64 n) {
                                     sentBefore.append(sent.load());
                                     QThread::msleep(5); // a page takes a while to work on
                                     worked.append(n);
                                     pageRows.append(qint64(page.rows.size()));
                                 }};
        const auto result = QCoro::waitFor(api.readPages(std::move(read)));
        QVERIFY(result);
        // readPages gives back the number of rows read; the rows themselves are seen by the work
        // callback alone.
        QCOMPARE(result.value(), 2500);
        QCOMPARE(arrived, (QList<qint64>{1000, 2000, 2500}));
        QCOMPARE(worked, (QList<qint64>{1000, 2000, 2500}));
        QCOMPARE(pageRows, (QList<qint64>{1000, 1000, 500}));
        // A read that waited for the work before asking again would have sent 1 and 2.
        QCOMPARE(sentBefore.size(), 3);
        // When work on the first page begins, the second request must be out, and the third when
        // work on the second begins. ">=" leaves room for a pool thread that starts late. The last
        // page is left out, as no request follows it.
        QVERIFY2(sentBefore[0] >= 2 && sentBefore[1] >= 3, qPrintable(QString::number(sentBefore[0])));
        QCOMPARE(http.sent(), 3);
        QCOMPARE(http.mostInFlight(), 1);
    }

    // Whichever page fails, the read ends with its error: no page after it is asked for or
    // worked on, the work on the pages before it is done by the time the read returns, and
    // nothing runs after that.
    void aFailedPageEndsTheReadAndNothingRunsAfterIt_data() {
        // Pages are counted from 0, so a refusal on page 1 comes with the second request and ends
        // the read after two.
        QTest::addColumn<qint64>("failingPage");
        QTest::addColumn<bool>("brokenBody"); // else the status fails
        QTest::addColumn<int>("requests");
        QTest::newRow("first page refused") << 0LL << false << 1;
        QTest::newRow("middle page refused") << 1LL << false << 2;
        QTest::newRow("last page refused") << 2LL << false << 3;
        // The body is read only after the next request went out on the header's word.
        QTest::newRow("middle page unreadable") << 1LL << true << 3;
    }
    void aFailedPageEndsTheReadAndNothingRunsAfterIt() {
        QFETCH(qint64, failingPage);
        QFETCH(bool, brokenBody);
        QFETCH(int, requests);
        Table table{2500, true};
        // The failure point is given in rows, so page 1 stands for row 1000.
        if (!brokenBody) table.failFrom = failingPage * 1000;
        fakes::FakeHttpClient fake([&](const net::Request &r) -> net::Result {
            net::Response response = table.serve(r);
            // Cutting the last two bytes takes the closing "}]" off, so the JSON no longer parses
            // while the status and Content-Range still look right.
            if (brokenBody && headerOf(r, "Range").startsWith(QByteArray::number(failingPage * 1000) + '-'))
                response.body.chop(2);
            return response;
        });
        fake.setDelayMs(2);
        fakes::CountingHttpClient http(fake);
        VaultAPI api(http, endpoints);
        // Raised on pool threads and read by the test, hence atomic.
        std::atomic<int> worked = 0;
        VaultAPI::PagedRead read{
            QStringLiteral("select=id&order=id.asc"), 1000, {}, [&](const VaultAPI::Page &, qint64) {
                // Much longer than the 2 ms reply delay, so a failure can arrive while an earlier
                // page is still being worked on. The count goes up after the pause and so stands
                // for finished work: a read that returned too early would show a smaller number.
                QThread::msleep(20);
                ++worked;
            }};
        const auto result = QCoro::waitFor(api.readPages(std::move(read)));
        QVERIFY(!result);
        // The pages before the failing one are worked on and nothing else is: with page 2 refused
        // the count is 2.
        QCOMPARE(worked.load(), int(failingPage));
        QCOMPARE(http.sent(), requests);
        QCOMPARE(http.inFlight(), 0);
        QCOMPARE(http.mostInFlight(), 1);
        // Emptying the pool and then running the event loop for a moment gives any leftover work
        // or request the chance to happen before the same counts are checked again.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
        QCOMPARE(worked.load(), int(failingPage));
        QCOMPARE(http.sent(), requests);
    }

    // Bodies come as the wire carried them: a gzip body is inflated by the reader, and one
    // that is damaged fails the page rather than reading as something else.
    void compressedBodiesAreInflated_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows"); // -1: a parse failure
        // The ids run from 1 up to the number of rows, which lets the test check the last row
        // against the count.
        const QByteArray plain = "[{\"id\":1},{\"id\":2},{\"id\":3}]";
        const QByteArray packed = gzipped(plain);
        QTest::newRow("plain") << plain << 3;
        QTest::newRow("compressed") << packed << 3;
        // A gzip stream may be several members in a row whose contents belong together. The cut
        // after ten bytes falls behind the first comma, so the first member alone is unfinished
        // JSON and stopping there would fail.
        QTest::newRow("two members") << gzipped(plain.first(10)) + gzipped(plain.sliced(10)) << 3;
        // The gzip trailer is 8 bytes long, so taking 9 also removes the last byte of the
        // compressed data.
        QTest::newRow("cut short") << packed.first(packed.size() - 9) << -1;
        // The gzip header takes 10 bytes here, so the overwritten bytes 12 to 19 lie in the
        // compressed data and the length stays the same.
        QTest::newRow("damaged") << packed.first(12) + QByteArray(8, '\xff') + packed.sliced(20) << -1;
        // The member before it is whole, but what follows is not another member, and that must
        // fail the page even though "[]" would be valid JSON by itself.
        QTest::newRow("trailing bytes") << packed + "[]" << -1;
        // One layer is taken off. What remains is gzip again and not JSON.
        QTest::newRow("compressed twice") << gzipped(packed) << -1;
        QTest::newRow("magic alone") << QByteArray("\x1f\x8b") << -1;
    }
    void compressedBodiesAreInflated() {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        // Calls the decoding step directly, without a request; -1 stands for a total that is not
        // known.
        const auto page = VaultAPI::pageOf(body, -1);
        if (rows < 0) {
            QVERIFY(!page);
            QCOMPARE(page.error().kind, VaultAPI::Error::Kind::Parse);
            return;
        }
        QVERIFY2(page, page ? "" : qPrintable(page.error().description));
        QCOMPARE(qsizetype(page.value().rows.size()), rows);
        // The last id equals the row count, so a body cut off or read in part would not pass.
        QCOMPARE(intValue(json::field(page.value().rows.back(), "id")), qint64(rows));
    }

    // Compares whole header lists, so an added, missing or moved header fails the test as surely
    // as a wrong value.
    void requestsCarryTheKeyAndRangeInOrder() {
        FakeHttp http;
        http.handler = [](const net::Request &) -> net::Result { return reply(200, "[]"); };
        VaultAPI api(http, endpoints);
        QVERIFY(QCoro::waitFor(api.fetchPage(QStringLiteral("select=id&order=id.asc"), 1000, 1999)));
        // The final true asks for an unranged request, so the two zeros before it do not turn into
        // a Range header.
        QVERIFY(QCoro::waitFor(api.fetchPage(QStringLiteral("select=id&id=eq.7&limit=1"), 0, 0, true)));
        QCOMPARE(http.requests.size(), 2);
        const QList<net::Header> common{{"apikey", "k3y"},
                                        {"Authorization", "Bearer k3y"},
                                        {"Accept", "application/json"},
                                        {"User-Agent", "Aurelin/1.0 (ios)"},
                                        {"Accept-Encoding", "gzip"}};
        const auto &ranged = http.requests[0];
        QCOMPARE(ranged.method, QByteArray("GET"));
        QCOMPARE(ranged.url, QUrl(QStringLiteral("https://rest.test/rest/v1/songs?select=id&order=id.asc")));
        QCOMPARE(ranged.timeoutSeconds, std::optional<double>(60));
        const QList<net::Header> ranges{
            {"Range-Unit", "items"}, {"Range", "1000-1999"}, {"Prefer", "count=exact"}};
        // The three range headers follow the common ones. "count=exact" is what asks the server
        // for the total that paging relies on.
        QCOMPARE(ranged.headers, common + ranges);
        QCOMPARE(http.requests[1].headers, common);
    }

    void failuresEndTheReadWithTheirDescription_data() {
        QTest::addColumn<int>("failingCatalogPage");
        // The type of the value picks the kind of failure: an int is a status, the text "json" a
        // broken body, and other text the description of a transport error.
        QTest::addColumn<QVariant>("answer"); // an int status, or a transport error description
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("status");
        QTest::newRow("401 on the first page") << 0 << QVariant(401) << "vault replied 401" << 401;
        QTest::newRow("500 in the middle") << 1 << QVariant(500) << "vault replied 500" << 500;
        QTest::newRow("416 range refused") << 2 << QVariant(416) << "vault replied 416" << 416;
        // Status 0 goes with a reply that is not marked as HTTP, and it is still reported as a
        // status error, unlike a failed connection.
        QTest::newRow("not an http reply") << 1 << QVariant(0) << "vault replied 0" << 0;
        QTest::newRow("no connection")
            << 1 << QVariant(QStringLiteral("the network is offline")) << "the network is offline" << -1;
        // The empty description means that the wording is not compared in full, just the kind of
        // error and how its text begins.
        QTest::newRow("broken json") << 1 << QVariant(QStringLiteral("json")) << "" << -1;
    }
    void failuresEndTheReadWithTheirDescription() {
        QFETCH(int, failingCatalogPage);
        QFETCH(QVariant, answer);
        QFETCH(QString, description);
        QFETCH(int, status);
        const Table catalog{2500, true};
        FakeHttp http;
        int catalogPage = 0;
        http.handler = [&](const net::Request &r) -> net::Result {
            if (http.isLyricQuery(r)) return reply(200, "[]");
            // The counter moves on with each catalog request, so the failure happens once. A retry
            // would be served normally and the read would succeed, which is how an unwanted retry
            // would show.
            if (catalogPage++ != failingCatalogPage) return catalog.serve(r);
            if (answer.typeId() == QMetaType::Int) {
                // Body and header are well formed on purpose: nothing but the status can make the
                // read fail.
                net::Response response = reply(answer.toInt(), "[{\"id\":1}]", "0-0/1");
                response.http = answer.toInt() != 0;
                return response;
            }
            if (answer.toString() == QLatin1String("json")) return reply(200, "[{\"id\":", "*/*");
            return net::TransportError{net::TransportError::Kind::NoConnection, answer.toString()};
        };
        VaultAPI api(http, endpoints);
        QList<qint64> reported;
        const auto result = QCoro::waitFor(api.fetchAll([&](qint64 n) { reported.append(n); }));
        QVERIFY(!result);
        QCOMPARE(catalogPage, failingCatalogPage + 1); // no retry, nothing after the failure
        // One report for each page before the failing one and none for the failing page itself,
        // also when its status was 200 and its body broken.
        QCOMPARE(reported.size(), failingCatalogPage);
        if (description.isEmpty()) {
            QCOMPARE(result.error().kind, VaultAPI::Error::Kind::Parse);
            QVERIFY(result.error().description.startsWith(QLatin1String("invalid json")));
        } else {
            QCOMPARE(result.error().description, description);
        }
        // A status of -1 marks failures that came without an HTTP error status, so there must be
        // no HTTP error to ask for.
        if (status >= 0)
            QCOMPARE(result.error().httpError(),
                     std::optional<VaultAPI::HTTPError>(VaultAPI::HTTPError{status}));
        else
            QVERIFY(!result.error().httpError());
    }

    // The catalog read goes on without the server's lyric ids and falls back on the known ones, so
    // of the songs 1 to 4 only 3 is marked. Asked for directly, the same failure is passed on to
    // the caller.
    void lyricIdFailureIsSwallowedAndKnownIdsStillCount() {
        FakeHttp http;
        const Table catalog{4, true};
        http.handler = [&](const net::Request &r) -> net::Result {
            return http.isLyricQuery(r) ? reply(401, "{\"message\":\"no\"}") : catalog.serve(r);
        };
        VaultAPI api(http, endpoints);
        // Takes a function rather than a set, so the ids are produced when a read needs them.
        api.setKnownLyricIds([] { return QSet<qint64>{3}; });
        const auto result = QCoro::waitFor(api.fetchAll());
        QVERIFY(result);
        QCOMPARE(result.value().size(), 4);
        for (const Song &song : result.value())
            QCOMPARE(song.lyr(), song.id() == 3);

        const auto ids = QCoro::waitFor(api.fetchLyricIds());
        QVERIFY(!ids);
        QCOMPARE(ids.error().description, QStringLiteral("vault replied 401"));
    }

    // Everything a sync decodes runs on the thread pool: the pages' rows and the saved lyrics'
    // indexes alike, so the screens keep drawing while it runs.
    void aSyncDecodesNothingOnTheMainThread() {
        // The one table answers the lyric query as well; which songs end up marked plays no part
        // here.
        const Table catalog{2500, true};
        fakes::FakeHttpClient http([&](const net::Request &r) -> net::Result { return catalog.serve(r); });
        VaultAPI api(http, endpoints);
        // Filled from inside the callback and looked at after the read has returned, so the two
        // threads do not touch it at the same time.
        QSet<QThread *> knownReadOn;
        api.setKnownLyricIds([&] {
            knownReadOn.insert(QThread::currentThread());
            return QSet<qint64>{3};
        });
        const auto result = QCoro::waitFor(api.fetchAll());
        QVERIFY(result);
        // Shows that the callback was called at all. Without this the next check would pass on an
        // empty set.
        QCOMPARE(knownReadOn.size(), 1);
        QVERIFY(!knownReadOn.contains(QThread::currentThread()));

        // The second half looks at page work in the same way. One page is worked on at a time, so
        // the set needs no lock.
        QSet<QThread *> workedOn;
        VaultAPI::PagedRead read{
            VaultAPI::catalogQuery, VaultAPI::pageSize, {}, [&](const VaultAPI::Page &, qint64) {
                workedOn.insert(QThread::currentThread());
            }};
        QVERIFY(QCoro::waitFor(api.readPages(std::move(read))));
        // Guards the check below, which an empty set would satisfy.
        QVERIFY(!workedOn.isEmpty());
        QVERIFY(!workedOn.contains(QThread::currentThread()));
    }

    // Text, null and a missing id are passed over without failing the read. 6.0 counts as a number
    // and becomes 6, so two of the five rows give an id.
    void lyricIdsTakeOnlyNumericIds() {
        FakeHttp http;
        Table lyrics{5, false};
        lyrics.row = [](qint64 i) -> QByteArray {
            const char *rows[] = {"{\"id\":2}", "{\"id\":\"4\"}", "{\"id\":6.0}", "{\"x\":8}",
                                  "{\"id\":null}"};
            // The index has no bounds check, so the table's size must match the five entries.
            return rows[i];
        };
        http.handler = [&](const net::Request &r) -> net::Result { return lyrics.serve(r); };
        VaultAPI api(http, endpoints);
        const auto ids = QCoro::waitFor(api.fetchLyricIds());
        QVERIFY(ids);
        QCOMPARE(ids.value(), (QSet<qint64>{2, 6}));
        // The filters leave out songs whose lyrics are null or empty. Ordering by id keeps the
        // rows in the same places from one page to the next.
        QVERIFY(http.requests[0].url.toString().endsWith(
            QLatin1String("lyrics=not.is.null&lyrics=neq.&order=id.asc")));
    }

    // Details are fetched by id with one plain request. An answer without rows is reported as a
    // 404 although the server said 200.
    void detailIsOneUnrangedRowOr404() {
        // The handler holds this by reference, so assigning a new body later changes what the next
        // request gets.
        QByteArray body = "[{\"id\":7,\"lyrics\":\"la\"}]";
        FakeHttp http;
        http.handler = [&](const net::Request &) -> net::Result { return reply(200, body); };
        VaultAPI api(http, endpoints);

        const auto detail = QCoro::waitFor(api.fetchDetail(7));
        QVERIFY(detail);
        QCOMPARE(detail.value().id, qint64(7));
        QCOMPARE(detail.value().lyrics, std::optional<QString>(QStringLiteral("la")));
        QCOMPARE(http.requests.size(), 1);
        const net::Request &request = http.requests.first();
        QCOMPARE(request.url.query(QUrl::FullyDecoded),
                 QStringLiteral("select=id,title,author,lyrics,source_metadata,weekly_plays,producers,engineers,"
                                "recording_locations,record_dates,release_date,preview_date,date_leaked,leak_type,"
                                "uploaded_by,source,created_at,era,source_category&id=eq.7&limit=1"));
        // A single row needs neither a range nor a count. headerOf gives null for a missing
        // header, so one sent with an empty value would be noticed too.
        for (const char *name : {"Range", "Range-Unit", "Prefer"})
            QVERIFY2(headerOf(request, name).isNull(), name);
        QCOMPARE(headerOf(request, "apikey"), QByteArray("k3y"));

        body = "[]";
        const auto missing = QCoro::waitFor(api.fetchDetail(8));
        QVERIFY(!missing);
        QCOMPARE(missing.error().httpError(), std::optional(VaultAPI::HTTPError{404}));
        QCOMPARE(missing.error().description, QStringLiteral("vault replied 404"));
    }

    // One number beyond 64 bits or a double costs its own cell, never the page, the lyric ids
    // or the detail.
    void outOfRangeNumbersCostOnlyTheirCell() {
        // The first number is too large for 64 bits, and 1e400 lies beyond the range of a double.
        // In the third row the same characters are part of a title and must come through
        // unchanged.
        const QList<QByteArray> rows{
            "{\"id\":1,\"title\":\"a\",\"duration_seconds\":123456789012345678901234567890}",
            "{\"id\":2,\"title\":\"b\",\"duration_seconds\":61,\"weekly_plays\":1e400,"
            "\"est\":-1e400}",
            "{\"id\":3,\"title\":\"c 1e400\",\"duration_seconds\":62}",
        };
        Table catalog{rows.size(), true};
        catalog.row = [&](qint64 i) { return rows[i]; };
        FakeHttp http;
        http.handler = [&](const net::Request &r) -> net::Result {
            // The id that does not fit is dropped and 2 is kept, so song 2 is still marked as
            // having lyrics.
            if (http.isLyricQuery(r)) return reply(200, "[{\"id\":99999999999999999999},{\"id\":2}]", "0-1/2");
            // One of the numbers sits in an object and another in an array inside it, so the
            // handling has to reach nested values too.
            if (r.url.query().contains(QLatin1String("id=eq.")))
                return reply(200, "[{\"id\":5,\"weekly_plays\":-1e999,\"lyrics\":\"la\","
                                  "\"source_metadata\":{\"lyricsTimingOffsetMs\":1e400,\"x\":[1E+400]}}]");
            return catalog.serve(r);
        };
        VaultAPI api(http, endpoints);
        const auto result = QCoro::waitFor(api.fetchAll());
        QVERIFY2(result, result ? "" : qPrintable(result.error().description));
        QCOMPARE(result.value().size(), 3);
        // The result is in upload order, not table order, so songs are looked up by id.
        QHash<qint64, Song> byId;
        for (const Song &song : result.value())
            byId.insert(song.id(), song);
        // A number that does not fit reads as 0, and the rest of the row stays: song 2 keeps its
        // 61 seconds although its plays are lost.
        QCOMPARE(byId[1].dur(), qint64(0));
        QCOMPARE(byId[2].dur(), qint64(61));
        QCOMPARE(byId[2].plays(), qint64(0));
        QVERIFY(byId[2].lyr());
        QCOMPARE(byId[3].title(), QStringLiteral("c 1e400"));

        const auto detail = QCoro::waitFor(api.fetchDetail(5));
        QVERIFY(detail);
        QCOMPARE(detail.value().id, qint64(5));
        QCOMPARE(detail.value().plays, qint64(0));
        QCOMPARE(detail.value().offsetMs, qint64(0));
        QCOMPARE(detail.value().lyrics, std::optional<QString>(QStringLiteral("la")));
    }

    void catalogIsNewestFirstWithoutBlockedSongs() {
        // Capitals, so the song also has to be dropped when the word is not spelled as the profile
        // has it.
        const QString blocked = VaultProfile::active().blockedWord.toUpper();
        // Server order is by id; created times tie between 2 and 4, and 5 has none.
        const QList<QByteArray> rows{
            "{\"id\":1,\"title\":\"a\",\"created_at\":\"2021-01-01T00:00:00\"}",
            "{\"id\":2,\"title\":\"b\",\"created_at\":\"2023-05-01T00:00:00\"}",
            "{\"id\":3,\"title\":\"x " + blocked.toUtf8() + "\",\"created_at\":\"2024-01-01T00:00:00\"}",
            "{\"id\":4,\"title\":\"d\",\"created_at\":\"2023-05-01T00:00:00\"}",
            "{\"id\":5,\"title\":\"e\"}",
            "{\"id\":6,\"title\":\"f\",\"created_at\":\"2022-01-01T00:00:00\"}",
        };
        Table catalog{rows.size(), true};
        catalog.row = [&](qint64 i) { return rows[i]; };
        FakeHttp http;
        http.handler = [&](const net::Request &r) -> net::Result {
            return http.isLyricQuery(r) ? reply(200, "[{\"id\":4}]") : catalog.serve(r);
        };
        VaultAPI api(http, endpoints);
        const auto result = QCoro::waitFor(api.fetchAll());
        QVERIFY(result);
        QList<qint64> ids;
        for (const Song &song : result.value())
            ids.append(song.id());
        // Song 3 is the newest but blocked. 2 and 4 share a time and stay in table order, then
        // come 6 from 2022 and 1 from 2021, and 5 without a time goes last.
        QCOMPARE(ids, (QList<qint64>{2, 4, 6, 1, 5}));
        // Position 1 is song 4, the one id the lyric query returned; position 0 is song 2.
        QVERIFY(result.value()[1].lyr());
        QVERIFY(!result.value()[0].lyr());
    }

    // Valid JSON of the wrong shape is an empty page and not an error, unlike a body that cannot
    // be parsed.
    void bodiesThatAreNotArraysOfObjectsGiveNoRows_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::newRow("object") << QByteArray("{\"id\":1}") << 0;
        QTest::newRow("text") << QByteArray("\"rows\"") << 0;
        QTest::newRow("array of numbers") << QByteArray("[1,2]") << 0;
        // One element that is not an object costs the whole page, including the good row in front
        // of it.
        QTest::newRow("one stray element") << QByteArray("[{\"id\":1},2]") << 0;
        // An object without any fields still counts as a row.
        QTest::newRow("objects") << QByteArray("[{\"id\":1},{}]") << 2;
    }
    void bodiesThatAreNotArraysOfObjectsGiveNoRows() {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        FakeHttp http;
        http.handler = [&](const net::Request &) -> net::Result { return reply(200, body, "0-0/7"); };
        VaultAPI api(http, endpoints);
        const auto page = QCoro::waitFor(api.fetchPage(VaultAPI::catalogQuery, 0, 999));
        QVERIFY(page);
        QCOMPARE(int(page.value().rows.size()), rows);
        // The total is taken from the header and does not depend on what the body held.
        QCOMPARE(page.value().total, 7);
    }

    // -1 stands for "not known" and is kept apart from 0, which says that the table is empty.
    void contentRangeTotal_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("total");
        QTest::newRow("range and total") << QByteArray("0-999/4521") << 4521LL;
        QTest::newRow("empty range") << QByteArray("*/0") << 0LL;
        QTest::newRow("unknown total") << QByteArray("0-999/*") << -1LL;
        QTest::newRow("no slash") << QByteArray("0-999") << -1LL;
        QTest::newRow("missing") << QByteArray() << -1LL;
        QTest::newRow("last slash counts") << QByteArray("a/b/12") << 12LL;
        // Everything after the last slash has to be a number; the leading digits of "12a" do not
        // count as a total of 12.
        QTest::newRow("trailing letters") << QByteArray("0-9/12a") << -1LL;
        QTest::newRow("nothing after slash") << QByteArray("0-9/") << -1LL;
    }
    void contentRangeTotal() {
        QFETCH(QByteArray, header);
        QFETCH(qint64, total);
        QCOMPARE(VaultAPI::totalFromContentRange(header), total);
    }

    void addressBuilders_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Song>("song");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected"); // empty: no URL
        // On the wire the unreserved marks "-._~" read the same escaped or not, and the URL
        // normalises them to the plain form; everything else stays escaped.
        const auto enc = [](const char *s) { return QString::fromLatin1(QByteArray(s).toPercentEncoding()); };
        // A path outside the known folders, so the builder has to put "images/" in front of it.
        const Song cover = songWith({}, QStringLiteral("a/b.jpg"));
        // The cover's full address is escaped as a single value. The rows below add the width they
        // expect and the quality.
        const QString proxied = QStringLiteral("https://site.test/_next/image?url=") +
                                enc("https://media.test/images/a/b.jpg") + QStringLiteral("&w=");
        QTest::newRow("audio relative")
            << "audio" << songWith(QStringLiteral("x/1.mp3")) << 0 << "https://media.test/songs/x/1.mp3";
        // All leading slashes are taken off, so the result has no empty path segment.
        QTest::newRow("audio two slashes")
            << "audio" << songWith(QStringLiteral("//x/1.mp3")) << 0 << "https://media.test/songs/x/1.mp3";
        QTest::newRow("audio HTTP capitals")
            << "audio" << songWith(QStringLiteral("HTTPS://cdn.test/a.mp3")) << 0
            << "https://cdn.test/a.mp3"; // taken as is; only the scheme's case is normalised
        // A space is not escaped on the caller's behalf: the path gives no address.
        QTest::newRow("audio with a space")
            << "audio" << songWith(QStringLiteral("x/my song.mp3")) << 0 << "";
        QTest::newRow("image absent") << "image" << songWith({}) << 0 << "";
        QTest::newRow("image empty") << "image" << songWith({}, QString()) << 0 << "";
        QTest::newRow("image other folder") << "image" << cover << 0 << "https://media.test/images/a/b.jpg";
        QTest::newRow("image liked-songs") << "image" << songWith({}, QStringLiteral("liked-songs/c.png"))
                                           << 0 << "https://media.test/liked-songs/c.png";
        // The slash is removed before the folder is recognised; otherwise the path would end up
        // below "images/".
        QTest::newRow("image slash playlist-covers")
            << "image" << songWith({}, QStringLiteral("/playlist-covers/p.png")) << 0
            << "https://media.test/playlist-covers/p.png";
        // A path that already begins with "images/" must not get the folder twice.
        QTest::newRow("image images folder") << "image" << songWith({}, QStringLiteral("images/i.png")) << 0
                                             << "https://media.test/images/i.png";
        QTest::newRow("image full url") << "image" << songWith({}, QStringLiteral("http://cdn.test/i.png"))
                                        << 0 << "http://cdn.test/i.png";
        QTest::newRow("image with a space") << "image" << songWith({}, QStringLiteral("a b.png")) << 0 << "";
        // Widths go up to the next size on offer: 0 gives 64, 65 gives 96, 751 gives 1080, while
        // 256 and 750 are sizes themselves and stay.
        QTest::newRow("proxy 0") << "proxy" << cover << 0 << proxied + QStringLiteral("64&q=75");
        QTest::newRow("proxy 65") << "proxy" << cover << 65 << proxied + QStringLiteral("96&q=75");
        QTest::newRow("proxy 256") << "proxy" << cover << 256 << proxied + QStringLiteral("256&q=75");
        QTest::newRow("proxy 750") << "proxy" << cover << 750 << proxied + QStringLiteral("750&q=75");
        QTest::newRow("proxy 751") << "proxy" << cover << 751 << proxied + QStringLiteral("1080&q=75");
        // Left unescaped, the "&s=2" would be read as a parameter of the proxy and be lost to the
        // image address. The width of 100 goes up to 128.
        QTest::newRow("proxy escapes query marks")
            << "proxy" << songWith({}, QStringLiteral("c.jpg?v=1&s=2")) << 100
            << QStringLiteral("https://site.test/_next/image?url=") +
                   enc("https://media.test/images/c.jpg?v=1&s=2") + QStringLiteral("&w=128&q=75");
        QTest::newRow("proxy without image") << "proxy" << songWith({}) << 100 << "";
    }
    void addressBuilders() {
        QFETCH(QString, kind);
        QFETCH(Song, song);
        QFETCH(int, width);
        QFETCH(QString, expected);
        FakeHttp http;
        // The builders work on a const object and send nothing, so the client needs no handler.
        const VaultAPI api(http, endpoints);
        const auto url = kind == QLatin1String("audio")   ? api.audioURL(song)
                         : kind == QLatin1String("image") ? api.imageURL(song)
                                                          : api.imageProxyURL(song, width);
        // The builders return an optional, and an empty expectation means it must hold nothing.
        // The message shows the address that was built against expectation.
        if (expected.isEmpty()) {
            QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
            return;
        }
        QVERIFY(url);
        // Compared in encoded form because a decoded address would hide whether the escapes are
        // there.
        QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    }

    // Runs the read against a server in its own process and then reads the same tables again by
    // simple paging. Both must give the same songs for the same number of requests.
    void wholeCatalogFromTheDemoVault() {
        DemoVaultProcess vault({QStringLiteral("--tracks"), QStringLiteral("2500")});
        QVERIFY2(vault.isRunning(), qPrintable(vault.error()));
        net::QtHttpClient transport(net::ClientOptions{40, true, {}});
        fakes::CountingHttpClient http(transport);
        // The addresses come from the profile of the running vault, not from the constants at the
        // top.
        VaultAPI api(http, VaultAPI::Endpoints::fromProfile(vault.profile()));
        QList<qint64> reported;
        const auto result = QCoro::waitFor(api.fetchAll([&](qint64 n) { reported.append(n); }));
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description));
        QCOMPARE(reported, (QList<qint64>{1000, 2000, 2500}));
        // One request at a time over one kept-alive connection, every answer compressed.
        QCOMPARE(http.mostInFlight(), 1);
        // Collects the connection named in each answer. A single value at the end means that no
        // answer came over a second connection.
        QSet<QByteArray> connections;
        for (const QList<net::Header> &headers : http.answerHeaders()) {
            net::Response answer;
            answer.headers = headers;
            connections.insert(answer.header("X-Demo-Connection"));
            QCOMPARE(answer.header("Content-Encoding"), QByteArray("gzip"));
        }
        QCOMPARE(connections.size(), 1);

        // The same catalog read page after page with nothing overlapping, in as many requests.
        const int overlappedRequests = http.sent();
        QSet<qint64> lyricIdsRead;
        QList<Song> sequential;
        // Lyric ids have to come first, since songFromRow needs the complete set to mark each
        // song.
        for (const QString &query : {VaultAPI::lyricIdQuery, VaultAPI::catalogQuery})
            for (qint64 from = 0;; from += VaultAPI::pageSize) {
                const auto page = QCoro::waitFor(api.fetchPage(query, from, from + VaultAPI::pageSize - 1));
                QVERIFY(page);
                for (const json::Object &row : page.value().rows) {
                    if (query == VaultAPI::lyricIdQuery)
                        lyricIdsRead.insert(intValue(json::field(row, "id")));
                    else
                        sequential.append(songFromRow(row, lyricIdsRead));
                }
                const auto count = qint64(page.value().rows.size());
                // A short page ends the table, and so does reaching the total, which saves the
                // empty request after a full last page. For 2500 rows the loop stops at 2000 +
                // 500.
                if (count < VaultAPI::pageSize || from + count >= page.value().total) break;
            }
        // All requests so far minus those of the first read must equal those of the first read, so
        // overlapping costs no extra request.
        QCOMPARE(http.sent() - overlappedRequests, overlappedRequests);
        sequential.removeIf([](const Song &song) { return isBlocked(song); });
        std::stable_sort(sequential.begin(), sequential.end(),
                         [](const Song &a, const Song &b) { return a.created() > b.created(); });
        QCOMPARE(fieldsOf(result.value()), fieldsOf(sequential));

        const QList<Song> &songs = result.value();
        // Some songs may be missing because blocked ones are dropped, but fewer than 500 of the
        // 2500.
        QVERIFY(songs.size() > 2000 && songs.size() <= 2500);
        QSet<qint64> ids;
        int withLyrics = 0;
        for (qsizetype i = 0; i < songs.size(); ++i) {
            const Song &song = songs[i];
            QVERIFY2(!isBlocked(song), qPrintable(song.title()));
            ids.insert(song.id());
            withLyrics += song.lyr();
            // Checking each song against the one before it is enough to show that the whole list
            // runs from newest to oldest.
            if (i > 0) QVERIFY(songs[i - 1].created() >= song.created());
        }
        // As many different ids as songs, so no row was taken twice where two pages meet.
        QCOMPARE(ids.size(), songs.size());
        // Rules out a result in which the marks are all set or all missing, which would make the
        // comparison with the lyric ids say little.
        QVERIFY(withLyrics > 0 && withLyrics < songs.size());

        const auto lyricIds = QCoro::waitFor(api.fetchLyricIds());
        QVERIFY(lyricIds);
        for (const Song &song : songs)
            QCOMPARE(song.lyr(), lyricIds.value().contains(song.id()));

        // The unranged form against the real server: one row comes back for the id of the newest
        // song.
        const auto detail = QCoro::waitFor(
            api.fetchPage(QStringLiteral("select=id&id=eq.%1&limit=1").arg(songs.first().id()), 0, 0, true));
        QVERIFY(detail);
        QCOMPARE(int(detail.value().rows.size()), 1);
    }
};

// Creates a QCoreApplication, which provides the event loop that timers, network replies and
// waitFor need, without requiring a display.
QTEST_GUILESS_MAIN(TestVaultAPI)
#include "test_vaultapi.moc"
