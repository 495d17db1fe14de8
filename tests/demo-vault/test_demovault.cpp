/*
 * Runs a demo vault server as a child process and checks over real HTTP what it answers: table
 * queries, audio with byte ranges, pictures and the variety of its generated rows. One server with
 * a twelve-track catalog is started first and shared by most tests; the tests that need other
 * options start their own. Requests go through one blocking helper that copies the answer out of
 * Qt's reply, and table answers are then parsed into JSON rows. Set-up also picks a short track
 * from the catalog, and the audio, picture and detail tests build their addresses from its id, so
 * they depend on set-up having succeeded.
 */
#include "catalog/detail.h"
#include "catalog/vaultprofile.h"
#include "fakes/demovaultprocess.h"
#include "lyrics/wordmatch.h"
#include "platform/json.h"

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <memory>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A name before a colon, as in alt:source_metadata->alternateTitles, is the name the value has in
// the answer, so rows carry alt and not the path. The fixed order by id is what lets separately
// fetched pages join without gaps or repeats.
const QString catalogQuery =
    QStringLiteral("select=id,title,author,song_path,image_path,duration_seconds,length,source_category,era,"
                   "created_at,weekly_plays,"
                   "producers,engineers,recording_locations,record_dates,release_date,preview_date,date_"
                   "leaked,leak_type,uploaded_by,"
                   "source,alt:source_metadata->alternateTitles,alt2:source_metadata->alternativeTitles,disp:"
                   "source_metadata->"
                   "displayCategory,subc:source_metadata->subcategory,subc2:source_metadata->subCategory,wtv:"
                   "source_metadata->"
                   "lyricsWordTiming->version,est:source_metadata->lyricsTimingEstimated&order=id.asc");
// Two conditions on the same column: not.is.null drops missing lyrics, and neq. with nothing after
// the dot drops lyrics that are an empty string.
const QString lyricIdQuery = QStringLiteral("select=id&lyrics=not.is.null&lyrics=neq.&order=id.asc");
// %1 takes the track id through arg(). An id that matches nothing gives an empty array, not an
// error.
const QString detailsQuery = QStringLiteral("select=id,title,author,lyrics,source_metadata,weekly_plays,"
                                            "producers,engineers,recording_locations,record_dates,"
                                            "release_date,preview_date,date_leaked,leak_type,uploaded_by,"
                                            "source,created_at,era,source_category&id=eq.%1&limit=1");
// Filters like lyricIdQuery but returns the lyrics and metadata themselves.
const QString refreshQuery = QStringLiteral("select=id,title,author,era,duration_seconds,lyrics,source_"
                                            "metadata&lyrics=not.is.null&lyrics=neq.&order=id.asc");
constexpr int smallCatalog = 12;

// Holds what a test needs of an answer by value, so the QNetworkReply can be released before the
// checks run.
struct Reply {
    // Stays 0 when no HTTP answer arrived, which matches none of the expected codes.
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Header names compare without regard to case, as HTTP requires. A missing header and an empty
    // one both compare equal to QByteArray(), which is how the tests check that a header is
    // absent.
    QByteArray header(QByteArrayView name) const {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return {};
    }
};

// The two key headers come first in the list and in this order; the keyless test rows rely on that
// when they remove the first two entries.
Headers keyHeaders(const QByteArray &key = VaultProfile::compiled().archiveKey.toUtf8()) {
    return {{"apikey", key}, {"Authorization", "Bearer " + key}};
}

// Both ends are inclusive: page(0, 4, ...) asks for five rows. With counted set, the server is
// asked for the exact total, which then stands after the slash in Content-Range; without it a star
// stands there.
Headers page(qint64 from, qint64 to, bool counted) {
    Headers h = keyHeaders();
    h.append(qMakePair(QByteArray("Range-Unit"), QByteArray("items")));
    h.append(qMakePair(QByteArray("Range"), QByteArray::number(from) + '-' + QByteArray::number(to)));
    if (counted) h.append(qMakePair(QByteArray("Prefer"), QByteArray("count=exact")));
    return h;
}

