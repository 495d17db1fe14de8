/*
 * Checks how Secrets divides values between a secret store and a JSON fallback file, first with an
 * in-memory fake store and then with the session's Secret Service. A write goes to the store; what
 * the store refuses waits in the file, where an empty string stands for a removal. A read lets a
 * file entry win over the store, since the entry is the later change. The next write the store
 * takes, or settle(), moves waiting entries over and leaves an empty object in the file. The steps
 * inside a test build on each other, so their order matters.
 */
#include "fakes/fakesecretstore.h"
#include "library/secrets.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/secretstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

namespace {

// Serves both as the account in the store and as the key in the fallback file. The JSON literals
// in the tests spell it out, so they must change along with it.
const QString kName = QStringLiteral("discord.token");

// Gives -1 when stat fails, so an absent file can never pass for one with mode 0600. The mask
// drops the file type: a regular file's 0100600 becomes 0600.
int fileMode(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

// The fallback file as a map; nothing when it is missing or not an object of strings.
std::optional<QMap<QString, QString>> fallbackEntries(const QString &folder) {
    // No file gives nullopt while a file holding {} gives an empty map. Tests that compare with
    // Entries() rely on this difference to prove that the file was really written.
    const auto bytes = files::read(Secrets::fallbackPath(folder));
    if (!bytes) return std::nullopt;
    const auto doc = json::parse(*bytes);
    if (!doc || !doc->root.is_object()) return std::nullopt;
    QMap<QString, QString> map;
    for (const auto field : json::Object(doc->root)) {
        std::string_view value;
        // A single value that is not a string fails the whole map. This is stricter than
        // readSecret, which skips such a neighbour, so a malformed file written by Secrets cannot
        // go unnoticed here.
        if (field.value.get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
        map.insert(json::toQString(field.key), json::toQString(value));
    }
    return map;
}

using Entries = QMap<QString, QString>;

} // namespace

// Each test makes its own scratch folder and store, so the tests can run in any order or alone.
class TestSecrets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // storeData matters only when store is 1. An expected QString() also matches an empty string,
    // so these rows do not tell a value that is absent from one that is empty.
    void readPrefersStoreThenFile_data() {
        QTest::addColumn<int>("store"); // 0 no item, 1 item, 2 refusing store
        QTest::addColumn<QByteArray>("storeData");
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<QString>("expected");

        const QByteArray withOld = "{\"discord.token\":\"old\",\"lastfm.secret\":\"s\"}";
        // A readable file without an entry for the name, so the answer has to come from the store.
        const QByteArray withoutName = "{\"lastfm.secret\":\"s\"}";
        // The file holds only what the store refused, so its entry is the newer value.
        QTest::newRow("file entry wins over an older store value")
            << 1 << QByteArray("stale") << withOld << QStringLiteral("old");
        // The entry must end the search although it is empty. Treating it like an absent one would
        // fall through to the store and return "stale", a value already cleared.
        QTest::newRow("empty file entry is a removal the store has not taken")
            << 1 << QByteArray("stale") << QByteArray("{\"discord.token\":\"\"}") << QString();
        QTest::newRow("store value without a file entry")
            << 1 << QByteArray("new") << withoutName << QStringLiteral("new");
        QTest::newRow("empty store value is still a value") << 1 << QByteArray() << withoutName << QString();
        // The two bytes c3 a9 become one QString unit and the four bytes f0 9f 94 91 become a
        // surrogate pair, so both lengths of sequence are decoded. The \xa9 escape ends before the
        // y because y is not a hex digit.
        QTest::newRow("utf-8 store value") << 1 << QByteArray("k\xc3\xa9y \xf0\x9f\x94\x91") << withoutName
                                           << QStringLiteral("k\u00e9y \U0001F511");
        // The bytes ff and fe occur nowhere in valid UTF-8. The read has to give nothing rather
        // than a string of replacement characters.
        QTest::newRow("invalid utf-8 in store counts as missing")
            << 1 << QByteArray("\xff\xfe") << withoutName << QString();
        QTest::newRow("no item: file entry") << 0 << QByteArray() << withOld << QStringLiteral("old");
        QTest::newRow("refusing store: file entry") << 2 << QByteArray() << withOld << QStringLiteral("old");
        QTest::newRow("no item, no file") << 0 << QByteArray() << QByteArray() << QString();
        QTest::newRow("no entry for the name")
            << 0 << QByteArray() << QByteArray("{\"lastfm.secret\":\"s\"}") << QString();
        // The object is cut off after the colon and the store refuses too, so no source is left
        // and the read must come back empty instead of failing.
        QTest::newRow("undecodable file")
            << 2 << QByteArray() << QByteArray("{\"discord.token\":") << QString();
        QTest::newRow("file is not an object") << 2 << QByteArray() << QByteArray("[\"old\"]") << QString();
        // The number is not turned into the text "5"; the entry counts as absent.
        QTest::newRow("non-string entry")
            << 2 << QByteArray() << QByteArray("{\"discord.token\":5}") << QString();
        // Only the null entry is dropped. Rejecting the whole file for it would lose a good token
        // that the store does not have.
        QTest::newRow("non-string neighbour is skipped")
            << 2 << QByteArray() << QByteArray("{\"lastfm.secret\":null,\"discord.token\":\"old\"}")
            << QStringLiteral("old");
    }

    void readPrefersStoreThenFile() {
        QFETCH(int, store);
        QFETCH(QByteArray, storeData);
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        if (!file.isEmpty()) QVERIFY(files::writeAtomically(Secrets::fallbackPath(dir.path()), file));
        FakeSecretStore fake;
        if (store == 1) fake.items.insert({Secrets::service(), kName}, storeData);
        // Items are seeded directly in the fake, so refusal affects only the calls that Secrets
        // makes.
        fake.refuseAll = store == 2;
        const Secrets secrets(fake, dir.path());
        const QString value = secrets.readSecret(kName);
        QCOMPARE(value, expected);
        // Reading never writes.
        QCOMPARE(files::read(Secrets::fallbackPath(dir.path())).value_or(QByteArray()), file);
    }

    void writeThenClearLeavesNothingBehind() {
        QTemporaryDir dir;
        FakeSecretStore fake;
        // filePath only builds the path, so the data folder does not exist yet and the first write
        // has to create it.
        const Secrets secrets(fake, dir.filePath(QStringLiteral("data")));
        const QString folder = dir.filePath(QStringLiteral("data"));

        secrets.writeSecret(kName, QStringLiteral("t0ken"));
        // The service name is written out instead of calling Secrets::service(), so changing it
        // fails here. Items already stored under the old name would no longer be found.
        QCOMPARE(fake.items.value({QStringLiteral("com.aurelin.app"), kName}), QByteArray("t0ken"));
        QCOMPARE(fallbackEntries(folder), std::optional<Entries>(Entries())); // written even when empty
        QCOMPARE(secrets.readSecret(kName), QStringLiteral("t0ken"));

        // An empty value asks for removal: the item must disappear from the store, not stay there
        // with no bytes.
        secrets.writeSecret(kName, QString());
        QVERIFY(fake.items.isEmpty());
        QCOMPARE(fake.adds, 1); // clearing only deletes
        QCOMPARE(fallbackEntries(folder), std::optional<Entries>(Entries()));
        QCOMPARE(secrets.readSecret(kName), QString());
    }

    void refusedWriteLivesInFileUntilStoreTakesIt() {
        QTemporaryDir dir;
        FakeSecretStore fake;
        fake.items.insert({Secrets::service(), kName}, "stale");
        // With refuseAdds the store still takes removals, so the stale item can go while the new
        // value has to wait in the file. refuseAll turns removals away as well.
        fake.refuseAdds = true;
        const Secrets secrets(fake, dir.path());

        secrets.writeSecret(QStringLiteral("lastfm.session"), QStringLiteral("sess"));
        // The second refused write must merge with the file. Writing only its own entry would lose
        // the session that is waiting there.
        secrets.writeSecret(kName, QStringLiteral("fresh"));
        QVERIFY(fake.items.isEmpty()); // the old item is deleted before the add is tried
        const Entries both{{kName, QStringLiteral("fresh")},
                           {QStringLiteral("lastfm.session"), QStringLiteral("sess")}};
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(both));
        QCOMPARE(secrets.readSecret(kName), QStringLiteral("fresh"));

        // The store answers again: the write lands there and takes what waited along.
        fake.refuseAdds = false;
        QVERIFY(secrets.writeSecret(kName, QStringLiteral("fresher")));
        QCOMPARE(fake.items.value({Secrets::service(), kName}), QByteArray("fresher"));
        QCOMPARE(fake.items.value({Secrets::service(), QStringLiteral("lastfm.session")}), QByteArray("sess"));
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries()));
        QCOMPARE(secrets.readSecret(kName), QStringLiteral("fresher"));

        // Clearing with the store unreachable replaces the file entry with a removal.
        fake.refuseAll = true;
        QVERIFY(!secrets.writeSecret(QStringLiteral("lastfm.session"), QString()));
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries{{QStringLiteral("lastfm.session"), {}}}));
        // The store still holds "sess" at this point; the empty file entry is what hides it.
        QCOMPARE(secrets.readSecret(QStringLiteral("lastfm.session")), QString());
    }

    // A store that refuses a removal or a write never gets to hand back the older value, and the
    // change reaches it at the next contact it answers.
    void refusedChangesNeverBringTheOldValueBack() {
        QTemporaryDir dir;
        FakeSecretStore fake;
        const Secrets secrets(fake, dir.path());
        QVERIFY(secrets.writeSecret(kName, QStringLiteral("old")));

        fake.refuseAll = true;
        QVERIFY(!secrets.writeSecret(kName, QString()));
        fake.refuseAll = false; // the store answers again and still holds the old value
        // The store would now hand out "old", so only the waiting removal keeps the cleared token
        // from returning.
        QCOMPARE(secrets.readSecret(kName), QString());

        fake.refuseAll = true;
        // The new value replaces the waiting removal under the same key, so the file holds one
        // pending change for a name, the latest.
        QVERIFY(!secrets.writeSecret(kName, QStringLiteral("new")));
        fake.refuseAll = false;
        QCOMPARE(secrets.readSecret(kName), QStringLiteral("new"));
        // Reading does not push waiting entries, even when the store would answer. The old item
        // stays until a write or settle().
        QCOMPARE(fake.items.value({Secrets::service(), kName}), QByteArray("old"));

        QVERIFY(secrets.settle());
        QCOMPARE(fake.items.value({Secrets::service(), kName}), QByteArray("new"));
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries()));

        // A removal left waiting is finished by the next write the store takes.
        fake.refuseAll = true;
        QVERIFY(!secrets.writeSecret(kName, QString()));
        // A refused settle() reports false and has to leave the removal in the file, or the later
        // write would have nothing to finish.
        QVERIFY(!secrets.settle());
        fake.refuseAll = false;
        QVERIFY(secrets.writeSecret(QStringLiteral("lastfm.session"), QStringLiteral("s")));
        QVERIFY(!fake.items.contains({Secrets::service(), kName}));
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries()));
        QCOMPARE(secrets.readSecret(kName), QString());
    }

    void fallbackFileIsOwnerOnlyAndRewrittenEveryTime() {
        QTemporaryDir dir;
        const QString path = Secrets::fallbackPath(dir.path());
        QVERIFY(files::writeAtomically(path, "{\"lastfm.secret\":\"s\"}"));
        // Loosened by hand, so the test starts from 0644 whatever mode writeAtomically and the
        // umask produced.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        FakeSecretStore fake;
        const Secrets secrets(fake, dir.path());

        // A successful write of another name still rewrites the file, and tightens its mode;
        // what waited in it goes to the store on the way.
        secrets.writeSecret(kName, QStringLiteral("t"));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries()));
        QCOMPARE(fake.items.value({Secrets::service(), QStringLiteral("lastfm.secret")}), QByteArray("s"));

        // With the file gone, the next write creates it, which checks the mode of a new file and
        // not just the tightening of an existing one. The refused add makes sure it holds a
        // secret.
        QVERIFY(QFile::remove(path));
        fake.refuseAdds = true;
        secrets.writeSecret(kName, QStringLiteral("t"));
        QCOMPARE(fileMode(path), 0600);
        // Hidden files are listed too, so a temporary file left by the atomic write would show up,
        // possibly with a copy of the secret in it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("secrets.json")});
    }

    void undecodableFileIsSetAsideNotDestroyed() {
        QTemporaryDir dir;
        const QString path = Secrets::fallbackPath(dir.path());
        // The closing brace is absent, so the text does not parse, though a person could still
        // recover the value from it.
        const QByteArray broken = "{\"lastfm.secret\":\"only copy\"";
        QVERIFY(files::writeAtomically(path, broken));
        FakeSecretStore fake;
        fake.refuseAdds = true;
        // A temporary object is enough, because what the checks look at lives in the store and the
        // folder.
        Secrets(fake, dir.path()).writeSecret(kName, QStringLiteral("t"));

        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries{{kName, QStringLiteral("t")}}));
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("secrets.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(files::read(QDir(dir.path()).filePath(aside.first())), std::optional<QByteArray>(broken));
    }

    void unwritableFolderIsIgnored() {
        QTemporaryDir dir;
        // A regular file stands where the folder should be. Creating anything below it fails even
        // for root, whom permission bits would not stop.
        const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
        QVERIFY(files::writeAtomically(notAFolder, "x"));
        FakeSecretStore fake;
        fake.refuseAdds = true;
        const Secrets secrets(fake, notAFolder);
        secrets.writeSecret(kName, QStringLiteral("t")); // nowhere to put it; must not throw or crash
        QCOMPARE(secrets.readSecret(kName), QString());
        QCOMPARE(files::read(notAFolder), std::optional<QByteArray>("x"));
    }

    // Against the session's Secret Service (scripts/test starts an unlocked scratch keyring).
    void keyringRoundTrip() {
        SecretServiceStore store;
        // A random account keeps the test away from real items of the same service and from other
        // runs on the same keyring.
        const QString name = QStringLiteral("test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A keyring that reads but cannot take a write (locked, no prompt possible) is no use here.
        if (store.add(Secrets::service(), name, "probe") != SecretStatus::Ok)
            QSKIP("no unlocked Secret Service on the session bus; scripts/test runs this inside one");
        QCOMPARE(store.remove(Secrets::service(), name), SecretStatus::Ok);
        // Removing an item twice must report NotFound, not a refusal, so that an item already gone
        // can be told from a store that did not answer.
        QCOMPARE(store.remove(Secrets::service(), name), SecretStatus::NotFound);
        QCOMPARE(store.lookup(Secrets::service(), name).status, SecretStatus::NotFound);

        QTemporaryDir dir;
        const Secrets secrets(store, dir.path());
        const QString first = QStringLiteral("first k\u00e9y \U0001F511");
        secrets.writeSecret(name, first);
        const SecretLookup item = store.lookup(Secrets::service(), name);
        QCOMPARE(item.status, SecretStatus::Ok);
        QCOMPARE(item.data, first.toUtf8());
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries()));
        QCOMPARE(secrets.readSecret(name), first);

        secrets.writeSecret(name, QStringLiteral("second"));
        QCOMPARE(secrets.readSecret(name), QStringLiteral("second"));
        // Another service's item of the same account is a different secret.
        QCOMPARE(store.lookup(QStringLiteral("com.aurelin.other"), name).status, SecretStatus::NotFound);

        // The file holds what the keyring refused last, so its entry is the newer value.
        QVERIFY(files::writeAtomically(Secrets::fallbackPath(dir.path()),
                                       "{\"" + name.toUtf8() + "\":\"from file\"}"));
        // The keyring still holds "second" here, so this shows the file's precedence over a real
        // store.
        QCOMPARE(secrets.readSecret(name), QStringLiteral("from file"));

        // Clearing has to reach both places: if the keyring item or the file entry stayed, the
        // last read would return "second" or "from file". It also leaves the session's keyring
        // without the test item.
        secrets.writeSecret(name, QString());
        QCOMPARE(store.lookup(Secrets::service(), name).status, SecretStatus::NotFound);
        QCOMPARE(fallbackEntries(dir.path()), std::optional<Entries>(Entries()));
        QCOMPARE(secrets.readSecret(name), QString());
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc include has to follow
// the class, because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
