#pragma once

// Turning one row of the archive's track table into a Song.

#include "catalog/song.h"
#include "platform/json.h"

#include <QSet>

// Never fails: every missing or mistyped column takes its default.
Song songFromRow(const json::Object &row, const QSet<qint64> &lyricIds);

// A JSON number (booleans count as 1/0) truncated toward zero; a text of an optional sign and
// ASCII digits that fits in 64 bits; 0 for anything else. An absent value is nothing.
qint64 intValue(const std::optional<json::Element> &value);
