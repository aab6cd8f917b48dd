/*
 * Tests the list of script documents behind the motion editor. Each row holds a name, a text and
 * an optional file, and ScriptDocuments decides when selecting, opening, saving or closing writes
 * a row to disk or asks for a file. The fixture drives a real QPlainTextEdit the way the window
 * does, so the text handed over for the row being left is always what the editor gives back. A
 * recording I/O layer over scripted dialogs notes every write and can make the next one fail.
 * Dialog answers are queued before the action that needs them, and the tests then check the
 * questions asked, the writes tried, the row names and the bytes left on disk.
 */
#include "motion/script_documents.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <deque>
#include <functional>
#include <ostream>

#include "motion/document_dialogs.hpp"
#include "support/temp_folder.hpp"
#include "support/test_app.hpp"

// Lets a failing comparison of QStrings print the text in quotes.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace motion;
using testsupport::DialogAsked;
using testsupport::DialogKind;
using testsupport::kOpenAsked;
using testsupport::Question;
using testsupport::SaveAsked;

// The names New gives. Their number follows the row the document takes, plus one, so a new
// document at row 2 is named with a 3 even when only one untitled document came before it.
const QString kUntitled1 = QStringLiteral("名称未設定1.txt");
const QString kUntitled2 = QStringLiteral("名称未設定2.txt");

// The dialogs of the real window, with every write recorded by file name. A failure queued in `failures`
// is the outcome of the next write, which then writes nothing.
class RecordingIo : public DialogDocumentIo {
public:
    using DialogDocumentIo::DialogDocumentIo;
    // File names only, one per write tried, the failed ones included.
    QStringList writes;
    std::deque<SaveFailure> failures;
    std::optional<SaveFailure> Write(const QString& path, const QString& text, bool byteOrderMark) override {
        // Recorded before a queued failure is taken, so counts of writes include the attempts that
        // failed, as the tests of failing writes rely on.
        writes.append(ScriptFileName(path));
        if (!failures.empty()) {
            const SaveFailure failure = failures.front();
            failures.pop_front();
            return failure;
        }
        return DialogDocumentIo::Write(path, text, byteOrderMark);
    }
};

// Wires the documents to a real editor the way the motion editor window does: every selection of a row
// goes through ChangeData, and the editor's text is whatever QPlainTextEdit gives back.
class DocumentsTest : public ::testing::Test, protected testsupport::TempFolder {
protected:
    // Queues a path as the next answer of a file dialog, open or save alike; Cancel queues no
    // path, which the dialog takes as cancelled. Answers are used in the order they were queued.
    void Answer(const QString& name) { dialogs.fileAnswers.push_back(Path(name)); }
    void Cancel() { dialogs.fileAnswers.push_back(std::nullopt); }

    // The editor's text is read for the row being left before setPlainText replaces it with the
    // selected row's text. A row outside the list gives back an empty name and text.
    void Select(int row) {
        const DocumentView view = docs.ChangeData(row, editor.toPlainText(), io);
        label = view.name;
        editor.setPlainText(view.text);
    }
    // The new row is selected like any other, so the row being left goes through ChangeData and
    // may be written or offered first.
    void New() { Select(docs.MakeNewData()); }
    // With no name the open dialog chooses the file. No row comes back when that dialog is
    // cancelled or the file cannot be read, and then the editor and label stay as they were.
    void Open(const std::optional<QString>& name = std::nullopt) {
        if (const std::optional<int> row =
                docs.OpenFile(name ? std::optional(Path(*name)) : std::nullopt, io)) {
            Select(*row);
        }
    }
    // The label is only updated on success, because saving an untitled row can rename it after the
    // file chosen.
    void Save() {
        if (docs.SaveData(editor.toPlainText(), io)) label = docs.Rows()[docs.TargetNum()].name;
    }
    // Replaces the whole text, as the result of a user's edits.
    void Type(const QString& text) { editor.setPlainText(text); }

    // The names in row order.
    QStringList Names() const {
        QStringList names;
        for (const ScriptDocument& doc : docs.Rows()) names.append(doc.name);
        return names;
    }

    testsupport::ScriptedDialogs dialogs;
    // Declared after dialogs, which it is built on, so dialogs exists before it.
    RecordingIo io{dialogs, nullptr};
    ScriptDocuments docs;
    QPlainTextEdit editor;
    // Stands for the window's label of the current document's name.
    QString label;
};

