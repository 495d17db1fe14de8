#pragma once

// One lyric line's look and progress, shared by the panel model (heights, positions, hit
// tests) and the item that draws it: the text is laid out once per width and both use that
// layout.

#include "lyrics/lrc.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QTextLayout>
#include <memory>

namespace Karaoke {

struct LineStyle {
    double fontSize = 27;
    double dimAlpha = 0.34;
    double marginTop = 9;
    double marginBottom = 9;
};

LineStyle styleFor(const LyricItem &item, bool timed);
QFont fontFor(const LineStyle &style);

inline constexpr double lineHeightMultiple = 1.08;
inline constexpr double dotSize = 13;
inline constexpr double dotY = 16;
inline constexpr double dotsHeight = 45;
inline constexpr double dotSpacing = 22;
inline constexpr double unlitDotAlpha = 0.26;
inline constexpr double wordGrowX = 1;
inline constexpr double wordGrowY = 2;
inline constexpr double softEdge = 0.09;

struct LineLayout {
    double width = 0;
    double height = 0;     // whole line, margins included
    double textHeight = 0; // whole points
    double marginTop = 0;
    bool dots = false;
    LineStyle style;
    QString text;
    // Word mode only: each word's range in `text` and its box in text coordinates.
    QList<QPair<int, int>> wordRanges;
    QList<QRectF> wordRects;
    std::shared_ptr<QTextLayout> layout; // absent for dots
};

// Never fails; a width of 0 or less lays out at 1.
std::shared_ptr<const LineLayout> layoutLine(const LyricItem &item, bool timed, double width);

// How many of a "dots" item's three dots are lit at lyric time t.
int litDots(const LyricItem &item, bool active, bool past, double t);

struct WordProgress {
    int finished = 0;  // words fully sung
    int current = -1;  // the word being sung, -1 for none
    double q = 0;      // how far into the current word, 0-1 (may exceed 1 near its end)
    friend bool operator==(const WordProgress &, const WordProgress &) = default;
};

WordProgress wordProgress(const LyricItem &item, bool active, bool past, double t);

} // namespace Karaoke
