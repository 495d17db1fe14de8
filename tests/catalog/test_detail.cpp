/*
 * Feeds small JSON rows, texts and file bytes to the Detail conversions and compares the results
 * with expected values. A row goes through the JSON parser into detailFromRow, and the Detail that
 * comes out must also survive a trip through encodeDetail and decodeDetail. The row reader is
 * lenient and drops bad values, while the file reader rejects a file with a missing or mistyped
 * key, so the two have separate tables. The last tests cover merging saved lyrics and the one-day
 * freshness limit.
 */
#include "catalog/detail.h"

#include <QTest>
#include <functional>

// QFETCH can only read columns whose types are registered with the meta-type system; Detail and
// optional numbers are the two registered here.
Q_DECLARE_METATYPE(Detail)
Q_DECLARE_METATYPE(std::optional<double>)

namespace QTest {
// QCOMPARE prints mismatching values through this specialization. QTest frees the returned string
// with delete[], so it has to be a qstrdup copy: the encoded bytes are a temporary that dies with
// the return statement.
template <> char *toString(const Detail &detail) {
    return qstrdup(encodeDetail(detail).constData());
}
} // namespace QTest

namespace {

// A fixed time keeps results independent of the clock. The half second is exact in binary and
// shows whether fetchedAt keeps its fraction.
constexpr double now = 1'700'000'000.5;

// Test JSON is written with single quotes to stay readable; no value below needs one.
QByteArray jsonText(const char *text) {
    // Only quotes change. A doubled backslash in a C++ literal, as in '\\r\\n', therefore reaches
    // the parser as a JSON escape and becomes a real line break there.
    return QByteArray(text).replace('\'', '"');
}

// Unparsable test text is a mistake in the test and not a case under test, so qFatal ends the
// whole run and names the text.
json::Document parsed(const QByteArray &bytes) {
    auto document = json::parse(bytes);
    if (!document) qFatal("bad test json: %s", bytes.constData());
    return *document;
}

// Starts from a default Detail, so a row demands that whatever its callback doesn't set has stayed
// at its default. That is how dropped values are checked.
Detail expected(qint64 id, const std::function<void(Detail &)> &change = {}) {
    Detail detail;
    detail.id = id;
    detail.fetchedAt = now;
    if (change) change(detail);
    return detail;
}

Detail everyField() {
    Detail d;
    d.id = 42;
    d.lyrics = QStringLiteral("[00:01.00] first\nsecond");
    // The second word has an empty text, which must come back as such and not drop the word.
    d.words = QList<WordTiming>{{0.5, 1.25, QStringLiteral("first")}, {1.25, 2, QString()}};
    d.offsetMs = -120;
    d.estimated = true;
    d.startSec = 0.75;
    d.lyricsSource = QStringLiteral("transcribed");
    d.alt = {QStringLiteral("Other Name"), QStringLiteral("7")};
    d.disp = QStringLiteral("Session");
    d.sub = QStringLiteral("Session_Edit");
    d.prod = QStringLiteral("A \u00b7 B");
    d.eng = QStringLiteral("C");
    d.loc = QStringLiteral("Room 2");
    d.rec = QStringLiteral("Jan 31, 2020");
    d.rel = QStringLiteral("Feb 1, 2020");
    d.prev = QStringLiteral("Mar 2, 2020");
    d.leaked = QStringLiteral("Apr 3, 2020");
    d.leakType = QStringLiteral("group buy");
    d.up = QStringLiteral("keeper");
    d.src = QStringLiteral("hard drive");
    // This is 2^53 + 1, which a double can't hold. Passing it through floating point would give
    // ...992 and fail the round trip.
    d.plays = 9007199254740993LL;
    d.created = QStringLiteral("2024-05-01T10:00:00+00:00");
    d.bitrate = QStringLiteral("320");
    d.instrumental = QStringLiteral("Open Version");
    d.originalName = QStringLiteral("final_final.wav");
    d.editedBy = QStringLiteral("someone");
    d.fetchedAt = 1'700'000'123.25;
    return d;
}

} // namespace

