/*
 * Keeps the one AppContext in a file-local pointer, set by the constructor and cleared by the
 * destructor, and ends the window registry before the context's own members go.
 */
#include "platform/app_context.hpp"

namespace platform {

namespace {
AppContext* gInstance = nullptr;
}

AppContext::AppContext(std::unique_ptr<PortCatalog> ports, std::unique_ptr<Dialogs> dialogs)
    : mPorts(std::move(ports)), mDialogs(std::move(dialogs)), mWindows(std::make_unique<WindowRegistry>()) {
    gInstance = this;
}

AppContext::~AppContext() {
    EndWindows();
    gInstance = nullptr;
}

AppContext* AppContext::Instance() { return gInstance; }

void AppContext::EndWindows() {
    // A second call finds the registry already reset and does nothing.
    if (!mWindows) return;
    mWindows->disconnect(this);
    mWindows.reset();
}

}  // namespace platform

// Both go through Instance(), so they may be called only while a context exists.
QAction* FileClose() { return platform::AppContext::Instance()->MenuItem(QStringLiteral("FileClose")); }
QAction* FileSave() { return platform::AppContext::Instance()->MenuItem(QStringLiteral("FileSave")); }
