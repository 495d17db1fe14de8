#pragma once

// The JSON form of Song used by the on-device catalog copy: keys are the field names,
// optional fields are left out when absent, every other key is required when decoding.

#include "catalog/song.h"
#include "platform/json.h"

#include <string_view>

#include <array>
#include <vector>

void writeSong(json::Writer &writer, const Song &song);
// The repeated texts met while decoding one document, by their bytes, so each is looked up in
// the process-wide pool once per document rather than once per song.
class SongTextPool {
public:
    quint32 number(Song::SharedText field, std::string_view utf8);

private:
    // Open tables of its own, one per field so the few authors or categories stay in the cache
    // beside thousands of dates, with a copy of each text's bytes: a file of 50,000 songs asks
    // about 400,000 times, and reaching back to where a text first stood in the file missed the
    // cache nearly every time.
    struct Slot {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 size = 0;
        quint32 number = 0; // 0 for a free slot: a present text never has number 0
    };
    struct Table {
        std::vector<Slot> slots;
        qsizetype used = 0;
    };
    static void grow(Table &table);
    std::array<Table, Song::SharedCount> m_tables;
    std::vector<char> m_bytes;
};

// Nothing when a required key is missing, any key has the wrong type or any value is malformed.
// A pool, when given, is used for the repeated texts of every song decoded with it.
std::optional<Song> readSong(json::lazy::Object &object, SongTextPool *pool = nullptr);
