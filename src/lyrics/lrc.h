#pragma once

// Timed lyrics: the text a track's lyrics arrive in, turned into lines and then into the items
// the karaoke view shows. Pure functions; safe to call from any thread.

#include "catalog/song.h"

#include <QList>
#include <QString>
#include <optional>

namespace LRC {

struct Line {
    std::optional<double> t; // start, seconds; absent for an untimed line
    QString text;            // tags removed, trimmed; empty for an instrumental marker
    QString kind;            // "line", "header" or "instrumental"
    std::optional<QList<WordTiming>> words;
    std::optional<double> end;

    friend bool operator==(const Line &, const Line &) = default;
};

struct ParseResult {
    QList<Line> lines;
    bool timed = false;  // at least one line carried a time tag
    qint64 offsetMs = 0; // from an "offset" metadata line, 0 without one
};

// Never fails: anything that is not a tag is text.
ParseResult parse(const QString &text);

} // namespace LRC

struct LyricItem {
    QString kind; // "line", "header" or "dots"
    std::optional<double> t;
    double end = 0;
    QString text; // lower-cased; empty for dots
    std::optional<QList<WordTiming>> words;

    friend bool operator==(const LyricItem &, const LyricItem &) = default;
};

namespace LRC {

// `timed` is the flag parse() returned for these lines.
QList<LyricItem> makeItems(const QList<Line> &lines, bool timed);

} // namespace LRC
