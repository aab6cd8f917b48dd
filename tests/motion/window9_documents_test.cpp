// The motion editor's document list as a user works it: rows added by "New", "Open" and drops, clicks that
// switch documents and write the one left, "Save" and File > Save, closing the editor with an edit in it,
// the row colours, and files that are odd or go wrong on the way. Files live in a temporary folder; the
// scripted dialogs answer and record every box.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>

#include "app/menubar1.hpp"
#include "controller/window2.hpp"
#include "maker/window1.hpp"
#include "motion/script_file.hpp"
#include "motion/window9.hpp"
#include "pose/window8.hpp"
#include "support/file_size_limit.hpp"
#include "support/permissions_held.hpp"
#include "support/temp_folder.hpp"
#include "support/test_app.hpp"

namespace {

using testsupport::BringToFront;
using testsupport::DialogAsked;
using testsupport::DialogKind;
using testsupport::kOpenAsked;
using testsupport::Question;
using testsupport::SaveAsked;
using testsupport::WaitFor;

const QString kUntitled1 = QStringLiteral("名称未設定1.txt");
const QString kUntitled2 = QStringLiteral("名称未設定2.txt");
const QString kUntitled3 = QStringLiteral("名称未設定3.txt");

DialogAsked MessageShown(const QString& text) { return {DialogKind::Message, text}; }

class Window9DocumentsTest : public testsupport::AppTest, protected testsupport::TempFolder {
protected:
    // Each case and loop pass calls this again after closing the previous window, and expects a
    // window holding one untitled row, named kUntitled1, again.
    Window9* window() { return Window9::ImplicitInstance(); }

    // Queues the full path in the temporary folder as the answer to the next file dialog, open or
    // save alike; the scripted dialogs take the queued answers in the order they are asked.
    void answer(const QString& name) { dialogs->fileAnswers.push_back(Path(name)); }
    // A nullopt in the queue is taken as that dialog being cancelled.
    void cancel() { dialogs->fileAnswers.push_back(std::nullopt); }

    // Reads the row texts from top to bottom, so a test can compare the whole list in one
    // expectation.
    static QStringList rowNames(const Window9* w) {
        QStringList names;
        for (int row = 0; row < w->flb->count(); ++row) names.append(w->flb->item(row)->text());
        return names;
    }
    // -1 when no row is selected, which a Ctrl-click on the selected row brings about; otherwise
    // the index of the first selected row.
    static int selectedRow(const Window9* w) {
        const QList<QListWidgetItem*> selected = w->flb->selectedItems();
        return selected.isEmpty() ? -1 : w->flb->row(selected.first());
    }

    // A click on the row, with Ctrl: on the selected row that leaves no row selected.
    static void click(Window9* w, int row, Qt::KeyboardModifiers modifiers = {}) {
        // The list widget takes mouse input on its viewport, so the click lands there at the
        // centre of the row's rectangle, in viewport coordinates.
        const QRect place = w->flb->visualItemRect(w->flb->item(row));
        QTest::mouseClick(w->flb->viewport(), Qt::LeftButton, modifiers, place.center());
    }
    // A real mouse click rather than a direct call, so the button's clicked handling runs as it
    // does for a user.
    static void press(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Open goes through BevelButton2 and takes the queued answer; when the document being left is
    // edited and untitled, a second answer is needed for its save dialog.
    void open(Window9* w, const QString& name) {
        answer(name);
        press(w->BevelButton2);
    }

    // Drags the items over the list and drops them, proposing a move; false when the list refuses the
    // drag. The files are opened once the drop has returned.
    static bool drop(Window9* w, const QList<QUrl>& items, const QString& text = {}) {
        // The MIME data stays on the stack, because sendEvent delivers both events synchronously
        // and neither outlives this function.
        QMimeData data;
        data.setUrls(items);
        if (!text.isEmpty()) data.setText(text);
        QWidget* viewport = w->flb->viewport();
        const QPoint at = viewport->rect().center();
        // Both actions are offered with Shift held, so the expectation below checks that the list
        // picks a copy by itself.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(viewport, &enter);
        // Qt delivers a drop only after an accepted drag enter, so the helper stops here and
        // reports the refusal.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(viewport, &dropped);
        // Taken as a copy: the files stay where they are.
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        // Runs the queued calls already posted to the window as MetaCall events, so the rows for
        // the dropped files exist when the helper returns.
        QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
        return dropped.isAccepted();
    }
    // Builds the local-file URL of a name in the temporary folder, as a file manager would put it
    // into a drag.
    QUrl fileUrl(const QString& name) const { return QUrl::fromLocalFile(Path(name)); }

    // File > Quit inside the application's own event loop; true when the program quit. The loop is ended
    // once the menu's action has run, or at the latest after the default deadline: a quit that went
    // through has closed every window.
    bool quit() {
        // If nothing else ends the loop within five seconds, it ends with 1, so a quit that hangs
        // on an unanswered box fails instead of blocking the test.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        deadline.start(5000);
        // The menu action is posted, so it runs inside exec's loop, where the questions and any
        // deferred closing take place as in the running program.
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                MenuBar1::Instance()->Item("FileQuit")->trigger();
                // This second post runs after the action has returned. If any window is still
                // listed, the quit was refused, and the loop ends with 1.
                QMetaObject::invokeMethod(
                    qApp,
                    [this] {
                        if (!app->Windows().Windows().isEmpty()) QCoreApplication::exit(1);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        // True only when the loop ended with code 0. Neither the deadline nor the check above ever
        // gives 0.
        return QCoreApplication::exec() == 0;
    }
};

TEST_F(Window9DocumentsTest, RowsAreNumberedByTheirPlaceAndShowTheOpenedFile) {
    Put("a.txt", "TorqueON(1)\n");
    Window9* w = window();
    // The file becomes row 1, after the untitled row the window starts with, and that row is
    // selected.
    open(w, "a.txt");
    EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, "a.txt"}));
    EXPECT_EQ(selectedRow(w), 1);
    EXPECT_EQ(w->filenamelv->text(), "a.txt");
    EXPECT_EQ(w->mEF->toPlainText(), "TorqueON(1)\n");
    EXPECT_TRUE(w->SaveBB->isEnabled());

