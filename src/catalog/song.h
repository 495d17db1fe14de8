#pragma once

// The one track record and the small records around it. Plain values.

#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <iterator>
#include <optional>

struct WordTiming {
    double s = 0; // start, seconds from the beginning of the audio
    double e = 0; // end, seconds
    QString text;

    friend bool operator==(const WordTiming &, const WordTiming &) = default;
};

// A text repeated across the catalog (an era, a category, a credit, a date) is stored once for
// the whole process and a song holds its number; the texts that are the song's own (title,
// path, cover, upload time, display name, search key, alternative titles) sit in one block of
// their own. Every text is read the same way, song.title(), and comes back as a QString sharing
// that storage: reading copies no characters. A null QString is an absent text, distinct from
// an empty one.
class Song {
public:
    // The repeated texts, by their place among a song's numbers.
    enum SharedText : quint8 {
        Author,
        Len,
        Cat,
        Era,
        Prod,
        Eng,
        Loc,
        Rec,
        Rel,
        Prev,
        Leaked,
        LeakType,
        Up,
        Src,
        Disp,
        Sub,
        EraKey,
        SharedCount
    };
    // The song's own texts, in the order of its block; the alternative titles come last.
    enum OwnText : quint8 { Title, Path, Img, Created, Nm, Q, OwnCount };

    qint64 id() const { return m_id; }
    QString title() const { return own(Title); }
    QString author() const { return shared(Author); }
    QString path() const { return own(Path); }
    QString img() const { return own(Img); }
    qint64 dur() const { return m_dur; }
    QString len() const { return shared(Len); }
    QString cat() const { return shared(Cat); }
    QString era() const { return shared(Era); }
    QString created() const { return own(Created); }
    qint64 plays() const { return m_plays; }
    QString prod() const { return shared(Prod); }
    QString eng() const { return shared(Eng); }
    QString loc() const { return shared(Loc); }
    QString rec() const { return shared(Rec); }
    QString rel() const { return shared(Rel); }
    QString prev() const { return shared(Prev); }
    QString leaked() const { return shared(Leaked); }
    QString leakType() const { return shared(LeakType); }
    QString up() const { return shared(Up); }
    QString src() const { return shared(Src); }
    QStringList alt() const;
    QString disp() const { return shared(Disp); }
    QString sub() const { return shared(Sub); }
    bool lyr() const { return m_flags & LyrFlag; }
    bool wt() const { return m_flags & WtFlag; }
    bool est() const { return m_flags & EstFlag; }
    QString nm() const { return (m_flags & NmIsTitleFlag) ? own(Title) : own(Nm); }
    QString q() const { return own(Q); }
    QString eraKey() const { return shared(EraKey); }
    // One of the song's own texts without making a QString, for comparing and searching many
    // songs: valid while the song is held unchanged. Null when absent.
    QAnyStringView view(OwnText which) const;

    void setId(qint64 id) { m_id = id; }
    void setTitle(const QString &text);
    void setAuthor(const QString &text) { setShared(Author, text); }
    void setPath(const QString &text) { setOwn(Path, text); }
    void setImg(const QString &text) { setOwn(Img, text); }
    void setDur(qint64 seconds) { m_dur = seconds; }
    void setLen(const QString &text) { setShared(Len, text); }
    void setCat(const QString &text) { setShared(Cat, text); }
    void setEra(const QString &text) { setShared(Era, text); }
    void setCreated(const QString &text) { setOwn(Created, text); }
    void setPlays(qint64 plays) { m_plays = plays; }
    void setProd(const QString &text) { setShared(Prod, text); }
    void setEng(const QString &text) { setShared(Eng, text); }
    void setLoc(const QString &text) { setShared(Loc, text); }
    void setRec(const QString &text) { setShared(Rec, text); }
    void setRel(const QString &text) { setShared(Rel, text); }
    void setPrev(const QString &text) { setShared(Prev, text); }
    void setLeaked(const QString &text) { setShared(Leaked, text); }
    void setLeakType(const QString &text) { setShared(LeakType, text); }
    void setUp(const QString &text) { setShared(Up, text); }
    void setSrc(const QString &text) { setShared(Src, text); }
    void setAlt(const QStringList &texts);
    void setDisp(const QString &text) { setShared(Disp, text); }
    void setSub(const QString &text) { setShared(Sub, text); }
    void setLyr(bool on) { setFlag(LyrFlag, on); }
    void setWt(bool on) { setFlag(WtFlag, on); }
    void setEst(bool on) { setFlag(EstFlag, on); }
    void setNm(const QString &text);
    void setQ(const QString &text) { setOwn(Q, text); }
    void setEraKey(const QString &text) { setShared(EraKey, text); }
    // Every text of the song's own at once, its block built a single time (one setter per text
    // rebuilds it each time): for decoders filling a new song.
    void setOwnTexts(const QString &title, const QString &path, const QString &img, const QString &created,
                     const QString &nm, const QString &q, const QStringList &alt);

