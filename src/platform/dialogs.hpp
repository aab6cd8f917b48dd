#pragma once

// Every modal box of the program goes through this interface so tests can answer it without blocking.

#include <QString>
#include <optional>

class QWidget;

namespace platform {

// The ways out of a question about unsaved text: save it, drop it, or go back to it.
enum class SaveChoice { Save, Discard, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with one OK button; returns when it is dismissed.
    virtual void MsgBox(QWidget* parent, const QString& text) = 0;
    // A modal question with the buttons Save, Discard and Cancel; closing the box is Cancel.
    virtual SaveChoice SaveChangesBox(QWidget* parent, const QString& text) = 0;
    // A modal question with the buttons Replace and Cancel; true for Replace.
    virtual bool ReplaceBox(QWidget* parent, const QString& text) = 0;
    // A modal dialog to choose an existing text file; the chosen path, or nullopt when cancelled.
    virtual std::optional<QString> OpenFileDialog(QWidget* parent) = 0;
    // A modal dialog to choose where to write a text file, offering `defaultName` (a name, or a path whose
    // folder the dialog opens); the path as chosen, or nullopt when cancelled. It asks itself before it
    // names a file that exists.
    virtual std::optional<QString> SaveFileDialog(QWidget* parent, const QString& defaultName) = 0;
};

class SystemDialogs : public Dialogs {
public:
    void MsgBox(QWidget* parent, const QString& text) override;
    SaveChoice SaveChangesBox(QWidget* parent, const QString& text) override;
    bool ReplaceBox(QWidget* parent, const QString& text) override;
    std::optional<QString> OpenFileDialog(QWidget* parent) override;
    std::optional<QString> SaveFileDialog(QWidget* parent, const QString& defaultName) override;
};

// The path with ".txt" added when its file name has no dot; other paths unchanged.
QString WithTextSuffix(const QString& path);

// Where to save a text file: the save dialog's choice with ".txt" added where its name has none. The dialog
// asked about the name as typed; a file that only the suffix names is replaced only once the user has
// agreed, and otherwise the dialog comes again. nullopt when a dialog is cancelled.
std::optional<QString> ChooseTextFileToSave(Dialogs& dialogs, QWidget* parent, const QString& defaultName);

}  // namespace platform