    // New appends at row 2, and its name follows its place. It is kUntitled3 although it is only
    // the second untitled document.
    press(w->BevelButton1);
    EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, "a.txt", kUntitled3}));
    EXPECT_EQ(selectedRow(w), 2);
    EXPECT_EQ(w->filenamelv->text(), kUntitled3);
    EXPECT_EQ(w->mEF->toPlainText(), "");

    // Returning to row 1 brings back its text. Nothing was edited, so no question was asked and no
    // file was written.
    click(w, 1);
    EXPECT_EQ(w->filenamelv->text(), "a.txt");
    EXPECT_EQ(w->mEF->toPlainText(), "TorqueON(1)\n");
    EXPECT_EQ(dialogs->asked, QList{kOpenAsked});
    EXPECT_EQ(Files(), QStringList{"a.txt"});
}

TEST_F(Window9DocumentsTest, TheSameFileOpenedTwiceIsTwoRowsAndTheLastWriteWins) {
    Put("a.txt", "A");
    Window9* w = window();
    open(w, "a.txt");
    // Each opening makes its own row with its own copy of the text, even for the same path.
    open(w, "a.txt");
    EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, "a.txt", "a.txt"}));
    // Row 2 is edited, and leaving it for row 1 writes its text to the path both rows share.
    w->mEF->setPlainText("second");
    click(w, 1);
    EXPECT_EQ(Bytes("a.txt"), "second");
    // Row 1 keeps the text it was opened with.
    EXPECT_EQ(w->mEF->toPlainText(), "A");
    // Now row 1's edit is written when it is left and overwrites row 2's write. Row 2 shows what
    // it held itself, not what is on disk.
    w->mEF->setPlainText("first");
    click(w, 2);
    EXPECT_EQ(Bytes("a.txt"), "first");
    EXPECT_EQ(w->mEF->toPlainText(), "second");
    EXPECT_EQ(dialogs->asked, (QList{kOpenAsked, kOpenAsked}));
}

