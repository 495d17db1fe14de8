#pragma once

// The properties every reader of outside input must keep, one check per fuzz target. A check
// takes any bytes, runs them through the reader as the application would, and returns what
// property broke, or an empty text. The libFuzzer entry aborts on a broken property; the replay
// test runs the same checks over the stored corpora in the ordinary build.

#include "catalog/song.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

namespace readersfuzz {

using Check = QString (*)(QByteArrayView data);

struct Target {
    const char *name; // also the corpus folder's name
    Check check;
};

// Every target, in a fixed order.
const QList<Target> &targets();
// Nothing when no target has that name.
Check checkNamed(QByteArrayView name);

// The checks, for tests that call one directly.
QString catalogPage(QByteArrayView data);
QString lyricIds(QByteArrayView data);
QString detail(QByteArrayView data);
QString library(QByteArrayView data);
QString settings(QByteArrayView data);
QString secrets(QByteArrayView data);
QString catalogFile(QByteArrayView data);
QString lyricsStore(QByteArrayView data);
QString lastfmReply(QByteArrayView data);
QString discordFrames(QByteArrayView data);

// The properties of one song made from an archive row; empty when they hold.
QString checkSong(const Song &song, const QSet<qint64> &lyricIds);

} // namespace readersfuzz
