/*
 * Shows the standard message boxes and file dialogs behind the Dialogs interface. Each one is
 * modal and maps its buttons to a plain result. ChooseTextFileToSave works through any Dialogs: it
 * adds the .txt suffix that a platform dialog may leave off, and it asks before replacing a file
 * that only the suffix has named.
 */
#include "platform/dialogs.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

const QStringList kTextFileFilters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};

// Both the open and the save dialog end here. A dialog closed without accepting, or one that
// returned no path or an empty one, gives no file.
std::optional<QString> RunFileDialog(QFileDialog& dialog) {
    dialog.setNameFilters(kTextFileFilters);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

}  // namespace

void SystemDialogs::MsgBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

SaveChoice SystemDialogs::SaveChangesBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Return picks Save and Escape picks Cancel; any other way of closing the box also counts as
    // Cancel through the default branch.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChoice::Save;
        case QMessageBox::Discard:
            return SaveChoice::Discard;
        default:
            return SaveChoice::Cancel;
    }
}

bool SystemDialogs::ReplaceBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Cancel, parent);
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // True only for the added Replace button; Cancel, Escape or closing the box all give false.
    return box.clickedButton() == replace;
}

std::optional<QString> SystemDialogs::OpenFileDialog(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog);
}

std::optional<QString> SystemDialogs::SaveFileDialog(QWidget* parent, const QString& defaultName) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog adds the suffix before it asks about replacing a file; a platform dialog may not add
    // it at all, which ChooseTextFileToSave makes up for.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(defaultName);
    return RunFileDialog(dialog);
}

QString WithTextSuffix(const QString& path) {
    // Only the file name is checked, so a dot in a folder name adds no suffix: "notes" becomes
    // "notes.txt", "v1.2/notes" becomes "v1.2/notes.txt", and "a.md" stays as it is.
    if (QFileInfo(path).fileName().contains(u'.')) return path;
    return path + QStringLiteral(".txt");
}

std::optional<QString> ChooseTextFileToSave(Dialogs& dialogs, QWidget* parent, const QString& defaultName) {
    // When the user declines to replace, the dialog opens again proposing the suffixed path; a
    // cancelled dialog ends the loop.
    for (std::optional<QString> chosen = dialogs.SaveFileDialog(parent, defaultName); chosen;
         chosen = dialogs.SaveFileDialog(parent, WithTextSuffix(*chosen))) {
        const QString path = WithTextSuffix(*chosen);
        // No question is asked when the chosen path needed no suffix, or when the suffixed file
        // does not exist yet.
        if (path == *chosen || !QFileInfo::exists(path)) return path;
        const QString question =
            QStringLiteral("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName());
        if (dialogs.ReplaceBox(parent, question)) return path;
    }
    return std::nullopt;
}

}  // namespace platform
