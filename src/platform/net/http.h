#pragma once

// The request/response side of the network transport. Callers depend on HttpClient only,
// so every rule above it can be driven by a fake in tests.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>

namespace net {

using Header = QPair<QByteArray, QByteArray>;

struct Request {
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QList<Header> headers; // sent in this order
    QByteArray body;
    // Seconds; unset means the client's own default.
    std::optional<double> timeoutSeconds;

    Request &header(const QByteArray &name, const QByteArray &value) {
        headers.append({name, value});
        return *this;
    }
};

struct Response {
    // False when the reply did not come over HTTP (for example a file: or data: URL);
    // status is 0 then.
    bool http = true;
    int status = 0;
    QList<Header> headers;
    QByteArray body;

    // Case-insensitive header lookup; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// A failure below HTTP: the request got no answer at all. An HTTP status, however bad, is
// a Response, never a TransportError.
struct TransportError {
    enum class Kind { NoConnection, TimedOut, Cancelled, Other };
    Kind kind = Kind::Other;
    QString description; // short, lower case

    QString toString() const { return description; }
};

using Result = std::variant<Response, TransportError>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Sends one request and waits for the whole answer on the calling (main) thread.
    virtual QCoro::Task<Result> send(Request request) = 0;
};

} // namespace net
