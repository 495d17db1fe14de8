#pragma once

// A catalog of the demo vault, fetched the way the player fetches it and saved as the player
// saves it, for the benchmarks that need one on disk.

#include <QString>

// Starts a demo vault of `tracks` songs, fetches its whole table and writes it to path with
// the given fetch time. 0 on success; a message on standard error otherwise.
int fetchCatalogTo(int tracks, const QString &path, double fetchedAt);
