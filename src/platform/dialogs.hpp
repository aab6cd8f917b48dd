#pragma once

// Every modal box of the program goes through this interface so tests can answer it without blocking.

#include <QString>

class QWidget;

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with one OK button; returns when it is dismissed.
    virtual void MsgBox(QWidget* parent, const QString& text) = 0;
};

class SystemDialogs : public Dialogs {
public:
    void MsgBox(QWidget* parent, const QString& text) override;
};

}  // namespace platform
