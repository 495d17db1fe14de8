#pragma once

// The texts and button sets of the settings page, free of drawing so the tests read them.

#include "lyrics/lyricsstore.h"

#include <QList>
#include <QString>
#include <optional>

namespace settings {

// "1,234 tracks, synced 1 hr ago", or "0 tracks, not synced" before the first sync; then, when
// "all music" leaves out some of them (apart), how many, so its smaller count has a reason.
QString catalogLine(qint64 songCount, qint64 apart, double fetchedAt, qint64 now);

// While a refresh runs: "refreshing…" or "refreshing… 40 / 120". Otherwise up to three parts
// (what is saved, when it was refreshed or shipped, the last failure) joined with " · ".
QString lyricsLine(bool busy, qint64 done, qint64 total, const LyricsStore::Status &status,
                   const std::optional<QString> &error, qint64 now);

// One button of the last.fm row.
struct Button {
    QString key; // "save", "keys", "disconnect", "approved", "connect"
    QString label;
    QString icon;
    bool prominent = false;
    bool enabled = true;
    friend bool operator==(const Button &, const Button &) = default;
};

// Left to right, for the client's state.
QList<Button> lastfmButtons(bool hasKeys, bool hasSessionKey, bool hasPendingToken, bool busy);

// "v1.2.0 · native".
QString versionLine(const QString &version);

// The address without its scheme, as the notes print it.
QString withoutScheme(const QString &url);

} // namespace settings
