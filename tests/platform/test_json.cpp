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
        QCOMPARE(json::doubleField(o, "i"), std::optional<double>(9007199254740992.0));
        QCOMPARE(json::boolField(o, "b"), std::optional<bool>(true));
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
        const QByteArray source = QByteArrayLiteral("{\"k\":[\"\u00e9\\\"\",-3,2.5,false,null,{\"x\":18446744073709551615}]}");
        const auto doc = json::parse(source);
        QVERIFY(doc);
        json::Writer w;
        w.element(doc->root);
        QCOMPARE(w.bytes(), source);
        json::Writer nan;
        nan.startArray().number(std::numeric_limits<double>::quiet_NaN()).endArray();
        QCOMPARE(nan.bytes(), QByteArray("[null]"));
    }

    void atomicWriteReplacesWholeFileAndMoveAsideKeepsBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nested/a.json"));
        QVERIFY(files::writeAtomically(path, "one"));
        QVERIFY(files::writeAtomically(path, "two"));
        QCOMPARE(files::read(path), std::optional<QByteArray>("two"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files).size(), 1);
        const auto aside = files::moveAside(path);
        QVERIFY(aside);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(files::read(*aside), std::optional<QByteArray>("two"));
        QCOMPARE(files::moveAside(path), std::nullopt);
        QVERIFY(!files::writeAtomically(QStringLiteral("/proc/forbidden/x.json"), "x"));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
