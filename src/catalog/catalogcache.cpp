#include "catalog/catalogcache.h"

#include "catalog/songjson.h"
#include "platform/files.h"
#include "platform/hugepages.h"
#include "platform/json.h"

QByteArray encodeCatalogCache(const CatalogCache &cache) {
    json::Writer writer;
    writer.startObject()
        .key(std::string_view("fetched"))
        .number(cache.fetched)
        .key(std::string_view("songs"))
        .startArray();
    for (const Song &song : cache.songs)
        writeSong(writer, song);
    writer.endArray().endObject();
    return writer.bytes();
}

std::optional<CatalogCache> decodeCatalogCache(QByteArray bytes) {
    // The songs' texts are read where they lie in the bytes, so the bytes stay until the end.
    json::lazy::Reader reader(bytes);
    json::lazy::Object root;
    if (!reader.root(root)) return std::nullopt;
    CatalogCache cache;
    bool fetched = false, songs = false;
    SongTextPool pool;
    for (auto item : root) {
        json::lazy::Field field;
        std::string_view key;
        if (std::move(item).get(field) != simdjson::SUCCESS || !json::lazy::key(field, key))
            return std::nullopt;
        json::lazy::Value &value = field.value();
        if (key == "fetched" && !fetched) {
            if (!json::lazy::number(value, cache.fetched)) return std::nullopt;
            fetched = true;
        } else if (key == "songs" && !songs) {
            json::lazy::Array array;
            if (value.get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
            // A song takes at least 54 tokens (its thirteen required keys, their values, the
            // commas and braces): room for every song at once without counting them first,
            // which cost a sixth of the decode. What is left over is given back below.
            cache.songs.reserve(qsizetype(reader.tokenCount() / 54 + 1));
            memory::preferHugePages(cache.songs.data(), size_t(cache.songs.capacity()) * sizeof(Song));
            for (auto element : array) {
                json::lazy::Object object;
                if (element.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
                auto song = readSong(object, &pool);
                if (!song) return std::nullopt;
                cache.songs.append(std::move(*song));
            }
            cache.songs.squeeze();
            songs = true;
        } else if (!json::lazy::skip(value)) {
            return std::nullopt;
        }
    }
    if (!fetched || !songs || !reader.atEnd()) return std::nullopt;
    return cache;
}

std::optional<CatalogCache> readCatalogCache(const QString &path) {
    // Tens of megabytes for a large catalog: read with the room the parser reads past the end,
    // so it reads them where they lie.
    auto bytes = files::read(path, json::padding);
    if (!bytes) return std::nullopt;
    // QByteArray shares its data between copies, so without the move the reset inside
    // decodeCatalogCache would free nothing.
    auto cache = decodeCatalogCache(std::move(*bytes));
    if (!cache || cache->songs.isEmpty()) return std::nullopt;
    return cache;
}

bool writeCatalogCache(const QString &path, const CatalogCache &cache) {
    return files::writeAtomically(path, encodeCatalogCache(cache));
}
