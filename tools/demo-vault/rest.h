#pragma once

// The track table's query interface: the subset of the gateway's query language that the
// player sends (select lists with aliases and ->/->> paths into source_metadata, eq/neq/
// gt/gte/lt/lte/is filters with not., order by id, limit/offset) and its item-range paging.

#include "httpserver.h"

#include <QHash>
#include <QString>

class Catalog;

class RestTable {
public:
    RestTable(const Catalog &catalog, const QString &key);

    HttpResponse handle(const HttpRequest &request);

private:
    const QList<int> &matching(const QByteArray &cacheKey, const std::function<bool(int)> &keep,
                               bool descending);

    const Catalog &m_catalog;
    QByteArray m_key;
    // Filter results by query, so paging through a large table scans it once.
    QHash<QByteArray, QList<int>> m_matches;
};
