#pragma once

// Attaches a track's word timings to its parsed lyric lines, so the karaoke view can fill a line
// word by word. A word belongs to the timed line whose span holds its start, and the line takes
// its words only when they spell it; an untimed text whose words spell it line after line
// becomes timed from them. Pure functions; safe on any thread.

#include "catalog/song.h"
#include "lyrics/lrc.h"

#include <QList>
#include <optional>

namespace LRC {

// What became of one parsed line, in the order of the lines handed in.
enum class WordFit {
    NotALine,       // a header or an instrumental marker: words are never theirs
    NoWords,        // no word started inside its span
    Matched,        // its words spell it, and it carries them
    Mismatched,     // words started inside its span but spell something else: line by line
    BuiltFromWords, // untimed, now timed at its first word and carrying its words
    Unplaced,       // untimed and no run of words spells it: timed where the line before it ended
                    // when the text became timed from its words, else left untimed
};

struct WordAttachment {
    ParseResult parsed;  // lines with their words (and, where built, their times)
    QList<WordFit> fits; // one per line of parsed.lines
};

// Both sides are compared in the archive's own time: the detail's offset and the user's nudge
// move lines and words alike, so they change nothing here.
WordAttachment attachWords(ParseResult parsed, const std::optional<QList<WordTiming>> &words);

// Whether the words' texts spell the line's text: both are normalised as search keys are (case,
// accents, punctuation), and one word missing or extra at either end is forgiven.
bool wordsSpell(const QString &lineText, const QList<WordTiming> &words);

} // namespace LRC
