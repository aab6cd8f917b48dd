#include "platform/window_registry.hpp"

namespace platform {

WindowRegistry::~WindowRegistry() {
    for (const QPointer<AppWindow>& window : std::as_const(mAll)) delete window.data();
}

AppWindow* WindowRegistry::Find(const QString& className) const {
    AppWindow* window = mWindows.value(className).data();
    return (window && !window->IsClosed()) ? window : nullptr;
}

QList<AppWindow*> WindowRegistry::Windows() const {
    QList<AppWindow*> open;
    for (const QPointer<AppWindow>& window : mWindows) {
        if (window && !window->IsClosed()) open.append(window.data());
    }
    return open;
}

void WindowRegistry::Add(const QString& className, AppWindow* window) {
    // A closed window of the same class may still wait for its deferred deletion: it is simply replaced.
    mWindows.insert(className, window);
    mAll.removeIf([](const QPointer<AppWindow>& gone) { return gone.isNull(); });
    mAll.append(window);
    connect(window, &AppWindow::Closed, this, &WindowRegistry::Changed);
}

}  // namespace platform
