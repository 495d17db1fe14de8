/*
 * Parses small and multi-megabyte texts, reads them back through the typed field helpers and
 * json::Writer, and writes, reads and moves real files in temporary folders. Parsing is tried
 * along two routes, a QByteArrayView without spare room and a QByteArray prepared with
 * json::reservePadding, and both must give the same document or the same failure. A failed parse
 * returns nothing and leaves an error text starting with "invalid json", which the tests match by
 * that prefix alone. The tests share no state, so they can run in any order or alone.
 */
#include "platform/files.h"
#include "platform/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typedReadsKeepTypesApart()
    {
        const auto doc = json::parse(QByteArrayLiteral("{\"s\":\"x\",\"i\":9007199254740993,\"d\":1.5,\"b\":true,\"n\":null,\"a\":[1],\"o\":{}}"));
        QVERIFY(doc);
        json::Object o = doc->root.get_object();
        QCOMPARE(json::stringField(o, "s"), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(json::int64Field(o, "i"), std::optional<qint64>(9007199254740993LL)); // exact beyond 2^53
        QCOMPARE(json::int64Field(o, "d"), std::nullopt);
        // Reading an integer as a double is allowed and may round: 9007199254740993 is 2^53 + 1,
        // which a double cannot hold, so the even neighbour 2^53 comes back.
        QCOMPARE(json::doubleField(o, "i"), std::optional<double>(9007199254740992.0));
        QCOMPARE(json::boolField(o, "b"), std::optional<bool>(true));
        // A null value and a missing key look the same to the caller: both give nullopt.
        QCOMPARE(json::stringField(o, "n"), std::nullopt);
        QCOMPARE(json::boolField(o, "missing"), std::nullopt);
        QVERIFY(json::arrayField(o, "a"));
        QVERIFY(!json::arrayField(o, "o"));
        QVERIFY(json::objectField(o, "o"));
    }

    void badInputIsAnError()
    {
        for (const char *text : {"", "{", "[1,]", "\"\xff\"", "{\"a\":1}}"}) {
            QString error;
            QVERIFY2(!json::parse(QByteArrayView(text), &error), text);
            QVERIFY(error.startsWith(QStringLiteral("invalid json")));
        }
    }

    void outOfRangeNumbersReadAsZeroWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("read"); // written back; empty: an error either way
        QTest::addColumn<bool>("strictReads");
        QTest::newRow("integer past 64 bits")
            << QByteArray("{\"d\":123456789012345678901234567890,\"k\":7}") << QByteArray("{\"d\":0,\"k\":7}")
            << false;
        // 0.001e400 is 1e397 and still too large, so the value decides and not the look of the
        // exponent; 1.5e308 lies below the largest double, about 1.8e308, and is kept.
        QTest::newRow("doubles past the largest, both signs, nested")
            << QByteArray("[1e400,{\"m\":[-1E+400,0.001e400]},1.5e308]")
            << QByteArray("[0,{\"m\":[0,0]},1.5e308]") << false;
        // The limits are 2^64 - 1 upwards and -2^63 downwards: each is kept, and the number one
        // step beyond it reads as 0.
        QTest::newRow("edges of the integer ranges")
            << QByteArray("[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]")
            << QByteArray("[18446744073709551615,0,-9223372036854775808,0]") << false;
        // A number too small for a double rounds to zero inside the parser and stays a double,
        // hence "0.0" where a replaced number is written as "0".
        QTest::newRow("underflow was never an error") << QByteArray("[1e-400,5]") << QByteArray("[0.0,5]") << true;
        // The escaped quote would end the string early for a search that ignores backslashes, and
        // the digits after it would then be taken for a number.
        QTest::newRow("look-alikes in text and keys untouched")
            << QByteArray("{\"1e400\":\"\\\"99999999999999999999\",\"n\":1e400}")
            << QByteArray("{\"1e400\":\"\\\"99999999999999999999\",\"n\":0}") << false;
        // Zeroing 1e400 must not hide the other mistake in the text: JSON allows no leading zero,
        // so 01 still fails the whole parse.
        QTest::newRow("malformed number stays an error") << QByteArray("[1e400,01]") << QByteArray() << false;
        QTest::newRow("broken text stays an error") << QByteArray("[1e400,") << QByteArray() << false;
    }
    void outOfRangeNumbersReadAsZeroWhenAsked()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, read);
        QFETCH(bool, strictReads);
        QString error;
        QCOMPARE(json::parse(QByteArrayView(text), &error).has_value(), strictReads);

        QByteArray padded = text;
        json::reservePadding(padded);
        for (const auto &doc : {json::parse(QByteArrayView(text), &error, json::OutOfRange::Zero),
                                json::parse(padded, &error, json::OutOfRange::Zero)}) {
            if (read.isEmpty()) {
                QVERIFY(!doc);
                QVERIFY(error.startsWith(QStringLiteral("invalid json")));
                continue;
            }
            QVERIFY(doc);
            QCOMPARE(json::Writer().element(doc->root).bytes(), read);
        }
        QCOMPARE(padded, text); // the caller's bytes are never mended in place
    }

    // The spare room must lie after the text: bytes cut from the front keep room before it,
    // which would have the parser read past the block.
    void paddingCountsOnlyTheRoomAfterTheText() {
        const QByteArray text("{\"a\":[1,2,3]}");
        QByteArray exact(text.constData(), text.size());
        QVERIFY(!json::hasPadding(exact));
        QByteArray reserved = text;
        json::reservePadding(reserved);
        QVERIFY(json::hasPadding(reserved));
        QByteArray cut(200, ' ');
        cut.append(text);
        // squeeze drops the spare room at the end, then remove takes the 200 spaces off the front
        // by moving the start of the data, so the free bytes end up before the text.
        cut.squeeze();
        cut.remove(0, 200);
        QCOMPARE(cut, text);
        QVERIFY(cut.capacity() - cut.size() >= json::padding); // the room is all before the text
        QVERIFY(!json::hasPadding(cut));
        QVERIFY(json::parse(cut));
    }

    // Large files are parsed where they lie once they have the parser's spare room; the result
    // must be the same as with a copy, for good and bad input alike.
    void paddedBytesParseInPlace()
    {
        QByteArray bytes("{\"a\":[1,2,3],\"s\":\"x\"}");
        json::reservePadding(bytes);
        QVERIFY(bytes.capacity() - bytes.size() >= 64);
        const auto doc = json::parse(bytes);
        QVERIFY(doc);
        json::Object o = doc->root.get_object();
        QCOMPARE(json::arrayField(o, "a")->size(), size_t(3));
        QCOMPARE(json::stringField(o, "s"), std::optional<QString>(QStringLiteral("x")));
        for (QByteArray bad : {QByteArray("{\"a\":[1,2,"), QByteArray()}) {
            json::reservePadding(bad);
            QString error;
            QVERIFY(!json::parse(bad, &error));
            QVERIFY(error.startsWith(QStringLiteral("invalid json")));
        }
    }

    void writerRoundTripsEveryKind()
    {
        // The comparison is byte for byte, so it also fixes the unescaped accented letter, the
        // escaped quote and the largest unsigned 64-bit integer, which a detour through double
        // would round.
        const QByteArray source = QByteArrayLiteral("{\"k\":[\"\u00e9\\\"\",-3,2.5,false,null,{\"x\":18446744073709551615}]}");
        const auto doc = json::parse(source);
        QVERIFY(doc);
        json::Writer w;
        w.element(doc->root);
        QCOMPARE(w.bytes(), source);
        json::Writer nan;
        // JSON has no way to write NaN, so the writer puts null and the output can still be
        // parsed.
        nan.startArray().number(std::numeric_limits<double>::quiet_NaN()).endArray();
        QCOMPARE(nan.bytes(), QByteArray("[null]"));
    }

    void atomicWriteReplacesWholeFileAndMoveAsideKeepsBytes()
    {
        QTemporaryDir dir;
        // The folder "nested" does not exist yet; the first write has to create it.
        const QString path = dir.filePath(QStringLiteral("nested/a.json"));
        QVERIFY(files::writeAtomically(path, "one"));
        QVERIFY(files::writeAtomically(path, "two"));
        QCOMPARE(files::read(path), std::optional<QByteArray>("two"));
        // One entry after two writes: no temporary file stays beside the target.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files).size(), 1);
        const auto aside = files::moveAside(path);
        QVERIFY(aside);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(files::read(*aside), std::optional<QByteArray>("two"));
        QCOMPARE(files::moveAside(path), std::nullopt);
        // Nothing can be created under /proc, so the failure has to be reported through the return
        // value.
        QVERIFY(!files::writeAtomically(QStringLiteral("/proc/forbidden/x.json"), "x"));
    }

    // A file comes back whole with the room asked for past its end, whatever its size.
    void readGivesWholeFileWithRoom_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("spare");
        QTest::newRow("empty") << qsizetype(0) << json::padding;
        QTest::newRow("small, no room asked") << qsizetype(17) << qsizetype(0);
        QTest::newRow("small") << qsizetype(17) << json::padding;
        QTest::newRow("several huge pages") << qsizetype(9 << 20) + 123 << json::padding;
    }
    void readGivesWholeFileWithRoom()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, spare);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        QByteArray content(size, Qt::Uninitialized);
        // The letter moves on by 15 places each step (7919 % 26), giving a, p, e, t and so on with
        // a period of 26, so a block of a power of two bytes put in the wrong place would show.
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char('a' + (i * 7919) % 26);
        QVERIFY(files::writeAtomically(path, content));
        const auto bytes = files::read(path, spare);
        QVERIFY(bytes);
        QCOMPARE(bytes->size(), size);
        QVERIFY(*bytes == content);
        QVERIFY(bytes->capacity() - bytes->size() >= spare);
    }
    // Files the system reports as empty (as under /proc) are still read to their end; a missing
    // file gives nothing.
    void readFilesOfNoStatedSizeAndMissingOnes()
    {
        const auto status = files::read(QStringLiteral("/proc/self/status"));
        QVERIFY(status && status->contains("VmRSS"));
        QTemporaryDir dir;
        QCOMPARE(files::read(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    }

    // Documents of several megabytes take the parser's large-input path: the same elements as
    // a small copy of them, in place or copied, and a cut-short one still fails.
    void largeDocumentsParseAlike()
    {
        QByteArray text("[");
        for (int i = 0; text.size() < (6 << 20); ++i)
            text += "{\"id\":" + QByteArray::number(i) + ",\"nm\":\"song \u00e9 " + QByteArray::number(i) + "\"},";
        text += "{\"id\":-1,\"nm\":\"last\"}]";
        QByteArray padded = text;
        json::reservePadding(padded);
        for (const auto &doc : {json::parse(QByteArrayView(text)), json::parse(padded)}) {
            QVERIFY(doc);
            json::Array all = doc->root.get_array();
            QCOMPARE(json::Writer().element(doc->root).bytes(), text);
            json::Object last = all.at(all.size() - 1).get_object();
            QCOMPARE(json::stringField(last, "nm"), std::optional<QString>(QStringLiteral("last")));
        }
        // Only the closing bracket goes, so every element is intact and the error can be found no
        // sooner than at the end.
        QByteArray cut = text.left(text.size() - 1);
        json::reservePadding(cut);
        QString error;
        QVERIFY(!json::parse(cut, &error));
        QVERIFY(error.startsWith(QStringLiteral("invalid json")));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
