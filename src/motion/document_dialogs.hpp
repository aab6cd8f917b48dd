#pragma once

// The documents' dialogs and failure messages through the application's dialogs, with the window as
// their parent.

#include "motion/script_documents.hpp"
#include "platform/dialogs.hpp"

namespace motion {

class DialogDocumentIo : public DocumentIo {
public:
    DialogDocumentIo(platform::Dialogs& dialogs, QWidget* parent) : mDialogs(dialogs), mParent(parent) {}

    std::optional<QString> ChooseFileToOpen() override { return mDialogs.OpenFileDialog(mParent); }
    std::optional<QString> ChooseFileToSave(const QString& defaultName) override {
        return platform::ChooseTextFileToSave(mDialogs, mParent, defaultName);
    }
    void Report(const QString& message) override { mDialogs.MsgBox(mParent, message); }
    platform::SaveChoice AskToSaveChanges(const QString& name) override {
        return mDialogs.SaveChangesBox(
            mParent,
            QStringLiteral("Do you want to save the changes to “%1” before it is closed?").arg(name));
    }

private:
    platform::Dialogs& mDialogs;
    QWidget* mParent;
};

}  // namespace motion
