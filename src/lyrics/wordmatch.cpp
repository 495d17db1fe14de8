#include "lyrics/wordmatch.h"

#include "catalog/texts.h"

#include <algorithm>

namespace LRC {
namespace {

// How far past the words already used an untimed line's words may start: a few words the text
// does not show (a count-in, an ad-lib) are skipped, a missing verse is not searched for.
constexpr int untimedLookahead = 12;

QStringList tokens(const QString &text) {
    return searchKey(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList tokensOf(const QList<WordTiming> &words) {
    QStringList all;
    for (const WordTiming &word : words)
        all += tokens(word.text);
    return all;
}

bool sameRun(const QStringList &a, qsizetype aFrom, const QStringList &b, qsizetype bFrom, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        if (a.at(aFrom + i) != b.at(bFrom + i)) return false;
    return true;
}

// Equal once at most one token is dropped at each end, from either side; what is left must
// still be most of the line.
bool spellsWithEdges(const QStringList &line, const QStringList &words) {
    if (line.isEmpty() || words.isEmpty()) return false;
    for (int head = 0; head < 3; ++head)       // 0: none, 1: the line's first, 2: the words' first
        for (int tail = 0; tail < 3; ++tail) { // likewise at the end
            const qsizetype lineFrom = head == 1, wordsFrom = head == 2;
            const qsizetype lineCount = line.size() - lineFrom - (tail == 1);
            const qsizetype wordsCount = words.size() - wordsFrom - (tail == 2);
            if (lineCount != wordsCount || lineCount < 1 || 2 * lineCount < line.size()) continue;
            if (sameRun(line, lineFrom, words, wordsFrom, lineCount)) return true;
        }
    return false;
}

WordAttachment attachTimed(ParseResult parsed, const QList<WordTiming> &words) {
    QList<WordFit> fits(parsed.lines.size(), WordFit::NoWords);
    // The lines' spans, in time order: each runs to the next timed line of any kind.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < parsed.lines.size(); ++i)
        if (parsed.lines.at(i).t) order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return *parsed.lines.at(a).t < *parsed.lines.at(b).t; });
    QList<double> starts;
    starts.reserve(order.size());
    for (qsizetype i : order)
        starts.append(*parsed.lines.at(i).t);

    QList<QList<WordTiming>> held(parsed.lines.size());
    for (const WordTiming &word : words) {
        const auto after = std::upper_bound(starts.cbegin(), starts.cend(), word.s);
        if (after == starts.cbegin()) continue; // before the first line
        held[order.at(after - starts.cbegin() - 1)].append(word);
    }
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        Line &line = parsed.lines[i];
        if (line.kind != QLatin1String("line")) {
            fits[i] = WordFit::NotALine;
            continue;
        }
        if (held.at(i).isEmpty()) continue;
        if (spellsWithEdges(tokens(line.text), tokensOf(held.at(i)))) {
            line.words = held.at(i);
            fits[i] = WordFit::Matched;
        } else {
            fits[i] = WordFit::Mismatched;
        }
    }
    return {std::move(parsed), std::move(fits)};
}

WordAttachment attachUntimed(ParseResult parsed, QList<WordTiming> words) {
    QList<WordFit> fits(parsed.lines.size(), WordFit::Unplaced);
    std::stable_sort(words.begin(), words.end(),
                     [](const WordTiming &a, const WordTiming &b) { return a.s < b.s; });
    QList<QStringList> wordTokens;
    wordTokens.reserve(words.size());
    for (const WordTiming &word : words)
        wordTokens.append(tokens(word.text));

    qsizetype next = 0; // the first word no line has taken
    bool anyBuilt = false;
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        Line &line = parsed.lines[i];
        if (line.kind != QLatin1String("line")) {
            fits[i] = WordFit::NotALine;
            continue;
        }
        const QStringList wanted = tokens(line.text);
        if (wanted.isEmpty()) continue;
        for (qsizetype from = next; from < words.size() && from <= next + untimedLookahead; ++from) {
            QStringList spelled;
            qsizetype to = from;
            while (to < words.size() && spelled.size() < wanted.size())
                spelled += wordTokens.at(to++);
            if (spelled != wanted) continue;
            line.t = words.at(from).s;
            line.words = words.mid(from, to - from);
            fits[i] = WordFit::BuiltFromWords;
            next = to;
            anyBuilt = true;
            break;
        }
    }
    if (!anyBuilt) return {std::move(parsed), std::move(fits)};
    // Timed now: a line no words spell still shows, line by line, after the one before it.
    double before = 0;
    for (qsizetype i = 0; i < parsed.lines.size(); ++i) {
        Line &line = parsed.lines[i];
        if (fits.at(i) == WordFit::BuiltFromWords)
            before = line.words->last().e;
        else if (fits.at(i) == WordFit::Unplaced)
            line.t = before;
    }
    parsed.timed = true;
    return {std::move(parsed), std::move(fits)};
}

} // namespace

bool wordsSpell(const QString &lineText, const QList<WordTiming> &words) {
    return spellsWithEdges(tokens(lineText), tokensOf(words));
}

WordAttachment attachWords(ParseResult parsed, const std::optional<QList<WordTiming>> &words) {
    if (!words || words->isEmpty()) {
        QList<WordFit> fits;
        fits.reserve(parsed.lines.size());
        for (const Line &line : parsed.lines)
            fits.append(line.kind == QLatin1String("line") ? WordFit::NoWords : WordFit::NotALine);
        return {std::move(parsed), std::move(fits)};
    }
    return parsed.timed ? attachTimed(std::move(parsed), *words) : attachUntimed(std::move(parsed), *words);
}

} // namespace LRC
