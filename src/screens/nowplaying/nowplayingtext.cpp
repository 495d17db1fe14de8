#include "nowplayingtext.h"

#include <QStringList>

namespace NowPlayingText {

QString subtitle(const Song &song) {
    QStringList parts;
    if (!song.author().isEmpty()) parts << song.author();
    // The era as the app names it ("Go" is Glass Orchard), as the rows show it.
    if (!song.eraKey().isEmpty())
        parts << song.eraKey();
    else if (!song.era().isEmpty())
        parts << song.era();
    return parts.join(QStringLiteral(" · "));
}

} // namespace NowPlayingText
