#pragma once

// The HTTP client over QNetworkAccessManager. It also opens WebSockets, for the callers
// that speak both over one client.

#include "platform/net/http.h"
#include "platform/net/websocket.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace net {

struct ClientOptions {
    // Used when a request does not set its own time-out.
    double defaultTimeoutSeconds = 60.0;
    // Never answer from a local cache, even when one is configured.
    bool noLocalCache = false;
    // Where HTTP responses are cached by the usual HTTP rules; empty keeps no cache.
    QString cacheDirectory;
};

class QtHttpClient : public QObject, public HttpClient, public WebSocketConnector {
    Q_OBJECT
public:
    explicit QtHttpClient(ClientOptions options = {}, QObject *parent = nullptr);
    ~QtHttpClient() override;

    QCoro::Task<Result> send(Request request) override;
    std::unique_ptr<WebSocket> openWebSocket(const Request &request) override;

    // Ends every request still waiting; each of them yields a Cancelled error.
    void cancelAll();

    const ClientOptions &options() const { return m_options; }
    QNetworkAccessManager *manager() const { return m_manager; }

private:
    ClientOptions m_options;
    QNetworkAccessManager *m_manager;
};

} // namespace net
