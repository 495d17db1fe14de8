#pragma once

// "1 track", "139 tracks", "1,234 tracks": every count of songs the screens show reads the same.

#include "catalog/formatting.h"

#include <QString>

namespace screens {

inline QString trackCount(qint64 count) {
    return formatCount(count) + (count == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

} // namespace screens
