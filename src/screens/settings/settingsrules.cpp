/*
 * Builds the settings page's texts and the Last.fm button row purely from the arguments, with the
 * current time passed in as well, so nothing here reads a clock or the store.
 */
#include "screens/settings/settingsrules.h"

#include "catalog/formatting.h"
#include "screens/theme/trackcount.h"

#include <QStringList>

namespace settings {

QString catalogLine(qint64 songCount, qint64 apart, double fetchedAt, qint64 now) {
    // Zero or less means no sync has happened; fractions of a second are cut off.
    const QString synced = fetchedAt > 0 ? QStringLiteral("synced ") + agoText(qint64(fetchedAt), now)
                                         : QStringLiteral("not synced");
    QString line = screens::trackCount(songCount) + QStringLiteral(", ") + synced;
    if (apart > 0)
        line += QStringLiteral(" · all music leaves out ") + formatCount(apart) +
                (apart == 1 ? QStringLiteral(" instrumental or vocal-only version")
                            : QStringLiteral(" instrumental or vocal-only versions"));
    return line;
}

QString lyricsLine(bool busy, qint64 done, qint64 total, const LyricsStore::Status &status,
                   const std::optional<QString> &error, qint64 now) {
    // A running refresh replaces the whole line, the last error included. With a total below 1
    // there is no count to show yet.
    if (busy) {
        if (total < 1)
            return QStringLiteral("refreshing…");
        return QStringLiteral("refreshing… ") + formatCount(done) + QStringLiteral(" / ") + formatCount(total);
    }
    QStringList parts;
    // The larger of the two counts, not their sum: 40 and 120 give "built in for 120 songs".
    const qint64 saved = std::max(status.user, status.bundled);
    parts.append(saved < 1 ? QStringLiteral("nothing saved yet")
                           : QStringLiteral("built in for ") + formatCount(saved)
                                 + QStringLiteral(" songs, they keep working even if the site goes down"));
    // A refresh time wins over the shipping date; with neither, this part is left out.
    if (status.synced)
        parts.append(QStringLiteral("refreshed ") + agoText(qint64(*status.synced), now));
    else if (status.bundledAt)
        parts.append(QStringLiteral("shipped ") + agoText(qint64(*status.bundledAt), now));
    if (error)
        parts.append(QStringLiteral("last refresh failed: ") + *error);
    return parts.join(QStringLiteral(" · "));
}

QList<Button> lastfmButtons(bool hasKeys, bool hasSessionKey, bool hasPendingToken, bool busy) {
    QList<Button> buttons{
        {QStringLiteral("save"), QStringLiteral("save"), {}, false, true},
        {QStringLiteral("keys"), QStringLiteral("get keys"), QStringLiteral("arrow.up.right"), false, true},
    };
    // Both are needed to count as connected, and a pending token is then ignored. A session
    // without keys falls through to connect.
    if (hasKeys && hasSessionKey) {
        buttons.append({QStringLiteral("disconnect"), QStringLiteral("disconnect"), {}, false, true});
        return buttons;
    }
    // While busy, "i approved" and "connect" stay visible but disabled; the other buttons remain
    // enabled.
    if (hasPendingToken)
        buttons.append({QStringLiteral("approved"), QStringLiteral("i approved"), {}, true, !busy});
    buttons.append({QStringLiteral("connect"), QStringLiteral("connect"), {}, false, !busy});
    return buttons;
}

QString versionLine(const QString &version) {
    return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral("1.0") : version) + QStringLiteral(" · native");
}

QString withoutScheme(const QString &url) {
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    return scheme < 0 ? url : url.mid(scheme + 3);
}

} // namespace settings