// Accepts an id sent as a number or as text. A row without an id, or with one of another type,
// gives -1, while text that is no number gives 0 from toLongLong(). Real ids are therefore
// expected to be above zero.
qint64 idOf(const json::Element &row) {
    const auto field = json::field(row.get_object(), "id");
    if (!field) return -1;
    if (const auto n = json::asDouble(*field)) return qint64(*n);
    std::string_view text;
    return field->get(text) == simdjson::SUCCESS ? json::toQString(text).toLongLong() : -1;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestDemoVault : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoVaultProcess> m_vault;
    // Delivers its replies through the event loop, so a request makes progress only while
    // something runs that loop; get() does so by waiting on a signal spy.
    QNetworkAccessManager m_nam;
    qint64 m_shortId = 0; // a track of a few seconds with a plain audio path
    // Length of that track in seconds; audioIsAValidWave() derives the exact file size from it.
    qint64 m_shortSeconds = 0;

    // Sends a GET and blocks until it has finished or 30 seconds have passed. Error statuses such
    // as 404 come back as ordinary values, so a test can expect them.
    Reply get(const QString &url, const Headers &headers = {}) {
        QNetworkRequest request{QUrl(url)};
        // setRawHeader() replaces an earlier value of the same name, so if a list names a header
        // twice the later entry counts.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = m_nam.get(request);
        // The spy is connected before the check below, with no event loop run in between, so the
        // finished signal cannot slip past. For a reply that is already finished the wait is
        // skipped, since the signal would not come again and the full 30 seconds would be lost.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished()) finished.wait(30000);
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.error = reply->error();
        r.headers = reply->rawHeaderPairs();
        // Everything needed has been copied by now; deletion is left to the event loop.
        reply->deleteLater();
        return r;
    }

    // The query is appended with nothing between, so restBase() has to end where the query string
    // begins. This goes to the shared server; a test with its own process calls get() with that
    // process's address.
    Reply rest(const QString &query, const Headers &headers) {
        return get(m_vault->restBase() + query, headers);
    }

    // The elements are views into the parsed document, so the caller supplies keep and must leave
    // it alive and unchanged while it uses the list. Broken JSON, an error object and an empty
    // array all give an empty list; a test that must tell them apart also checks the status or
    // parses the body itself.
    QList<json::Element> rows(const Reply &reply, json::Document &keep) {
        QList<json::Element> out;
        auto doc = json::parse(reply.body);
        if (!doc) return out;
        keep = *doc;
        json::Array array;
        // An error answer has an object at its root, so this get() fails and the list stays empty.
        if (keep.root.get(array) == simdjson::SUCCESS)
            for (json::Element row : array)
                out.append(row);
        return out;
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test functions, so the others may take m_vault
    // and m_shortId as set.
    void initTestCase() {
        m_vault = std::make_unique<DemoVaultProcess>(
            QStringList{QStringLiteral("--tracks"), QString::number(smallCatalog), QStringLiteral("--seed"),
                        QStringLiteral("7")});
        QVERIFY2(m_vault->isRunning(), qPrintable(m_vault->error()));
        QVERIFY(m_vault->baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));

        // The range is wider than the twelve rows, so the answer is the whole table and its status
        // is 200 and not 206.
        const Reply catalog = rest(catalogQuery, page(0, 999, true));
        QCOMPARE(catalog.status, 200);
        json::Document doc;
        for (const json::Element &row : rows(catalog, doc)) {
            const json::Object o = row.get_object();
            const auto seconds = json::int64Field(o, "duration_seconds");
            const auto path = json::stringField(o, "song_path");
            // The path must be exactly tracks/<id>.wav, because later tests build the address from
            // the id alone; paths with a query or extra slashes are passed over. The zero test
            // takes the first candidate, and the strict comparison keeps the lowest id on a tie:
            // lengths 9, 4 and 4 leave the second track chosen.
            if (seconds && path && *path == QStringLiteral("tracks/%1.wav").arg(idOf(row)) &&
                (m_shortId == 0 || *seconds < m_shortSeconds)) {
                m_shortId = idOf(row);
                m_shortSeconds = *seconds;
            }
        }
        QVERIFY(m_shortId > 0);
        // Keeps the repeated full downloads small: ten seconds are at most 44 + 10 * 44100 =
        // 441044 bytes.
        QVERIFY(m_shortSeconds <= 10);
    }

    // The rows pin down how status and Content-Range follow from the range asked, the number of
    // matches and whether a count was asked for. After those come rows with missing or wrong keys,
    // then malformed queries.
    void restAnswersLikeTheGateway_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        // The value -2 marks the refresh row, whose number of matches depends on the generated
        // lyrics; its status and Content-Range columns are not compared.
        QTest::addColumn<int>("rowCount"); // -1: an error object instead of rows

        const QByteArray key = VaultProfile::compiled().archiveKey.toUtf8();
        // An id far outside the catalog, used for queries that are valid but match no row.
        const QString missing = detailsQuery.arg(999999999);
        // Five of twelve rows are returned and the total is known, so the answer is marked partial
        // with 206.
        QTest::newRow("counted partial page")
            << catalogQuery << page(0, 4, true) << 206 << QByteArray("0-4/12") << 5;
        QTest::newRow("counted middle page")
            << catalogQuery << page(5, 9, true) << 206 << QByteArray("5-9/12") << 5;
        QTest::newRow("counted page holding everything")
            << catalogQuery << page(0, 999, true) << 200 << QByteArray("0-11/12") << 12;
        // Without a count the server does not claim that rows are left out: the status is 200 and
        // the total is a star.
        QTest::newRow("uncounted page")
            << catalogQuery << page(0, 4, false) << 200 << QByteArray("0-4/*") << 5;
        QTest::newRow("uncounted short last page")
            << catalogQuery << page(10, 1009, false) << 200 << QByteArray("10-11/*") << 2;
        QTest::newRow("uncounted page past the end")
            << catalogQuery << page(1000, 1999, false) << 200 << QByteArray("*/*") << 0;
        // Starting exactly at the total, 12 of 12, is still a valid but empty page. Only a start
        // beyond the total, as in the next row with 20, is refused with 416.
        QTest::newRow("counted page starting at the end")
            << catalogQuery << page(12, 21, true) << 206 << QByteArray("*/12") << 0;
        QTest::newRow("counted page past the end")
            << catalogQuery << page(20, 29, true) << 416 << QByteArray("*/12") << -1;
        // Nothing out of nothing is the complete result, hence 200, whereas an empty page of a
        // table with twelve rows gives 206.
        QTest::newRow("counted empty result")
            << missing << page(0, 999, true) << 200 << QByteArray("*/0") << 0;
        QTest::newRow("uncounted empty result")
            << missing << page(0, 999, false) << 200 << QByteArray("*/*") << 0;
        QTest::newRow("no range at all") << catalogQuery << keyHeaders() << 200 << QByteArray("0-11/*") << 12;
        QTest::newRow("lyrics refresh page")
            << refreshQuery << page(0, 299, true) << -1 << QByteArray() << -2;

        // Removing the first entry twice takes out apikey and Authorization and leaves the paging
        // headers, so these requests differ from the valid ones in the key alone.
        Headers noKey = page(0, 4, true);
        noKey.removeFirst();
        noKey.removeFirst();
        Headers onlyApikey = noKey;
        onlyApikey.append(qMakePair(QByteArray("apikey"), key));
        QTest::newRow("no key") << catalogQuery << noKey << 401 << QByteArray() << -1;
        // The first character of the key is replaced by x, and keyHeaders() puts the altered key
        // into both headers.
        QTest::newRow("wrong apikey")
            << catalogQuery << (keyHeaders("x" + key.mid(1)) + noKey) << 401 << QByteArray() << -1;
        // The apikey is right here, yet the request is refused: a bearer value that is sent must
        // be right too, although the row after this one shows that it may be left out.
        QTest::newRow("wrong bearer")
            << catalogQuery << (Headers{{"apikey", key}, {"Authorization", "Bearer nope"}} + noKey) << 401
            << QByteArray() << -1;
        QTest::newRow("apikey alone is enough")
            << catalogQuery << onlyApikey << 206 << QByteArray("0-4/12") << 5;
        // From here on the key is valid and the query has one thing wrong, so the 400 can be put
        // down to the query.
        QTest::newRow("unknown column")
            << QStringLiteral("select=id,nope") << keyHeaders() << 400 << QByteArray() << -1;
        QTest::newRow("unknown parameter")
            << QStringLiteral("select=id&color=eq.red") << keyHeaders() << 400 << QByteArray() << -1;
        QTest::newRow("unknown operator")
            << QStringLiteral("select=id&id=like.1") << keyHeaders() << 400 << QByteArray() << -1;
        QTest::newRow("text compared with a number column")
            << QStringLiteral("select=id&id=eq.abc") << keyHeaders() << 400 << QByteArray() << -1;
        // The arrow steps into a JSON column; title holds text, so there is nothing to step into.
        QTest::newRow("path into a text column")
            << QStringLiteral("select=title->x") << keyHeaders() << 400 << QByteArray() << -1;
        QTest::newRow("unsupported order")
            << QStringLiteral("select=id&order=title.asc") << keyHeaders() << 400 << QByteArray() << -1;
    }

    // Checks one row of the table above, from the status and headers down to the single rows.
    void restAnswersLikeTheGateway() {
        QFETCH(QString, query);
        QFETCH(Headers, headers);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(int, rowCount);

        const Reply reply = rest(query, headers);
        json::Document doc;
        if (rowCount == -2) { // only the shape is fixed: a counted page of objects
            QVERIFY(reply.status == 200 || reply.status == 206);
            QVERIFY(reply.header("Content-Range").contains('/'));
            QVERIFY(!rows(reply, doc).isEmpty());
            for (const json::Element &row : rows(reply, doc))
                QVERIFY(row.is_object());
            return;
        }
        QCOMPARE(reply.status, status);
        // An empty expected value means that the header is not compared, as for the 400 and 401
        // rows.
        if (!contentRange.isEmpty()) QCOMPARE(reply.header("Content-Range"), contentRange);
        // A prefix test, so a charset after the media type is accepted.
        QVERIFY(reply.header("Content-Type").startsWith("application/json"));
        // Parsed separately from rows(), which would turn broken JSON into an empty list and let
        // the rows that expect no results pass.
        const auto parsed = json::parse(reply.body);
        QVERIFY2(parsed, reply.body.constData());
        if (rowCount < 0) {
            json::Object error;
            QVERIFY(parsed->root.get(error) == simdjson::SUCCESS);
            const auto message = json::stringField(error, "message");
            QVERIFY(message && !message->isEmpty());
            return;
        }
        const QList<json::Element> list = rows(reply, doc);
        QCOMPARE(list.size(), rowCount);
        // Starting at -1 also catches a row without an id, since idOf() returns -1 for it and that
        // is not greater.
        qint64 previous = -1;
        for (const json::Element &row : list) { // ids ascend, and every row carries every selected name
            QVERIFY(idOf(row) > previous);
            previous = idOf(row);
            // Applies to the rows that use the catalog query. A column that is present but null
            // passes; only a missing name fails.
            if (query == catalogQuery)
                for (const char *name :
                     {"id", "title", "song_path", "alt", "alt2", "disp", "subc", "subc2", "wtv", "est"})
                    QVERIFY2(json::field(row.get_object(), name), name);
        }
    }

    // Reads the table once in full and once in steps of five. The pages are 0-4, 5-9 and 10-14,
    // and the last holds just the two rows 10 and 11.
    void pagesJoinIntoTheWholeTable() {
        json::Document wholeDoc;
        QList<qint64> whole;
        for (const json::Element &row : rows(rest(catalogQuery, page(0, 999, true)), wholeDoc))
            whole << idOf(row);
        QList<qint64> paged;
        for (int from = 0; from < smallCatalog; from += 5) {
            json::Document doc;
            for (const json::Element &row : rows(rest(catalogQuery, page(from, from + 4, true)), doc))
                paged << idOf(row);
        }
        // Comparing against the known total first keeps two equally short or empty lists from
        // passing as equal.
        QCOMPARE(whole.size(), smallCatalog);
        QCOMPARE(paged, whole);
    }

    // Text bodies go out gzip-compressed to a client that takes it, and read back the same.
    void tableAnswersCompressedWhenAsked() {
        // Naming Accept-Encoding oneself switches off Qt's automatic decompression, so the body
        // and Content-Encoding can be checked as they were sent.
        const auto with = [](const QByteArray &acceptEncoding) {
            Headers headers = page(0, 999, true);
            headers.append({"Accept-Encoding", acceptEncoding});
            return headers;
        };
        const Reply identity = rest(catalogQuery, with("identity"));
        QCOMPARE(identity.status, 200);
        QCOMPARE(identity.header("Content-Encoding"), QByteArray());
        // Expected on the uncompressed answer too, because a cache must know that the body depends
        // on that request header.
        QCOMPARE(identity.header("Vary"), QByteArray("Accept-Encoding"));
        QVERIFY(identity.body.startsWith('['));

        // gzip is listed second and with a lower weight, yet it is the encoding expected, so the
        // server has to read the whole list including the q values.
        const Reply packed = rest(catalogQuery, with("deflate, gzip;q=0.8"));
        QCOMPARE(packed.status, 200);
        QCOMPARE(packed.header("Content-Encoding"), QByteArray("gzip"));
        // The two bytes that open every gzip stream, which shows that the body itself is packed
        // and not just labelled so.
        QVERIFY(packed.body.startsWith("\x1f\x8b"));
        QVERIFY(packed.body.size() < identity.body.size() / 2);
        // A weight of zero means that the client refuses the encoding, so merely finding the word
        // gzip in the header is not enough.
        QCOMPARE(rest(catalogQuery, with("gzip;q=0")).header("Content-Encoding"), QByteArray());

        // The network stack asks for compression by itself and undoes it: the same rows.
        const Reply decoded = rest(catalogQuery, page(0, 999, true));
        QCOMPARE(decoded.status, 200);
        QCOMPARE(decoded.body, identity.body);
    }

    // --latency holds back each answer of the table, and only those.
    void latencyHoldsBackTheTableAnswers() {
        // Serves as both bounds: the table answer must take at least this long and the root page
        // less, so the value has to be well above the time of an ordinary local request.
        constexpr int latencyMs = 1200;
        DemoVaultProcess slow({QStringLiteral("--tracks"), QString::number(smallCatalog),
                               QStringLiteral("--latency"), QString::number(latencyMs)});
        QVERIFY2(slow.isRunning(), qPrintable(slow.error()));
        // Started after the process is known to run, so its start-up time does not count towards
        // the delay.
        QElapsedTimer timer;
        timer.start();
        // Calls get() directly because rest() would ask the shared server, which was started
        // without a delay.
        const Reply table = get(slow.restBase() + lyricIdQuery, page(0, 999, true));
        QCOMPARE(table.status, 200);
        QVERIFY2(timer.elapsed() >= latencyMs, qPrintable(QString::number(timer.elapsed())));
        timer.restart();
        const Reply root = get(slow.baseUrl());
        QCOMPARE(root.status, 200);
        QVERIFY2(timer.elapsed() < latencyMs, qPrintable(QString::number(timer.elapsed())));
    }

    void detailsOfOneTrack() {
        const Reply found = rest(detailsQuery.arg(m_shortId), keyHeaders());
        QCOMPARE(found.status, 200);
        // One row starting at offset 0, with a star because no count was asked for.
        QCOMPARE(found.header("Content-Range"), QByteArray("0-0/*"));
        json::Document doc;
        const QList<json::Element> list = rows(found, doc);
        QCOMPARE(list.size(), 1);
        QCOMPARE(idOf(list[0]), m_shortId);
        for (const char *name : {"lyrics", "source_metadata", "era", "source_category", "created_at"})
            QVERIFY2(json::field(list[0].get_object(), name), name);

        // An id outside the catalog is answered with 200 and an empty array, as a filter without
        // matches and not as 404.
        const Reply missing = rest(detailsQuery.arg(m_shortId + 100000), keyHeaders());
        QCOMPARE(missing.status, 200);
        QCOMPARE(missing.body, QByteArray("[]"));
    }

    // The lyric-id query names exactly the tracks whose details carry non-empty lyrics.
    void lyricIdsMatchTheDetails() {
        // The catalog list stays in use while the details are fetched, so it needs a document of
        // its own that no later call to rows() overwrites.
        json::Document idsDoc, catalogDoc;
        QSet<qint64> withLyrics;
        for (const json::Element &row : rows(rest(lyricIdQuery, page(0, 999, true)), idsDoc))
            withLyrics << idOf(row);
        const QList<json::Element> catalog = rows(rest(catalogQuery, page(0, 999, true)), catalogDoc);
        QCOMPARE(catalog.size(), smallCatalog);
        for (const json::Element &row : catalog) {
            const qint64 id = idOf(row);
            json::Document doc;
            const QList<json::Element> detail = rows(rest(detailsQuery.arg(id), keyHeaders()), doc);
            QCOMPARE(detail.size(), 1);
            const auto lyrics = json::stringField(detail[0].get_object(), "lyrics");
            // Works in both directions: an id with null or empty lyrics must not be in the set,
            // and one with text must be.
            QVERIFY2(withLyrics.contains(id) == (lyrics && !lyrics->isEmpty()),
                     qPrintable(QString::number(id)));
        }
    }

    // Compares the file header field by field with what the catalog says about the track's length.
    void audioIsAValidWave() {
        const Reply whole = get(m_vault->mediaBase() + QStringLiteral("songs/tracks/%1.wav").arg(m_shortId));
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.header("Accept-Ranges"), QByteArray("bytes"));
        const QByteArray &b = whole.body;
        // 22050 samples per second, one channel, two bytes each. For 8 seconds that is 352800
        // bytes of sound and, with the 44-byte header, a file of 352844.
        const qint64 dataBytes = m_shortSeconds * 22050 * 2;
        QCOMPARE(b.size(), 44 + dataBytes);
        QCOMPARE(whole.header("Content-Length").toLongLong(), b.size());
        // WAVE stores its numbers little-endian; the reads below convert them, so the checks hold
        // on a host of either byte order.
        const uchar *p = reinterpret_cast<const uchar *>(b.constData());
        QCOMPARE(b.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first eight bytes: 352836 for the file of 352844 bytes.
        QCOMPARE(qFromLittleEndian<quint32>(p + 4), quint32(b.size() - 8));
        QCOMPARE(b.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint16>(p + 20), quint16(1));     // PCM
        QCOMPARE(qFromLittleEndian<quint16>(p + 22), quint16(1));     // mono
        QCOMPARE(qFromLittleEndian<quint32>(p + 24), quint32(22050)); // sample rate
        QCOMPARE(qFromLittleEndian<quint32>(p + 28), quint32(44100)); // byte rate
        QCOMPARE(qFromLittleEndian<quint16>(p + 34), quint16(16));    // bits
        QCOMPARE(b.mid(36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(p + 40), quint32(dataBytes));
        // Takes the largest absolute sample after the header. Widening to int before std::abs()
        // matters, as the negation of -32768 does not fit in 16 bits.
        int peak = 0;
        for (qint64 i = 44; i + 1 < b.size(); i += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(p + i))));
        QVERIFY2(peak > 3000, "the track is audible, not silence");
    }

    void audioRanges_data() {
        // Offsets below zero count from the end of the file (-1 is its last byte).
        QTest::addColumn<QString>("range"); // %1 is the file size
        QTest::addColumn<int>("status");
        // For the 416 rows this and the next column are placeholders that audioRanges() does not
        // read.
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("start of the header")
            << QStringLiteral("bytes=0-99") << 206 << qint64(0) << qint64(99);
        // Takes the last four bytes of the 44-byte header and the first two samples, so the server
        // has to join both parts correctly.
        QTest::newRow("across header and samples")
            << QStringLiteral("bytes=40-47") << 206 << qint64(40) << qint64(47);
        // Samples start at even offsets because the header has 44 bytes, so offset 1001 is the
        // second byte of one.
        QTest::newRow("odd start inside a sample")
            << QStringLiteral("bytes=1001-3000") << 206 << qint64(1001) << qint64(3000);
        QTest::newRow("open end") << QStringLiteral("bytes=5000-") << 206 << qint64(5000) << qint64(-1);
        QTest::newRow("suffix") << QStringLiteral("bytes=-10") << 206 << qint64(-10) << qint64(-1);
        // The file size is one more than the last valid offset, so the answer must end at the last
        // byte.
        QTest::newRow("end beyond the file is clipped")
            << QStringLiteral("bytes=100-%1") << 206 << qint64(100) << qint64(-1);
        QTest::newRow("last byte") << QStringLiteral("bytes=-1") << 206 << qint64(-1) << qint64(-1);
        // Unlike the table, where a page may start at the total, a byte range starting at the file
        // size cannot be satisfied.
        QTest::newRow("start at the end") << QStringLiteral("bytes=%1-") << 416 << qint64(0) << qint64(0);
        QTest::newRow("start past the end")
            << QStringLiteral("bytes=%1-99999999") << 416 << qint64(0) << qint64(0);
        // With the end before the start the header counts as invalid, and the whole file is sent
        // with 200.
        QTest::newRow("reversed range is ignored")
            << QStringLiteral("bytes=50-10") << 200 << qint64(0) << qint64(-1);
    }

    // Downloads the whole file first and uses a slice of it as the expected body of the ranged
    // answer.
    void audioRanges() {
        QFETCH(QString, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const QString url = m_vault->mediaBase() + QStringLiteral("songs/tracks/%1.wav").arg(m_shortId);
        const QByteArray whole = get(url).body;
        const qint64 size = whole.size();
        QVERIFY(size > 44);
        // The size is filled in only where the row has a marker, because arg() warns when there is
        // none to replace.
        const QByteArray header = (range.contains(QStringLiteral("%1")) ? range.arg(size) : range).toLatin1();
        const Reply reply = get(url, {{"Range", header}});
        QCOMPARE(reply.status, status);
        // A refused range must still tell the client the real size, so that it can ask again.
        if (status == 416) {
            QCOMPARE(reply.header("Content-Range"), "bytes */" + QByteArray::number(size));
            return;
        }
        // Turns offsets counted from the end into absolute ones. For a file of 352844 bytes, -10
        // and -1 become 352834 and 352843, which is ten bytes.
        const qint64 from = first < 0 ? size + first : first;
        const qint64 to = last < 0 ? size + last : last;
        QCOMPARE(reply.body, whole.mid(from, to - from + 1));
        if (status == 206)
            QCOMPARE(reply.header("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                        QByteArray::number(to) + '/' +
                                                        QByteArray::number(size));
    }

    void rangesJoinIntoTheWholeFile() {
        const QString url = m_vault->mediaBase() + QStringLiteral("songs/tracks/%1.wav").arg(m_shortId);
        const QByteArray whole = get(url).body;
        // Each piece starts where the last one ended and the step then grows from 7 to 32 to 107,
        // giving 0-6, 7-38 and 39-145. The last piece may reach past the end and relies on the
        // server clipping it.
        QByteArray joined;
        // Uneven pieces so boundaries fall inside samples and inside the header.
        for (qint64 from = 0, step = 7; from < whole.size(); from += step, step = step * 3 + 11)
            joined += get(url, {{"Range", "bytes=" + QByteArray::number(from) + '-' +
                                              QByteArray::number(from + step - 1)}})
                          .body;
        // The size is compared first for a readable message; the contents are compared as a plain
        // condition, so a failure does not print audio data.
        QCOMPARE(joined.size(), whole.size());
        QVERIFY(joined == whole);
    }

    void mediaRoutes_data() {
        QTest::addColumn<QString>("path"); // {id}: the short track's id; {cover}: its cover address, encoded
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        // A value of -1 asks for a picture that can be decoded, whatever its width.
        QTest::addColumn<int>("width"); // of the returned picture; 0 to skip

        QTest::newRow("upper-case extension and a query")
            << QStringLiteral("songs/tracks/{id}.WAV?dl=1") << 200 << QByteArray("audio/wav") << 0;
        QTest::newRow("no extension")
            << QStringLiteral("songs/tracks/{id}") << 200 << QByteArray("audio/wav") << 0;
        QTest::newRow("other extension")
            << QStringLiteral("songs/tracks/{id}.mp3") << 404 << QByteArray() << 0;
        // Id 1 has the right form but belongs to no track in this catalog.
        QTest::newRow("unknown track") << QStringLiteral("songs/tracks/1.wav") << 404 << QByteArray() << 0;
        QTest::newRow("cover jpeg") << QStringLiteral("images/covers/{id}.jpg") << 200
                                    << QByteArray("image/jpeg") << 600;
        QTest::newRow("cover png") << QStringLiteral("images/covers/{id}.png") << 200
                                   << QByteArray("image/png") << 600;
        QTest::newRow("playlist cover")
            << QStringLiteral("playlist-covers/{id}.jpg") << 200 << QByteArray("image/jpeg") << 600;
        QTest::newRow("liked songs cover")
            << QStringLiteral("liked-songs/{id}.png") << 200 << QByteArray("image/png") << 600;
        QTest::newRow("cover of an unknown track")
            << QStringLiteral("images/covers/1.jpg") << 404 << QByteArray() << 0;
        QTest::newRow("era cover") << QStringLiteral("images/eras/northbound.jpg") << 200
                                   << QByteArray("image/jpeg") << -1;
        QTest::newRow("unknown era cover")
            << QStringLiteral("images/eras/nowhere.jpg") << 404 << QByteArray() << 0;
        // The picture address travels percent-encoded inside the url parameter; w is the width
        // that the returned picture must have.
        QTest::newRow("proxy resizes")
            << QStringLiteral("_next/image?url={cover}&w=96&q=75") << 200 << QByteArray("image/jpeg") << 96;
        QTest::newRow("proxy without width")
            << QStringLiteral("_next/image?url={cover}&q=75") << 400 << QByteArray() << 0;
        // The address inside names a foreign host, which is refused with 400 before any question
        // of whether the picture exists.
        QTest::newRow("proxy to another host")
            << QStringLiteral(
                   "_next/image?url=http%3A%2F%2Fexample.org%2Fimages%2Fcovers%2F{id}.jpg&w=64&q=75")
            << 400 << QByteArray() << 0;
        // The local host is accepted even without a port, so this request gets as far as looking
        // for the picture and fails with 404.
        QTest::newRow("proxy to a missing picture")
            << QStringLiteral("_next/image?url=http%3A%2F%2F127.0.0.1%2Fimages%2Fcovers%2F1.jpg&w=64&q=75")
            << 404 << QByteArray() << 0;
        QTest::newRow("unknown path") << QStringLiteral("elsewhere/{id}") << 404 << QByteArray() << 0;
    }

    // Fills the markers of one row, requests the path below the server's root and checks status,
    // type and picture.
    void mediaRoutes() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(int, width);
        const QString cover = m_vault->mediaBase() + QStringLiteral("images/covers/%1.jpg").arg(m_shortId);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(cover));
        // Works on a copy because replace() changes the string in place. Named markers are needed
        // here, as arg() would take the %2 of an encoded %2F for one of its own.
        const Reply reply =
            get(m_vault->baseUrl() + QString(path)
                                         .replace(QStringLiteral("{id}"), QString::number(m_shortId))
                                         .replace(QStringLiteral("{cover}"), encoded));
        QCOMPARE(reply.status, status);
        if (!type.isEmpty()) QCOMPARE(reply.header("Content-Type"), type);
        // Decoding the body proves that it is a picture, which the Content-Type alone does not.
        if (width != 0) {
            const QImage image = QImage::fromData(reply.body);
            QVERIFY(!image.isNull());
            if (width > 0) QCOMPARE(image.width(), width);
        }
    }

    // A client that stops reading a long download must not hold up anyone else.
    void stalledDownloadDoesNotBlockOthers() {
        // A bare socket is used so that the request stays separate from the connections of m_nam,
        // which sends the second request.
        QTcpSocket stalled;
        const QUrl base(m_vault->baseUrl());
        stalled.connectToHost(base.host(), quint16(base.port()));
        QVERIFY(stalled.waitForConnected(5000));
        json::Document doc;
        // Any track longer than a minute will do, and the last one in id order is kept. At 44100
        // bytes per second that is more than 2.6 MB of audio.
        qint64 longest = 0;
        for (const json::Element &row : rows(rest(catalogQuery, page(0, 999, true)), doc))
            if (json::int64Field(row.get_object(), "duration_seconds").value_or(0) > 60) longest = idOf(row);
        QVERIFY(longest > 0);
        stalled.write("GET /songs/tracks/" + QByteArray::number(longest) +
                      ".wav HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(stalled.waitForBytesWritten(5000));
        QTRY_VERIFY_WITH_TIMEOUT(stalled.bytesAvailable() > 0, 10000); // the download is under way
        const Reply other = rest(lyricIdQuery, page(0, 999, true));
        QCOMPARE(other.status, 200);
    }

    // The default catalog carries every category, every era and each row shape a normaliser
    // has to survive.
    void defaultCatalogHasEveryShape() {
        // Started without options, so this covers the default catalog and not the small one of the
        // shared server.
        DemoVaultProcess vault;
        QVERIFY2(vault.isRunning(), qPrintable(vault.error()));
        const VaultProfile &profile = VaultProfile::compiled();
        // Neither a range nor a count is asked for, so all rows arrive in one answer with every
        // column.
        const Reply reply = get(vault.restBase() + QStringLiteral("select=*&order=id.asc"), keyHeaders());
        QCOMPARE(reply.status, 200);
        json::Document doc;
        const QList<json::Element> all = rows(reply, doc);
        QCOMPARE(all.size(), 150);

        QSet<QString> categories, eras;
        for (const json::Element &row : all) {
            const json::Object o = row.get_object();
            // The id column is an integer column: no row can carry its id as text.
            QVERIFY2(json::int64Field(o, "id"), qPrintable(QString::number(idOf(row))));
            // Lower-cased because some rows deliberately carry the category in odd letter case.
            categories << json::stringField(o, "source_category").value_or(QString()).toLower();
            // Trimmed and lower-cased to match the keys of eraAliases, whose values are the proper
            // era names. Null, blank and unknown eras are not found there and add nothing.
            const QString era = json::stringField(o, "era").value_or(QString()).trimmed().toLower();
            if (profile.eraAliases.contains(era)) eras << profile.eraAliases.value(era);
        }
        for (const char *c : {"unreleased", "released", "recording_session", "remasters", "miscellaneous"})
            QVERIFY2(categories.contains(QLatin1String(c)), c);
        // Iterating the map yields its values, so an era with several aliases is simply checked
        // more than once.
        for (const QString &era : profile.eraAliases)
            QVERIFY2(eras.contains(era), qPrintable(era));

        using Check = std::function<bool(const json::Object &)>;
        // A missing key, a null and a value that is not a string all become an empty string.
        // Checks that must tell these apart use isNull or the typed json helpers instead.
        auto text = [](const json::Object &o, const char *key) {
            return json::stringField(o, key).value_or(QString());
        };
        // True only when the key is present and holds null; a missing column does not count.
        auto isNull = [](const json::Object &o, const char *key) {
            const auto f = json::field(o, key);
            return f && f->is_null();
        };
        auto meta = [](const json::Object &o) { return json::objectField(o, "source_metadata"); };
        // Sends the row through the program's own lyrics code, so the shapes below are judged by
        // what that code makes of the word timings and not by the raw JSON.
        auto wordFits = [](const json::Object &o) {
            const Detail detail = detailFromRow(o);
            return LRC::attachWords(LRC::parse(detail.lyrics.value_or(QString())), detail.words).fits;
        };
        // Matches two or more time tags at the start of a line with text directly after them:
        // [00:12.50][01:02.50]la matches, [00:12.50]la does not. The multiline option lets the
        // anchor match at each line and not just at the start of the lyrics.
        const QRegularExpression multiTag(QStringLiteral("^(\\[\\d{1,2}:\\d{2}(?:[.:]\\d{1,3})?\\]){2,}\\S"),
                                          QRegularExpression::MultilineOption);
        const QRegularExpression anyTag(QStringLiteral("\\[\\d{1,2}:\\d{2}"));
        // Each entry pairs the name shown on failure with a test for one kind of row. One matching
        // row is enough, and a single row may satisfy several entries.
        const QList<QPair<const char *, Check>> shapes = {
            {"category in odd letter case",
             [&](const json::Object &o) {
                 const QString c = text(o, "source_category");
                 return !c.isEmpty() && c != c.toLower();
             }},
            {"no era", [&](const json::Object &o) { return isNull(o, "era"); }},
            {"blank era",
             [&](const json::Object &o) {
                 // The text must be non-empty before trimming and empty after it, which separates
                 // a blank era from a null one.
                 return !text(o, "era").isEmpty() && text(o, "era").trimmed().isEmpty();
             }},
            {"numbers as text in the metadata",
             [&](const json::Object &o) {
                 // The text helper returns an empty string for a real JSON number, so this holds
                 // only when both values are stored as strings.
                 return meta(o) && !text(*meta(o), "lyricsTimingOffsetMs").isEmpty() &&
                        text(*meta(o), "lyricsTimingEstimated") == QStringLiteral("1");
             }},
            {"number for a title",
             [&](const json::Object &o) { return json::int64Field(o, "title").has_value(); }},
            {"credit with line breaks",
             [&](const json::Object &o) { return text(o, "producers").contains(QLatin1Char('\n')); }},
            {"date list with a label",
             [&](const json::Object &o) { return text(o, "record_dates").contains(QStringLiteral(":\n")); }},
            {"alternative titles with a null",
             [&](const json::Object &o) {
                 const auto m = meta(o);
                 const auto a = m ? json::arrayField(*m, "alternateTitles") : std::nullopt;
                 if (a)
                     for (json::Element e : *a)
                         if (e.is_null()) return true;
                 return false;
             }},
            {"subcategory Stem",
             [&](const json::Object &o) {
                 return meta(o) && text(*meta(o), "subcategory") == QStringLiteral("Stem");
             }},
            {"blocked word",
             [&](const json::Object &o) {
                 for (const char *key : {"title", "author", "song_path"})
                     if (text(o, key).contains(profile.blockedWord, Qt::CaseInsensitive)) return true;
                 return false;
             }},
            {"almost every column null",
             [&](const json::Object &o) {
                 // Counts the null columns of the full row, which is why the query above selects
                 // every column.
                 int nulls = 0;
                 for (auto field : o)
                     nulls += field.value.is_null() ? 1 : 0;
                 return nulls >= 20;
             }},
            {"song path with a query",
             [&](const json::Object &o) { return text(o, "song_path").contains(QLatin1Char('?')); }},
            {"song path with leading slashes",
             [&](const json::Object &o) { return text(o, "song_path").startsWith(QStringLiteral("//")); }},
            {"full image address",
             [&](const json::Object &o) {
                 return text(o, "image_path").startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
             }},
            {"timed line with several time tags",
             [&](const json::Object &o) { return multiTag.match(text(o, "lyrics")).hasMatch(); }},
            {"untimed lyrics",
             [&](const json::Object &o) {
                 return !text(o, "lyrics").isEmpty() && !anyTag.match(text(o, "lyrics")).hasMatch();
             }},
            {"empty lyrics",
             [&](const json::Object &o) { return json::stringField(o, "lyrics") == QString(); }},
            {"estimated timing",
             [&](const json::Object &o) {
                 return meta(o) && json::field(*meta(o), "lyricsTimingEstimated");
             }},
            // What the word timings make of the lines they come with.
            {"word timings that spell every line they time", [&](const json::Object &o) {
                 // Needs at least one matched line as well as no mismatch, so a row without any
                 // word timings does not qualify.
                 const QList<LRC::WordFit> fits = wordFits(o);
                 return fits.contains(LRC::WordFit::Matched) && !fits.contains(LRC::WordFit::Mismatched);
             }},
            {"word timings with a line sung otherwise than written", [&](const json::Object &o) {
                 const QList<LRC::WordFit> fits = wordFits(o);
                 return fits.contains(LRC::WordFit::Matched) && fits.contains(LRC::WordFit::Mismatched);
             }},
            {"an untimed text its word timings time",
             [&](const json::Object &o) { return wordFits(o).contains(LRC::WordFit::BuiltFromWords); }},
            {"word timing inside the audio",
             [&](const json::Object &o) {
                 const auto m = meta(o);
                 const auto timing = m ? json::objectField(*m, "lyricsWordTiming") : std::nullopt;
                 const auto words = timing ? json::arrayField(*timing, "words") : std::nullopt;
                 const auto seconds = json::int64Field(o, "duration_seconds");
                 // The order matters: words can only be set when timing is, so timing is
                 // dereferenced only after words has been checked.
                 if (!words || words->size() == 0 || !seconds || !json::int64Field(*timing, "version"))
                     return false;
                 // Word starts may not go backwards, and each word must end no earlier than it
                 // starts and within the track. Overlap is allowed: a word from 1.0 to 2.0 may be
                 // followed by one starting at 1.5.
                 double previous = 0;
                 for (json::Element w : *words) {
                     const auto s = json::doubleField(w.get_object(), "s");
                     const auto e = json::doubleField(w.get_object(), "e");
                     if (!s || !e || *s < previous || *e < *s || *e > double(*seconds) ||
                         text(w.get_object(), "text").isEmpty())
                         return false;
                     previous = *s;
                 }
                 return true;
             }},
        };
        for (const auto &[name, check] : shapes) {
            bool found = false;
            // Once a row has matched, the check is not called again for the remaining rows.
            for (const json::Element &row : all)
                found = found || check(row.get_object());
            QVERIFY2(found, name);
        }
    }

    // Ends the shared server while the test object still exists, and runs after failed tests too.
    void cleanupTestCase() { m_vault.reset(); }
};

// Runs with a QCoreApplication, so no display is needed; decoding with QImage works without one.
// The moc output is included below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestDemoVault)
#include "test_demovault.moc"
