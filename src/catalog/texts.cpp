/*
 * Turns catalog free text into the forms the program shows, compares and searches, and applies
 * rules that read a whole Song. The overloads taking a JSON value first extract a string and then
 * hand over to the QString versions, where an empty optional means nothing usable was found.
 * Trimming, integer parsing and the compiled patterns at the top are shared by the credit, date,
 * title and era functions. Era and blocking rules take their tables from the active VaultProfile
 * on each call. Only the blocking check keeps state between calls: a letter table per word and a
 * per-thread list of verdicts on pooled texts, both tied to the word they were made for.
 */
#include "catalog/texts.h"

#include "catalog/categories.h"
#include "catalog/vaultprofile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QVarLengthArray>

namespace {

constexpr QChar middleDot(0x00B7);

// Unicode properties widen \s and \d beyond ASCII, so a no-break space counts as a space. A date
// in non-ASCII digits therefore matches leadingIsoDate() too, but intFromText() reads its month as
// 0 and isoDateText() hands the text back unchanged.
QRegularExpression compiled(const QString &pattern, bool ignoreCase = false) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize(); // compile now, so concurrent readers never race on the lazy compile
    return re;
}

// The \s on both sides also takes in further line breaks, so "A \r\n \r\n B" is one match and
// yields one separator, not two.
const QRegularExpression &lineBreakRun() {
    static const QRegularExpression re = compiled(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return re;
}

// Anchored at the start only: a time or a note may follow the date.
const QRegularExpression &leadingIsoDate() {
    static const QRegularExpression re = compiled(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    return re;
}

// Anchored at both ends, so "Leaked:" is a bare label while "Leaked 2020" is not and stays in the
// date list.
const QRegularExpression &labelOnly() {
    static const QRegularExpression re =
        compiled(QStringLiteral("^(recorded|released|first teased|teased|surfaced|leaked|previewed|premiered|"
                                "preview(ed)?|date|added)\\s*:?\\s*$"),
                 true);
    return re;
}

// QChar::isSpace() would also accept line breaks, which trimSpacesAndTabs() has to keep. Beyond
// ASCII the category test takes in such characters as the no-break space.
bool isSpaceOrTab(QChar c) {
    if (c.unicode() < 0x80) return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    return c.category() == QChar::Separator_Space;
}

// A text made up wholly of stripped characters comes out empty: the second loop stops at begin, so
// the two ends never cross. The predicate is a plain function pointer, so a lambda passed here
// cannot capture.
QString trimmedBy(const QString &text, bool (*strip)(QChar)) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin)))
        ++begin;
    while (end > begin && strip(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size()) return text; // shares the data, no copy
    return text.mid(begin, end - begin);
}

template <typename Char> qint64 parseInt(const Char *p, qsizetype n) {
    if (n == 0) return 0;
    bool negative = false;
    qsizetype i = 0;
    if (p[0] == Char('+') || p[0] == Char('-')) {
        negative = p[0] == Char('-');
        i = 1;
    }
    if (i == n) return 0;
    // The negative range reaches one further than the positive one, hence two limits.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 value = 0;
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c < Char('0') || c > Char('9')) return 0;
        const quint64 digit = quint64(c - Char('0'));
        // Tests before multiplying, so value never wraps. With the positive limit
        // 9223372036854775807 and value 922337203685477580, a last digit 7 gives (limit - 7) / 10
        // = 922337203685477580 and passes, while 8 gives 922337203685477579 and the result is 0.
        if (value > (limit - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    // The negation is done unsigned because the magnitude 2^63 has no positive qint64.
    return negative ? qint64(0 - value) : qint64(value);
}

// An absent value and one that is not a JSON string, such as a number or null, both give nothing.
// An empty string is still a text here, and the callers drop it.
std::optional<QString> textOf(const std::optional<json::Element> &value) {
    std::string_view text;
    if (!value || value->get(text) != simdjson::SUCCESS) return std::nullopt;
    return json::toQString(text);
}

// A cheap guard for the space-run pattern in displayName(). It has to say true wherever that
// pattern should act, or the replacement is skipped.
bool hasSpaceRun(const QString &text) {
    bool previous = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (space && previous) return true;
        previous = space;
    }
    return false;
}

