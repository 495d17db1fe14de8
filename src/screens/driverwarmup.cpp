#include "screens/driverwarmup.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace {

// Where the scene graph will not use OpenGL over GLX, loading its driver would be wasted.
bool windowUsesGlx() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (!backend.isEmpty() && backend != "rhi" && backend != "opengl") return false;
    const QByteArray rhi = qgetenv("QSG_RHI_BACKEND");
    if (!rhi.isEmpty() && rhi != "opengl" && rhi != "gl") return false;
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    return integration.isEmpty() || integration == "xcb_glx";
}

// A symbol of a library the process has already loaded; never loads one.
void *loadedSymbol(const char *library, const char *name) {
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void *symbol = dlsym(handle, name);
    dlclose(handle); // only drops the reference taken just now
    return symbol;
}

} // namespace

GraphicsDriverWarmUp::GraphicsDriverWarmUp() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !windowUsesGlx()) return;
    // Through the libraries Qt itself already loaded, so nothing new is linked or loaded here.
    using GetConfigs = void *(*)(void *display, int screen, int *count);
    using DefaultScreen = int (*)(void *display);
    using Free = int (*)(void *data);
    auto getConfigs = reinterpret_cast<GetConfigs>(loadedSymbol("libGLX.so.0", "glXGetFBConfigs"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(loadedSymbol("libX11.so.6", "XDefaultScreen"));
    auto xFree = reinterpret_cast<Free>(loadedSymbol("libX11.so.6", "XFree"));
    if (!getConfigs || !defaultScreen || !xFree) return;
    void *display = x11->display();
    // The display is shared with Qt's own threads, which the X library is made safe for.
    m_thread = std::thread([=] {
        int count = 0;
        if (void *configs = getConfigs(display, defaultScreen(display), &count)) xFree(configs);
    });
}

GraphicsDriverWarmUp::~GraphicsDriverWarmUp() {
    if (m_thread.joinable()) m_thread.join();
}
