#pragma once

// Normalising the archive's free-text columns, and the rules that read a whole Song.
// Pure functions, safe on any thread; the era tables, blocked word and default artist come
// from VaultProfile::active().

#include "catalog/song.h"
#include "platform/json.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <string_view>

// "Jan" .. "Dec".
const QStringList &monthNames();

// Strips tabs and space separators at both ends; line breaks are kept.
QString trimSpacesAndTabs(const QString &text);

// An optional sign followed by ASCII digits that fit in 64 bits; 0 for anything else.
qint64 intFromText(QStringView text);
qint64 intFromText(std::string_view utf8);

// Credits: line breaks become " · "; nothing for non-text or blank values.
std::optional<QString> creditText(const std::optional<json::Element> &value);
std::optional<QString> creditText(const QString &text);

// A date column: one ISO date becomes "Mon d, yyyy"; a multi-line note keeps its distinct
// non-label lines joined by " · ". Nothing for non-text or blank values.
std::optional<QString> dateListText(const std::optional<json::Element> &value);
std::optional<QString> dateListText(const QString &text);

// "yyyy-mm-dd..." -> "Mon d, yyyy"; anything else unchanged.
QString isoDateText(const QString &text);

// The first candidate (array or text) that yields titles wins.
QStringList altTitles(std::initializer_list<std::optional<json::Element>> values);

// The title without bracket groups and version tags, spaces tidied.
QString displayName(const QString &title);

// Lower-case ASCII letters, digits, "&" and "'", every other run as one space.
QString searchKey(const QString &text);
// The search key's alphabet (after folding and lower-casing); everything else separates words.
bool isKeyChar(char16_t c);
// The text as the search key folds it before splitting: ASCII as it is, anything else lower
// case with accents and width dropped.
QString foldedForKey(const QString &text);

// The canonical era for an era text: an alias, or a known era's name in any case; unknown
// texts keep their trimmed spelling.
std::optional<QString> eraKeyFor(const std::optional<QString> &era);

bool isBlocked(const Song &song);
bool isInstrumentalVariant(const Song &song);
// The era whose shipped cover stands in for a missing track cover.
std::optional<QString> coverEra(const Song &song);
