#pragma once

// Moving from one version of a song to another at the same moment of the song: the same lyric
// line when both versions have timed lyrics, else the same fraction of a similar length, else
// the start.

#include "catalog/detail.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class AppStore;
class Player;

namespace versions {

// One timed lyric line: where it starts in the audio and its text as the search folds it.
struct TimedLine {
    double at = 0;
    QString key;
    friend bool operator==(const TimedLine &, const TimedLine &) = default;
};
// The detail's timed lines in time order; empty when it has no lyrics or they carry no times.
QList<TimedLine> timedLines(const Detail &detail);

struct Side {
    double duration = 0;    // seconds; 0 when unknown
    QList<TimedLine> lines; // empty: no timed lyrics
};

// Lengths within this ratio of each other are the same song played alike.
constexpr double similarLengths = 1.2;

// Where to start `to` for a listener at `time` in `from`. The line sounding now (the last one
// started) is looked up in `to` by its text; a text that repeats lands on the same repeat, or
// the nearest one the other version has, keeping how far into the line the listener was.
double switchPosition(double time, const Side &from, const Side &to);

// Switches the player's current song for the version `id`, from the position above. The
// lyrics of both are read first; when the player has moved on to another song meanwhile,
// nothing happens.
QCoro::Task<> switchTo(AppStore *store, Player *player, qint64 id);

} // namespace versions
