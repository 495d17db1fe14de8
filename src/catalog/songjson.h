#pragma once

// The JSON form of Song used by the on-device catalog copy: keys are the field names,
// optional fields are left out when absent, every other key is required when decoding.

#include "catalog/song.h"
#include "platform/json.h"

#include <string_view>

#include <QByteArrayView>
#include <QHash>

void writeSong(json::Writer &writer, const Song &song);
// The repeated texts met while decoding one document, by their bytes there, so each is looked
// up in the process-wide pool once per document rather than once per song. Keys point into the
// document's reader and bytes, which must outlive it.
class SongTextPool {
public:
    quint32 number(std::string_view utf8);

private:
    QHash<QByteArrayView, quint32> m_numbers;
};

// Nothing when a required key is missing, any key has the wrong type or any value is malformed.
// A pool, when given, is used for the repeated texts of every song decoded with it.
std::optional<Song> readSong(json::lazy::Object &object, SongTextPool *pool = nullptr);
