#pragma once

// The JSON form of Song used by the on-device catalog copy: keys are the field names,
// optional fields are left out when absent, every other key is required when decoding.

#include "catalog/song.h"
#include "platform/json.h"

void writeSong(json::Writer &writer, const Song &song);
// Nothing when a required key is missing or any key has the wrong type.
std::optional<Song> readSong(const json::Object &object);
