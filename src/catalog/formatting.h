#pragma once

// Display texts shared by the screens: clock times, list lengths, relative and calendar
// dates, counts.

#include <QDateTime>
#include <QLocale>
#include <QString>

// "m:ss" or "h:mm:ss"; "0:00" for negative, infinite or NaN input.
QString clockText(double seconds);
// "2 hr 5 min", "42 min", "30 sec".
QString durationText(qint64 seconds);
// "just now", "5 min ago", "3 hr ago", "2 d ago".
QString agoText(qint64 unixTime, qint64 now = QDateTime::currentSecsSinceEpoch());
// "Mar 5, 2019" in the local time zone.
QString dayText(qint64 unixTime);

// Decimal numbers in the "en_US" locale: thousands separated by ",".
const QLocale &countFormatter();
QString formatCount(qint64 value);
// At most three fraction digits, trailing zeros dropped.
QString formatCount(double value);