// QTest runs a slot named with the suffix _data first to fill a table, then runs the slot of the
// same name once for each row. Renaming one of a pair without the other breaks the link.
class TestDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromRow_data() {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<Detail>("want");

        QTest::newRow("no columns") << jsonText("{}") << expected(0);
        // Text with leading zeros still gives the id 123. Metadata in an array is ignored along
        // with its contents, and lyrics that aren't text are dropped.
        QTest::newRow("metadata not an object")
            << jsonText("{'id':'00123','source_metadata':[{'lyricsSource':'x'}],'lyrics':7}")
            << expected(123);
        QTest::newRow("metadata null, uploader from row only")
            << jsonText("{'id':1,'source_metadata':null,'uploaded_by':' keeper '}")
            << expected(1, [](Detail &d) { d.up = QStringLiteral("keeper"); });

        // For word timing, presence decides and not usability: the null under the first spelling
        // ends the search, so the good list under the second is never used.
        QTest::newRow("first present word timing is null")
            << jsonText("{'id':2,'source_metadata':{'lyricsWordTiming':null,"
                        "'lyrics_word_timing':{'words':[{'start':1,'end':2,'text':'a'}]}}}")
            << expected(2);
        // Three of the eight entries survive. Halves round away from zero, so 7.125 becomes 7.13
        // and -0.125 becomes -0.13, and '1e1' is read as 10. In the seventh entry the null 'text'
        // is present and so hides 'word', which leaves the text empty.
        QTest::newRow("word times as text, comma and empty skipped, rounded to hundredths")
            << jsonText("{'id':3,'source_metadata':{'lyrics_word_timing':{'words':["
                        "{'start':'12.5','end':' 13\\t','text':'text start'},"
                        "{'start':'12,5','end':14,'text':'comma'},"
                        "{'start':'','end':14,'text':'empty'},"
                        "{'start':true,'end':14,'text':'bool'},"
                        "{'start':15,'text':'no end'},"
                        "'not an object',"
                        "{'s':7.125,'e':7.4567,'text':null,'word':'ignored'},"
                        "{'start':-0.125,'e':'1e1','word':'short keys'}]}}}")
            << expected(3, [](Detail &d) {
                   d.words = QList<WordTiming>{{12.5, 13, QStringLiteral("text start")},
                                               {7.13, 7.46, QString()},
                                               {-0.13, 10, QStringLiteral("short keys")}};
               });
        // Rounding to hundredths scales by 100, and 1e307 times 100 exceeds the double's limit of
        // about 1.8e308. Such a word is dropped alone; its neighbour is kept.
        QTest::newRow("word times too large to round are dropped")
            << jsonText("{'id':3,'source_metadata':{'lyricsWordTiming':{'words':["
                        "{'start':1e307,'end':1e307,'text':'number'},"
                        "{'start':'1.7e308','end':2,'text':'text'},"
                        "{'start':1,'end':-1e307,'text':'end'},"
                        "{'start':1,'end':2,'text':'kept'}]}}}")
            << expected(3, [](Detail &d) { d.words = QList<WordTiming>{{1, 2, QStringLiteral("kept")}}; });
        // When the last entry falls away the field is absent, which differs from holding an empty
        // list.
        QTest::newRow("no usable word gives no list")
            << jsonText("{'id':4,'source_metadata':{'lyricsWordTiming':{'words':[{'start':'x','end':1}]}}}")
            << expected(4);
        QTest::newRow("words not an array")
            << jsonText("{'id':4,'source_metadata':{'lyricsWordTiming':{'words':{}}}}") << expected(4);

