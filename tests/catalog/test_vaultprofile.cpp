/*
 * Checks the profile data that the rest of the program relies on. It reads the compiled-in profile
 * directly, and tests the loader by copying the demo profile's JSON into a temporary directory,
 * editing the text there and loading that directory. One edit must still load; each edit in the
 * data table must be refused with an error that names the broken field.
 */
#include "catalog/vaultprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestVaultProfile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compiledProfileIsComplete()
    {
        const VaultProfile &p = VaultProfile::compiled();
        QVERIFY(p.restBase.endsWith(QStringLiteral("/rest/v1/songs?")));
        QCOMPARE(p.archiveKey.size(), 169);
        QCOMPARE(p.blockedWord.size(), 6);
        QCOMPARE(p.discordAppId.size(), 19);
        QVERIFY(!p.eraOrder.isEmpty());
        for (const QString &slug : p.eraSlugs)
            QVERIFY2(QFile::exists(p.eraCoverPath(slug)), qPrintable(slug));
        for (const auto &[alias, title] : p.eraCoverAliases)
            QVERIFY2(p.eraOrder.contains(title), qPrintable(title));
        // A slug that would climb out of the covers directory must give an empty path, not a path
        // to some other file.
        QVERIFY(p.eraCoverPath(QStringLiteral("../x")).isEmpty());
    }

    // The Last.fm hosts are optional: a profile without them leaves them to the client.
    void lastfmHostsAreOptional()
    {
        QCOMPARE(VaultProfile::compiled().lastfm.apiRoot, QStringLiteral("https://ws.audioscrobbler.com/2.0/"));
        QTemporaryDir dir;
        QFile source(QStringLiteral(AURELIN_SOURCE_DIR "/profiles/demo/profile.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        const qsizetype start = text.indexOf(QStringLiteral("\"lastfm\": {"));
        QVERIFY(start > 0);
        // The cut ends at the first closing brace after the start, so the demo's block must hold
        // no nested object and must be followed by a comma. Otherwise the remaining text is not
        // valid JSON.
        const qsizetype end = text.indexOf(QLatin1Char('}'), start) + 2; // the block and its comma
        text.remove(start, end - start);
        QFile out(dir.filePath(QStringLiteral("profile.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        // The shipped covers are checked too; the demo's serve.
        QVERIFY(QFile::link(QStringLiteral(AURELIN_SOURCE_DIR "/profiles/demo/covers"), dir.filePath(QStringLiteral("covers"))));
        QString error;
        const auto profile = VaultProfile::load(dir.path(), &error);
        QVERIFY2(profile, qPrintable(error));
        QVERIFY(profile->lastfm.apiRoot.isEmpty());
        QVERIFY(profile->lastfm.approvalPage.isEmpty());
    }

    void malformedProfileNamesTheField_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("field");
        QTest::newRow("missing key") << "\"archiveKey\"" << "\"archiveKeyX\"" << "archiveKey";
        QTest::newRow("rest base suffix") << "rest/v1/songs?" << "rest/v1/songs" << "restBase";
        QTest::newRow("link not a url") << "https://discord.gg/aurelin-demo" << "discord" << "links.communityInvite";
        QTest::newRow("snowflake") << "1311427589036548096" << "13114x7589036548096" << "discordAppId";
        // The index in the expected name counts from zero, so [1] is the second alias pair.
        QTest::newRow("era pair") << "[\n        \"sh\",\n" << "[\n        7,\n" << "eras.aliases[1]";
        QTest::newRow("last.fm host not a url")
            << "https://ws.audioscrobbler.com/2.0/" << "ws.audioscrobbler.com" << "lastfm.apiRoot";
        // The old block's body becomes the value of "x", so the text stays valid JSON and only the
        // type of "lastfm" is wrong.
        QTest::newRow("last.fm block not an object") << "\"lastfm\": {" << "\"lastfm\": 3, \"x\": {" << "lastfm";
        QTest::newRow("bad json") << "{" << "[" << "profile.json";
    }
    void malformedProfileNamesTheField()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, field);
        QTemporaryDir dir;
        QFile source(QStringLiteral(AURELIN_SOURCE_DIR "/profiles/demo/profile.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        QVERIFY2(text.contains(from), qPrintable(from));
        // Only the first match is replaced. For the "bad json" row that is the document's
        // outermost brace.
        text.replace(text.indexOf(from), from.size(), to);
        QFile out(dir.filePath(QStringLiteral("profile.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        QString error;
        QVERIFY(!VaultProfile::load(dir.path(), &error));
        // No covers are linked into this directory, so a failed load alone says little; the field
        // name in the error shows which check stopped it.
        QVERIFY2(error.contains(field), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestVaultProfile)
#include "test_vaultprofile.moc"