TEST_F(Window9DocumentsTest, LeavingAnEditedFiledDocumentWritesItWithoutAsking) {
    Put("other.txt", "other");
    const struct {
        const char* how;
        std::function<void(Window9*)> leave;
        // Empty by default: only the Open way asks something, its own file dialog.
        QList<DialogAsked> asked = {};
    } ways[] = {
        {"click on another row", [](Window9* w) { click(w, 0); }},
        {"no row selected", [](Window9* w) { click(w, 1, Qt::ControlModifier); }},
        {"New", [](Window9* w) { press(w->BevelButton1); }},
        {"Open", [this](Window9* w) { open(w, "other.txt"); }, {kOpenAsked}},
        {"drop", [this](Window9* w) { ASSERT_TRUE(drop(w, {fileUrl("other.txt")})); }},
        {"File > Close",
         [](Window9* w) {
             // File > Close acts on the front window, so the editor is raised first.
             ASSERT_TRUE(BringToFront(w));
             FileClose()->trigger();
         }},
        {"the pose panel closed", [](Window9*) { Window8::ImplicitInstance()->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The name has a space and non-ASCII characters, so the write must use the path exactly as
        // chosen.
        Put("walk 歩行.txt", "move");
        Window9* w = window();
        open(w, "walk 歩行.txt");
        // The open dialog is dropped from the record, so only what the leaving asks is compared.
        dialogs->asked.clear();
        w->mEF->setPlainText("MOVE");
        way.leave(w);
        EXPECT_EQ(Bytes("walk 歩行.txt"), "MOVE");
        EXPECT_EQ(dialogs->asked, way.asked);
        // Ways that close the editor leave no window here. Ways that only switch documents leave
        // it open with the file still at row 1; it is closed so the next way starts fresh.
        if (auto* open = qobject_cast<Window9*>(app->Windows().Find(Window9::kClassName))) {
            EXPECT_EQ(rowNames(open)[1], "walk 歩行.txt");
            open->close();
        }
        // Every way ends with the pose panel gone, including those that left the editor open until
        // it was closed just above.
        EXPECT_EQ(app->Windows().Find(Window8::kClassName), nullptr);
        // The close that followed wrote nothing different, since the row already matched its file.
        EXPECT_EQ(Bytes("walk 歩行.txt"), "MOVE");
    }
    // other.txt was only opened or dropped, never written, by any of the ways.
    EXPECT_EQ(Bytes("other.txt"), "other");
}

TEST_F(Window9DocumentsTest, LeavingAnEditedUntitledDocumentAsksForAFile) {
    const struct {
        const char* name;
        std::optional<QString> answer;
    } cases[] = {
        {"cancelled", std::nullopt},
        {"walk.txt chosen", "walk.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        w->mEF->setPlainText("typed");
        // The one answer for the untitled document's save dialog: a path to write, or a cancel.
        dialogs->fileAnswers.push_back(c.answer ? std::optional(Path(*c.answer)) : std::nullopt);
        press(w->BevelButton1);
        EXPECT_EQ(dialogs->asked, QList{SaveAsked(kUntitled1)});
        EXPECT_EQ(Files(), c.answer ? QStringList{*c.answer} : QStringList{});
        if (c.answer) {
            EXPECT_EQ(Bytes(*c.answer), "typed");
        }
        // A chosen file renames row 0 after it; a cancel keeps kUntitled1. Either way the new
        // document is row 1, kUntitled2.
        EXPECT_EQ(rowNames(w), (QStringList{c.answer.value_or(kUntitled1), kUntitled2}));
        // The label shows the row now selected.
        EXPECT_EQ(w->filenamelv->text(), kUntitled2);
        // Row 0 still holds "typed" even when its save dialog was cancelled; the edit stays in the
        // row.
        click(w, 0);
        EXPECT_EQ(w->mEF->toPlainText(), "typed");
        EXPECT_EQ(w->filenamelv->text(), c.answer.value_or(kUntitled1));
        // Unchanged since it was declined or written: no second question.
        click(w, 1);
        EXPECT_EQ(dialogs->asked.size(), 1);
        // Nothing is edited now, so the close asks nothing.
        w->close();
        if (c.answer) {
            // The written file is removed, so the next case expects an empty folder again.
            ASSERT_TRUE(QFile::remove(Path(*c.answer)));
        }
        dialogs->asked.clear();
    }
}

TEST_F(Window9DocumentsTest, ClosingOrQuittingWithUnsavedTextOffersSaveDiscardOrGoingBack) {
    using platform::SaveChoice;
    enum class Way { EditorCloseBox, PoseCloseBox, FileClose, Quit };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"close box of the motion editor", Way::EditorCloseBox},
        {"close box of the pose panel", Way::PoseCloseBox},
        {"File > Close", Way::FileClose},
        {"File > Quit", Way::Quit},
    };
    const struct {
        const char* name;
        SaveChoice choice;
        std::optional<QString> answer;  // of the save dialog
        // Whether the editor and the pose panel are expected gone after the answer.
        bool closes;
    } answers[] = {
        {"saved", SaveChoice::Save, "walk.txt", true},
        {"discarded", SaveChoice::Discard, std::nullopt, true},
        {"gone back", SaveChoice::Cancel, std::nullopt, false},
        {"save dialog cancelled", SaveChoice::Save, std::nullopt, false},
    };
    for (const auto& way : ways) {
        for (const auto& a : answers) {
            SCOPED_TRACE(testing::Message() << way.name << ", " << a.name);
            // The pose panel is then expected open with the editor, and PoseMotionOpen set for as
            // long as the pair stays open.
            app->_FileOpenLongpacketPOSEMOTION_Action();
            // Another window is opened, so the Quit case can tell whether every window closed or
            // none did.
            Window1::ImplicitInstance();
            Window9* w = window();
            w->mEF->setPlainText("typed");
            dialogs->asked.clear();
            // One choice for the question and one answer for a save dialog; the question comes
            // first, then the save dialog when Save is chosen.
            dialogs->saveChoices = {a.choice};
            dialogs->fileAnswers = {a.answer ? std::optional(Path(*a.answer)) : std::nullopt};
            switch (way.way) {
                case Way::EditorCloseBox:
                    w->close();
                    break;
                case Way::PoseCloseBox:
                    Window8::ImplicitInstance()->close();
                    break;
                case Way::FileClose:
                    ASSERT_TRUE(BringToFront(w));
                    FileClose()->trigger();
                    break;
                case Way::Quit:
                    EXPECT_EQ(quit(), a.closes);
                    // Quitting closes every window; going back leaves every one open.
                    EXPECT_EQ(app->Windows().Find(Window1::kClassName) == nullptr, a.closes);
                    break;
            }
            // The question names the untitled document. Save adds its save dialog, even when that
            // dialog is then cancelled.
            QList<DialogAsked> asked = {Question(kUntitled1)};
            if (a.choice == SaveChoice::Save) asked.append(SaveAsked(kUntitled1));
            EXPECT_EQ(dialogs->asked, asked);
            EXPECT_EQ(Files(), a.answer ? QStringList{*a.answer} : QStringList{});
            EXPECT_EQ(app->Windows().Find(Window9::kClassName) == nullptr, a.closes);
            EXPECT_EQ(app->Windows().Find(Window8::kClassName) == nullptr, a.closes);
            // The application's flag follows the pair: it is cleared only when the pair really
            // closed.
            EXPECT_EQ(app->PoseMotionOpen, !a.closes);
            if (a.answer) {
                EXPECT_EQ(Bytes(*a.answer), "typed");
                ASSERT_TRUE(QFile::remove(Path(*a.answer)));
            }
            if (!a.closes) {
                // Everything as it was.
                EXPECT_EQ(rowNames(w), QStringList{kUntitled1});
                EXPECT_EQ(w->filenamelv->text(), kUntitled1);
                EXPECT_EQ(w->mEF->toPlainText(), "typed");
                // The edit is still there, so the closing that ends the case is told to discard
                // it.
                dialogs->saveChoices = {SaveChoice::Discard};
                w->close();
            }
            if (auto* open = app->Windows().Find(Window1::kClassName)) open->close();
            // Windows whose deletion was deferred are deleted now, so none of them is found by the
            // next case.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(Window9DocumentsTest, ADocumentSavedAtTheCloseShowsItsFileThoughALaterQuestionGoesBack) {
    using platform::SaveChoice;
    // Writing a.txt fails here because a folder has been put at its path.
    const QString error = "Could not save “a.txt”: a folder of that name is in the way.";
    const struct {
        const char* name;
        // Leaves the document to be saved current with "first" in the editor, and an untitled one after
        // it with "second".
        std::function<void(Window9*)> make;
        QList<DialogAsked> asked;
        QStringList rows;
    } documents[] = {
        {"untitled",
         [this](Window9* w) {
             w->mEF->setPlainText("first");
             // Cancels the save dialog of row 0 when New leaves it; row 0 keeps "first" unsaved.
             cancel();
             press(w->BevelButton1);
             w->mEF->setPlainText("second");
             // Cancels the save dialog of kUntitled2 as the click goes back to row 0, so both
             // untitled rows stay edited.
             cancel();
             click(w, 0);
         },
         {Question(kUntitled1), SaveAsked(kUntitled1), Question(kUntitled2)},
         {"walk.txt", kUntitled2}},
        {"filed, its write failing",
         [this, &error](Window9* w) {
             Put("a.txt", "A");
             open(w, "a.txt");
             w->mEF->setPlainText("first");
             // The file is replaced by a folder of the same name, so New's write of row 1's
             // "first" fails and is reported.
             ASSERT_TRUE(QFile::remove(Path("a.txt")));
             MakeFolder("a.txt");
             press(w->BevelButton1);
             w->mEF->setPlainText("second");
             // Cancels the save dialog of kUntitled3 as the click returns to row 1.
             cancel();
             click(w, 1);
             // The failed write is reported as a message box, and it is recorded in messages as
             // well.
             ASSERT_EQ(dialogs->messages, QStringList{error});
         },
         // Reported once; "Save" asks where, since the file itself would only fail again.
         {MessageShown(error), Question("a.txt"), SaveAsked(Path("a.txt")), Question(kUntitled3)},
         {kUntitled1, "walk.txt", kUntitled3}},
    };
    const struct {
        const char* name;
        std::function<void(Window9*)> close;
    } ways[] = {
        {"close box", [](Window9* w) { w->close(); }},
        {"File > Quit", [this](Window9*) { EXPECT_FALSE(quit()); }},
    };
    for (const auto& d : documents) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << d.name << ", " << way.name);
            Window9* w = window();
            d.make(w);
            dialogs->asked.clear();
            // Save for the first question and Cancel for the second; the single file answer goes
            // to the first save dialog.
            dialogs->saveChoices = {SaveChoice::Save, SaveChoice::Cancel};
            answer("walk.txt");
            // The name is shown as soon as the file is written: the last question finds it in the list.
            QStringList shownAtLastQuestion;
            // Runs while each box is up, and each run overwrites the last, so what remains is the
            // state seen at the final question.
            dialogs->whileShown = [&] { shownAtLastQuestion = rowNames(w) << w->filenamelv->text(); };
            way.close(w);
            dialogs->whileShown = nullptr;
            // By the time of that question, the saved row already reads walk.txt and the label
            // shows it, though the close is then abandoned.
            EXPECT_EQ(shownAtLastQuestion, QStringList(d.rows) << "walk.txt");
            EXPECT_EQ(dialogs->asked, d.asked);
            EXPECT_EQ(Bytes("walk.txt"), "first");
            // Going back leaves the same window open, with the saved document current again and
            // not the one asked about last.
            ASSERT_EQ(app->Windows().Find(Window9::kClassName), w);
            EXPECT_EQ(rowNames(w), d.rows);
            EXPECT_EQ(w->filenamelv->text(), "walk.txt");
            EXPECT_EQ(w->mEF->toPlainText(), "first");
            dialogs->saveChoices = {SaveChoice::Discard};
            w->close();
            ASSERT_TRUE(QFile::remove(Path("walk.txt")));
            // Removes the folder put at a.txt's path in the filed case; in the untitled case there
            // is nothing to remove.
            QDir(Path("a.txt")).removeRecursively();
            dialogs->asked.clear();
            dialogs->messages.clear();
        }
    }
}