    // Two songs are the same song when their ids are equal.
    friend bool operator==(const Song &a, const Song &b) { return a.id() == b.id(); }
    // Field-by-field comparison, for tests and change detection.
    bool sameFields(const Song &other) const;

    // A repeated text's number in the process-wide pool: equal numbers are equal texts, 0 is
    // the absent text. For work done once per distinct text rather than once per song.
    quint32 sharedNumber(SharedText which) const {
        const quint8 *at = m_shared[which];
        return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16;
    }
    // The repeated text by its place, for code that treats them all alike.
    QString shared(SharedText which) const;
    // The repeated text of a pool number.
    static QString sharedText(quint32 number);

private:
    friend class SongBuilder;
    enum Flag : quint8 { LyrFlag = 1, WtFlag = 2, EstFlag = 4, NmIsTitleFlag = 8 };

    QString own(OwnText which) const;
    void setOwn(OwnText which, const QString &text);
    void setShared(SharedText which, const QString &text);
    void setFlag(Flag flag, bool on) { m_flags = on ? quint8(m_flags | flag) : quint8(m_flags & ~flag); }
    void setSharedNumber(SharedText which, quint32 number) {
        quint8 *at = m_shared[which];
        at[0] = quint8(number);
        at[1] = quint8(number >> 8);
        at[2] = quint8(number >> 16);
    }

    qint64 m_id = 0;
    qint64 m_dur = 0;
    qint64 m_plays = 0;
    QString m_own; // the block of own texts, see songtexts.h
    // Three bytes a number: the pool holds fewer than 2^24 texts.
    quint8 m_shared[SharedCount][3] = {};
    quint8 m_flags = 0;
};

// A text that may be absent as an optional: nothing for a null text.
inline std::optional<QString> presentText(const QString &text) {
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// Whether a text read as a view holds needle, read where it lies.
bool viewContains(QAnyStringView text, QStringView needle, Qt::CaseSensitivity cs = Qt::CaseSensitive);

inline size_t qHash(const Song &song, size_t seed = 0) {
    return qHash(song.id(), seed);
}

// One catalog category.
struct Cat {
    QString key;
    QString name;
    QString icon;
    QString blurb;
};

// Some songs of a catalog list, in an order of their own. Shares the list's storage and holds
// positions only, so indexes over a large catalog copy no song.
class SongSlice {
public:
    SongSlice() = default;
    SongSlice(QList<Song> all, QList<qsizetype> positions)
        : m_all(std::move(all)), m_positions(std::move(positions)) {}

    qsizetype size() const { return m_positions.size(); }
    bool isEmpty() const { return m_positions.isEmpty(); }
    const Song &at(qsizetype i) const { return m_all.at(m_positions.at(i)); }
    const Song &operator[](qsizetype i) const { return at(i); }
    // The list the slice points into, and its positions there.
    const QList<Song> &all() const { return m_all; }
    const QList<qsizetype> &positions() const { return m_positions; }
    QList<Song> toList() const {
        QList<Song> out;
        out.reserve(size());
        for (qsizetype p : m_positions)
            out.append(m_all.at(p));
        return out;
    }

    class const_iterator {
    public:
        using value_type = Song;
        using difference_type = qsizetype;
        using reference = const Song &;
        using pointer = const Song *;
        using iterator_category = std::forward_iterator_tag;
        const_iterator(const SongSlice *slice, qsizetype i) : m_slice(slice), m_i(i) {}
        const Song &operator*() const { return m_slice->at(m_i); }
        const Song *operator->() const { return &m_slice->at(m_i); }
        const_iterator &operator++() {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++m_i;
            return old;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_i == b.m_i; }

    private:
        const SongSlice *m_slice;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QList<Song> m_all;
    QList<qsizetype> m_positions;
};

// One entry of the era index.
struct EraInfo {
    QString key;
    int count = 0;
    SongSlice songs;   // highest plays first, ties in catalog order
    QSet<QString> raw; // the distinct era texts met among its songs
};
