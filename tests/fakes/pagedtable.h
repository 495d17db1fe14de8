#pragma once

// An in-memory table served the way the archive's REST service pages it: the Range header
// picks the rows, Content-Range reports the total (or "*" when told not to), and the page
// starting at one chosen row can be made to fail. A row cap shortens every reply.

#include "fakes/fakehttpclient.h"
#include "platform/net/http.h"

#include <QByteArray>
#include <algorithm>
#include <functional>

namespace fakes {

struct PagedTable {
    qint64 rows = 0;
    bool reportTotal = true;
    qint64 failFrom = -1; // the page starting at this row answers 500
    qint64 cap = -1;      // the most rows one reply holds, as an operator's row cap does
    std::function<QByteArray(qint64 index)> row = [](qint64 i) {
        return QByteArrayLiteral("{\"id\":") + QByteArray::number(i + 1) + '}';
    };

    net::Response serve(const net::Request &request) const {
        QByteArray range;
        for (const auto &[name, value] : request.headers)
            if (name == "Range") range = value;
        const auto bounds = range.split('-');
        const qint64 from = bounds.value(0).toLongLong();
        if (from == failFrom) return FakeHttpClient::response(500);
        qint64 to = std::min(bounds.value(1).toLongLong(), rows - 1);
        if (cap >= 0) to = std::min(to, from + cap - 1);
        QByteArray body = "[";
        for (qint64 i = from; i <= to; ++i)
            body += (i > from ? "," : "") + row(i);
        body += ']';
        const QByteArray shown = to >= from ? QByteArray::number(from) + '-' + QByteArray::number(to) : "*";
        return FakeHttpClient::response(
            206, body, {{"Content-Range", shown + '/' + (reportTotal ? QByteArray::number(rows) : "*")}});
    }
};

} // namespace fakes
