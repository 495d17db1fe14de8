#pragma once

// The process's four network clients. Each is created on first use (on the main thread,
// after the application object) and lives as long as the application object.

#include "platform/net/download.h"
#include "platform/net/http.h"
#include "platform/net/websocket.h"

namespace net {

class Clients {
public:
    // 40-second default time-out; never answers from a local cache.
    static HttpClient &catalog();
    // Platform defaults: 60-second time-out, responses cached on disk by the HTTP rules.
    static HttpClient &shared();
    // 60-second time-out; temporary files in the system's temporary folder.
    static DownloadClient &download();
    // Ephemeral: no cookies, cache or credentials on disk. Speaks HTTP and WebSocket.
    static HttpClient &presence();
    static WebSocketConnector &presenceSockets();
};

} // namespace net
