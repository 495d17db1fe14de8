/*
 * Turns second counts, Unix times and plain counts into short English display texts. Times are cut
 * down by integer division, so leftover smaller units are dropped, not rounded. Both count
 * overloads go through one shared locale, built on first use, so their grouping matches.
 */
#include "catalog/formatting.h"

#include <cmath>

namespace {

QString pad2(qint64 n) {
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

} // namespace

QString clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00");
    // Beyond this no player position is meaningful; clamping keeps the conversion defined.
    const qint64 s = qint64(std::floor(std::min(seconds, 9.0e15)));
    // Only the leading unit goes unpadded: 65.9 gives "1:05", 3725 gives "1:02:05".
    if (s < 3600) return QString::number(s / 60) + QLatin1Char(':') + pad2(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + pad2((s % 3600) / 60) + QLatin1Char(':') +
           pad2(s % 60);
}

QString durationText(qint64 seconds) {
    // Whole hours are taken out first, so 7500 seconds leaves 25 * 60 / 60... that is 300 / 60 =
    // 5, shown as "2 hr 5 min".
    const qint64 minutes = (seconds % 3600) / 60;
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + QStringLiteral(" hr ") + QString::number(minutes) +
               QStringLiteral(" min");
    if (seconds < 60) return QString::number(seconds) + QStringLiteral(" sec");
    return QString::number(minutes) + QStringLiteral(" min");
}

QString agoText(qint64 unixTime, qint64 now) {
    const qint64 a = now - unixTime;
    // A time later than now gives a negative difference and also lands here.
    if (a < 60) return QStringLiteral("just now");
    if (a < 3600) return QString::number(a / 60) + QStringLiteral(" min ago");
    if (a < 86400) return QString::number(a / 3600) + QStringLiteral(" hr ago");
    return QString::number(a / 86400) + QStringLiteral(" d ago");
}

QString dayText(qint64 unixTime) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(QDateTime::fromSecsSinceEpoch(unixTime).date(), QStringLiteral("MMM d, yyyy"));
}

const QLocale &countFormatter() {
    static const QLocale locale = [] {
        QLocale l(QLocale::English, QLocale::UnitedStates);
        l.setNumberOptions(QLocale::DefaultNumberOptions);
        return l;
    }();
    return locale;
}

QString formatCount(qint64 value) {
    return countFormatter().toString(value);
}

QString formatCount(double value) {
    if (!std::isfinite(value)) return countFormatter().toString(value, 'f', 0);
    QString text = countFormatter().toString(value, 'f', 3);
    const QChar point = countFormatter().decimalPoint().at(0);
    if (text.contains(point)) {
        // Stops at the point, so 100 goes from "100.000" to "100." and keeps its own zeros.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point)) text.chop(1);
    }
    // A tiny negative such as -0.0004 rounds to zero but can keep its sign.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}
