#include "lyrics/lrc.h"

#include <QRegularExpression>
#include <QStringView>
#include <algorithm>
#include <limits>

namespace {

// "$" in these patterns also matches before one final line break (CR, CRLF, LF, VT, FF, NEL,
// LS, PS): texts with CRLF endings keep a CR on every line, and their tags must still count.
// \d and the classes follow Unicode, as the lyric texts do.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &timeTag() {
    static const QRegularExpression re(QStringLiteral("(*ANY)\\[(\\d{1,2}):(\\d{2})(?:[.:](\\d{1,3}))?\\]"),
                                       unicode);
    return re;
}

const QRegularExpression &metadataTag() {
    static const QRegularExpression re(
        QStringLiteral("(*ANY)^\\[(ar|al|ti|au|by|offset|re|ve|length|tool|id):([^\\]]*)\\]$"),
        unicode | QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &sectionHeader() {
    static const QRegularExpression re(QStringLiteral("(*ANY)^\\[[^\\]\\d][^\\]]*\\]$"), unicode);
    return re;
}

const QRegularExpression &headerBrackets() {
    static const QRegularExpression re(QStringLiteral("(*ANY)^\\[|\\]$"), unicode);
    return re;
}

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(QStringView s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isBlank(s[from]))
        ++from;
    while (to > from && isBlank(s[to - 1]))
        --to;
    return s.sliced(from, to - from).toString();
}

// The tag pattern's \d takes any decimal digit, not only ASCII; each counts by its value.
struct Digits {
    int value = 0;
    int count = 0;
};

Digits readDigits(QStringView s) {
    Digits d;
    for (const char32_t c : s.toUcs4()) {
        d.value = d.value * 10 + std::max(0, QChar::digitValue(c));
        ++d.count;
    }
    return d;
}

// An optional sign and ASCII digits, nothing else, within 64 bits.
std::optional<qint64> strictInteger(QStringView s) {
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    if (s.isEmpty()) return std::nullopt;
    // Accumulate toward the negative side, which has the larger range.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (const QChar c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

double tagSeconds(const QRegularExpressionMatch &m) {
    const qint64 minutes = readDigits(m.capturedView(1)).value;
    const qint64 seconds = readDigits(m.capturedView(2)).value;
    qint64 millis = 0;
    if (m.hasCaptured(3)) {
        // Right-padded to three digits: "5" and "50" are half a second, "05" is 50 ms.
        const Digits fraction = readDigits(m.capturedView(3));
        millis = fraction.value;
        for (int i = fraction.count; i < 3; ++i)
            millis *= 10;
    }
    return double(minutes * 60000 + seconds * 1000 + millis) / 1000.0;
}

bool isCased(char32_t c) {
    return QChar::isLower(c) || QChar::isUpper(c) || QChar::isTitleCase(c);
}

bool isCaseIgnorable(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        break;
    }
    switch (c) {
    case U'\'':
    case U'.':
    case U':':
    case U'\u00B7':
    case U'\u0387':
    case U'\u055F':
    case U'\u05F4':
    case U'\u2018':
    case U'\u2019':
    case U'\u2024':
    case U'\u2027':
    case U'\uFE13':
    case U'\uFE52':
    case U'\uFE55':
    case U'\uFF07':
    case U'\uFF0E':
    case U'\uFF1A':
        return true;
    default:
        return false;
    }
}

// The full lower-case mapping, language-independent, including the Greek final sigma that
// QString::toLower leaves out ("ΟΔΟΣ" reads "οδος" without it).
QString lowerText(const QString &s) {
    constexpr char32_t capitalSigma = U'\u03A3';
    if (!s.contains(QChar(capitalSigma))) return s.toLower();
    const QList<uint> cps = s.toUcs4();
    auto casedAround = [&cps](qsizetype from, int step) {
        for (qsizetype j = from; j >= 0 && j < cps.size(); j += step) {
            if (!isCaseIgnorable(cps[j])) return isCased(cps[j]);
        }
        return false;
    };
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < cps.size(); ++i) {
        if (cps[i] == capitalSigma) {
            const bool final = casedAround(i - 1, -1) && !casedAround(i + 1, 1);
            out += final ? QChar(u'\u03C2') : QChar(u'\u03C3');
        } else {
            const char32_t c = cps[i];
            out += QString::fromUcs4(&c, 1).toLower();
        }
    }
    return out;
}

const QString kindLine = QStringLiteral("line");
const QString kindHeader = QStringLiteral("header");
const QString kindInstrumental = QStringLiteral("instrumental");
const QString kindDots = QStringLiteral("dots");

