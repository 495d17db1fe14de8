/*
 * Turns arbitrary bytes into lyrics and reports the first rule that the parser's lines or the
 * items built from them break, as text, with an empty string for none. check decodes and parses
 * the bytes, builds the items and hands both to checkOutput. That judges the lines first, because
 * the item checks use them as their reference, then the rules shared by both modes, and last the
 * timed or untimed rules as the parse result's timed flag says. No state is kept between calls.
 */
#include "lyricsfuzz.h"

namespace lyricsfuzz {
namespace {

// The largest time a tag can spell: [99:99.999].
constexpr double latestTag = 99 * 60 + 99 + 0.999;

// Tab needs its own test because Unicode files it under control characters, not space separators.
// The category covers the no-break space and the ideographic space too, but not line separators.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The index counts from 0, so at(2, "text not trimmed") gives "#2: text not trimmed".
QString at(qsizetype i, const char *what) {
    return QStringLiteral("#%1: %2").arg(i).arg(QLatin1String(what));
}

// Rules for the parser's own output, before items exist. The time flag is gathered over the whole
// list, headers included, and compared after the loop.
QString checkLines(const LRC::ParseResult &parsed) {
    bool anyTime = false;
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        const LRC::Line &l = parsed.lines[i];
        anyTime = anyTime || l.t.has_value();
        if (l.kind != QLatin1String("line") && l.kind != QLatin1String("header") &&
            l.kind != QLatin1String("instrumental"))
            return at(i, "unknown line kind");
        if (l.words || l.end) return at(i, "parser filled words or end");
        // Comparing two booleans catches both directions: an instrumental line with text and
        // another kind of line without any.
        if ((l.kind == QLatin1String("instrumental")) != l.text.isEmpty())
            return at(i, "empty text exactly on instrumental lines broken");
        if (l.kind == QLatin1String("instrumental") && !l.t) return at(i, "instrumental line without time");
        // The emptiness test must come first, since front() and back() need at least one
        // character.
        if (!l.text.isEmpty() && (isBlank(l.text.front()) || isBlank(l.text.back())))
            return at(i, "text not trimmed");
        if (l.text.contains(u'\n')) return at(i, "text spans lines");
        if (l.kind == QLatin1String("header") && !l.text.startsWith(u'['))
            return at(i, "header without bracket");
        // Written as a negated range so that NaN, for which both comparisons are false, is
        // reported as well.
        if (l.t && !(*l.t >= 0 && *l.t <= latestTag)) return at(i, "time out of tag range");
    }
    if (anyTime != parsed.timed) return QStringLiteral("timed flag disagrees with the lines");
    return {};
}

// Works out from the lines what the items must show. Headers and lines without time are left out;
// an instrumental line counts for the first time but not as a spoken one. Lines at 10 and 30 with
// an instrumental at 31 give first = 10 and spoken = {10, 30}.
QString checkTimedItems(const QList<LRC::Line> &lines, const QList<LyricItem> &items) {
    QList<double> spoken; // times of the lines that must show as line items, sorted
    std::optional<double> first;
    for (const LRC::Line &l : lines) {
        if (!l.t || l.kind == QLatin1String("header")) continue;
        first = first ? std::min(*first, *l.t) : *l.t;
        if (l.kind == QLatin1String("line")) spoken.append(*l.t);
    }
    // Items must be in time order while the lines may not be, so the times are sorted before the
    // comparison at the end.
    std::sort(spoken.begin(), spoken.end());
    if (!first) return items.isEmpty() ? QString() : QStringLiteral("items without kept lines");

    // With an intro the first item is dots from 0; without one it is the first line itself.
    const bool intro = *first >= 5.0;
    if (items.isEmpty() || !items[0].t) return QStringLiteral("timed items missing");
    // A first line at 10 s needs dots from 0 to exactly 10; one at 4 s needs an item that starts
    // at 4.
    if (intro ? !(items[0].kind == QLatin1String("dots") && *items[0].t == 0.0 && items[0].end == *first)
              : *items[0].t != *first)
        return QStringLiteral("intro dots wrong");

    QList<double> lineTimes;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LyricItem &item = items[i];
        if (!item.t) return at(i, "timed item without time");
        if (item.kind == QLatin1String("header")) return at(i, "header in timed items");
        if (item.end < *item.t) return at(i, "item ends before it starts");
        if (i > 0 && *item.t < *items[i - 1].t) return at(i, "items out of order");
        if (item.kind != QLatin1String("line")) continue;
        lineTimes.append(*item.t);
        if (item.end > *item.t + 5.5) return at(i, "line lasts longer than 5.5 s");
        if (i + 1 < items.size()) {
            const LyricItem &next = items[i + 1];
            // Dots that begin where the line ends leave no distance to measure. If they are
            // missing, a line ending at 15.5 with the next item at 30 shows a pause of 14.5 s and
            // fails.
            if (*next.t - item.end >= 5.0 && !(next.kind == QLatin1String("dots") && *next.t == item.end))
                return at(i, "long pause after a line without dots");
        }
    }
    // Comparing whole lists also catches a lost or doubled line, even where two lines share a
    // time.
    if (lineTimes != spoken) return QStringLiteral("line items do not match the timed lines");
    return {};
}

// Without times the items must match the lines one to one, so the sizes are compared before the
// shared index is used.
QString checkUntimedItems(const QList<LRC::Line> &lines, const QList<LyricItem> &items) {
    if (items.size() != lines.size()) return QStringLiteral("untimed items do not mirror the lines");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].t || items[i].end != 0) return at(i, "untimed item with a time");
        if (items[i].kind != lines[i].kind) return at(i, "untimed item changed kind");
    }
    return {};
}

} // namespace

QString checkOutput(const LRC::ParseResult &parsed, const QList<LyricItem> &items) {
    if (QString broken = checkLines(parsed); !broken.isEmpty()) return broken;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LyricItem &item = items[i];
        if (item.kind != QLatin1String("line") && item.kind != QLatin1String("header") &&
            item.kind != QLatin1String("dots"))
            return at(i, "unknown item kind");
        if (item.kind == QLatin1String("dots") && !item.text.isEmpty()) return at(i, "dots with text");
        if (item.words) return at(i, "words appeared");
        // Text passes when lower-casing it again changes nothing, so characters without case do no
        // harm.
        if (item.text != item.text.toLower()) return at(i, "text not lower-cased");
    }
    return parsed.timed ? checkTimedItems(parsed.lines, items) : checkUntimedItems(parsed.lines, items);
}

QString check(QByteArrayView data) {
    // Invalid UTF-8 becomes replacement characters instead of an error, so the parser gets a
    // string for whatever bytes come in.
    const QString text = QString::fromUtf8(data);
    const LRC::ParseResult parsed = LRC::parse(text);
    // The second parse of the same text shows up state that leaks from one call into the next.
    const LRC::ParseResult again = LRC::parse(text);
    if (again.lines != parsed.lines || again.timed != parsed.timed || again.offsetMs != parsed.offsetMs)
        return QStringLiteral("parse is not repeatable");
    return checkOutput(parsed, LRC::makeItems(parsed.lines, parsed.timed));
}

} // namespace lyricsfuzz
