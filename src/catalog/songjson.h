#pragma once

// The JSON form of Song used by the on-device catalog copy: keys are the field names,
// optional fields are left out when absent, every other key is required when decoding.

#include "catalog/song.h"
#include "platform/json.h"

#include <QByteArrayView>
#include <QHash>

void writeSong(json::Writer &writer, const Song &song);
// Texts that repeat across a whole catalog (artist, category, era, subcategory, display
// category, leak kind, uploader) decoded once and shared by every song that carries them.
// Keys point into the parsed document, which must outlive the pool.
class SongTextPool {
public:
    const QString &text(std::string_view utf8);

private:
    QHash<QByteArrayView, QString> m_texts;
};

// Nothing when a required key is missing or any key has the wrong type. A pool, when given,
// shares the repeating texts between the songs decoded with it.
std::optional<Song> readSong(const json::Object &object, SongTextPool *pool = nullptr);
