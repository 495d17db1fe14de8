// One player per session: what a later start hands over, and when it is turned away. The later
// start runs on a worker thread with a bus connection of its own, as another process would, while
// the running player answers on this thread.
#include "platform/appinstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct LaterStart {
    AppInstance::Claim claim;
    QString error;
};

// A start in its own connection, as a second process would make it.
QFuture<LaterStart> startLater(QString id, QString profile, bool named, QString action,
                               QVariantMap platformData) {
    return QtConcurrent::run([=] {
        const QString connectionName = QStringLiteral("later-%1").arg(quintptr(QThread::currentThreadId()));
        LaterStart result;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            AppInstance later(profile, named, id, bus);
            result.claim = later.claim(action, platformData);
            result.error = later.error();
        }
        QDBusConnection::disconnectFromBus(connectionName);
        return result;
    });
}

} // namespace

class TestAppInstance : public QObject {
    Q_OBJECT

    QString m_id;
    int m_serial = 0;

private Q_SLOTS:
    void init() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session bus; run the tests inside dbus-run-session (scripts/test)");
        // A name of its own per case, so a case never meets the last one's player.
        m_id =
            QStringLiteral("org.aurelin.Test%1.P%2").arg(QCoreApplication::applicationPid()).arg(++m_serial);
    }

    void laterStartsHandOver_data() {
        QTest::addColumn<bool>("named");           // the later start names a profile
        QTest::addColumn<QString>("laterProfile"); // the profile it names
        QTest::addColumn<QString>("action");
        QTest::addColumn<AppInstance::Claim>("claim");
        QTest::addColumn<QString>("heard"); // what the running player is asked: "show", an action, or nothing
        const QString running = QStringLiteral("/profiles/demo");
        QTest::newRow("plain start shows the window")
            << false << QString() << QString() << AppInstance::Claim::HandedOver << "show";
        QTest::newRow("menu action") << false << QString() << "next" << AppInstance::Claim::HandedOver
                                     << "next";
        QTest::newRow("same profile named")
            << true << running << "" << AppInstance::Claim::HandedOver << "show";
        QTest::newRow("other profile named")
            << true << QStringLiteral("/profiles/other") << "" << AppInstance::Claim::OtherProfile << "";
        QTest::newRow("other profile with an action")
            << true << QStringLiteral("/profiles/other") << "play-pause" << AppInstance::Claim::OtherProfile
            << "";
    }
    void laterStartsHandOver() {
        QFETCH(bool, named);
        QFETCH(QString, laterProfile);
        QFETCH(QString, action);
        QFETCH(AppInstance::Claim, claim);
        QFETCH(QString, heard);

        AppInstance running(QStringLiteral("/profiles/demo"), false, m_id);
        QCOMPARE(running.claim(QString(), {}), AppInstance::Claim::Primary);
        QStringList asked;
        QVariantMap dataSeen;
        connect(&running, &AppInstance::activated, this, [&](const QVariantMap &data) {
            asked.append(QStringLiteral("show"));
            dataSeen = data;
        });
        connect(&running, &AppInstance::actionRequested, this,
                [&](const QString &name, const QVariantMap &data) {
                    asked.append(name);
                    dataSeen = data;
                });

        const QVariantMap launch{{QStringLiteral("activation-token"), QStringLiteral("token-1")},
                                 {QStringLiteral("desktop-startup-id"), QStringLiteral("launch_TIME42")}};
        QFuture<LaterStart> later = startLater(m_id, laterProfile, named, action, launch);
        QTRY_VERIFY_WITH_TIMEOUT(later.isFinished(), 15000);
        QCOMPARE(later.result().claim, claim);
        QCOMPARE(asked, heard.isEmpty() ? QStringList() : QStringList{heard});
        if (!heard.isEmpty()) {
            QCOMPARE(dataSeen.value(QStringLiteral("activation-token")).toString(),
                     QStringLiteral("token-1"));
            QCOMPARE(dataSeen.value(QStringLiteral("desktop-startup-id")).toString(),
                     QStringLiteral("launch_TIME42"));
        }
        if (claim == AppInstance::Claim::OtherProfile) {
            const QString error = later.result().error;
            QVERIFY2(error.contains(QStringLiteral("/profiles/demo")) && error.contains(laterProfile),
                     qPrintable(error));
        }
    }

    // The name held by something that does not answer as the player: the later start says so
    // instead of exiting as if it had been handed over.
    void silentNameHolderIsAnError() {
        QDBusConnection holder =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("holder"));
        QVERIFY(holder.registerService(m_id));
        QFuture<LaterStart> later = startLater(m_id, QString(), false, QString(), {});
        QTRY_VERIFY_WITH_TIMEOUT(later.isFinished(), 15000);
        QCOMPARE(later.result().claim, AppInstance::Claim::Failed);
        QVERIFY(!later.result().error.isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
    }

    // The player that closes gives the name back; the next start is the player.
    void nameReturnsWhenThePlayerCloses() {
        {
            AppInstance first(QStringLiteral(":/profile"), false, m_id);
            QCOMPARE(first.claim(QString(), {}), AppInstance::Claim::Primary);
        }
        QFuture<LaterStart> later = startLater(m_id, QString(), false, QString(), {});
        QTRY_VERIFY_WITH_TIMEOUT(later.isFinished(), 15000);
        QCOMPARE(later.result().claim, AppInstance::Claim::Primary);
    }
};

QTEST_GUILESS_MAIN(TestAppInstance)
#include "test_appinstance.moc"
