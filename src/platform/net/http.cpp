/*
 * Scans the header list in order, so of repeated names the first wins.
 */
#include "platform/net/http.h"

namespace net {

QByteArray Response::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace net
