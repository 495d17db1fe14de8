#pragma once

// Passes every request on to another client and keeps count: how many went out, how many
// were waiting for their answer at once, and the answers' headers.

#include "platform/net/http.h"

#include <QList>
#include <algorithm>

namespace fakes {

class CountingHttpClient : public net::HttpClient {
public:
    explicit CountingHttpClient(net::HttpClient &inner) : m_inner(inner) {}

    QCoro::Task<net::Result> send(net::Request request) override {
        ++m_sent;
        m_mostInFlight = std::max(m_mostInFlight, ++m_inFlight);
        auto sending = m_inner.send(std::move(request));
        net::Result result = co_await sending;
        --m_inFlight;
        if (const auto *response = std::get_if<net::Response>(&result))
            m_answerHeaders.append(response->headers);
        co_return result;
    }

    int sent() const { return m_sent; }
    int inFlight() const { return m_inFlight; }
    int mostInFlight() const { return m_mostInFlight; }
    // Of every answer that arrived, in the order they arrived.
    const QList<QList<net::Header>> &answerHeaders() const { return m_answerHeaders; }

private:
    net::HttpClient &m_inner;
    int m_sent = 0;
    int m_inFlight = 0;
    int m_mostInFlight = 0;
    QList<QList<net::Header>> m_answerHeaders;
};

} // namespace fakes