// A pause this long or longer, before the first line or between lines, shows as dots.
constexpr double pauseForDots = 5.0;
// A line without word timing stays lit this long at most.
constexpr double longestLine = 5.5;
// An instrumental marker with nothing timed after it.
constexpr double lastInstrumental = 8.0;

LyricItem dots(std::optional<double> t, double end) {
    return LyricItem{kindDots, t, end, {}, std::nullopt};
}

std::optional<QList<WordTiming>> lowerWords(const std::optional<QList<WordTiming>> &words) {
    if (!words) return std::nullopt;
    QList<WordTiming> out = *words;
    for (WordTiming &w : out)
        w.text = lowerText(w.text);
    return out;
}

} // namespace

namespace LRC {

ParseResult parse(const QString &text) {
    ParseResult result;
    for (const QStringView rawPiece : QStringView(text).split(u'\n')) {
        const QString piece = trimBlanks(rawPiece);
        if (piece.isEmpty()) continue;

        if (const auto meta = metadataTag().match(piece); meta.hasMatch()) {
            if (meta.captured(1).toLower() == QLatin1String("offset"))
                result.offsetMs = strictInteger(trimBlanks(meta.capturedView(2))).value_or(0);
            continue;
        }

        QList<double> times;
        QString rest;
        qsizetype copied = 0;
        for (auto it = timeTag().globalMatch(piece); it.hasNext();) {
            const auto m = it.next();
            times.append(tagSeconds(m));
            rest += QStringView(piece).sliced(copied, m.capturedStart() - copied);
            copied = m.capturedEnd();
        }
        rest += QStringView(piece).sliced(copied);
        const QString lineText = trimBlanks(rest);

        if (lineText.isEmpty()) {
            // Only time tags on the line: it marks a passage without words. Never empty here,
            // since an empty piece was skipped and blanks alone trim to nothing.
            result.lines.append(Line{times.first(), QString(), kindInstrumental, std::nullopt, std::nullopt});
            result.timed = true;
            continue;
        }
        const QString &kind = sectionHeader().match(lineText).hasMatch() ? kindHeader : kindLine;
        if (times.isEmpty()) {
            result.lines.append(Line{std::nullopt, lineText, kind, std::nullopt, std::nullopt});
            continue;
        }
        for (const double t : times)
            result.lines.append(Line{t, lineText, kind, std::nullopt, std::nullopt});
        result.timed = true;
    }
    return result;
}

QList<LyricItem> makeItems(const QList<Line> &lines, bool timed) {
    QList<Line> kept;
    if (timed) {
        for (const Line &line : lines) {
            if (line.t && line.kind != kindHeader) kept.append(line);
        }
        std::stable_sort(kept.begin(), kept.end(), [](const Line &a, const Line &b) { return *a.t < *b.t; });
    } else {
        kept = lines;
    }
    if (kept.isEmpty()) return {};

    auto nextTime = [&kept](qsizetype i) -> std::optional<double> {
        return i + 1 < kept.size() ? kept[i + 1].t : std::nullopt;
    };

    for (qsizetype i = 0; i < kept.size(); ++i) {
        Line &line = kept[i];
        if (line.words && !line.words->isEmpty()) {
            line.end = line.words->last().e;
        } else if (line.t) {
            const double capped = *line.t + longestLine;
            const auto next = nextTime(i);
            line.end = next && *next < capped ? *next : capped;
        }
    }

    QList<LyricItem> items;
    if (timed && kept.first().t && *kept.first().t >= pauseForDots) items.append(dots(0.0, *kept.first().t));

    for (qsizetype i = 0; i < kept.size(); ++i) {
        const Line &line = kept[i];
        const auto next = nextTime(i);
        if (line.kind == kindInstrumental) {
            items.append(dots(line.t, next ? *next : line.t.value_or(0) + lastInstrumental));
            continue;
        }
        if (line.kind == kindHeader) {
            QString text = line.text;
            text.remove(headerBrackets());
            items.append(
                LyricItem{kindHeader, line.t, line.end.value_or(0), lowerText(text), lowerWords(line.words)});
            continue;
        }
        items.append(
            LyricItem{kindLine, line.t, line.end.value_or(0), lowerText(line.text), lowerWords(line.words)});
        if (timed && line.end && next && *next - *line.end >= pauseForDots)
            items.append(dots(*line.end, *next));
    }
    return items;
}

} // namespace LRC
