// The real Secret Service client when no answer comes: nothing on the bus, no bus at all, or a
// service that takes calls and never replies. The client's bus is fixed per process, so each
// case runs this executable again with its own environment.

#include "library/secrets.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/secretstore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Handed to the store as its time limit and used again as the yardstick for the measured times, so
// changing it moves both together.
constexpr std::chrono::milliseconds kDeadline = 800ms;
// Room for a slow, instrumented build on a busy machine; still well short of a second wait.
constexpr std::chrono::milliseconds kSlack = 600ms;

const QString kName = QStringLiteral("lastfm.session");
const QString kSecret = QStringLiteral("s3cret-v4lue-7781");

// startPrivateBus puts the scratch folder in place of %1. The own="*" rule is what lets the test
// claim org.freedesktop.secrets on this bus.
const char kBusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// Takes every call and answers none, like a keyring stuck behind a prompt nobody sees.
class SilentService : public QDBusVirtualObject {
public:
    // Read by the parent once the child has exited, to show that the child reached this service
    // and did not fail earlier for another reason.
    std::atomic<int> calls = 0;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override {
        ++calls;
        // True tells Qt that the message has been dealt with. With false, Qt would send an error
        // reply of its own, and the caller would see a quick refusal instead of silence.
        return true;
    }
};

} // namespace

// Runs inside the re-executed child, on whatever bus its environment names.
class RefusalScenario : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Write and read go through one store object, one right after the other, and are timed
    // separately: the write may have to wait out the deadline, the read may not.
    void writeThenRead() {
        const bool timesOut = qEnvironmentVariableIntValue("AURELIN_SECRETS_TIMES_OUT") != 0;
        SecretServiceStore store(kDeadline);
        const Secrets secrets(store, qEnvironmentVariable("AURELIN_SECRETS_DATA"));

        QElapsedTimer clock;
        clock.start();
        secrets.writeSecret(kName, kSecret);
        // restart() returns the time so far and starts again from zero, so the read is not charged
        // for the write.
        const auto writeTook = std::chrono::milliseconds(clock.restart());
        const QString back = secrets.readSecret(kName);
        const auto readTook = std::chrono::milliseconds(clock.elapsed());

        // Not QCOMPARE, which prints both strings when it fails: the parent rejects output that
        // holds the secret.
        QVERIFY(back == kSecret);
        if (timesOut) {
            // With the values above, the write must take at least 550 ms (800 * 3 / 4 - 50) and
            // less than 1400 ms (800 + 600). The lower bound shows that it did wait; two full
            // waits would take 1600 ms and break the upper one.
            QVERIFY2(writeTook >= kDeadline * 3 / 4 - 50ms, qPrintable(QString::number(writeTook.count())));
            QVERIFY2(writeTook < kDeadline + kSlack, qPrintable(QString::number(writeTook.count())));
        } else {
            // Nobody is there to take the call, so a write that lasts the full deadline has waited
            // for an answer that could not come.
            QVERIFY2(writeTook < kDeadline, qPrintable(QString::number(writeTook.count())));
        }
        // A store that has just failed to answer is not waited on again straight away.
        QVERIFY2(readTook < kDeadline, qPrintable(QString::number(readTook.count())));
    }
};

class TestSecretsRefusal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusalFallsBackToFile_data() {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("no session bus") << QStringLiteral("none") << false;
        QTest::newRow("bus address leads nowhere") << QStringLiteral("dangling") << false;
        QTest::newRow("no secret service on the bus") << QStringLiteral("empty") << false;
        QTest::newRow("secret service never answers") << QStringLiteral("silent") << true;
    }

    // The parent's half: it prepares the environment and the bus, runs the child to its end, then
    // inspects the child's output and the file left in the data folder.
    void refusalFallsBackToFile() {
        QFETCH(QString, bus);
        QFETCH(bool, timesOut);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without an address, a D-Bus client may look for a bus in XDG_RUNTIME_DIR or launch one
        // through the display. Clearing these and naming an empty runtime folder keeps the child
        // away from the keyring of whoever runs the test.
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QDir(scratch.path()).mkdir(QStringLiteral("runtime"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("AURELIN_SECRETS_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("AURELIN_SECRETS_DATA"), scratch.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("AURELIN_SECRETS_TIMES_OUT"),
                   timesOut ? QStringLiteral("1") : QStringLiteral("0"));

        QProcess daemon;
        // QVERIFY and QSKIP return from the function, so the daemon is stopped by a guard and not
        // at the end. Declared after daemon, the guard runs before the QProcess is destroyed.
        const auto stopDaemon = qScopeGuard([&daemon] {
            daemon.terminate();
            daemon.waitForFinished();
        });
        SilentService silent;
        const QString connectionName = QStringLiteral("fake-secret-service");
        if (bus == QLatin1String("dangling")) {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("no-such-bus")));
        } else if (bus != QLatin1String("none")) {
            const QString address = startPrivateBus(daemon, scratch.path());
            if (address.isEmpty()) QSKIP("dbus-daemon is not available to start a private bus");
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
            if (bus == QLatin1String("silent")) {
                QDBusConnection connection = QDBusConnection::connectToBus(address, connectionName);
                QVERIFY(connection.isConnected());
                // SubPath sends calls for objects below this path to the silent service too;
                // otherwise Qt would answer those with an error.
                QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &silent,
                                                         QDBusConnection::SubPath));
                // The name is claimed last, when the object behind it is already in place.
                QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
            }
        }

        QProcess child;
        child.setProcessEnvironment(env);
        // Merging the channels puts log lines on standard error into the text searched for the
        // secret below.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Started without arguments: the environment alone makes main() take the child's branch.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Waiting with the event loop running lets the silent service take its calls.
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
        const QByteArray output = child.readAll();
        QDBusConnection::disconnectFromBus(connectionName);

        // qExec returns the number of failed tests, so 0 means the child's checks held. Otherwise
        // its whole output becomes the failure message.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(!output.contains(kSecret.toUtf8()), "the secret value appeared in the output");
        if (timesOut) QVERIFY(silent.calls > 0);

        const QString path = Secrets::fallbackPath(scratch.filePath(QStringLiteral("data")));
        const auto doc = json::parse(files::read(path).value_or(QByteArray()));
        QVERIFY(doc && doc->root.is_object());
        QCOMPARE(json::stringField(doc->root.get_object(), kName.toStdString()),
                 std::optional<QString>(kSecret));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for others.
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

private:
    // A bus of our own that starts no services, so nothing can come up to answer.
    static QString startPrivateBus(QProcess &daemon, const QString &folder) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) return {};
        const QString config = QDir(folder).filePath(QStringLiteral("bus.conf"));
        if (!files::writeAtomically(config, QString::fromLatin1(kBusConfig).arg(folder).toUtf8())) return {};
        daemon.setProgram(program);
        // --nofork keeps the daemon a direct child that the guard can stop; --print-address=1
        // makes it write its address to standard output, read below.
        daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.start();
        if (!daemon.waitForStarted()) return {};
        // Ends when a whole line has arrived, or when the daemon exits or sends nothing for 10
        // seconds. If nothing came, the result is empty and the caller skips the row.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(daemon.readLine()).trimmed();
    }
};

// The variable is set in the child's environment alone, so the child runs the scenario and does
// not start further children.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("AURELIN_SECRETS_CHILD")) {
        RefusalScenario scenario;
        return QTest::qExec(&scenario, argc, argv);
    }
    TestSecretsRefusal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secrets_refusal.moc"
