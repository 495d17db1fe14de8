/*
 * Packs a song's own texts into one block string, slot by slot, with the alternative titles after
 * the first OwnCount slots, while texts that songs share are held as numbers into TextPool.
 * Changing one own text rebuilds the whole block, so setOwnTexts, which fills it in one pass, does
 * less work than the single setters in turn. A flag marks a display name that equals the title and
 * is read from the title's slot; setTitle and setNm settle that flag before they write.
 */
#include "catalog/song.h"

#include "catalog/songtexts.h"

#include <array>

namespace {

// Rebuilds a block with one text replaced (or, past the own texts, the alternative titles).
QString rebuilt(const QString &block, int replace, QStringView text, const QStringList *alts) {
    thread_local SongTextsBuilder builder;
    const int count = ownTextCount(block);
    std::array<QString, Song::OwnCount> own;
    for (int i = 0; i < Song::OwnCount; ++i)
        own[i] = ownTextOf(block, i);
    QStringList keptAlts;
    if (!alts) {
        for (int i = Song::OwnCount; i < count; ++i)
            keptAlts.append(ownTextOf(block, i));
        alts = &keptAlts;
    }
    for (int i = 0; i < Song::OwnCount; ++i)
        builder.add(i == replace ? text : QStringView(own[i]));
    // A null alternative title goes in as an empty one, so the entry still counts as a text and
    // keeps its place.
    for (const QString &alt : *alts)
        builder.add(alt.isNull() ? QStringView(u"") : QStringView(alt));
    return builder.finishAlone();
}

} // namespace

QString Song::own(OwnText which) const {
    return ownTextOf(m_own, which);
}

// Follows the flag to the title's slot, whereas own(Nm) reads the name's slot as it stands, which
// setOwnTexts leaves absent when the two are equal.
QAnyStringView Song::view(OwnText which) const {
    return ownTextView(m_own, which == Nm && (m_flags & NmIsTitleFlag) ? Title : which);
}

bool viewContains(QAnyStringView text, QStringView needle, Qt::CaseSensitivity cs) {
    return text.visit([&](auto view) {
        using View = std::decay_t<decltype(view)>;
        if constexpr (std::is_same_v<View, QStringView> || std::is_same_v<View, QLatin1StringView>)
            return view.contains(needle, cs);
        else
            return view.toString().contains(needle, cs);
    });
}

QString Song::shared(SharedText which) const {
    return TextPool::text(sharedNumber(which));
}

QString Song::sharedText(quint32 number) {
    return TextPool::text(number);
}

void Song::setOwn(OwnText which, const QString &text) {
    m_own = rebuilt(m_own, which, text, nullptr);
}

void Song::setShared(SharedText which, const QString &text) {
    setSharedNumber(which, TextPool::intern(text));
}

void Song::setTitle(const QString &text) {
    // A display name held as "the title" stays what it was.
    if (m_flags & NmIsTitleFlag) {
        // Read before the flag is cleared: with title and name both "A", setTitle("B") first
        // stores "A" in the name's slot, then "B" as the title.
        const QString name = nm();
        setFlag(NmIsTitleFlag, false);
        setOwn(Nm, name);
    }
    setOwn(Title, text);
}

void Song::setNm(const QString &text) {
    setFlag(NmIsTitleFlag, false);
    setOwn(Nm, text);
}

void Song::setAlt(const QStringList &texts) {
    // No slot has index -1, so every own text is carried over and only the alternative titles
    // change.
    m_own = rebuilt(m_own, -1, {}, &texts);
}

void Song::setOwnTexts(const QString &title, const QString &path, const QString &img, const QString &created,
                       const QString &nm, const QString &q, const QStringList &alt) {
    thread_local SongTextsBuilder builder;
    builder.clear();
    for (const QString *text : {&title, &path, &img, &created})
        builder.add(*text);
    // Most display names are the title itself: held once.
    const bool nmIsTitle = !title.isNull() && nm == title;
    setFlag(NmIsTitleFlag, nmIsTitle);
    if (nmIsTitle)
        builder.addAbsent();
    else
        builder.add(nm);
    builder.add(q);
    for (const QString &text : alt)
        builder.add(text.isNull() ? QStringView(u"") : QStringView(text));
    m_own = builder.finish();
}

QStringList Song::alt() const {
    const int count = ownTextCount(m_own);
    QStringList out;
    if (count <= OwnCount) return out;
    out.reserve(count - OwnCount);
    for (int i = OwnCount; i < count; ++i)
        out.append(ownTextOf(m_own, i));
    return out;
}

bool Song::sameFields(const Song &o) const {
    // NmIsTitleFlag is left out because it tells how the name is stored, not what it is: setNm
    // with the title's text stores a second copy.
    constexpr quint8 fieldFlags = LyrFlag | WtFlag | EstFlag;
    if (m_id != o.m_id || m_dur != o.m_dur || m_plays != o.m_plays ||
        (m_flags & fieldFlags) != (o.m_flags & fieldFlags))
        return false;
    // Equal numbers are equal texts. The author and the category, like the title, path, name
    // and key below, count an absent text as equal to an empty one.
    static const quint32 empty = TextPool::intern(QStringLiteral(""));
    for (int i = 0; i < SharedCount; ++i) {
        const quint32 a = sharedNumber(SharedText(i)), b = o.sharedNumber(SharedText(i));
        if (a == b) continue;
        const bool blankAlike = i == Author || i == Cat;
        // Number 0 is an absent text: author 0 against the empty text's number passes, while the
        // same pair in another shared field makes the songs differ.
        if (!blankAlike || (a != 0 && a != empty) || (b != 0 && b != empty)) return false;
    }
    // Songs of consecutive catalogs usually hold the same block, or one equal unit for unit.
    const bool sameShape = (m_flags & NmIsTitleFlag) == (o.m_flags & NmIsTitleFlag);
    // Only a match settles it here. Differing blocks can still hold equal fields, such as a null
    // path against an empty one, and go on to the comparison text by text.
    if (sameShape && m_own.size() == o.m_own.size() && m_own.isNull() == o.m_own.isNull() &&
        (m_own.constData() == o.m_own.constData() ||
         std::equal(m_own.constData(), m_own.constData() + m_own.size(), o.m_own.constData())))
        return true;
    const auto strictlyEqual = [](const QString &a, const QString &b) {
        return a.isNull() == b.isNull() && a == b;
    };
    return title() == o.title() && path() == o.path() && strictlyEqual(img(), o.img()) &&
           strictlyEqual(created(), o.created()) && nm() == o.nm() && q() == o.q() && alt() == o.alt();
}
