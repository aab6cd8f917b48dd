#pragma once

// At most one live window per class. A window is created, shown and opened on first access; a window
// whose close is under way is still returned, so two windows may close each other in their Close events.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/appwindow.hpp"

namespace platform {

class WindowRegistry : public QObject {
    Q_OBJECT
public:
    WindowRegistry() = default;
    ~WindowRegistry() override;

    // W needs a default constructor and a static `kClassName`.
    template <class W>
    W* Instance() {
        if (AppWindow* existing = Find(W::kClassName)) return static_cast<W*>(existing);
        W* window = new W();
        Add(W::kClassName, window);
        emit Created(window);
        window->show();
        window->RunOpenEvents();
        emit Changed();
        return window;
    }

    // The live window of the class that has not finished closing, or nullptr; never creates one.
    template <class W>
    W* Existing() const {
        return static_cast<W*>(Find(W::kClassName));
    }

    // The live window of the class that has not finished closing, or nullptr.
    AppWindow* Find(const QString& className) const;
    // Every live window that has not finished closing.
    QList<AppWindow*> Windows() const;

signals:
    // A window was made, before it is shown or opened: the moment to connect to its signals.
    void Created(platform::AppWindow* window);
    // A window was opened or has closed.
    void Changed();

private:
    void Add(const QString& className, AppWindow* window);

    QHash<QString, QPointer<AppWindow>> mWindows;
    // Every window ever made, so the destructor also ends closed ones still waiting for deletion.
    QList<QPointer<AppWindow>> mAll;
};

}  // namespace platform
