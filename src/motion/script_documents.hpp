#pragma once

// The motion editor's open scripts: one document per row of its list, the current row whose text lives in
// the editor, and the moves between rows that write a changed document back to its file. The window only
// shows what these operations return; dialogs and file access come in through DocumentIo.

#include <QList>
#include <QString>
#include <optional>

#include "motion/script_file.hpp"
#include "platform/dialogs.hpp"

namespace motion {

// "名称未設定" followed by the number and ".txt".
QString UntitledName(int number);

// The text as the editor gives it back after showing it: it turns every line break (motion::LineBreakAt)
// into LF, CR LF into one, and a no-break space into a space. A stored text that the editor shows
// unchanged is compared in this form, so that merely viewing a document never counts as an edit.
QString AsEditorShows(const QString& text);

// What the documents need from the window and the disk. Reading and writing go to the script file
// functions unless a subclass says otherwise.
class DocumentIo {
public:
    virtual ~DocumentIo() = default;
    // nullopt when the user cancels.
    virtual std::optional<QString> ChooseFileToOpen() = 0;
    virtual std::optional<QString> ChooseFileToSave(const QString& defaultName) = 0;
    // Shows a failure to the user.
    virtual void Report(const QString& message) = 0;
    // Asks what becomes of the named document's unsaved text as the window closes.
    virtual platform::SaveChoice AskToSaveChanges(const QString& name) = 0;
    // A document has been written to a file and now bears its name: shown at once, while a later
    // question may still be up and may yet be answered with "Cancel".
    virtual void Named() {}
    virtual ScriptRead Read(const QString& path) { return ReadScriptFile(path); }
    virtual std::optional<SaveFailure> Write(const QString& path, const QString& text, bool byteOrderMark) {
        return WriteScriptFile(path, text, byteOrderMark);
    }
};

struct ScriptDocument {
    QString name;
    std::optional<QString> file;
    // The document's text while it is not current; for the current one, as it was when it became current
    // or was last saved.
    QString text;
    // The text holds an edit that a failed write did not bring to the file, or a failed write may have
    // damaged the file: the next leave writes again, and a close asks about it.
    bool writePending = false;
    // The file began with a byte order mark, and so does every write of the document.
    bool byteOrderMark = false;
};

// What the window shows for the current document: the label's name and the editor's text.
struct DocumentView {
    QString name;
    QString text;
};

class ScriptDocuments {
public:
    const QList<ScriptDocument>& Rows() const { return mRows; }
    // The current row, -1 for none.
    int TargetNum() const { return mTargetNum; }
    // The current document's file; nullopt when it has none or no row is current.
    std::optional<QString> TargetFile() const;

    // Appends an empty untitled document; returns its row, for the window to select.
    int MakeNewData();
    // Appends a document read from `path`; returns its row, for the window to select.
    int OpenData(const QString& path, const QString& text, bool byteOrderMark = false);
    // Reads `path`, or the file chosen in the open dialog when there is none, into a new document; returns
    // its row. nullopt, with nothing added, when the dialog is cancelled or the file cannot be read (which
    // is reported). The current document is left only when the window selects the new row, so its save
    // dialog, if any, comes after the open dialog.
    std::optional<int> OpenFile(const std::optional<QString>& path, DocumentIo& io);
    // Leaves the current document, whose text in the editor is `editorText`: a changed document (or one
    // whose last write failed) is written to its file, or, without a file, to the file chosen in the save
    // dialog (cancelled: only kept in the document). Then makes `row` current (-1 or any row outside the
    // list: none) and returns what to show.
    DocumentView ChangeData(int row, const QString& editorText, DocumentIo& io);
    // Writes the current document to its file, asking for one when it has none. True when written: the
    // document then has that file, is named after it and holds the text as saved.
    bool SaveData(const QString& editorText, DocumentIo& io);
    // The window is asked to close, the editor holding `editorText`. Documents with a file are written as
    // leaving them writes them (the current one if edited, any whose last write failed). Then each
    // document whose text is on no disk (untitled with text, or its write failed again) is offered:
    // saved through the save dialog (a file whose write has just failed, and been reported once, would
    // only fail again), discarded, or the close given up. False when the user goes back, or a save he
    // chose did not happen: the documents then stay as they are, the current one current, only those saved
    // on the way having their files. Once it has returned true the window is closing: a second call asks
    // nothing.
    bool CloseData(const QString& editorText, DocumentIo& io);

private:
    void Leave(int row, const QString& editorText, DocumentIo& io);
    void WriteBack(int row, DocumentIo& io);
    // Writes `text` as the row's saved text; true when written.
    bool SaveRow(int row, const QString& text, DocumentIo& io, bool chooseFile = false);
    enum class Written { Declined, Failed, Done };
    // Writes `text` to the row's file, or to the file chosen in the save dialog where it has none or
    // `chooseFile` asks for another; a failure is reported.
    Written WriteTo(int row, const QString& text, DocumentIo& io, bool chooseFile = false);

    QList<ScriptDocument> mRows;
    int mTargetNum = -1;
    // CloseData has let the window go: it asks nothing more.
    bool mClosed = false;
    // CloseData is asking: a close asked for meanwhile is refused.
    bool mAskingToClose = false;
};

}  // namespace motion
