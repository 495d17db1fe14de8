#pragma once

// The texts the now-playing views share: the mini player, the full screen and the queue sheet
// all describe a song the same way.

#include "catalog/song.h"

#include <QString>

namespace NowPlayingText {

// The song's author and era (the known era's own name), whichever are there, joined with " · ".
QString subtitle(const Song &song);

} // namespace NowPlayingText
