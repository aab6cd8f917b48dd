#pragma once

// A text widget that keeps rules of its own over its text lets the Edit menu's commands run through it,
// as its own keys do, rather than changing the text behind its back.

#include <QString>
#include <functional>

namespace platform {

class EditCommandTarget {
public:
    virtual ~EditCommandTarget() = default;
    // Runs the Edit menu's item of that name ("EditCut", "EditUndo"), which `command` carries out on the
    // widget.
    virtual void RunEditCommand(const QString& itemName, const std::function<void()>& command) = 0;
};

}  // namespace platform
