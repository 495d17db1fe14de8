#pragma once

// Offline, only what is on this computer plays: a queue entry that is not downloaded would
// stream, so next, previous and the gapless hand-over pass over it.

#include "library/library.h"
#include "store/appstore.h"

namespace playback {

inline bool passedOver(const AppStore *store, qint64 id) {
    return store && store->settings().offlineOnly && !store->lib().downloads.contains(songKey(id));
}

} // namespace playback
