/*
 * Translates between the program's request types and Qt's, for both HTTP and file downloads. A
 * Request becomes a QNetworkRequest and then a running reply; once finished, the reply is first
 * tested for a transport error and otherwise read as a Response. Cancelling leaves a mark on the
 * reply itself, which the error translation reads later, so the two must agree on one property.
 */
#include "platform/net/reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <cmath>

namespace net::detail {

namespace {
// Marks a reply that the program itself cancelled. Qt reports OperationCanceledError for that and
// for an expired transfer time-out alike.
constexpr char cancelledProperty[] = "aurelinCancelled";

TransportError error(TransportError::Kind kind, const char *description) {
    return {kind, QString::fromLatin1(description)};
}
} // namespace

QNetworkRequest toQNetworkRequest(const Request &request, double defaultTimeoutSeconds) {
    QNetworkRequest networkRequest(request.url);
    // Setting a raw header replaces an earlier one of the same name, so the last of several values
    // is sent.
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);
    // The request's own value wins even when it is zero or negative, and then no time-out is set.
    // A value of 1.5 gives 1500 milliseconds.
    const double seconds = request.timeoutSeconds.value_or(defaultTimeoutSeconds);
    // Zero would switch the time-out off; a positive request always gets one.
    if (std::isfinite(seconds) && seconds > 0)
        networkRequest.setTransferTimeout(int(std::clamp(std::ceil(seconds * 1000.0), 1.0, 2147483647.0)));
    return networkRequest;
}

QNetworkReply *sendRequest(QNetworkAccessManager *manager, const Request &request,
                           const QNetworkRequest &networkRequest) {
    // An empty method counts as GET, and "post" is sent as "POST".
    const QByteArray method = request.method.isEmpty() ? QByteArrayLiteral("GET") : request.method.toUpper();
    if (method == "GET" && request.body.isEmpty()) return manager->get(networkRequest);
    if (method == "HEAD" && request.body.isEmpty()) return manager->head(networkRequest);
    // A GET or HEAD with a body also goes this way, as get() and head() above are called without
    // one.
    return manager->sendCustomRequest(networkRequest, method, request.body);
}

void cancelReply(QNetworkReply *reply) {
    // A finished reply keeps its result; a late cancel does not turn it into Cancelled.
    if (!reply || reply->isFinished()) return;
    // Marked before abort(), because the finished handlers that abort() triggers may already ask
    // for the error.
    reply->setProperty(cancelledProperty, true);
    reply->abort();
}

// The order of the checks matters. Cancellation, time-outs and connection errors come before the
// status test, so a reply that announced 200 and was then cut off is still a failure.
std::optional<TransportError> transportErrorOf(const QNetworkReply *reply) {
    using Kind = TransportError::Kind;
    const auto code = reply->error();
    if (code == QNetworkReply::NoError) return std::nullopt;
    if (code == QNetworkReply::OperationCanceledError) {
        // The transfer time-out aborts the reply the same way a caller does.
        if (reply->property(cancelledProperty).toBool()) return error(Kind::Cancelled, "cancelled");
        return error(Kind::TimedOut, "timed out");
    }
    switch (code) {
    case QNetworkReply::TimeoutError:
        return error(Kind::TimedOut, "timed out");
    case QNetworkReply::ConnectionRefusedError:
        return error(Kind::NoConnection, "connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return error(Kind::NoConnection, "connection lost");
    case QNetworkReply::HostNotFoundError:
        return error(Kind::NoConnection, "host not found");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return error(Kind::NoConnection, "network unavailable");
    case QNetworkReply::SslHandshakeFailedError:
        return error(Kind::Other, "secure connection failed");
    case QNetworkReply::TooManyRedirectsError:
        return error(Kind::Other, "too many redirects");
    case QNetworkReply::InsecureRedirectError:
        return error(Kind::Other, "insecure redirect");
    case QNetworkReply::ProtocolFailure:
        return error(Kind::Other, "invalid response");
    default:
        break;
    }
    // Relies on the numeric order of Qt's error codes: network errors end at UnknownNetworkError,
    // and proxy errors follow up to UnknownProxyError.
    if (code > QNetworkReply::UnknownNetworkError && code <= QNetworkReply::UnknownProxyError)
        return error(Kind::NoConnection, "proxy error");
    if (code <= QNetworkReply::UnknownNetworkError) return error(Kind::Other, "network error");
    // Content, protocol and server errors: with a status they are just an HTTP answer.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return std::nullopt;
    switch (code) {
    case QNetworkReply::ContentNotFoundError:
        return error(Kind::Other, "not found");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
        return error(Kind::Other, "access denied");
    case QNetworkReply::ProtocolUnknownError:
        return error(Kind::Other, "unsupported url");
    default:
        return error(Kind::Other, "request failed");
    }
}

Response responseOf(const QNetworkReply *reply) {
    Response response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt fills in this attribute for HTTP replies, so its absence marks the other schemes.
    response.http = status.isValid();
    response.status = response.http ? status.toInt() : 0;
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    return response;
}

} // namespace net::detail