        // The offset is cut toward zero: -250.9 gives -250, where rounding down would give -251.
        // The number 1 counts as true.
        QTest::newRow("timing numbers")
            << jsonText("{'id':5,'source_metadata':{'lyricsTimingOffsetMs':-250.9,'lyricsTimingEstimated':1,"
                        "'firstTimedLyricSeconds':4.5}}")
            << expected(5, [](Detail &d) {
                   d.offsetMs = -250;
                   d.estimated = true;
                   d.startSec = 4.5;
               });
        // Each first key is present with the wrong type, so the field keeps its default even
        // though a later spelling holds a good value.
        QTest::newRow("timing mistyped; the first present key decides")
            << jsonText(
                   "{'id':6,'source_metadata':{'lyricsTimingOffsetMs':'300','lyrics_timing_offset_ms':100,"
                   "'lyricsTimingEstimated':'true','lyrics_timing_estimated':true,"
                   "'lyricsStartTimeSeconds':null,'firstTimedLyricSeconds':3}}")
            << expected(6);
        // The true value comes first in the JSON text, yet the result is false: the order in which
        // the keys are looked up counts, not their order in the object.
        QTest::newRow("estimated zero wins over a later true")
            << jsonText(
                   "{'id':6,'source_metadata':{'lyrics_timing_estimated':true,'lyricsTimingEstimated':0}}")
            << expected(6);

        // Text fields follow another rule than timing: the first usable value wins, and a number
        // is usable. 320.5 is taken as text, so 'audioBitrate' isn't reached.
        QTest::newRow("first usable: numbers become text")
            << jsonText("{'id':7,'source_metadata':{'lyricsSource':3,'bitrate':320.5,'audioBitrate':'x'}}")
            << expected(7, [](Detail &d) {
                   d.lyricsSource = QStringLiteral("3");
                   d.bitrate = QStringLiteral("320.5");
               });
        // Empty text, null, arrays and objects are passed over until a later key offers text. The
        // lone false has no successor and leaves its field unset.
        QTest::newRow("first usable: empty text and null fall through")
            << jsonText("{'id':8,'source_metadata':{'lyricsSource':'','lyrics_source':'fan transcription',"
                        "'displayCategory':null,'display_category':[],'subcategoryLabel':'Snippet',"
                        "'subcategory':{},'subCategory':'Session_Edit','originalSongName':false}}")
            << expected(8, [](Detail &d) {
                   d.lyricsSource = QStringLiteral("fan transcription");
                   d.disp = QStringLiteral("Snippet");
                   d.sub = QStringLiteral("Session_Edit");
               });

        // Blank lines at both ends go, including the one holding just a space, and each CR LF pair
        // becomes a single line feed.
        QTest::newRow("windows line ends")
            << jsonText("{'id':9,'lyrics':'\\r\\n \\r\\nline one\\r\\nline two\\r\\n\\r\\n'}")
            << expected(9, [](Detail &d) { d.lyrics = QStringLiteral("line one\nline two"); });
        QTest::newRow("old mac line ends, blank line kept inside")
            << jsonText("{'id':9,'lyrics':'\\r\\rone\\r\\rtwo\\r'}")
            << expected(9, [](Detail &d) { d.lyrics = QStringLiteral("one\n\ntwo"); });
        QTest::newRow("blank lyrics") << jsonText("{'id':9,'lyrics':' \\r\\n\\t'}") << expected(9);

