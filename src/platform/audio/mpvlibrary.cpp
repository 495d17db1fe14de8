#include "mpvlibrary.h"

#include <QByteArray>
#include <QtGlobal>
#include <dlfcn.h>
#include <type_traits>

namespace {

const MpvLibrary *open() {
    // The versioned name first: it is the one a machine without the development files has.
    // libmpv's file version follows the major number of its client interface.
    const QByteArray versioned = "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
    void *handle = nullptr;
    for (const char *name : {versioned.constData(), "libmpv.so"}) {
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
    }
    if (!handle) {
        qWarning("audio: libmpv could not be opened: %s", dlerror());
        return nullptr;
    }
    static MpvLibrary library;
    bool complete = true;
    const auto bind = [&](auto &function, const char *symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        if (!function) {
            qWarning("audio: libmpv lacks %s", symbol);
            complete = false;
        }
    };
    bind(library.create, "mpv_create");
    bind(library.set_option_string, "mpv_set_option_string");
    bind(library.initialize, "mpv_initialize");
    bind(library.terminate_destroy, "mpv_terminate_destroy");
    bind(library.observe_property, "mpv_observe_property");
    bind(library.set_wakeup_callback, "mpv_set_wakeup_callback");
    bind(library.wait_event, "mpv_wait_event");
    bind(library.command_async, "mpv_command_async");
    bind(library.set_property_async, "mpv_set_property_async");
    bind(library.get_property, "mpv_get_property");
    // The library stays open for the process: mpv's threads may outlive any one player.
    return complete ? &library : nullptr;
}

} // namespace

const MpvLibrary *MpvLibrary::get() {
    static const MpvLibrary *const library = open();
    return library;
}
