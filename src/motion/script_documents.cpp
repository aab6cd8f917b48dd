#include "motion/script_documents.hpp"

#include "motion/script.hpp"
#include "platform/text.hpp"

namespace motion {

namespace {

// The editor's text, unless it is what the stored text already shows: then the stored text, so that an
// unedited document is written back byte for byte, line endings and all.
const QString& TextToWrite(const QString& stored, const QString& editorText) {
    return AsEditorShows(stored) == editorText ? stored : editorText;
}

}  // namespace

QString UntitledName(int number) {
    return QStringLiteral("名称未設定") + platform::Str(number) + QStringLiteral(".txt");
}

QString AsEditorShows(const QString& text) {
    return platform::ReplaceAll(NormalizeLineEndings(text), u"\u00A0", u" ");
}

std::optional<QString> ScriptDocuments::TargetFile() const {
    if (mTargetNum < 0) return std::nullopt;
    return mRows[mTargetNum].file;
}

int ScriptDocuments::MakeNewData() {
    mRows.append({UntitledName(int(mRows.size()) + 1), std::nullopt, QString()});
    return int(mRows.size()) - 1;
}

int ScriptDocuments::OpenData(const QString& path, const QString& text, bool byteOrderMark) {
    mRows.append({ScriptFileName(path), path, text, false, byteOrderMark});
    return int(mRows.size()) - 1;
}

std::optional<int> ScriptDocuments::OpenFile(const std::optional<QString>& path, DocumentIo& io) {
    const std::optional<QString> chosen = path ? path : io.ChooseFileToOpen();
    if (!chosen) return std::nullopt;
    const ScriptRead read = io.Read(*chosen);
    if (!read.ok) {
        io.Report(read.error);
        return std::nullopt;
    }
    return OpenData(*chosen, read.text, read.byteOrderMark);
}

DocumentView ScriptDocuments::ChangeData(int row, const QString& editorText, DocumentIo& io) {
    if (mTargetNum >= 0) Leave(mTargetNum, editorText, io);
    mTargetNum = row >= 0 && row < mRows.size() ? row : -1;
    if (mTargetNum < 0) return {};
    return {mRows[mTargetNum].name, mRows[mTargetNum].text};
}

bool ScriptDocuments::SaveData(const QString& editorText, DocumentIo& io) {
    const int row = mTargetNum;
    if (row < 0) return false;
    return SaveRow(row, TextToWrite(mRows[row].text, editorText), io);
}

bool ScriptDocuments::CloseData(const QString& editorText, DocumentIo& io) {
    // A close asked for while the questions of another are up is left to that one.
    if (mClosed || mAskingToClose) return mClosed;
    mAskingToClose = true;
    const int current = mTargetNum;
    for (int row = 0; row < mRows.size(); ++row) {
        if (!mRows[row].file) continue;
        if (row == current) {
            Leave(row, editorText, io);
        } else if (mRows[row].writePending) {
            WriteBack(row, io);
        }
    }
    bool closing = true;
    for (int row = 0; closing && row < mRows.size(); ++row) {
        // Copies: the question's event loop may add rows.
        const ScriptDocument doc = mRows[row];
        const QString text = row == current ? TextToWrite(doc.text, editorText) : doc.text;
        if (!doc.writePending && (doc.file || text.isEmpty())) continue;
        switch (io.AskToSaveChanges(doc.name)) {
            case platform::SaveChoice::Save:
                // A document with a file is asked about only when its write has just failed, and been
                // reported: its file would only fail again, so the user chooses another.
                closing = SaveRow(row, text, io, true);
                break;
            case platform::SaveChoice::Discard:
                break;
            case platform::SaveChoice::Cancel:
                closing = false;
                break;
        }
    }
    mAskingToClose = false;
    mClosed = closing;
    return closing;
}

void ScriptDocuments::Leave(int row, const QString& editorText, DocumentIo& io) {
    ScriptDocument& doc = mRows[row];
    const bool modified = AsEditorShows(doc.text) != editorText;
    if (modified) doc.text = editorText;
    if (modified || doc.writePending) WriteBack(row, io);
}

bool ScriptDocuments::SaveRow(int row, const QString& text, DocumentIo& io, bool chooseFile) {
    // On failure the stored text stays as it was: an edit still in the editor differs from it, so leaving
    // the row writes again.
    if (WriteTo(row, text, io, chooseFile) != Written::Done) return false;
    mRows[row].text = text;
    mRows[row].writePending = false;
    return true;
}

void ScriptDocuments::WriteBack(int row, DocumentIo& io) {
    // Declined leaves the text in the document only, and leaving it unchanged asks no more.
    const QString text = mRows[row].text;
    mRows[row].writePending = WriteTo(row, text, io) == Written::Failed;
}

// The row is looked up again after the dialog: a modal dialog runs a nested event loop.
ScriptDocuments::Written ScriptDocuments::WriteTo(int row, const QString& text, DocumentIo& io,
                                                  bool chooseFile) {
    // A document with a file offers its path: the dialog opens in that file's folder.
    const std::optional<QString> path = mRows[row].file && !chooseFile
                                            ? mRows[row].file
                                            : io.ChooseFileToSave(mRows[row].file.value_or(mRows[row].name));
    if (!path) return Written::Declined;
    if (const std::optional<SaveFailure> failure = io.Write(*path, text, mRows[row].byteOrderMark)) {
        // The file may have lost bytes: until a save succeeds, the text is on no disk whole, and a close
        // asks about it however unchanged it is.
        if (failure->fileDamaged) mRows[row].writePending = true;
        io.Report(failure->message);
        return Written::Failed;
    }
    mRows[row].file = path;
    mRows[row].name = ScriptFileName(*path);
    io.Named();
    return Written::Done;
}

}  // namespace motion