TEST_F(Window9DocumentsTest, SaveNamesAnUntitledDocumentAfterItsFile) {
    Window9* w = window();
    ASSERT_TRUE(BringToFront(w));
    w->mEF->setPlainText("x");
    cancel();
    // The save dialog is cancelled, so the row keeps its untitled name and its edit, and nothing
    // is written.
    press(w->SaveBB);
    EXPECT_EQ(rowNames(w), QStringList{kUntitled1});
    EXPECT_EQ(w->filenamelv->text(), kUntitled1);
    EXPECT_EQ(w->mEF->toPlainText(), "x");
    EXPECT_TRUE(Files().isEmpty());

    answer("b.txt");
    press(w->SaveBB);
    EXPECT_EQ(rowNames(w), QStringList{"b.txt"});
    EXPECT_EQ(w->filenamelv->text(), "b.txt");
    EXPECT_EQ(Bytes("b.txt"), "x");
    // Both save dialogs offer the untitled name, because the first was cancelled.
    EXPECT_EQ(dialogs->asked, (QList{SaveAsked(kUntitled1), SaveAsked(kUntitled1)}));

    // File > Save writes the file it has, without a dialog.
    w->mEF->setPlainText("y");
    ASSERT_TRUE(FileSave()->isEnabled());
    FileSave()->trigger();
    EXPECT_EQ(Bytes("b.txt"), "y");
    EXPECT_EQ(dialogs->asked.size(), 2);

    // What was saved is what the row holds: leaving it writes nothing more, so a change made to the file
    // meanwhile by another program stays.
    Put("b.txt", "changed elsewhere");
    press(w->BevelButton1);
    EXPECT_EQ(Bytes("b.txt"), "changed elsewhere");

    // Without a selected row neither "Save" nor File > Save can act.
    click(w, 1, Qt::ControlModifier);
    EXPECT_FALSE(w->SaveBB->isEnabled());
    EXPECT_FALSE(FileSave()->isEnabled());
    w->mEF->setPlainText("stray");
    // Ctrl+S typed into the editor also does nothing without a document: no dialog is asked and no
    // file is made.
    QTest::keyClick(w->mEF, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs->asked.size(), 2);
    EXPECT_EQ(Files(), QStringList{"b.txt"});
}

