/*
 * Passes the script documents' DocumentIo calls on to the application's Dialogs, with every dialog
 * and message parented to one window.
 */
#pragma once

// The documents' dialogs and failure messages through the application's dialogs, with the window as
// their parent.

#include <functional>
#include <utility>

#include "motion/script_documents.hpp"
#include "platform/dialogs.hpp"

namespace motion {

class DialogDocumentIo : public DocumentIo {
public:
    // The Dialogs object is held by reference and must outlive this object. The named callback may
    // be empty.
    DialogDocumentIo(platform::Dialogs& dialogs, QWidget* parent, std::function<void()> named = {})
        : mDialogs(dialogs), mParent(parent), mNamed(std::move(named)) {}

    std::optional<QString> ChooseFileToOpen() override { return mDialogs.OpenFileDialog(mParent); }
    std::optional<QString> ChooseFileToSave(const QString& defaultName) override {
        return platform::ChooseTextFileToSave(mDialogs, mParent, defaultName);
    }
    void Report(const QString& message) override { mDialogs.MsgBox(mParent, message); }
    // The question names the document, and the choice is returned as Dialogs gives it.
    platform::SaveChoice AskToSaveChanges(const QString& name) override {
        return mDialogs.SaveChangesBox(
            mParent,
            QStringLiteral("Do you want to save the changes to “%1” before it is closed?").arg(name));
    }
    // Does nothing when no callback was given.
    void Named() override {
        if (mNamed) mNamed();
    }

private:
    platform::Dialogs& mDialogs;
    QWidget* mParent;
    std::function<void()> mNamed;
};

}  // namespace motion
