#pragma once

// libmpv, opened at run time instead of linked: the engine and its codecs come to some two
// hundred shared libraries, and linking them made every start of the window wait for their
// loading before the first line of main. The player opens it when its engine starts.

#include <mpv/client.h>

struct MpvLibrary {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_set_option_string) set_option_string = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&mpv_observe_property) observe_property = nullptr;
    decltype(&mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&mpv_wait_event) wait_event = nullptr;
    decltype(&mpv_command_async) command_async = nullptr;
    decltype(&mpv_set_property_async) set_property_async = nullptr;
    decltype(&mpv_get_property) get_property = nullptr;

    // The library, opened once for the process; null when it is missing or lacks a function.
    // Safe to call from any thread.
    static const MpvLibrary *get();
};