TEST_F(Window9DocumentsTest, OpenAsksForTheFileBeforeTheModifiedDocumentIsLeft) {
    Put("a.txt", "opened");
    Window9* w = window();
    w->mEF->setPlainText("draft");
    // Cancels the open dialog; the draft is not left, so its save dialog never comes.
    cancel();
    press(w->BevelButton2);
    EXPECT_EQ(dialogs->asked, QList{kOpenAsked});
    EXPECT_EQ(rowNames(w), QStringList{kUntitled1});
    EXPECT_EQ(w->mEF->toPlainText(), "draft");

    dialogs->asked.clear();
    answer("a.txt");
    // The file is chosen, then the draft's save dialog is cancelled. The file still opens, and the
    // draft stays unwritten in row 0.
    cancel();
    press(w->BevelButton2);
    EXPECT_EQ(dialogs->asked, (QList{kOpenAsked, SaveAsked(kUntitled1)}));
    EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, "a.txt"}));
    EXPECT_EQ(w->filenamelv->text(), "a.txt");
    EXPECT_EQ(w->mEF->toPlainText(), "opened");
}

TEST_F(Window9DocumentsTest, WithNoRowSelectedTheEditorBelongsToNoDocument) {
    Put("a.txt", "A");
    Window9* w = window();
    open(w, "a.txt");
    ASSERT_TRUE(BringToFront(w));
    // Ctrl-click on the selected row: the editor, the label and both save commands are cleared or
    // disabled.
    click(w, 1, Qt::ControlModifier);
    EXPECT_EQ(selectedRow(w), -1);
    EXPECT_EQ(w->mEF->toPlainText(), "");
    EXPECT_EQ(w->filenamelv->text(), "");
    EXPECT_FALSE(w->SaveBB->isEnabled());
    EXPECT_FALSE(FileSave()->isEnabled());

    // Typed now, gone at the next selection, and written nowhere.
    w->mEF->setPlainText("stray");
    // Selecting row 0 shows its own empty text; the stray text is dropped and written to no file.
    click(w, 0);
    EXPECT_EQ(w->mEF->toPlainText(), "");
    EXPECT_EQ(w->filenamelv->text(), kUntitled1);
    EXPECT_TRUE(w->SaveBB->isEnabled());
    EXPECT_TRUE(FileSave()->isEnabled());
    click(w, 1);
    EXPECT_EQ(w->mEF->toPlainText(), "A");
    EXPECT_EQ(dialogs->asked, QList{kOpenAsked});
    EXPECT_EQ(Bytes("a.txt"), "A");
}

TEST_F(Window9DocumentsTest, DroppedFilesOpenInTheirOrderAndTheRestIsSkipped) {
    MakeFolder("folder");
    Put("walk 歩行.txt", "walk");
    Put("run", "run");
    Window9* w = window();
    ASSERT_TRUE(drop(
        w, {fileUrl("folder"), fileUrl("walk 歩行.txt"), QUrl("https://example.com/x.txt"), fileUrl("run")}));
    EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, "walk 歩行.txt", "run"}));
    EXPECT_EQ(selectedRow(w), 2);
    EXPECT_EQ(w->filenamelv->text(), "run");
    EXPECT_EQ(w->mEF->toPlainText(), "run");
    // A drop opens without any dialog, and the unedited untitled row is left without a question.
    EXPECT_TRUE(dialogs->asked.isEmpty());

    // A drag that carries no local file is refused; one that carries only a folder opens nothing.
    EXPECT_FALSE(drop(w, {}, "TorqueON(1)"));
    EXPECT_FALSE(drop(w, {QUrl("https://example.com/x.txt")}));
    // The drag is accepted, since it carries a local file URL, but the folder opens no row.
    EXPECT_TRUE(drop(w, {fileUrl("folder")}));
    EXPECT_EQ(w->flb->count(), 3);
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

