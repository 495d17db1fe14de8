/*
 * Checks the functions that turn times, ages and counts into display text, mostly through tables
 * of boundary values on either side of a unit change. Each slot has the name of the function it
 * tests where there is one, so those calls are written with a leading :: to reach the global
 * function and not the slot.
 */
#include "catalog/formatting.h"

#include <QTest>
#include <cmath>
#include <ctime>
#include <limits>

class TestFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clockText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("floor, not round") << 59.9 << QStringLiteral("0:59");
        QTest::newRow("minutes") << 61.0 << QStringLiteral("1:01");
        QTest::newRow("just below an hour") << 3599.99 << QStringLiteral("59:59");
        QTest::newRow("an hour") << 3600.0 << QStringLiteral("1:00:00");
        // 36065 is 10 hours, 1 minute and 5 seconds; once hours appear, minutes take two digits.
        QTest::newRow("hours pad minutes") << 36065.0 << QStringLiteral("10:01:05");
        QTest::newRow("negative") << -0.5 << QStringLiteral("0:00");
        // Infinity and NaN have no integer value to split into hours and minutes, so they show as
        // zero.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("0:00");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("0:00");
    }
    void clockText() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(::clockText(seconds), expected);
    }

    void durationText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        // The cast is needed because the column holds qint64 and a plain int literal would not
        // match it.
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 sec");
        QTest::newRow("below a minute") << qint64(59) << QStringLiteral("59 sec");
        QTest::newRow("a minute") << qint64(60) << QStringLiteral("1 min");
        QTest::newRow("minutes truncated") << qint64(3599) << QStringLiteral("59 min");
        QTest::newRow("an hour") << qint64(3600) << QStringLiteral("1 hr 0 min");
        // 7530 is 2 hours and 330 seconds; the 30 seconds left after 5 minutes are cut.
        QTest::newRow("hours and minutes") << qint64(7530) << QStringLiteral("2 hr 5 min");
    }
    void durationText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(::durationText(seconds), expected);
    }

    void agoText_data() {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << qint64(0) << QStringLiteral("just now");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("just now");
        // A time ahead of the clock gives a negative age and reads as the present.
        QTest::newRow("future") << qint64(-500) << QStringLiteral("just now");
        QTest::newRow("60 s") << qint64(60) << QStringLiteral("1 min ago");
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("59 min ago");
        QTest::newRow("3600 s") << qint64(3600) << QStringLiteral("1 hr ago");
        QTest::newRow("86399 s") << qint64(86399) << QStringLiteral("23 hr ago");
        QTest::newRow("86400 s") << qint64(86400) << QStringLiteral("1 d ago");
        QTest::newRow("400 days") << qint64(400 * 86400 + 5) << QStringLiteral("400 d ago");
    }
    void agoText() {
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        const qint64 now = 1700000000;
        QCOMPARE(::agoText(now - age, now), expected);
    }

    void dayTextUsesTheLocalTimeZone_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        // 2019-03-05 12:00 UTC falls on the next day fourteen hours east.
        QTest::newRow("utc") << QByteArray("UTC0") << QStringLiteral("Mar 5, 2019");
        // POSIX zone strings count hours west of UTC, so -14 means fourteen hours ahead.
        QTest::newRow("far east") << QByteArray("XYZ-14") << QStringLiteral("Mar 6, 2019");
    }
    void dayTextUsesTheLocalTimeZone() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        // A null result means the variable was unset, which differs from empty and decides how it
        // is restored.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library caches the zone, so it must be told after each change to TZ.
        tzset();
        const QString text = dayText(1551787200);
        // The zone is put back before comparing, because a failing QCOMPARE returns at once and
        // would leave it changed for later tests.
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
        QCOMPARE(text, expected);
    }

    void countsUseUsSeparators() {
        QCOMPARE(formatCount(qint64(0)), QStringLiteral("0"));
        QCOMPARE(formatCount(qint64(999)), QStringLiteral("999"));
        QCOMPARE(formatCount(qint64(1234567)), QStringLiteral("1,234,567"));
        QCOMPARE(formatCount(qint64(-1000)), QStringLiteral("-1,000"));
        QCOMPARE(formatCount(1234.5), QStringLiteral("1,234.5"));
        QCOMPARE(formatCount(2.0), QStringLiteral("2"));
        // At most three decimals are kept, so 0.12345 becomes 0.123.
        QCOMPARE(formatCount(0.12345), QStringLiteral("0.123"));
        // A value that rounds to zero must lose its minus sign as well.
        QCOMPARE(formatCount(-0.0001), QStringLiteral("0"));
    }
};

// No window is involved, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestFormatting)
#include "test_formatting.moc"
