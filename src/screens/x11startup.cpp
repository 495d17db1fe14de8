/*
 * Ends an X11 launch on behalf of a window: it stores the startup id on the window, broadcasts
 * that the launch is over, then asks the window manager to activate the window with the launch's
 * time. Properties and message types are named by atoms, each fetched with a round trip to the
 * server, and the client messages go to the root window, where launchers and window managers
 * listen.
 */
#include "screens/x11startup.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    // The 0 for only_if_exists makes the server create a missing atom, so XCB_ATOM_NONE comes back
    // just when the request fails. The reply is ours to free, and free accepts the null of a
    // failed request.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window) {
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return root;
}

// The launch's time, where the id carries one ("…_TIME12345").
uint32_t launchTime(const QString &startupId) {
    static const QRegularExpression time(QStringLiteral("_TIME(\\d+)$"));
    const QRegularExpressionMatch match = time.match(startupId);
    // A number too big for 32 bits makes toUInt return 0, which is XCB_CURRENT_TIME, the same as
    // an id without a time.
    return match.hasMatch() ? match.captured(1).toUInt() : uint32_t(XCB_CURRENT_TIME);
}

// A startup-notification message goes to the root window in 20-byte pieces, the first typed
// _BEGIN, the text ending with its NUL.
void broadcast(xcb_connection_t *connection, xcb_window_t root, xcb_window_t sender, const QByteArray &text) {
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = text + '\0';
    // 45 bytes of text plus the NUL go out as 20, 20 and 6; the last event's other 14 bytes stay
    // zero from its initialiser.
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + at, size_t(qMin<qsizetype>(20, bytes.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
}

} // namespace

void x11::completeStartup(QWindow &window, const QString &startupId) {
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection()) return;
    xcb_connection_t *connection = native->connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE) return;

    const QByteArray utf8 = startupId.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.constData());

    QByteArray quoted = utf8;
    // Backslashes go first, or the ones added before quotes would be doubled too: a"b must become
    // a\"b, not a\\"b.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    broadcast(connection, root, id, "remove: ID=\"" + quoted + '"');

    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = id;
    activate.type = atom(connection, "_NET_ACTIVE_WINDOW");
    activate.data.data32[0] = 1; // from an application
    activate.data.data32[1] = launchTime(startupId);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&activate));
    // xcb queues requests in a buffer; without the flush the messages could wait there until
    // something else is sent.
    xcb_flush(connection);
}