TEST_F(Window9DocumentsTest, RowsAlternateLightBlueAndWhiteUnderTheSelection) {
    Window9* w = window();
    press(w->BevelButton1);
    // Two News give three rows, with the last one, row 2, selected.
    press(w->BevelButton1);
    const QColor lightBlue(0xD2, 0xED, 0xF5);
    const QColor white(Qt::white);
    ASSERT_EQ(w->flb->count(), 3);
    // The viewport is rendered to pixels, so the colour actually painted is checked, not only the
    // items' stored background.
    const QImage shown = w->flb->viewport()->grab().toImage();
    const struct {
        int row;
        QColor colour;
    } cases[] = {{0, lightBlue}, {1, white}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(w->flb->item(c.row)->background().color(), c.colour);
        const QRect place = w->flb->visualItemRect(w->flb->item(c.row));
        // Samples a pixel just inside the right end of the row, at its vertical middle.
        EXPECT_EQ(shown.pixelColor(place.right() - 2, place.center().y()), c.colour);
    }
    // Row 2 is selected: its own colour is kept under the selection drawn over it.
    EXPECT_EQ(w->flb->item(2)->background().color(), lightBlue);
    const QRect selected = w->flb->visualItemRect(w->flb->item(2));
    // The same point on the selected row shows the selection's paint, not the row's own colour.
    EXPECT_NE(shown.pixelColor(selected.right() - 2, selected.center().y()), lightBlue);
}

TEST_F(Window9DocumentsTest, ANameTypedWithoutItsSuffixReplacesNoFileUnasked) {
    Put("walk.txt", "old");
    const DialogAsked replace{DialogKind::Replace, "“walk.txt” already exists. Do you want to replace it?"};
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "not replaced");
        Window9* w = window();
        w->mEF->setPlainText("new");
        // The typed name has no suffix; the expected Replace question names walk.txt, so the save
        // arrives at the existing file and must ask first.
        answer("walk");
        dialogs->replaceAnswers = {replaced};
        press(w->SaveBB);
        QList<DialogAsked> asked = {SaveAsked(kUntitled1), replace};
        // Not replaced: the dialog again, cancelled.
        if (!replaced) asked.append(SaveAsked(Path("walk.txt")));
        EXPECT_EQ(dialogs->asked, asked);
        EXPECT_EQ(Bytes("walk.txt"), replaced ? "new" : "old");
        // Only a replaced file renames the row; refused, the row stays untitled and walk.txt keeps
        // "old".
        EXPECT_EQ(rowNames(w), QStringList{replaced ? "walk.txt" : kUntitled1});
        EXPECT_EQ(Files(), QStringList{"walk.txt"});
        w->close();
        dialogs->asked.clear();
    }
}

TEST_F(Window9DocumentsTest, AFileInAFolderThatRefusesNewFilesIsSavedInPlace) {
    MakeFolder("locked");
    Put("locked/walk.txt", "old");
    Window9* w = window();
    answer("locked/walk.txt");
    press(w->BevelButton2);
    // The owner may read and enter the folder but no longer add files to it, so a save can only
    // write the existing file where it is.
    ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::ExeOwner));
    {
        testsupport::PermissionsHeld held;
        w->mEF->setPlainText("saved");
        press(w->SaveBB);
        EXPECT_EQ(Bytes("locked/walk.txt"), "saved");
        w->mEF->setPlainText("left");
        // Leaving the edited row writes "left" under the same restriction.
        press(w->BevelButton1);
    }
    // Write permission is given back before the folder is checked.
    ASSERT_TRUE(
        QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_EQ(Bytes("locked/walk.txt"), "left");
    // The folder holds only walk.txt afterwards, with no other file beside it.
    EXPECT_EQ(QDir(Path("locked")).entryList(QDir::Files), QStringList{"walk.txt"});
}

TEST_F(Window9DocumentsTest, AFailedWriteIsReportedAndKeepsTheEdit) {
    Put("kept.txt", "kept");
    MakeFolder("walk.txt");
    Window9* w = window();
    w->mEF->setPlainText("edit");
    answer("walk.txt");
    // The chosen path is a folder, so the write fails. The row keeps its name and its edit, and
    // the error follows the save dialog.
    press(w->SaveBB);
    const QString error = "Could not save “walk.txt”: a folder of that name is in the way.";
    EXPECT_EQ(dialogs->asked, (QList{SaveAsked(kUntitled1), MessageShown(error)}));
    EXPECT_EQ(rowNames(w), QStringList{kUntitled1});
    EXPECT_EQ(w->filenamelv->text(), kUntitled1);
    EXPECT_EQ(w->mEF->toPlainText(), "edit");
    // The folder is left empty, and the other file in the temporary folder is untouched.
    EXPECT_TRUE(QDir(Path("walk.txt")).isEmpty());
    EXPECT_EQ(Files(), QStringList{"kept.txt"});
    EXPECT_EQ(Bytes("kept.txt"), "kept");
}

