#pragma once

// The filter and sort state of one track list. Kept for the run only.

#include "library/sort.h"

#include <QString>
#include <optional>

struct ListPrefs {
    QString q;                  // filter text
    std::optional<QString> era; // a canonical era
    bool lyr = false;           // only songs with lyrics
    QString sort = Sort().rawValue();
    bool collapsed = false; // versions of one song as one row

    // The state of a list seen for the first time.
    static ListPrefs fresh(Sort listDefault) {
        ListPrefs prefs;
        prefs.sort = listDefault.rawValue();
        return prefs;
    }

    friend bool operator==(const ListPrefs &, const ListPrefs &) = default;
};
