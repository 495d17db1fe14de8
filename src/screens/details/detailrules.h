#pragma once

// What the details sheet shows of one song: the catalog's record at once, then the archive's
// fuller detail record merged over it once it arrives. Free of drawing so the tests read it.

#include "catalog/detail.h"
#include "catalog/song.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace details {

struct PanelRow {
    QString label;
    QString value;
    friend bool operator==(const PanelRow &, const PanelRow &) = default;
};

struct Panel {
    QString title;
    QList<PanelRow> rows; // never empty: a panel with nothing to say is left out
    friend bool operator==(const Panel &, const Panel &) = default;
};

// Author, era, category name and the variant label, joined with " · "; missing parts are left
// out, empty texts are kept.
QString subtitle(const Song &song, const std::optional<Detail> &detail);
// The detail's alternative titles when it has any, otherwise the song's.
QStringList alsoKnownAs(const Song &song, const std::optional<Detail> &detail);
// "credits", "recording", "track history", "audio & archive", each only with its non-empty rows.
QList<Panel> panels(const Song &song, const std::optional<Detail> &detail);
// The audio file's format from its address: "flac" for "a.FLAC", "m4a" for "b.m4a?x=1",
// "mp3" when the address shows none.
QString fileFormat(const QString &path);
// "Mar 5, 2021" from an ISO time stamp; nothing for one of 9 characters or fewer.
std::optional<QString> addedToVault(const std::optional<QString> &created);

} // namespace details
