/*
 * Sends HTTP requests as coroutines over one network manager. A request is translated by the
 * shared reply helpers, awaited, and turned into either a Response or a TransportError. Requests
 * in flight are not listed anywhere: they are found as children of the manager, which is how
 * cancelling reaches them.
 */
#include "platform/net/qthttpclient.h"

#include "platform/net/qtwebsocket.h"
#include "platform/net/reply.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

namespace net {

QtHttpClient::QtHttpClient(ClientOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_manager(new QNetworkAccessManager(this)) {
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_options.cacheDirectory.isEmpty()) {
        auto *cache = new QNetworkDiskCache(m_manager);
        cache->setCacheDirectory(m_options.cacheDirectory);
        m_manager->setCache(cache);
    }
}

QtHttpClient::~QtHttpClient() {
    // Waiting callers get their Cancelled answer before the replies go away.
    cancelAll();
}

QCoro::Task<Result> QtHttpClient::send(Request request) {
    QNetworkRequest networkRequest = detail::toQNetworkRequest(request, m_options.defaultTimeoutSeconds);
    if (m_options.noLocalCache) {
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                    QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    QNetworkReply *reply = detail::sendRequest(m_manager, request, networkRequest);
    // Nothing below touches this client: it may be gone by the time the reply finishes.
    co_await reply;
    reply->deleteLater();
    // A 404 is no failure here, so it goes on below and is returned with its body.
    if (auto failure = detail::transportErrorOf(reply)) co_return *failure;
    Response response = detail::responseOf(reply);
    response.body = reply->readAll();
    co_return response;
}

// The socket belongs to the caller and does not use m_manager, so cancelAll() does not reach it.
std::unique_ptr<WebSocket> QtHttpClient::openWebSocket(const Request &request) {
    return std::make_unique<QtWebSocket>(request, m_options.defaultTimeoutSeconds);
}

void QtHttpClient::cancelAll() {
    // Finished replies that still wait for deletion are children too; cancelReply() skips them.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly))
        detail::cancelReply(reply);
}

} // namespace net
