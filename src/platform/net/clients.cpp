#include "platform/net/clients.h"

#include "platform/net/qtdownloadclient.h"
#include "platform/net/qthttpclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace net {

namespace {
template <typename Client, typename Options> Client &keep(QPointer<Client> &slot, Options options) {
    // Parented to the application so it goes before the event loop's machinery does.
    if (!slot) slot = new Client(std::move(options), QCoreApplication::instance());
    return *slot;
}

QtHttpClient &presenceClient() {
    static QPointer<QtHttpClient> client;
    // Nothing persistent: no disk cache, and the manager's cookie jar only lives in memory.
    return keep(client, ClientOptions{});
}
} // namespace

HttpClient &Clients::catalog() {
    static QPointer<QtHttpClient> client;
    ClientOptions options;
    options.defaultTimeoutSeconds = 40.0;
    options.noLocalCache = true;
    return keep(client, options);
}

HttpClient &Clients::shared() {
    static QPointer<QtHttpClient> client;
    ClientOptions options;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty()) options.cacheDirectory = QDir(cache).filePath(QStringLiteral("http"));
    return keep(client, options);
}

DownloadClient &Clients::download() {
    static QPointer<QtDownloadClient> client;
    DownloadOptions options;
    options.defaultTimeoutSeconds = 60.0;
    return keep(client, options);
}

HttpClient &Clients::presence() {
    return presenceClient();
}

WebSocketConnector &Clients::presenceSockets() {
    return presenceClient();
}

} // namespace net