TEST_F(DocumentsTest, NewDocumentsAreNumberedByTheirRow) {
    EXPECT_TRUE(docs.Rows().isEmpty());
    EXPECT_EQ(docs.TargetNum(), -1);
    EXPECT_EQ(docs.TargetFile(), std::nullopt);

    New();
    EXPECT_EQ(Names(), QStringList{kUntitled1});
    EXPECT_EQ(docs.TargetNum(), 0);
    EXPECT_EQ(docs.TargetFile(), std::nullopt);
    EXPECT_EQ(label, kUntitled1);
    EXPECT_EQ(editor.toPlainText(), "");

    Put("a.txt", "M,1,90,500\n");
    Open("a.txt");
    EXPECT_EQ(label, "a.txt");
    EXPECT_EQ(editor.toPlainText(), "M,1,90,500\n");
    EXPECT_EQ(docs.TargetFile(), Path("a.txt"));
    New();
    // The earlier rows keep their names and places; the new row goes at the end and becomes the
    // target.
    EXPECT_EQ(Names(), (QStringList{kUntitled1, "a.txt", QStringLiteral("名称未設定3.txt")}));
    EXPECT_EQ(docs.TargetNum(), 2);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(io.writes.isEmpty());
}

TEST_F(DocumentsTest, TheSameFileOpenedTwiceIsTwoDocumentsAndTheLastWriteWins) {
    Put("a.txt", "A");
    Open("a.txt");
    Open("a.txt");
    EXPECT_EQ(Names(), (QStringList{"a.txt", "a.txt"}));
    Type("one");
    // Leaving row 1 writes its text to the shared file. Row 0 then shows its own text, so
    // whichever row is left last overwrites the other.
    Select(0);
    EXPECT_EQ(Bytes("a.txt"), "one");
    EXPECT_EQ(editor.toPlainText(), "A");  // row 0 keeps the text it was opened with
    Type("two");
    Select(1);
    EXPECT_EQ(Bytes("a.txt"), "two");
    EXPECT_EQ(editor.toPlainText(), "one");
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(DocumentsTest, LeavingAnEditedFiledDocumentWritesItWithoutAsking) {
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"another row", [this] { Select(0); }},
        {"no row", [this] { Select(-1); }},
        {"New", [this] { New(); }},
        {"Open", [this] { Open("other.txt"); }},
    };
    Put("other.txt", "other");
    New();
    for (const auto& way : ways) {
        // The file is put back each round, so each way of leaving must write the edit itself.
        Put("walk 歩行.txt", "move");
        Open("walk 歩行.txt");
        const int row = docs.TargetNum();
        Type("MOVE");  // letter case alone is an edit
        way.leave();
        EXPECT_EQ(Bytes("walk 歩行.txt"), "MOVE") << way.how;
        EXPECT_EQ(docs.Rows()[row].name, "walk 歩行.txt");
        EXPECT_EQ(docs.Rows()[row].text, "MOVE");
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(DocumentsTest, LeavingAnEditedUntitledDocumentAsksForAFile) {
    New();
    Type("typed");
    Cancel();
    // Leaving an edited untitled row opens the save dialog; its cancel keeps the text in the row,
    // still without a file.
    New();
    EXPECT_EQ(dialogs.asked, QList{SaveAsked(kUntitled1)});
    EXPECT_EQ(Names(), (QStringList{kUntitled1, kUntitled2}));
    EXPECT_EQ(docs.TargetNum(), 1);
    EXPECT_EQ(label, kUntitled2);
    EXPECT_EQ(editor.toPlainText(), "");
    Select(0);
    EXPECT_EQ(editor.toPlainText(), "typed");
    Select(1);  // unchanged since it was declined: no second question
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(io.writes.isEmpty());

    // Choosing a file instead names the document after it.
    Select(0);
    Type("typed again");
    Answer("walk.txt");
    // The answered dialog writes the text and names row 0 after the file, while the label shows
    // the row just selected.
    Select(1);
    EXPECT_EQ(dialogs.asked, (QList{SaveAsked(kUntitled1), SaveAsked(kUntitled1)}));
    EXPECT_EQ(Names(), (QStringList{"walk.txt", kUntitled2}));
    EXPECT_EQ(label, kUntitled2);
    EXPECT_EQ(Bytes("walk.txt"), "typed again");
    Select(0);
    EXPECT_EQ(docs.TargetFile(), Path("walk.txt"));
}

TEST_F(DocumentsTest, SaveGivesAnUntitledDocumentItsFile) {
    New();
    Type("x");
    Cancel();
    // A cancelled Save changes nothing: same name, same label, same text, nothing written.
    Save();
    EXPECT_EQ(Names(), QStringList{kUntitled1});
    EXPECT_EQ(label, kUntitled1);
    EXPECT_EQ(editor.toPlainText(), "x");
    EXPECT_TRUE(io.writes.isEmpty());

    Answer("b.txt");
    Save();
    EXPECT_EQ(Names(), QStringList{"b.txt"});
    EXPECT_EQ(label, "b.txt");
    EXPECT_EQ(docs.TargetFile(), Path("b.txt"));
    EXPECT_EQ(Bytes("b.txt"), "x");
    Type("y");
    // The row now has a file, so this Save writes without asking: the dialog was asked only the
    // two times before.
    Save();
    EXPECT_EQ(Bytes("b.txt"), "y");
    EXPECT_EQ(dialogs.asked, (QList{SaveAsked(kUntitled1), SaveAsked(kUntitled1)}));
}

TEST_F(DocumentsTest, SavedTextIsNotWrittenAgainOnLeavingButALaterEditIs) {
    Put("a.txt", "A");
    Open("a.txt");
    Type("B");
    Save();
    // Leaving right after a Save writes nothing more, since the text is what was last written.
    New();
    EXPECT_EQ(io.writes, QStringList{"a.txt"});

    // Back to the text it was opened with: still an edit of what was saved.
    Select(0);
    Type("A");
    Save();
    Type("B");
    // B differs from the A saved last, so leaving writes once more: the first Save, the second
    // Save, then this leave.
    Select(1);
    EXPECT_EQ(io.writes, (QStringList{"a.txt", "a.txt", "a.txt"}));
    EXPECT_EQ(Bytes("a.txt"), "B");
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(DocumentsTest, OpenAsksForTheFileBeforeTheModifiedDocumentIsLeft) {
    Put("a.txt", "opened");
    New();
    Type("draft");
    Cancel();  // the open dialog
    // The open dialog comes first; cancelled, the edited untitled row is neither left nor asked
    // about.
    Open();
    EXPECT_EQ(dialogs.asked, QList{kOpenAsked});
    EXPECT_EQ(Names(), QStringList{kUntitled1});
    EXPECT_EQ(editor.toPlainText(), "draft");

    dialogs.asked.clear();
    Answer("a.txt");
    Answer("draft.txt");
    // With a file chosen, the save dialog for the draft follows it, taking the second queued
    // answer. Row 0 takes the draft's file name and the opened file is added after it.
    Open();
    EXPECT_EQ(dialogs.asked, (QList{kOpenAsked, SaveAsked(kUntitled1)}));
    EXPECT_EQ(Names(), (QStringList{"draft.txt", "a.txt"}));
    EXPECT_EQ(Bytes("draft.txt"), "draft");
    EXPECT_EQ(editor.toPlainText(), "opened");
    EXPECT_EQ(label, "a.txt");
}

TEST_F(DocumentsTest, WithNoRowSelectedNothingIsShownOrSaved) {
    Put("a.txt", "A");
    Open("a.txt");
    Select(-1);
    EXPECT_EQ(docs.TargetNum(), -1);
    EXPECT_EQ(docs.TargetFile(), std::nullopt);
    EXPECT_EQ(label, "");
    EXPECT_EQ(editor.toPlainText(), "");
    Type("stray");
    // With no row selected there is nothing to save, so SaveData refuses and writes nothing.
    EXPECT_FALSE(docs.SaveData(editor.toPlainText(), io));
    Select(0);
    EXPECT_EQ(editor.toPlainText(), "A");
    // Rows past the end or below -1 select nothing, just as -1 does.
    for (const int outside : {1, -2, 1000}) {
        Select(outside);
        EXPECT_EQ(docs.TargetNum(), -1) << outside;
        EXPECT_EQ(label, "");
    }
    EXPECT_TRUE(io.writes.isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(Bytes("a.txt"), "A");
}

TEST_F(DocumentsTest, AFailedWriteKeepsTheEditAndIsTriedAgain) {
    // A folder where the file should go: the untitled document keeps its name and its text.
    MakeFolder("walk.txt");
    New();
    Type("edit");
    Answer("walk.txt");
    // The write fails, so a message follows the save dialog and the row keeps its untitled name
    // and has no file.
    New();
    const QString error = "Could not save “walk.txt”: a folder of that name is in the way.";
    EXPECT_EQ(dialogs.asked, (QList<DialogAsked>{SaveAsked(kUntitled1), {DialogKind::Message, error}}));
    EXPECT_EQ(Names(), (QStringList{kUntitled1, kUntitled2}));
    EXPECT_EQ(docs.Rows()[0].file, std::nullopt);
    Select(0);
    EXPECT_EQ(editor.toPlainText(), "edit");
    // Unchanged, yet still not on disk: leaving asks again.
    Answer("run.txt");
    // The row still has no file, so leaving it asks for one again, even though its text has not
    // changed since the failure.
    Select(1);
    EXPECT_EQ(dialogs.asked.last(), SaveAsked(kUntitled1));
    EXPECT_EQ(Names(), (QStringList{"run.txt", kUntitled2}));
    EXPECT_EQ(Bytes("run.txt"), "edit");

    // A filed document whose file was replaced by a folder: Save fails and says so ...
    dialogs.asked.clear();
    Select(0);
    Type("second");
    ASSERT_TRUE(QFile::remove(Path("run.txt")));
    MakeFolder("run.txt");
    // The failed Save keeps the row's stored text at what was last written, and the label is
    // unchanged.
    Save();
    EXPECT_EQ(label, "run.txt");
    EXPECT_EQ(docs.Rows()[0].text, "edit");
    // ... leaving fails too, keeping the edit, and once the folder is gone the next leave writes it.
    Select(1);
    EXPECT_EQ(docs.Rows()[0].text, "second");
    const QString runError = "Could not save “run.txt”: a folder of that name is in the way.";
    // The first message is the earlier failure over walk.txt; the two after it come from this Save
    // and from the leave.
    EXPECT_EQ(dialogs.messages.mid(1), (QStringList{runError, runError}));
    ASSERT_TRUE(QDir(Path("run.txt")).removeRecursively());
    Select(0);
    // Row 0 is left with text the disk does not hold, so this leave writes it, now that the folder
    // is gone.
    Select(1);
    EXPECT_EQ(Bytes("run.txt"), "second");
    EXPECT_EQ(dialogs.asked.size(), 2);
    // Nothing is written this round: the row's text now matches what the last write put on disk.
    Select(0);
    Select(1);
    EXPECT_EQ(io.writes.count("run.txt"), 4);  // one write that went through, three that failed
}

TEST_F(DocumentsTest, AnOpenedDocumentLeftUneditedKeepsItsBytes) {
    const QByteArray contents[] = {
        "M,1,90,500\r\nM,2,-90,500\r\n", "old\rmac\r",
        "mixed\r\n\r\r\n\nends",         "\xEF\xBB\xBFwith a byte order mark\n",
        "no-break\xC2\xA0space",         "separators\xE2\x80\xA8line\xE2\x80\xA9paragraph",
    };
    // An untitled empty row 0 to step back to between the files.
    New();
    for (const QByteArray& bytes : contents) {
        Put("kept.txt", bytes);
        Open("kept.txt");
        const int row = docs.TargetNum();
        // Stepping away and back without edits writes nothing. This holds even where the editor
        // gives back carriage returns or separators as line feeds, or drops the byte order mark.
        Select(0);
        Select(row);
        Select(0);
        EXPECT_TRUE(io.writes.isEmpty()) << bytes.toStdString();
        // Save of an unedited document writes the bytes it was read from, and leaving then writes nothing.
        Select(row);
        // Unedited, yet saved on request: the write must give back the exact bytes read.
        Save();
        Select(0);
        EXPECT_EQ(io.writes, QStringList{"kept.txt"});
        EXPECT_EQ(Bytes("kept.txt"), bytes);
        // Each round opens another row of the same file, so the writes are cleared to check each
        // content on its own.
        io.writes.clear();
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(DocumentsTest, FilesThatCannotBeReadAddNoDocument) {
    MakeFolder("folder.txt");
    Put("latin1.txt", "caf\xE9");
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {"vanished.txt", "Could not open “vanished.txt”: the file does not exist."},
        {"folder.txt", "Could not open “folder.txt”: it is a folder."},
        {"latin1.txt", "Could not open “latin1.txt”: it is not UTF-8 text."},
    };
    New();
    // An edited untitled row is current. A file that fails to open must not make it asked about or
    // left: only the open dialog and a message appear.
    Type("draft");
    for (const auto& c : cases) {
        dialogs.asked.clear();
        Answer(c.name);
        Open();
        EXPECT_EQ(dialogs.asked, (QList<DialogAsked>{kOpenAsked, {DialogKind::Message, c.message}}));
        EXPECT_EQ(Names(), QStringList{kUntitled1});
        EXPECT_EQ(docs.TargetNum(), 0);
        EXPECT_EQ(editor.toPlainText(), "draft");
    }
    EXPECT_EQ(Bytes("latin1.txt"), "caf\xE9");
    EXPECT_TRUE(io.writes.isEmpty());
}

TEST_F(DocumentsTest, ClosingWritesAFiledDocumentAndOffersUnsavedText) {
    using platform::SaveChoice;
    Put("a.txt", "A");
    const struct {
        const char* name;
        bool filed;
        QString typed;
        std::deque<SaveChoice> choices;
        std::optional<QString> answer;  // of the save dialog
        bool closes;
        QList<DialogAsked> asked;
        QStringList writes;
    } cases[] = {
        {"filed, edited", true, "B", {}, std::nullopt, true, {}, {"a.txt"}},
        {"filed, unedited", true, "A", {}, std::nullopt, true, {}, {}},
        {"untitled, empty", false, "", {}, std::nullopt, true, {}, {}},
        {"untitled, discarded",
         false,
         "draft",
         {SaveChoice::Discard},
         std::nullopt,
         true,
         {Question(kUntitled1)},
         {}},
        {"untitled, saved",
         false,
         "draft",
         {SaveChoice::Save},
         "draft.txt",
         true,
         {Question(kUntitled1), SaveAsked(kUntitled1)},
         {"draft.txt"}},
        {"untitled, save dialog cancelled",
         false,
         "draft",
         {SaveChoice::Save},
         std::nullopt,
         false,
         {Question(kUntitled1), SaveAsked(kUntitled1)},
         {}},
        {"untitled, gone back",
         false,
         "draft",
         {SaveChoice::Cancel},
         std::nullopt,
         false,
         {Question(kUntitled1)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptDocuments closing;
        // OpenData is given the text directly rather than reading the file. Selecting the row with
        // an empty text leaves no earlier row, since none was selected.
        const int row = c.filed ? closing.OpenData(Path("a.txt"), "A") : closing.MakeNewData();
        closing.ChangeData(row, "", io);
        dialogs.asked.clear();
        io.writes.clear();
        dialogs.saveChoices = c.choices;
        // One answer per case, with no path when the save dialog is cancelled.
        dialogs.fileAnswers = {c.answer ? std::optional(Path(*c.answer)) : std::nullopt};
        EXPECT_EQ(closing.CloseData(c.typed, io), c.closes);
        EXPECT_EQ(dialogs.asked, c.asked);
        EXPECT_EQ(io.writes, c.writes);
        dialogs.asked.clear();
        if (c.closes) {
            // The window is closing: nothing more is asked.
            EXPECT_TRUE(closing.CloseData(c.typed, io));
            EXPECT_TRUE(dialogs.asked.isEmpty());
        } else {
            // Back to the document as it was: current, without a file, its text in the editor alone; the
            // next close asks again.
            EXPECT_EQ(closing.TargetNum(), row);
            EXPECT_EQ(closing.Rows()[row].file, std::nullopt);
            EXPECT_EQ(closing.Rows()[row].text, "");
            EXPECT_TRUE(closing.CloseData(c.typed, io));
            EXPECT_EQ(dialogs.asked, QList{Question(kUntitled1)});
        }
    }
    EXPECT_EQ(Bytes("draft.txt"), "draft");
}

TEST_F(DocumentsTest, ClosingOffersEveryDocumentWhoseTextIsOnNoDisk) {
    using platform::SaveChoice;
    const QString untitled4 = QStringLiteral("名称未設定4.txt");
    Put("a.txt", "A");
    New();
    Type("declined");
    Cancel();
    Open("a.txt");  // the save dialog of row 0 declined
    New();          // row 2, left empty
    New();
    Type("fourth");
    Cancel();
    Select(1);  // the save dialog of row 3 declined
    Type("B");
    dialogs.asked.clear();

    // Row 0 saved, then back at row 3: a.txt and row 0 are on disk, row 3 still only here.
    dialogs.saveChoices = {SaveChoice::Save, SaveChoice::Cancel};
    Answer("walk.txt");
    // Row 1 is current with the editor's B, and is written without a question. Row 2, untitled but
    // empty, is never offered. The Cancel at row 3 stops the close.
    EXPECT_FALSE(docs.CloseData(editor.toPlainText(), io));
    EXPECT_EQ(dialogs.asked, (QList{Question(kUntitled1), SaveAsked(kUntitled1), Question(untitled4)}));
    EXPECT_EQ(io.writes, (QStringList{"a.txt", "walk.txt"}));
    EXPECT_EQ(Names(), (QStringList{"walk.txt", "a.txt", QStringLiteral("名称未設定3.txt"), untitled4}));
    // A close that was gone back from leaves the current row where it was.
    EXPECT_EQ(docs.TargetNum(), 1);
    EXPECT_EQ(Bytes("a.txt"), "B");
    EXPECT_EQ(Bytes("walk.txt"), "declined");

    dialogs.asked.clear();
    dialogs.saveChoices = {SaveChoice::Discard};
    // a.txt and walk.txt are not written again, since their text is already on disk; only row 3 is
    // still offered.
    EXPECT_TRUE(docs.CloseData(editor.toPlainText(), io));
    EXPECT_EQ(dialogs.asked, QList{Question(untitled4)});
    EXPECT_EQ(io.writes, (QStringList{"a.txt", "walk.txt"}));
}

TEST_F(DocumentsTest, AWriteThatFailsAgainAtClosingIsReportedOnceAndSaveChoosesAnotherFile) {
    using platform::SaveChoice;
    const QString error = "Could not save “a.txt”: a folder of that name is in the way.";
    const struct {
        const char* name;
        SaveChoice choice;
        std::optional<QString> answer;  // of the save dialog
        bool closes;
    } cases[] = {
        {"saved to another file", SaveChoice::Save, "b.txt", true},
        {"save dialog cancelled", SaveChoice::Save, std::nullopt, false},
        {"save dialog answered with the same file", SaveChoice::Save, "a.txt", false},
        {"discarded", SaveChoice::Discard, std::nullopt, true},
        {"gone back", SaveChoice::Cancel, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptDocuments closing;
        Put("a.txt", "A");
        // The row is opened and selected, then its file is replaced by a folder, so every write to
        // it fails.
        closing.ChangeData(closing.OpenData(Path("a.txt"), "A"), "", io);
        ASSERT_TRUE(QFile::remove(Path("a.txt")));
        MakeFolder("a.txt");
        dialogs.asked.clear();
        dialogs.saveChoices = {c.choice};
        dialogs.fileAnswers = {c.answer ? std::optional(Path(*c.answer)) : std::nullopt};
        // B is the editor's text, so the current row counts as edited and the close first tries
        // its file.
        EXPECT_EQ(closing.CloseData("B", io), c.closes);
        // Writing to the same file again could only fail again: "Save" asks for another, starting in the
        // folder of the file.
        QList<DialogAsked> asked = {{DialogKind::Message, error}, Question("a.txt")};
        if (c.choice == SaveChoice::Save) asked.append(SaveAsked(Path("a.txt")));
        // Only a file chosen in the dialog is tried once more, and its failure is a failure of its own.
        if (c.answer == "a.txt") asked.append({DialogKind::Message, error});
        EXPECT_EQ(dialogs.asked, asked);
        // Whatever the outcome, the row keeps the edit.
        EXPECT_EQ(closing.Rows()[0].text, "B");
        if (c.answer == "b.txt") {
            EXPECT_EQ(Bytes("b.txt"), "B");
            EXPECT_EQ(closing.Rows()[0].name, "b.txt");
            EXPECT_EQ(closing.Rows()[0].file, Path("b.txt"));
            ASSERT_TRUE(QFile::remove(Path("b.txt")));
        }
        if (!c.closes) {
            // The edit is kept for the next close, which tries the file again and reports that once.
            EXPECT_EQ(closing.Rows()[0].file, Path("a.txt"));
            dialogs.asked.clear();
            EXPECT_TRUE(closing.CloseData("B", io));
            EXPECT_EQ(dialogs.asked, (QList<DialogAsked>{{DialogKind::Message, error}, Question("a.txt")}));
        }
        ASSERT_TRUE(QDir(Path("a.txt")).removeRecursively());
    }
}

TEST_F(DocumentsTest, ClosingRetriesADocumentWhoseWriteFailed) {
    Put("a.txt", "A");
    Open("a.txt");
    New();
    Select(0);
    Type("B");
    ASSERT_TRUE(QFile::remove(Path("a.txt")));
    MakeFolder("a.txt");
    Select(1);
    // The one failure comes from leaving row 0 with its edit.
    ASSERT_EQ(dialogs.messages.size(), 1);
    ASSERT_TRUE(QDir(Path("a.txt")).removeRecursively());
    // Row 0's edit never reached the disk, so the close writes it again. Only the one earlier
    // message remains, since this write goes through.
    docs.CloseData(editor.toPlainText(), io);
    EXPECT_EQ(Bytes("a.txt"), "B");
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// A save whose write may have cut the file leaves the only whole copy of the text in the document: it
// counts as unsaved, however unchanged, until a write succeeds.
TEST_F(DocumentsTest, ADocumentWhoseFileMayBeDamagedStaysUnsavedUntilAWriteSucceeds) {
    // The flag set here is what separates it from `whole`: only after this kind of failure does
    // unchanged text still count as unsaved.
    const SaveFailure damaged{
        "Could not save “a.txt”: Input/output error. The file on disk may now be "
        "incomplete; the text is still in the editor.",
        true};
    const SaveFailure whole{"Could not save “a.txt”: File too large.", false};
    enum class Then { Close, CloseFailingAgain, Leave };
    const struct {
        const char* name;
        SaveFailure failure;
        Then then;
        int writes;  // of a.txt, the failed Save included
        QList<DialogAsked> asked;
    } cases[] = {
        {"closed: written again", damaged, Then::Close, 2, {{DialogKind::Message, damaged.message}}},
        {"closed, the write failing again: asked about",
         damaged,
         Then::CloseFailingAgain,
         2,
         {{DialogKind::Message, damaged.message}, {DialogKind::Message, damaged.message}, Question("a.txt")}},
        {"left: written again", damaged, Then::Leave, 2, {{DialogKind::Message, damaged.message}}},
        {"the file left whole: closed without a write",
         whole,
         Then::Close,
         1,
         {{DialogKind::Message, whole.message}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptDocuments documents;
        Put("a.txt", "A");
        documents.ChangeData(documents.OpenData(Path("a.txt"), "A"), "", io);
        io.writes.clear();
        dialogs.asked.clear();
        io.failures = {c.failure};
        // Saving unchanged text still writes it, and the queued failure makes that fail.
        EXPECT_FALSE(documents.SaveData("A", io));
        // Queued again so the close's retry fails too, and the close then asks about the row.
        if (c.then == Then::CloseFailingAgain) io.failures = {c.failure};
        if (c.then == Then::Leave) {
            // Leaving by way of a new row, with the same unchanged text.
            documents.ChangeData(documents.MakeNewData(), "A", io);
        } else {
            EXPECT_TRUE(documents.CloseData("A", io));
        }
        // One write for the failed Save, plus one retry where the file may be damaged; none where
        // it was left whole.
        EXPECT_EQ(io.writes.count("a.txt"), c.writes);
        EXPECT_EQ(dialogs.asked, c.asked);
        // The failures wrote nothing, so the file still holds its first bytes.
        EXPECT_EQ(Bytes("a.txt"), "A");
    }
}

TEST(AsEditorShows, IsWhatTheEditorGivesBack) {
    QPlainTextEdit editor;
    const QString texts[] = {
        "plain\nlines\n",
        "a\r\nb\r\n",
        "a\rb\r",
        "x\r\r\ny\n\r",
        QStringLiteral("no-break\u00A0space\u00A0\u00A0"),
        QStringLiteral("line\u2028paragraph\u2029frames\uFDD0\uFDD1"),
        QStringLiteral("\uFEFFkept\u200B\u0085\u000B\u000C\tas is"),
        QString("nul") + QChar(0),
        "",
    };
    for (const QString& text : texts) {
        editor.setPlainText(text);
        // For line feeds, carriage returns alone or with a line feed, separators, control
        // characters, NUL and empty text alike, AsEditorShows must give back exactly what the
        // editor does.
        EXPECT_EQ(AsEditorShows(text), editor.toPlainText());
    }
}

}  // namespace
