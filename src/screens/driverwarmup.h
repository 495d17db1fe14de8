#pragma once

// The OpenGL driver behind the window is large (a software renderer brings a whole compiler
// with it), and Qt loads it on the main thread the moment the window object is made, in the
// middle of loading the QML. Asking the display for its GL configurations from a thread of its
// own, right after the application object exists, loads the driver while the main thread reads
// the QML; when the window then asks, the driver is there.

#include <thread>

class GraphicsDriverWarmUp {
public:
    // Starts where the window draws with OpenGL through GLX on X11; does nothing elsewhere.
    // Make it after the application object, so it ends before the display connection closes.
    GraphicsDriverWarmUp();
    ~GraphicsDriverWarmUp(); // waits for the thread
    GraphicsDriverWarmUp(const GraphicsDriverWarmUp &) = delete;
    GraphicsDriverWarmUp &operator=(const GraphicsDriverWarmUp &) = delete;

private:
    std::thread m_thread;
};