        // Several column rules meet here. Producer lines are trimmed and joined by a middle dot,
        // skipping the blank one. The release column loses its label, the full stop and the
        // repeated date. A numeric engineers column is dropped, though numbers in metadata become
        // text. A blank uploader and an empty title list fall through to their alternatives, while
        // null or empty dates stay absent.
        QTest::newRow("every column")
            << jsonText("{'id':42,'lyrics':'words','weekly_plays':'17','created_at':'2024-05-01',"
                        "'source':'hard drive','producers':'A\\n\\n B','engineers':5,"
                        "'recording_locations':'Room 2','leak_type':'group buy','record_dates':'2020-01-31',"
                        "'release_date':'Released:\\n2020-02-01.\\n2020-02-01','preview_date':null,"
                        "'date_leaked':'','uploaded_by':'  ',"
                        "'source_metadata':{'uploadedBy':'meta keeper','alternateTitles':[],"
                        "'alternate_title':' Other ','instrumental':'Open Version','instrumentals':'',"
                        "'originalFileName':'take.wav','editedBy':'someone'}}")
            << expected(42, [](Detail &d) {
                   d.lyrics = QStringLiteral("words");
                   d.plays = 17;
                   d.created = QStringLiteral("2024-05-01");
                   d.src = QStringLiteral("hard drive");
                   d.prod = QStringLiteral("A \u00b7 B");
                   d.loc = QStringLiteral("Room 2");
                   d.leakType = QStringLiteral("group buy");
                   d.rec = QStringLiteral("Jan 31, 2020");
                   d.rel = QStringLiteral("Feb 1, 2020");
                   d.up = QStringLiteral("meta keeper");
                   d.alt = {QStringLiteral("Other")};
                   d.instrumental = QStringLiteral("Open Version");
                   d.originalName = QStringLiteral("take.wav");
                   d.editedBy = QStringLiteral("someone");
               });
    }

    void fromRow() {
        QFETCH(QByteArray, row);
        QFETCH(Detail, want);
        const json::Document document = parsed(row);
        const Detail detail = detailFromRow(json::Object(document.root), now);
        QCOMPARE(detail, want);
        // Whatever the row held, the detail file written from it reads back.
        QCOMPARE(decodeDetail(encodeDetail(detail)), std::optional(detail));
    }

    void wordTimeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("want");
        // A typed empty optional is needed because the stream operator takes the column type from
        // its argument; a bare std::nullopt would not match the column.
        const std::optional<double> none;
        QTest::newRow("plain") << QStringLiteral("12.5") << std::optional(12.5);
        QTest::newRow("padded with tabs") << QStringLiteral("\t 3 ") << std::optional(3.0);
        QTest::newRow("leading point and sign") << QStringLiteral("-.5") << std::optional(-0.5);
        QTest::newRow("exponent") << QStringLiteral("2.5E+1") << std::optional(25.0);
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("point only") << QStringLiteral(".") << none;
        QTest::newRow("trailing text") << QStringLiteral("12.5s") << none;
        // Spaces and tabs around a number are trimmed, but a line feed makes the text invalid.
        QTest::newRow("line break is not trimmed") << QStringLiteral("12\n") << none;
        QTest::newRow("hex") << QStringLiteral("0x10") << none;
        QTest::newRow("infinity") << QStringLiteral("inf") << none;
        QTest::newRow("overflow") << QStringLiteral("1e999") << none;
        QTest::newRow("exponent without digits") << QStringLiteral("1e") << none;
    }

    void wordTimeText() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, want);
        QCOMPARE(parseWordTime(text), want);
    }

    void fileFormRoundTrips() {
        const Detail full = everyField();
        QCOMPARE(decodeDetail(encodeDetail(full)), std::optional(full));

        // A nearly default Detail pins the exact bytes: unset optional fields are left out, while
        // these six keys are written even at their defaults. The rejection table below relies on
        // the same six being required.
        Detail bare;
        bare.id = 5;
        const QByteArray bytes = encodeDetail(bare);
        QCOMPARE(bytes, QByteArray("{\"id\":5,\"offsetMs\":0,\"estimated\":false,\"alt\":[],\"plays\":0,"
                                   "\"fetchedAt\":0.0}"));
        QCOMPARE(decodeDetail(bytes), std::optional(bare));
    }

    void fileFormRejectsBadFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QList<QByteArray> required = {"\"id\":1",   "\"offsetMs\":0", "\"estimated\":false",
                                            "\"alt\":[]", "\"plays\":0",    "\"fetchedAt\":1"};
        // Each pass copies the full list and removes one key, giving six files that are valid but
        // for a single omission.
        for (qsizetype skip = 0; skip < required.size(); ++skip) {
            QList<QByteArray> kept = required;
            const QByteArray dropped = kept.takeAt(skip);
            QTest::newRow(("without " + dropped).constData()) << "{" + kept.join(',') + "}";
        }
        // The base leaves out id and alt so that a row can supply a bad version of either without
        // a duplicate key.
        const char *base = "'offsetMs':0,'estimated':false,'plays':0,'fetchedAt':1";
        auto with = [&](const char *extra) {
            return jsonText("{") + jsonText(base) + "," + jsonText(extra) + "}";
        };
        // The file form is strict where the row reader is lenient: an id in quotes is accepted
        // from a row but rejects a file.
        QTest::newRow("id as text") << with("'id':'1','alt':[]");
        QTest::newRow("id fractional") << with("'id':1.5,'alt':[]");
        QTest::newRow("title in alt not text") << with("'id':1,'alt':['a',2]");
        QTest::newRow("lyrics as number") << with("'id':1,'alt':[],'lyrics':3");
        QTest::newRow("word without end") << with("'id':1,'alt':[],'words':[{'s':1,'text':'a'}]");
        QTest::newRow("words not a list") << with("'id':1,'alt':[],'words':{}");
        QTest::newRow("startSec as text") << with("'id':1,'alt':[],'startSec':'1'");
        QTest::newRow("not json") << QByteArray("{\"id\":1,");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("empty") << QByteArray();
    }

    void fileFormRejectsBadFiles() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(decodeDetail(bytes), std::nullopt);
    }

    // Null is tolerated for optional keys and means the same as leaving them out. The required
    // keys are all given here with values other than the defaults, so the reader can't pass by
    // returning a default Detail.
    void fileFormReadsNullOptionalsAsAbsent() {
        const auto detail = decodeDetail(jsonText("{'id':1,'offsetMs':2,'estimated':true,'alt':['x'],'plays':"
                                                  "3,'fetchedAt':4,'lyrics':null,'startSec':null}"));
        Detail want;
        want.id = 1;
        want.offsetMs = 2;
        want.estimated = true;
        want.alt = {QStringLiteral("x")};
        want.plays = 3;
        want.fetchedAt = 4;
        QCOMPARE(detail, std::optional(want));
    }

    void savedLyricsReplaceAllSixFields() {
        const Detail archive = everyField();
        DetailLyrics saved;
        saved.lyrics = QStringLiteral("mine");
        saved.offsetMs = 30;
        Detail merged = applySavedLyrics(archive, saved);
        QCOMPARE(merged.lyricFields(), saved); // words, startSec and source gone with the rest
        // Putting the archive's lyric fields back must restore the original, which proves that the
        // merge touched nothing else.
        merged.setLyricFields(archive.lyricFields());
        QCOMPARE(merged, archive);

        // Saved lyrics without text are ignored as a whole. If the offset were merged by itself,
        // 999 would show up in the result.
        DetailLyrics withoutText = archive.lyricFields();
        withoutText.lyrics.reset();
        withoutText.offsetMs = 999;
        QCOMPARE(applySavedLyrics(archive, withoutText), archive);
        QCOMPARE(applySavedLyrics(archive, std::nullopt), archive);
    }

    void freshForADay() {
        Detail detail;
        detail.fetchedAt = 1000;
        // The limit is exclusive: an age of 86399.9 seconds is fresh and 86400 is not.
        QVERIFY(isFresh(detail, 1000 + 86399.9));
        QVERIFY(!isFresh(detail, 1000 + 86400));
        detail.fetchedAt = 0; // built offline
        QVERIFY(!isFresh(detail, now));
    }
};

// Provides main with a QCoreApplication, so no display is needed. The moc include must follow
// because a class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestDetail)
#include "test_detail.moc"
