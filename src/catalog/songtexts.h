#pragma once

// Where a Song keeps its texts. Safe on any thread.
//
// Repeated texts live once in the process-wide TextPool and a song holds their numbers. A
// song's own texts sit in one block: the number of texts, which of them are narrow, a table of
// lengths, then each text in UTF-16 followed by a zero, so a text handed out as a QString that
// shares the block still ends in a zero like any other QString. The blocks of songs decoded
// together lie side by side in shared chunks.
//
// The path, the cover, the upload time and the search key are read rarely or compared and
// searched through views, and almost always hold nothing beyond Latin-1 (the key only ASCII):
// those are kept narrow, one byte a character, and reading one as a QString makes a copy.

#include "catalog/song.h"

#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <string_view>
#include <vector>

// Every distinct repeated text, kept for the life of the process: number 0 is the null text.
// Numbers never move, so reading one takes no lock.
class TextPool {
public:
    static quint32 intern(const QString &text);
    static quint32 internUtf8(std::string_view utf8);
    static const QString &text(quint32 number);
};

// Builds the block of a song's own texts, in Song::OwnText order and then any alternative
// titles. Reuse one builder for many songs: its buffers stay.
class SongTextsBuilder {
public:
    void clear();
    void add(QStringView text); // a null view is an absent text
    void addUtf8(std::string_view utf8);
    void addAbsent();
    // Nothing when every text is absent. The block shares a chunk with the blocks this thread
    // finished before it: for songs made in numbers, by the decoders.
    QString finish();
    // The same in an allocation of its own: for a song changed after it was made, which then
    // no longer keeps a chunk alive for its sake.
    QString finishAlone();

private:
    QString finishInto(bool packed);
    bool nextMayBeNarrow() const;
    void addNarrow(const auto *text, std::size_t length);

    std::vector<char16_t> m_texts;
    std::vector<qsizetype> m_lengths; // -1 for absent
    quint16 m_narrow = 0;             // which texts are narrow
};

// The own texts that are kept narrow when they can be.
constexpr unsigned narrowTexts =
    (1u << Song::Path) | (1u << Song::Img) | (1u << Song::Created) | (1u << Song::Q);
// The units a narrow text of this many characters takes.
constexpr qsizetype narrowUnits(qsizetype length) {
    return (length + 1) / 2;
}

// The texts of a block, each sharing it unless narrow. Text n of a null block is absent.
QString ownTextOf(const QString &block, int n);
// The same without a QString: valid while the block is held. Null when absent.
QAnyStringView ownTextView(const QString &block, int n);
// How many texts the block holds.
int ownTextCount(const QString &block);

// Fills a song's fields without building a text per field on the way, for the decoders.
class SongBuilder {
public:
    explicit SongBuilder(Song &song) : m_song(song) {}
    void setShared(Song::SharedText which, quint32 number) { m_song.setSharedNumber(which, number); }
    void setOwnBlock(QString block) { m_song.m_own = std::move(block); }
    // The display name is the title itself: the block holds it once.
    void setNmIsTitle() { m_song.setFlag(Song::NmIsTitleFlag, true); }

private:
    Song &m_song;
};
