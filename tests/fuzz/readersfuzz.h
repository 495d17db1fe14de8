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

// Where the last check's reader sent its input: taken as what it reads (accepted), or turned
// away (rejected, which includes falling back to a default). The replay test asks that each
// target's seeds reach both, so a target whose input never reaches its reader shows.
// Reading it forgets it, so each check's decision is read fresh.
enum class Path { None, Accepted, Rejected };
Path takePath();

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
QString savedQueue(QByteArrayView data);
QString waitingScrobbles(QByteArrayView data);
QString gzipBody(QByteArrayView data);
// Replies "Content-Range\nbody" separated by 0x1e, to a paged read of ten rows a page.
QString contentRange(QByteArrayView data);
// The HTTP status on the first line, the reply body after it, to a batch of waiting scrobbles.
QString lastfmBatch(QByteArrayView data);
// The first byte sets the pieces (of that many bytes; 0 for one) in which the rest reaches the
// player from the desktop app's local socket, after the handshake.
QString discordIpc(QByteArrayView data);
// Any body, as the image host's answer to the image loader.
QString imageData(QByteArrayView data);
// Arguments one a line, 0x1e, then the profile.json of the folder "@" stands for; without
// 0x1e, only the profile.json, named by --profile.
QString launchProfile(QByteArrayView data);

// The properties of one song made from an archive row; empty when they hold.
QString checkSong(const Song &song, const QSet<qint64> &lyricIds);

} // namespace readersfuzz
