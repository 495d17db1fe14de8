/*
 * Turns the catalog copy into JSON bytes and back, and reads and writes it as a file. Writing goes
 * from writeCatalogCache through encodeCatalogCache to an atomic file write. Reading goes from
 * readCatalogCache through decodeCatalogCache, which gives up on the whole copy at the first song
 * it can't read. The keys "fetched" and "songs" have to stay the same on both sides.
 */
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
    const auto document = json::parse(bytes);
    bytes = QByteArray(); // the parsed document holds its own copy of every text
    json::Object root;
    if (!document || document->root.get(root) != simdjson::SUCCESS) return std::nullopt;
    const auto fetched = json::doubleField(root, "fetched");
    const auto songs = json::arrayField(root, "songs");
    if (!fetched || !songs) return std::nullopt;
    CatalogCache cache;
    cache.fetched = *fetched;
    cache.songs.reserve(qsizetype(songs->size()));
    // Has to come after reserve, which allocates the block, and before the first append fills it.
    // Reserving the counted size keeps the appends from moving to another block.
    memory::preferHugePages(cache.songs.data(), size_t(cache.songs.capacity()) * sizeof(Song));
    SongTextPool pool;
    for (json::Element item : *songs) {
        json::Object object;
        if (item.get(object) != simdjson::SUCCESS) return std::nullopt;
        auto song = readSong(object, &pool);
        if (!song) return std::nullopt;
        cache.songs.append(std::move(*song));
    }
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
