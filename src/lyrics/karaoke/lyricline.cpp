/*
 * Gives a lyric line its style and text layout, and works out how far the singing has got in it.
 * layoutLine wraps the text once for a width and records each word's range and box, so heights,
 * hit tests and drawing can share one immutable result. litDots and wordProgress keep no state:
 * they derive everything from the item, its active or past status and the lyric time.
 */
#include "lyricline.h"

#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace Karaoke {

LineStyle styleFor(const LyricItem &item, bool timed) {
    // Headers are tested first, so they look the same in timed and untimed lyrics. The values are
    // font size, dim alpha, top margin and bottom margin.
    if (item.kind == QLatin1String("header")) return {12, 0.55, 18, 4};
    if (!timed) return {20, 0.9, 9, 9};
    return {27, 0.34, 9, 9};
}

QFont fontFor(const LineStyle &style) {
    QFont font;
    // Pixel sizes are whole, so a fractional style size would be cut down here, while the letter
    // spacing uses the exact value.
    font.setPixelSize(int(style.fontSize));
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.022 * style.fontSize);
    return font;
}

std::shared_ptr<const LineLayout> layoutLine(const LyricItem &item, bool timed, double width) {
    auto line = std::make_shared<LineLayout>();
    line->width = std::max(width, 1.0);
    line->style = styleFor(item, timed);
    if (item.kind == QLatin1String("dots")) {
        line->dots = true;
        // Dots have a fixed height and no text; layout stays null, and callers must check for
        // that.
        line->height = dotsHeight;
        return line;
    }
    const bool wordMode = item.words && !item.words->isEmpty();
    if (wordMode) {
        for (const WordTiming &word : *item.words) {
            if (!line->text.isEmpty()) line->text += QLatin1Char(' ');
            // The range is taken after the space is added, so it covers the word alone: "ab" and
            // "cd" become "ab cd" with ranges (0, 2) and (3, 2).
            line->wordRanges.append({int(line->text.size()), int(word.text.size())});
            line->text += word.text;
        }
    } else {
        line->text = item.text;
    }

    auto layout = std::make_shared<QTextLayout>(line->text, fontFor(line->style));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    double y = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(line->width);
        textLine.setPosition(QPointF(0, y));
        y += textLine.height() * lineHeightMultiple;
    }
    layout->endLayout();
    line->layout = layout;
    line->textHeight = std::ceil(y);
    line->marginTop = line->style.marginTop;
    line->height = line->textHeight + line->style.marginTop + line->style.marginBottom;

    for (const auto &[start, length] : line->wordRanges) {
        const QTextLine first = layout->lineForTextPosition(start);
        // An empty word counts as one character here, so its last position is not before its
        // start.
        const QTextLine last = layout->lineForTextPosition(start + std::max(length, 1) - 1);
        if (!first.isValid() || !last.isValid()) {
            // An empty box keeps wordRects in step with wordRanges, as both are indexed by word.
            line->wordRects.append(QRectF());
            continue;
        }
        if (first.lineNumber() == last.lineNumber()) {
            const double x0 = first.cursorToX(start);
            const double x1 = first.cursorToX(start + length);
            line->wordRects.append(QRectF(QPointF(std::min(x0, x1), first.y()),
                                          QPointF(std::max(x0, x1), first.y() + first.height())));
        } else {
            // A word too long for one line: its box spans the lines it was broken over.
            line->wordRects.append(
                QRectF(QPointF(0, first.y()), QPointF(line->width, last.y() + last.height())));
        }
    }
    return line;
}

int litDots(const LyricItem &item, bool active, bool past, double t) {
    if (past) return 3;
    if (!active || !item.t) return 0;
    const double span = item.end - *item.t;
    // Gaps under half a second are timed as if they lasted half a second, which also avoids
    // dividing by zero. In a 10-second gap, 5 seconds in gives p = 0.5 and two dots.
    const double p = span >= 0.5 ? (t - *item.t) / span : (t - *item.t) * 2;
    if (p >= 0.7833333333333333) return 3;
    if (p >= 0.45) return 2;
    if (p >= 0.11666666666666665) return 1;
    return 0;
}

WordProgress wordProgress(const LyricItem &item, bool active, bool past, double t) {
    const int count = item.words ? int(item.words->size()) : 0;
    if (past) return {count, -1, 0};
    if (!active || count == 0) return {};
    const QList<WordTiming> &words = *item.words;
    int k = count;
    // Finds the first word that has not ended, which relies on the words being in time order;
    // those before it count as finished.
    for (int i = 0; i < count; ++i) {
        if (words.at(i).e > t) {
            k = i;
            break;
        }
    }
    WordProgress progress{k, -1, 0};
    // Between two words nothing is current. With words at 0-1 and 1.5-2, t = 1.2 gives one
    // finished and none current, and t = 1.75 gives the second word with q = 0.5.
    if (k < count && words.at(k).s < t) {
        const WordTiming &word = words.at(k);
        progress.current = k;
        // Very short words are measured against 0.08 s: halfway through a 0.04 s word, q is 0.25.
        progress.q = (t - word.s) / std::max(word.e - word.s, 0.08);
    }
    return progress;
}

} // namespace Karaoke
