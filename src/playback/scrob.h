#pragma once

// Listening bookkeeping of one load: what the scrobble feed needs to know about it.

#include <QtGlobal>
#include <optional>

struct Scrob {
    qint64 id = 0;
    qint64 started = 0; // whole seconds since 1970 when the load began
    double played = 0;  // seconds actually heard since the load
    std::optional<double> lastT;
    bool done = false; // scrobbled
    bool np = false;   // now-playing notice sent

    friend bool operator==(const Scrob &, const Scrob &) = default;
};
