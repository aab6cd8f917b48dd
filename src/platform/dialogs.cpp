#include "platform/dialogs.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace platform {

namespace {

const QStringList kTextFileFilters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};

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
    // Qt's own dialog adds the suffix before it asks about replacing a file; a platform dialog may not
    // add it at all, hence the second check on the result.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(defaultName);
    const std::optional<QString> chosen = RunFileDialog(dialog);
    if (!chosen) return std::nullopt;
    return WithTextSuffix(*chosen);
}

QString WithTextSuffix(const QString& path) {
    if (QFileInfo(path).fileName().contains(u'.')) return path;
    return path + QStringLiteral(".txt");
}

}  // namespace platform
