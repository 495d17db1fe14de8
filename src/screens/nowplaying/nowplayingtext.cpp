/*
 * Joins the author and era that are present and non-empty; with neither, the result is empty.
 */
#include "nowplayingtext.h"

#include <QStringList>

namespace NowPlayingText {

QString subtitle(const Song &song) {
    QStringList parts;
    if (!song.author.isEmpty())
        parts << song.author;
    if (song.era && !song.era->isEmpty())
        parts << *song.era;
    return parts.join(QStringLiteral(" · "));
}

} // namespace NowPlayingText
