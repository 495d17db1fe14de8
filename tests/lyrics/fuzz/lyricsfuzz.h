#pragma once

// The fuzzing entry shared by the libFuzzer target and the corpus test of the normal build.

#include "lyrics/lrc.h"

#include <QByteArrayView>
#include <QString>

namespace lyricsfuzz {

// Parses arbitrary bytes as lyrics and builds their items; returns the first property the
// result breaks, empty when it holds them all.
QString check(QByteArrayView data);

// The properties alone, for a given parse result and the items built from it.
QString checkOutput(const LRC::ParseResult &parsed, const QList<LyricItem> &items);

} // namespace lyricsfuzz
