#pragma once

// A transport without a network: records each request and answers it from a handler,
// optionally after a delay, so rules above the transport can be driven directly.

#include "platform/net/http.h"

#include <QList>
#include <functional>

namespace fakes {

class FakeHttpClient : public net::HttpClient {
public:
    using Handler = std::function<net::Result(const net::Request &)>;

    // Without a handler every request gets an empty 200.
    explicit FakeHttpClient(Handler handler = {}) : m_handler(std::move(handler)) {}

    QCoro::Task<net::Result> send(net::Request request) override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers arrive after this many milliseconds; 0 answers before the first suspension.
    void setDelayMs(int delayMs) { m_delayMs = delayMs; }
    const QList<net::Request> &requests() const { return m_requests; }

    static net::Response response(int status, QByteArray body = {}, QList<net::Header> headers = {});

private:
    Handler m_handler;
    int m_delayMs = 0;
    QList<net::Request> m_requests;
};

} // namespace fakes
