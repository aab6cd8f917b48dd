#pragma once

// Every modal box of the program goes through this interface so tests can answer it without blocking.

#include <QString>
#include <optional>

class QWidget;

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with one OK button; returns when it is dismissed.
    virtual void MsgBox(QWidget* parent, const QString& text) = 0;
    // A modal dialog to choose an existing text file; the chosen path, or nullopt when cancelled.
    virtual std::optional<QString> OpenFileDialog(QWidget* parent) = 0;
    // A modal dialog to choose where to write a text file, offering `defaultName`; the chosen path, or
    // nullopt when cancelled.
    virtual std::optional<QString> SaveFileDialog(QWidget* parent, const QString& defaultName) = 0;
};

class SystemDialogs : public Dialogs {
public:
    void MsgBox(QWidget* parent, const QString& text) override;
    std::optional<QString> OpenFileDialog(QWidget* parent) override;
    std::optional<QString> SaveFileDialog(QWidget* parent, const QString& defaultName) override;
};

// The path with ".txt" added when its file name has no dot; other paths unchanged.
QString WithTextSuffix(const QString& path);

}  // namespace platform