TEST_F(Window9DocumentsTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    // The edit is 12 characters × 1000 = 12000 bytes, more than the 4096 the limit allows, so the
    // write is cut off partway.
    const QString edit = QString("TorqueON(x)\n").repeated(1000);
    const struct {
        const char* how;
        std::function<void(Window9*)> write;
        bool closes;
    } ways[] = {
        {"leaving the row", [](Window9* w) { click(w, 0); }, false},
        {"Save", [](Window9* w) { press(w->SaveBB); }, false},
        {"closing", [](Window9* w) { w->close(); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Put("walk.txt", "M,1,90,500\n");
        Window9* w = window();
        open(w, "walk.txt");
        dialogs->asked.clear();
        w->mEF->setPlainText(edit);
        {
            testsupport::FileSizeLimit limit(4096);
            way.write(w);
        }
        // The system's reason, which Qt does not keep for a write it cut short.
        EXPECT_EQ(dialogs->messages, QStringList{"Could not save “walk.txt”: File too large."});
        // After the failed write the file still has its old bytes, and no other file is left
        // beside it.
        EXPECT_EQ(Bytes("walk.txt"), "M,1,90,500\n");
        EXPECT_EQ(Files(), QStringList{"walk.txt"});
        // After a close the window is gone, so there is no second try.
        if (!way.closes) {
            // Still the document's: shown again, and written by the next try.
            EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, "walk.txt"}));
            // Leaving the row selected row 0, so row 1 is selected again; after Save it is already
            // selected.
            click(w, 1);
            EXPECT_EQ(w->mEF->toPlainText(), edit);
            way.write(w);
            // Without the limit, the same action now writes the whole edit.
            EXPECT_EQ(Bytes("walk.txt"), edit.toUtf8());
            w->close();
        }
        // The retry succeeded without a message, so only the first failure was reported.
        EXPECT_EQ(dialogs->messages.size(), 1);
        dialogs->messages.clear();
        dialogs->asked.clear();
    }
}

TEST_F(Window9DocumentsTest, AnOpenedDocumentLeftUneditedKeepsItsBytes) {
    const QByteArray contents[] = {
        "TorqueON(1)\r\nMove(10,300)\r\n",
        "old\rmac\r",
        "no-break\xC2\xA0space",
        "\xEF\xBB\xBFwith a byte order mark\n",
    };
    const struct {
        const char* how;
        std::function<void(Window9*)> leave;
    } ways[] = {
        {"New", [](Window9* w) { press(w->BevelButton1); }},
        {"Save", [](Window9* w) { press(w->SaveBB); }},
        {"closing", [](Window9* w) { w->close(); }},
    };
    for (const QByteArray& bytes : contents) {
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << way.how << ": " << bytes.toStdString());
            Put("kept.txt", bytes);
            Window9* w = window();
            open(w, "kept.txt");
            // Nothing was edited, so New, Save and closing must leave the file byte for byte as it
            // was.
            way.leave(w);
            EXPECT_EQ(Bytes("kept.txt"), bytes);
            EXPECT_EQ(dialogs->asked, QList{kOpenAsked});
            w->close();
            dialogs->asked.clear();
        }
    }
}

TEST_F(Window9DocumentsTest, AByteOrderMarkIsNoPartOfTheScriptAndStaysInItsFile) {
    Put("marked.txt", "\xEF\xBB\xBFTorqueON(1)\nTorqueOFF(1)\n");
    Window9* w = window();
    open(w, "marked.txt");
    // The mark is not in the editor's text.
    EXPECT_EQ(w->mEF->toPlainText(), "TorqueON(1)\nTorqueOFF(1)\n");
    // Starting playback parses the text into mQueue, two entries for two lines, with no message,
    // and starts Timer1. The timer is stopped before it can act.
    QTest::mouseClick(w->StartPB, Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_EQ(w->mQueue.size(), 2);
    EXPECT_TRUE(w->Timer1->isActive());
    w->Timer1->stop();

    // Written by Save and by leaving the row, the mark stays in front; a new document gets none.
    w->mEF->setPlainText("TorqueOFF(1)\n");
    press(w->SaveBB);
    EXPECT_EQ(Bytes("marked.txt"), "\xEF\xBB\xBFTorqueOFF(1)\n");
    w->mEF->setPlainText("Move(1)\n");
    press(w->BevelButton1);
    EXPECT_EQ(Bytes("marked.txt"), "\xEF\xBB\xBFMove(1)\n");
    w->mEF->setPlainText("TorqueON(1)\n");
    answer("new.txt");
    press(w->SaveBB);
    // A document that came without a mark is written without one.
    EXPECT_EQ(Bytes("new.txt"), "TorqueON(1)\n");
}

TEST_F(Window9DocumentsTest, OddFilesOpenOrAreReportedAndNoneIsChanged) {
    MakeFolder("folder.txt");
    Put("latin1.txt", "caf\xE9");
    Put("empty.txt", "");
    QByteArray large;
    // Lines of 20 commands each are added until the content reaches 10 MiB.
    while (large.size() < 10 * 1024 * 1024)
        large +=
            QByteArray("Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300) ").repeated(20) + "\n";
    Put("large.txt", large);
    Put("many lines.txt", QByteArray("TorqueON(x)\n").repeated(motion::kMaxScriptLines));
    // A single line of 10 MiB with no line break in it.
    Put("one line.txt", QByteArray(10 * 1024 * 1024, 'x'));
    Put("ä ö ü 歩行.txt", "walk");
    Put("vanishing.txt", "gone");
    const struct {
        QString name;
        QString message;  // empty: opened
        std::function<void()> whileAsked;
    } cases[] = {
        {"latin1.txt", "Could not open “latin1.txt”: it is not UTF-8 text.", {}},
        {"folder.txt", "Could not open “folder.txt”: it is a folder.", {}},
        {"vanishing.txt", "Could not open “vanishing.txt”: the file does not exist.",
         [this] { QFile::remove(Path("vanishing.txt")); }},
        {"empty.txt", "", {}},
        {"large.txt", "", {}},
        {"one line.txt", "Could not open “one line.txt”: it has a line longer than 10000 characters.", {}},
        {"many lines.txt", "Could not open “many lines.txt”: it has more than 100000 lines.", {}},
        {"ä ö ü 歩行.txt", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QStringList files = Files();
        const QByteArray before = Bytes(c.name);
        Window9* w = window();
        w->mEF->setPlainText("draft");
        // Runs while each box is up. For vanishing.txt the first box is the open dialog, so the
        // file goes between being chosen and being read.
        dialogs->whileShown = c.whileAsked;
        answer(c.name);
        cancel();  // the save dialog of the draft, when the file opens
        press(w->BevelButton2);
        dialogs->whileShown = nullptr;
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialogs->asked, (QList{kOpenAsked, SaveAsked(kUntitled1)}));
            EXPECT_EQ(rowNames(w), (QStringList{kUntitled1, c.name}));
            // Lengths are compared, so the 10 MiB file makes no large text comparison.
            EXPECT_EQ(w->mEF->toPlainText().size(), QString::fromUtf8(before).size());
        } else {
            // A file that is reported does not leave the draft, so no save dialog follows; the
            // queued cancel is cleared at the end of the case.
            EXPECT_EQ(dialogs->asked, (QList{kOpenAsked, MessageShown(c.message)}));
            EXPECT_EQ(rowNames(w), QStringList{kUntitled1});
            EXPECT_EQ(w->mEF->toPlainText(), "draft");
        }
        // New, then close, each with nothing edited, must write no file.
        press(w->BevelButton1);
        w->close();
        if (c.whileAsked) {
            // Only the file removed while asked is gone; every other file is left as it was.
            EXPECT_EQ(Files().size(), files.size() - 1);
        } else {
            EXPECT_EQ(Files(), files);
            EXPECT_EQ(Bytes(c.name), before);
        }
        dialogs->asked.clear();
        dialogs->fileAnswers.clear();
    }
}