// Starts at 1 because a closer at the very beginning has nothing before it.
bool hasSpaceBeforeCloser(const QString &text) {
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == QLatin1Char(',') || c == QLatin1Char(')')) && text.at(i - 1).isSpace()) return true;
    }
    return false;
}

} // namespace

// Expects a character already in lower case: capitals count as separators here.
bool isKeyChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'&' || c == u'\'';
}

QString foldedForKey(const QString &text) {
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) return text;
    // Compatibility decomposition folds width (full-width forms, ligatures) and splits
    // accented letters into base letter + combining mark; the marks are then dropped.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) folded.append(c);
    return folded;
}

const QStringList &monthNames() {
    static const QStringList names = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
    };
    return names;
}

QString trimSpacesAndTabs(const QString &text) {
    return trimmedBy(text, isSpaceOrTab);
}

qint64 intFromText(QStringView text) {
    return parseInt(text.utf16(), text.size());
}

qint64 intFromText(std::string_view utf8) {
    return parseInt(utf8.data(), qsizetype(utf8.size()));
}

std::optional<QString> creditText(const std::optional<json::Element> &value) {
    const auto text = textOf(value);
    return text ? creditText(*text) : std::nullopt;
}

// Example: "·\nA\r\n\r\nB " is trimmed, its breaks turn it into "· · A · B", and the last trim
// leaves "A · B". That trim has to come after the replacement, since only then are all the dots in
// place.
std::optional<QString> creditText(const QString &text) {
    QString t = text.trimmed();
    if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
        t.replace(lineBreakRun(), QStringLiteral(" \u00B7 "));
    t = trimmedBy(t, [](QChar c) { return c == QLatin1Char(' ') || c == middleDot; });
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::optional<QString> dateListText(const std::optional<json::Element> &value) {
    const auto text = textOf(value);
    return text ? dateListText(*text) : std::nullopt;
}

std::optional<QString> dateListText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // A short text that opens with a date is taken as a single date and skips the line handling
    // below.
    if (t.size() < 33 && leadingIsoDate().match(t).hasMatch()) return isoDateText(t);

    QStringList out;
    QString normalised = t;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The lines are views into normalised, which must stay alive and unchanged until the loop
    // ends.
    const auto lines = QStringView(normalised).split(QLatin1Char('\n'));
    for (QStringView raw : lines) {
        QString line = trimSpacesAndTabs(raw.toString());
        // Full stops go before the label and duplicate tests, so "Leaked." is recognised as a
        // label. The second trim removes a space that stood before the stop.
        while (line.endsWith(QLatin1Char('.')))
            line.chop(1);
        line = trimSpacesAndTabs(line);
        if (line.isEmpty() || labelOnly().match(line).hasMatch()) continue;
        if (leadingIsoDate().match(line).hasMatch()) line = isoDateText(line);
        // Compared after conversion, so the lines "2024-03-07" and "Mar 7, 2024" appear once, at
        // the place of the first.
        if (!out.contains(line)) out.append(line);
    }
    if (out.isEmpty()) return std::nullopt;
    return out.join(QStringLiteral(" \u00B7 "));
}

// Works by position: "2024-03-07T12:00" has its month at 5 and its day at 8, giving "Mar 7, 2024",
// and whatever follows the tenth character is dropped. Letters in the month's place parse as 0 and
// leave the text as it was.
QString isoDateText(const QString &text) {
    if (text.size() < 10) return text;
    const qint64 month = intFromText(QStringView(text).mid(5, 2));
    const qint64 day = intFromText(QStringView(text).mid(8, 2));
    if (month < 1 || month > 12) return text;
    return monthNames().at(month - 1) + QLatin1Char(' ') + QString::number(day) + QStringLiteral(", ") +
           text.left(4);
}

