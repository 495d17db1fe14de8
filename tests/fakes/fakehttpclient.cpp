#include "fakehttpclient.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace fakes {

QCoro::Task<net::Result> FakeHttpClient::send(net::Request request) {
    m_requests.append(request);
    // Answered now, so that the client may be gone by the time the delay has passed.
    net::Result result = m_handler ? m_handler(request) : net::Result(response(200));
    if (m_delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(m_delayMs));
    co_return result;
}

net::Response FakeHttpClient::response(int status, QByteArray body, QList<net::Header> headers) {
    net::Response r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

} // namespace fakes