TEST_F(Window9DocumentsTest, NoTimerOfThePairActsWhileTheCloseAsks) {
    using platform::SaveChoice;
    const struct {
        const char* name;
        bool closePose;
        SaveChoice choice;
        bool closes;
    } cases[] = {
        {"motion editor closed, saved", false, SaveChoice::Save, true},
        {"motion editor closed, gone back", false, SaveChoice::Cancel, false},
        {"pose panel closed, saved", true, SaveChoice::Save, true},
        {"pose panel closed, gone back", true, SaveChoice::Cancel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window8* pose = Window8::ImplicitInstance();
        Window9* w = window();
        w->mEF->setPlainText("TorqueON(x)\nTorqueOFF(x)");
        // Starting playback fills mQueue and starts Timer1; the timer is stopped and its action
        // run once by hand, which starts Timer2.
        QTest::mouseClick(w->StartPB, Qt::LeftButton);
        w->Timer1->stop();
        w->Timer1_Action();
        ASSERT_TRUE(w->Timer2->isActive());
        // The first step and a move of the pose panel, both due while the question is up.
        w->Timer2->start(5);
        pose->Timer1->start();
        // The queue length before the close; it stays the same only if no step is taken while the
        // question is up.
        const qsizetype queued = w->mQueue.size();

        QList<bool> timersHeld;
        dialogs->whileShown = [&] {
            // Started again while asked, as a handler running in the dialog's event loop might.
            w->Timer1->start(5);
            // Each timer comes due and is held: a step or a move would open the Packet Controller.
            timersHeld.append(WaitFor([&] {
                return !w->Timer1->isActive() && !w->Timer2->isActive() && !pose->Timer1->isActive();
            }));
        };
        dialogs->saveChoices = {c.choice};
        answer("walk.txt");
        if (c.closePose) {
            pose->close();
        } else {
            w->close();
        }
        dialogs->whileShown = nullptr;
        // Saved means the question plus the save dialog; going back means the question alone.
        EXPECT_EQ(dialogs->asked.size(), c.closes ? 2 : 1);
        // One entry per box shown, each recording that all three timers were found held while it
        // was up.
        EXPECT_EQ(timersHeld, QList<bool>(dialogs->asked.size(), true));
        EXPECT_EQ(w->mQueue.size(), queued);
        // A step or a move would have reached the line through the Packet Controller, which it opens.
        EXPECT_EQ(app->Windows().Find(Window2::kClassName), nullptr);
        if (c.closes) {
            EXPECT_FALSE(w->Timer2->isActive());
            // The whole script is written on save, held timers included.
            EXPECT_EQ(Bytes("walk.txt"), "TorqueON(x)\nTorqueOFF(x)");
            ASSERT_TRUE(QFile::remove(Path("walk.txt")));
        } else {
            // Back: the playback and the move go on.
            EXPECT_TRUE(w->Timer2->isActive());
            EXPECT_TRUE(pose->Timer1->isActive());
            pose->Timer1->stop();
            dialogs->saveChoices = {SaveChoice::Discard};
            w->close();
        }
        dialogs->asked.clear();
        dialogs->fileAnswers.clear();
    }
}

}  // namespace
