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
    for (const QString &alt : *alts)
        builder.add(alt.isNull() ? QStringView(u"") : QStringView(alt));
    return builder.finishAlone();
}

} // namespace

QString Song::own(OwnText which) const {
    return ownTextOf(m_own, which);
}

QString Song::shared(SharedText which) const {
    return TextPool::text(m_shared[which]);
}

QString Song::sharedText(quint32 number) {
    return TextPool::text(number);
}

void Song::setOwn(OwnText which, const QString &text) {
    m_own = rebuilt(m_own, which, text, nullptr);
}

void Song::setShared(SharedText which, const QString &text) {
    m_shared[which] = TextPool::intern(text);
}

void Song::setTitle(const QString &text) {
    // A display name held as "the title" stays what it was.
    if (m_flags & NmIsTitleFlag) {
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
    return id() == o.id() && title() == o.title() && author() == o.author() && path() == o.path() &&
           img().isNull() == o.img().isNull() && img() == o.img() && dur() == o.dur() &&
           len().isNull() == o.len().isNull() && len() == o.len() && cat() == o.cat() &&
           era().isNull() == o.era().isNull() && era() == o.era() &&
           created().isNull() == o.created().isNull() && created() == o.created() && plays() == o.plays() &&
           prod().isNull() == o.prod().isNull() && prod() == o.prod() && eng().isNull() == o.eng().isNull() &&
           eng() == o.eng() && loc().isNull() == o.loc().isNull() && loc() == o.loc() &&
           rec().isNull() == o.rec().isNull() && rec() == o.rec() && rel().isNull() == o.rel().isNull() &&
           rel() == o.rel() && prev().isNull() == o.prev().isNull() && prev() == o.prev() &&
           leaked().isNull() == o.leaked().isNull() && leaked() == o.leaked() &&
           leakType().isNull() == o.leakType().isNull() && leakType() == o.leakType() &&
           up().isNull() == o.up().isNull() && up() == o.up() && src().isNull() == o.src().isNull() &&
           src() == o.src() && alt() == o.alt() && disp().isNull() == o.disp().isNull() &&
           disp() == o.disp() && sub().isNull() == o.sub().isNull() && sub() == o.sub() && lyr() == o.lyr() &&
           wt() == o.wt() && est() == o.est() && nm() == o.nm() && q() == o.q() &&
           eraKey().isNull() == o.eraKey().isNull() && eraKey() == o.eraKey();
}
