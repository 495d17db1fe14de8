/*
 * Turns a song and, once it is there, its detail record into the texts of the details sheet. For
 * each row panels() picks a value, through merged() where both records may have one; addRow() then
 * drops empty values and addPanel() drops empty panels. Nothing is remembered between calls, so
 * the caller simply calls again when the detail arrives.
 */
#include "screens/details/detailrules.h"

#include "catalog/categories.h"
#include "catalog/formatting.h"
#include "catalog/texts.h"

#include <QRegularExpression>

namespace details {

namespace {

// The detail's value when it carries one, otherwise the song's.
std::optional<QString> merged(const std::optional<QString> &fromSong, const std::optional<Detail> &detail,
                              std::optional<QString> Detail::*field) {
    // Presence decides, not content: an empty text in the detail still wins over the song's value,
    // and addRow() then leaves the row out.
    if (detail && ((*detail).*field).has_value())
        return (*detail).*field;
    return fromSong;
}

// For the fields read from the detail record alone; before it arrives they have no value and so no
// row.
std::optional<QString> fromDetail(const std::optional<Detail> &detail, std::optional<QString> Detail::*field) {
    return detail ? (*detail).*field : std::nullopt;
}

// Takes absent and empty values alike, so that panels() can list its rows without testing each
// one.
void addRow(QList<PanelRow> &rows, const QString &label, const std::optional<QString> &value) {
    if (value && !value->isEmpty())
        rows.append({label, *value});
}

void addPanel(QList<Panel> &panels, const QString &title, QList<PanelRow> rows) {
    // Keeps the rule that a Panel has at least one row.
    if (!rows.isEmpty())
        panels.append({title, std::move(rows)});
}

} // namespace

QString subtitle(const Song &song, const std::optional<Detail> &detail) {
    QStringList parts{song.author()};
    if (!song.era().isNull()) parts.append(song.era());
    parts.append(catFor(song.cat()).name);
    // The detail's own label takes the place of the subcategory's; the two are not shown together.
    if (detail && detail->disp) {
        parts.append(detail->disp->toLower());
    } else if (!song.sub().isNull()) {
        // A subcategory that the table has no label for adds nothing, rather than its raw text.
        const auto label = subcategoryLabels().constFind(song.sub());
        if (label != subcategoryLabels().cend())
            parts.append(label->toLower());
    }
    return parts.join(QStringLiteral(" · "));
}

QStringList alsoKnownAs(const Song &song, const std::optional<Detail> &detail) {
    // The two lists are not joined: a single title in the detail hides those of the song.
    if (detail && !detail->alt.isEmpty())
        return detail->alt;
    return song.alt();
}

QList<Panel> panels(const Song &song, const std::optional<Detail> &detail) {
    // Panels and rows show in the order they are added here.
    QList<Panel> result;

    QList<PanelRow> credits;
    addRow(credits, QStringLiteral("artist"), song.author());
    // presentText() makes the song's plain text the optional that merged() falls back on; the
    // detail's value is taken as it stands.
    addRow(credits, QStringLiteral("producers"), merged(presentText(song.prod()), detail, &Detail::prod));
    addRow(credits, QStringLiteral("engineers"), merged(presentText(song.eng()), detail, &Detail::eng));
    addPanel(result, QStringLiteral("credits"), credits);

    QList<PanelRow> recording;
    addRow(recording, QStringLiteral("era"), presentText(song.era()));
    addRow(recording, QStringLiteral("recorded"), merged(presentText(song.rec()), detail, &Detail::rec));
    addRow(recording, QStringLiteral("location"), merged(presentText(song.loc()), detail, &Detail::loc));
    addPanel(result, QStringLiteral("recording"), recording);

    QList<PanelRow> history;
    addRow(history, QStringLiteral("previewed"), merged(presentText(song.prev()), detail, &Detail::prev));
    addRow(history, QStringLiteral("leaked"), merged(presentText(song.leaked()), detail, &Detail::leaked));
    addRow(history, QStringLiteral("released"), merged(presentText(song.rel()), detail, &Detail::rel));
    addRow(history, QStringLiteral("added to vault"), addedToVault(presentText(song.created())));
    addPanel(result, QStringLiteral("track history"), history);

    QList<PanelRow> audio;
    // The record's own length text goes first; only without one is the text made from dur().
    addRow(audio, QStringLiteral("duration"),
           !song.len().isNull() ? song.len() : clockText(double(song.dur())));
    // fileFormat() gives a text for every path, so this row, and with it the audio panel, is there
    // for every song.
    addRow(audio, QStringLiteral("format"), fileFormat(song.path()));
    addRow(audio, QStringLiteral("leak type"),
           merged(presentText(song.leakType()), detail, &Detail::leakType));
    addRow(audio, QStringLiteral("bitrate"), fromDetail(detail, &Detail::bitrate));
    addRow(audio, QStringLiteral("source"), merged(presentText(song.src()), detail, &Detail::src));
    addRow(audio, QStringLiteral("uploaded by"), merged(presentText(song.up()), detail, &Detail::up));
    addRow(audio, QStringLiteral("original name"), fromDetail(detail, &Detail::originalName));
    addRow(audio, QStringLiteral("edited by"), fromDetail(detail, &Detail::editedBy));
    addRow(audio, QStringLiteral("instrumental"), fromDetail(detail, &Detail::instrumental));
    addPanel(result, QStringLiteral("audio & archive"), audio);

    return result;
}

QString fileFormat(const QString &path) {
    // A dot and two to five letters or digits, directly before a "?" or the end. A longer or
    // shorter ending doesn't match and falls to "mp3" below.
    static const QRegularExpression extension(QStringLiteral("\\.([a-z0-9]{2,5})(\\?|$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = extension.match(path);
    if (!match.hasMatch())
        return QStringLiteral("mp3");
    // The whole match is taken, with its dot and perhaps the "?": for "b.m4a?x=1" it is ".m4a?",
    // which becomes "m4a?" here and "m4a" after the cut.
    QString format = match.captured(0).toLower().mid(1);
    if (const qsizetype query = format.indexOf(u'?'); query >= 0)
        format.truncate(query);
    return format;
}

std::optional<QString> addedToVault(const std::optional<QString> &created) {
    // The date part needs ten characters, so anything shorter can't hold one.
    // "2021-03-05T10:00:00Z" is cut to "2021-03-05" before it is put into words.
    if (!created || created->size() <= 9)
        return std::nullopt;
    return isoDateText(created->left(10));
}

} // namespace details