// An array without a single usable entry does not end the search: the next candidate is tried.
// Within an array, repeats are dropped and the first occurrence keeps its place.
QStringList altTitles(std::initializer_list<std::optional<json::Element>> values) {
    for (const auto &value : values) {
        if (!value) continue;
        json::Array array;
        std::string_view text;
        if (value->get(array) == simdjson::SUCCESS) {
            QStringList out;
            for (json::Element item : array) {
                QString entry;
                std::string_view s;
                if (item.get(s) == simdjson::SUCCESS) {
                    entry = trimSpacesAndTabs(json::toQString(s));
                } else {
                    // Numbers are accepted as titles, so 7 becomes "7". Booleans, nulls and nested
                    // values leave the entry empty and are skipped below.
                    switch (item.type()) {
                    case simdjson::dom::element_type::INT64:
                        entry = QString::number(int64_t(item));
                        break;
                    case simdjson::dom::element_type::UINT64:
                        entry = QString::number(uint64_t(item));
                        break;
                    case simdjson::dom::element_type::DOUBLE:
                        entry = QString::number(double(item), 'g', QLocale::FloatingPointShortest);
                        break;
                    default:
                        break;
                    }
                }
                if (!entry.isEmpty() && !out.contains(entry)) out.append(entry);
            }
            if (!out.isEmpty()) return out;
        } else if (value->get(text) == simdjson::SUCCESS) {
            const QString entry = trimSpacesAndTabs(json::toQString(text));
            if (!entry.isEmpty()) return {entry};
        }
    }
    return {};
}

// "Song [Live] (V2.1), Pt. 2" loses both groups, leaving a run of spaces, which shrinks to "Song ,
// Pt. 2" and then to "Song, Pt. 2". The order matters: the removals create the spaces that the
// later steps tidy. Each group is replaced by a space rather than nothing, so "A[x]B" does not
// fuse into "AB".
QString displayName(const QString &title) {
    static const QRegularExpression bracketGroup = compiled(QStringLiteral("\\[([^\\]]+)\\]"));
    static const QRegularExpression versionTag = compiled(QStringLiteral("\\((v\\d+(?:\\.\\d+)*)\\)"), true);
    static const QRegularExpression spaceRun = compiled(QStringLiteral("\\s{2,}"));
    static const QRegularExpression spaceBeforeCloser = compiled(QStringLiteral("\\s+([,)])"));

    const QString trimmed = trimSpacesAndTabs(title);
    QString t = trimmed;
    // Most titles carry none of these, so the expressions only run when they could match.
    if (t.contains(QLatin1Char('['))) t.replace(bracketGroup, QStringLiteral(" "));
    if (t.contains(QLatin1Char('('))) t.replace(versionTag, QStringLiteral(" "));
    if (hasSpaceRun(t)) t.replace(spaceRun, QStringLiteral(" "));
    if (hasSpaceBeforeCloser(t)) t.replace(spaceBeforeCloser, QStringLiteral("\\1"));
    t = trimSpacesAndTabs(t);
    // A title that is nothing but a group, such as "[Untitled]", would end up empty, so it is
    // shown as it was.
    return t.isEmpty() ? trimmed : t;
}

// Example: "Don't Stop (feat. X)" becomes "don't stop feat x". Leading and trailing runs leave a
// space in the loop, which the final trim removes.
QString searchKey(const QString &text) {
    const QString folded = foldedForKey(text);
    QString out;
    out.reserve(folded.size());
    bool inserted = false;
    for (QChar qc : folded) {
        char16_t c = qc.unicode();
        // ASCII text arrives from foldedForKey() with its capitals, and decomposition can bring
        // new ones: "™" turns into "TM".
        if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
        if (isKeyChar(c)) {
            out.append(QChar(c));
            inserted = false;
        } else {
            if (!inserted) out.append(QLatin1Char(' '));
            inserted = true;
        }
    }
    return trimmedBy(out, [](QChar c) { return c == QLatin1Char(' '); });
}

std::optional<QString> eraKeyFor(const std::optional<QString> &era) {
    if (!era) return std::nullopt;
    const QString trimmed = trimSpacesAndTabs(*era);
    if (trimmed.isEmpty()) return std::nullopt;
    const VaultProfile &profile = VaultProfile::active();
    // Looked up in lower case, so only alias keys written in lower case can be found. Aliases win
    // over the known names below.
    const auto it = profile.eraAliases.constFind(trimmed.toLower());
    if (it != profile.eraAliases.cend()) return *it;
    // A known era's own name in another case ("LOOSE ENDS") is that era, not one of its own.
    for (const QString &known : profile.eraOrder)
        if (known.compare(trimmed, Qt::CaseInsensitive) == 0) return known;
    return trimmed;
}

