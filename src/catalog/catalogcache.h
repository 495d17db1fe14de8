#pragma once

// The on-device copy of the catalog ("catalog.json"): when it was fetched and the songs in
// catalog order. Pure encode/decode plus whole-file helpers; safe on any thread.

#include "catalog/song.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct CatalogCache {
    double fetched = 0; // Unix seconds
    QList<Song> songs;
};

QByteArray encodeCatalogCache(const CatalogCache &cache);
// Nothing when a required key is missing, a key has the wrong type or any song fails to decode.
// Takes the bytes by value and lets go of them once decoded, so a caller that hands its only
// copy over holds the file no longer than the decode.
std::optional<CatalogCache> decodeCatalogCache(QByteArray bytes);

// A missing file, one that does not decode and one without songs all count as no copy.
std::optional<CatalogCache> readCatalogCache(const QString &path);
bool writeCatalogCache(const QString &path, const CatalogCache &cache);
