#pragma once

// Shared between the HTTP and download clients: turning a Request into a QNetworkReply
// and a finished reply into a Response or a TransportError.

#include "platform/net/http.h"

#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;

namespace net::detail {

QNetworkRequest toQNetworkRequest(const Request &request, double defaultTimeoutSeconds);
QNetworkReply *sendRequest(QNetworkAccessManager *manager, const Request &request,
                           const QNetworkRequest &networkRequest);

// Aborts a reply so that it reads back as Cancelled rather than TimedOut.
void cancelReply(QNetworkReply *reply);

// The failure of a finished reply, if it is one below HTTP. A reply that carries an HTTP
// status is never a failure here, unless its body was cut off.
std::optional<TransportError> transportErrorOf(const QNetworkReply *reply);

// Status and headers of a finished reply; the body is left to the caller.
Response responseOf(const QNetworkReply *reply);

} // namespace net::detail