namespace {

// The units that compare equal, ignoring case, to the word's first one. A text holding none of
// them cannot hold the word in any case, and a plain scan for them is many times cheaper than
// the case-insensitive search: a catalog sync checks every field of fifty thousand songs twice.
// For each of the word's first few units, the units that match it ignoring case: a text can
// only hold the word where they stand in a row. Case is folded unit by unit outside surrogate
// pairs, so the sets are exact there.
struct LeadingUnits {
    static constexpr int most = 4;
    // Kept so that leadingUnitsOf() can tell which word the sets belong to.
    QString word;
    int count = 0; // 0 when the word starts with half of a surrogate pair: no shortcut then
    std::array<std::array<bool, 128>, most> ascii = {};
    std::array<QVarLengthArray<QChar, 4>, most> other; // matching units beyond ASCII

    // The position must be below count. ASCII is a direct table lookup, and only rarer characters
    // need the short search.
    bool matches(int at, QChar c) const {
        const char16_t u = c.unicode();
        if (u < 128) return ascii[size_t(at)][u];
        return std::find(other[size_t(at)].cbegin(), other[size_t(at)].cend(), c) != other[size_t(at)].cend();
    }
};

std::shared_ptr<const LeadingUnits> leadingUnitsFor(const QString &word) {
    auto made = std::make_shared<LeadingUnits>();
    made->word = word;
    while (made->count < LeadingUnits::most && made->count < word.size() &&
           !word.at(made->count).isSurrogate())
        ++made->count;
    for (int at = 0; at < made->count; ++at) {
        const QChar wanted = word.at(at);
        // The counter is wider than 16 bits because a char16_t could never exceed 0xFFFF and the
        // loop would not end. Asking Qt's own comparison about each unit keeps the sets in step
        // with the case-insensitive search that follows: for "k" they hold "K", "k" and the Kelvin
        // sign.
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const QChar unit{char16_t(u)};
            if (unit.isSurrogate() ||
                QStringView(&unit, 1).compare(QStringView(&wanted, 1), Qt::CaseInsensitive) != 0)
                continue;
            if (u < 128)
                made->ascii[size_t(at)][u] = true;
            else
                made->other[size_t(at)].append(unit);
        }
    }
    return made;
}

// Working the sets out takes a few milliseconds, so the process does it once per word, not
// once per thread that installs a catalog.
const LeadingUnits &leadingUnitsOf(const QString &word) {
    // The thread's own pointer makes the usual path lock-free and keeps its sets alive when
    // another thread replaces the shared ones. The returned reference holds until this thread asks
    // for a different word.
    thread_local std::shared_ptr<const LeadingUnits> mine;
    if (mine && mine->word == word) return *mine;
    static QMutex mutex;
    static std::shared_ptr<const LeadingUnits> shared;
    QMutexLocker lock(&mutex);
    // Built under the lock, so threads arriving together wait for one result. Only one word is
    // remembered: switching back to an earlier one builds its sets again.
    if (!shared || shared->word != word) shared = leadingUnitsFor(word);
    mine = shared;
    return *mine;
}

} // namespace

bool isBlocked(const Song &song) {
    const QString &word = VaultProfile::active().blockedWord;
    // Without this every text would count as a match, since contains() is true for an empty word.
    if (word.isEmpty()) return false;
    const LeadingUnits &leading = leadingUnitsOf(word);
    // Fields are short: one plain pass over each beats a search call. Paths and titles often
    // hold the word's first letter or two (".wav" for a word starting with a v, "Velvet").
    // Any text or view of one: the path and the cover are kept narrow and read where they lie.
    auto mayHold = [&leading](const auto &text) {
        // Negative when the text is shorter than the leading units, so the loop does not run: with
        // four units and "Run", last is -1. This relies on the sizes being signed.
        const qsizetype last = text.size() - leading.count;
        for (qsizetype i = 0; i <= last; ++i) {
            int at = 0;
            while (at < leading.count && leading.matches(at, QChar(text.at(i + at))))
                ++at;
            if (at == leading.count) return true;
        }
        return false;
    };
    auto has = [&word, &leading, &mayHold](const auto &text) {
        // The quick pass can only rule a text out. It looks at no more than the first four units,
        // so a hit still needs the full search.
        if (leading.count > 0 && !mayHold(text)) return false;
        return text.contains(word, Qt::CaseInsensitive);
    };
    auto ownHas = [&has, &song](Song::OwnText which) {
        return song.view(which).visit([&has](auto text) {
            using View = std::decay_t<decltype(text)>;
            // UTF-16 and Latin-1 views are searched in place, and any other encoding is converted
            // first.
            if constexpr (std::is_same_v<View, QStringView> || std::is_same_v<View, QLatin1StringView>)
                return has(text);
            else
                return has(text.toString());
        });
    };
    // The repeated texts are judged once per distinct text: most songs share them.
    thread_local QString judgedFor;
    thread_local std::vector<std::int8_t> verdicts; // by pool number: -1 unknown, 0 clean, 1 holds the word
    // Verdicts hold for one word only, so a new word discards them all. Pool numbers never move,
    // so within one word a verdict stays right.
    if (judgedFor != word) {
        judgedFor = word;
        verdicts.clear();
    }
    auto sharedHas = [&](Song::SharedText which) {
        const quint32 number = song.sharedNumber(which);
        if (number == 0) return false;
        // Grows with room to spare, so rising numbers do not resize on each call: number 5 on an
        // empty list makes 1029 slots, all unknown.
        if (number >= verdicts.size()) verdicts.resize(std::size_t(number) + 1024, -1);
        // The reference stays valid because has() never touches verdicts.
        std::int8_t &verdict = verdicts[number];
        if (verdict < 0) verdict = has(song.shared(which)) ? 1 : 0;
        return verdict == 1;
    };
    // Only the fields named here and the alternative titles below are judged, so a new text field
    // has to be added to count.
    if (has(song.title()) || sharedHas(Song::Author) || sharedHas(Song::Prod) || sharedHas(Song::Eng) ||
        sharedHas(Song::Up) || ownHas(Song::Path) || ownHas(Song::Img) || sharedHas(Song::Disp) ||
        sharedHas(Song::Src) || sharedHas(Song::Loc) || sharedHas(Song::LeakType))
        return true;
    for (const QString &alt : song.alt())
        if (has(alt)) return true;
    return false;
}

bool isInstrumentalVariant(const Song &song) {
    // The sub is lowered before the lookup, so the set's entries must be in lower case.
    if (!song.sub().isNull() && instrumentalSubs().contains(song.sub().toLower())) return true;
    const QString t = song.title();
    // A title without an opening bracket is turned down before the pattern runs, whatever words it
    // holds.
    if (!t.contains(QLatin1Char('[')) && !t.contains(QLatin1Char('(')) && !t.contains(QLatin1Char('{')))
        return false;
    return instrumentalPattern().match(t).hasMatch();
}

std::optional<QString> coverEra(const Song &song) {
    if (song.cat() == QLatin1String("released")) return std::nullopt;
    const VaultProfile &profile = VaultProfile::active();
    if (!song.eraKey().isNull() && profile.eraSlugs.contains(song.eraKey())) return song.eraKey();
    const QString e = trimSpacesAndTabs(song.era()).toLower();
    if (e.isEmpty()) return std::nullopt;
    // The first alias that matches and whose title has a slug wins; a match without a slug is
    // passed over. The era text is in lower case, so the aliases must be too.
    for (const auto &[alias, title] : profile.eraCoverAliases) {
        // Aliases of five characters or more may stand anywhere in the era text. Shorter ones
        // would turn up inside other words, so "abc" matches "abc", "abc demos" and "abc(demo)"
        // but not "abcd".
        const bool matches = alias.size() >= 5 ? e.contains(alias)
                                               : e == alias || e.startsWith(alias + QLatin1Char(' ')) ||
                                                     e.startsWith(alias + QLatin1Char('('));
        if (matches && profile.eraSlugs.contains(title)) return title;
    }
    return std::nullopt;
}
