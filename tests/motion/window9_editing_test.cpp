// Editing in the motion editor's script area as a user does it: keys, the line buttons, "Write Pose", the
// Edit menu, the area's context menu, text pasted with Ctrl+V or dropped from another program, all held to
// the bounds of a script file, and "Start", which rewrites the text only where normalising changes it, in one
// edit that Undo takes back with the caret where it was.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <optional>
#include <ostream>

#include "app/menubar1.hpp"
#include "motion/script_file.hpp"
#include "motion/window9.hpp"
#include "pose/window8.hpp"
#include "support/temp_folder.hpp"
#include "support/test_app.hpp"

static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using motion::kMaxScriptLineLength;
using motion::kMaxScriptLines;
using testsupport::WaitFor;

const QString kTooMany = "it has more than 100000 lines";
const QString kTooLong = "it has a line longer than 10000 characters";
const QString kTooLarge = "it is larger than 64 MB";
const QString kClipboard = "zz";
const QString kLineSeparator(QChar::LineSeparator);

// More than a file may hold (64 MB of UTF-8, less room for a byte order mark) in lines within the bounds:
// 99000 lines of 226 characters of three bytes each.
QString LargerThanAFile() { return (QString(226, u'\u3042') + u'\n').repeated(99000); }
const QString kParagraphSeparator(QChar::ParagraphSeparator);

class Window9EditingTest : public testsupport::AppTest {
protected:
    static Window9* window() { return Window9::ImplicitInstance(); }

    // The script as the editor shows it, with the selection from `start` to `end`.
    static void setScript(Window9* w, const QString& text, int start = 0, int end = -1) {
        w->mEF->setPlainText(text);
        setSelection(w, start, end < 0 ? start : end);
    }

    // The script as a user leaves it who has just taken back edits: one step of Undo ("q" typed after it and
    // deleted) and two of Redo ("r" typed after it, then its first character typed over with "s"), with the
    // selection from `start` to `end`. The texts Redo brings back, a step each.
    static QStringList setScriptWithHistory(Window9* w, const QString& text, int start, int end) {
        QTextDocument* document = w->mEF->document();
        w->mEF->setPlainText(text + "q");
        QTextCursor edit(document);
        edit.movePosition(QTextCursor::End);
        edit.deletePreviousChar();
        QStringList redone;
        edit.insertText("r");
        redone << w->mEF->toPlainText();
        edit.setPosition(0);
        edit.setPosition(1, QTextCursor::KeepAnchor);
        edit.insertText("s");
        redone << w->mEF->toPlainText();
        document->undo();
        document->undo();
        setSelection(w, start, end);
        return redone;
    }

    static void setSelection(Window9* w, int start, int end) {
        QTextCursor cursor = w->mEF->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        w->mEF->setTextCursor(cursor);
    }

    // The Edit menu's item of that name, run on the script area as a user runs it.
    static void runMenuItem(Window9* w, const char* item) {
        ASSERT_TRUE(testsupport::BringToFront(w));
        w->mEF->setFocus();
        ASSERT_TRUE(WaitFor([w] { return w->mEF->hasFocus(); }));
        MenuBar1::Instance()->Item(item)->trigger();
    }

    // The context menu, opened with the mouse's right button over the caret or with the keyboard's menu key,
    // and the item of that name clicked.
    static void runContextMenuItem(Window9* w, const char* item, bool keyboard) {
        QWidget* viewport = w->mEF->viewport();
        const QPoint caret = w->mEF->cursorRect().center();
        QWidget* target = keyboard ? static_cast<QWidget*>(w->mEF) : viewport;
        const QPoint at = viewport->mapTo(target, caret);
        QContextMenuEvent event(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                                target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        auto* action = shown->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
        EXPECT_TRUE(WaitFor([] { return !QApplication::activePopupWidget(); }));
    }

    // Drags the data over the script area, as another program would, and drops it before the first
    // character, offering a copy or a move. Whether the drop was taken.
    static bool drop(Window9* w, QMimeData& data) {
        QWidget* viewport = w->mEF->viewport();
        const QPoint at(0, 0);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted() && dropped.dropAction() != Qt::IgnoreAction;
    }
};

// Each way the script is edited, at a bound and just inside it. An edit past a bound is not made: the text,
// the selection, the clipboard, Undo and every step of Redo stay as they were. A key and an input method say
// nothing; a button, "Write Pose", a command of the Edit menu and one of the context menu say why.
TEST_F(Window9EditingTest, NoEditTakesTheScriptPastABound) {
    using Action = std::function<void(Window9*)>;
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) -> Action {
        return [k, modifiers](Window9* w) { QTest::keyClick(w->mEF, k, modifiers); };
    };
    const auto click = [](QPushButton* Window9::*button) -> Action {
        return [button](Window9* w) { QTest::mouseClick(w->*button, Qt::LeftButton); };
    };
    const auto menu = [](const char* item) -> Action { return [item](Window9* w) { runMenuItem(w, item); }; };
    const auto contextMenu = [](const char* item, bool keyboard) -> Action {
        return [item, keyboard](Window9* w) { runContextMenuItem(w, item, keyboard); };
    };
    // An input method's text, in place of `replaced` characters from `from` characters after the caret.
    const auto inputMethod = [](QString text, int from = 0, int replaced = 0) -> Action {
        return [text, from, replaced](Window9* w) {
            QInputMethodEvent event;
            event.setCommitString(text, from, replaced);
            QApplication::sendEvent(w->mEF, &event);
        };
    };
    const Action on = [](Window9* w) { QTest::mouseClick(w->TorquePB[1], Qt::LeftButton); };
    const Action writePose = [](Window9*) {
        QTest::mouseClick(Window8::ImplicitInstance()->SetMovePB, Qt::LeftButton);
    };
    // 100000 empty lines, the caret on the last.
    const QString atBound = QString(u'\n').repeated(kMaxScriptLines - 1);
    const QString belowBound = QString(u'\n').repeated(kMaxScriptLines - 2);
    const int end = static_cast<int>(atBound.size());
    const QString longest(kMaxScriptLineLength, u'x');
    const QString pair = QString(6000, u'x') + "\n" + QString(5000, u'y');
    const QString torqueOn = "TorqueON(" + QString("x,").repeated(23) + "x)\n";
    const QString lines = "it has more than 100000 lines";
    const QString tooLong = "it has a line longer than 10000 characters";
    const struct {
        const char* name;
        QString script;
        int start, end;  // the selection
        Action edit;
        std::optional<QString> result;  // nullopt: not made
        QString message;                // shown when not made
    } cases[] = {
        {"Return at the bound", atBound, end, end, key(Qt::Key_Return), std::nullopt, ""},
        {"Return below it", belowBound, end - 1, end - 1, key(Qt::Key_Return), belowBound + "\n", ""},
        {"a line separator (Shift+Return) at the bound", atBound, end, end,
         key(Qt::Key_Return, Qt::ShiftModifier), std::nullopt, ""},
        {"a key in place of a line break, at the bound", atBound, 0, 1, key(Qt::Key_Z),
         "z" + atBound.sliced(1), ""},
        {"a key at the end of the longest line", longest, 10000, 10000, key(Qt::Key_Z), std::nullopt, ""},
        {"a key in place of its last character", longest, 9999, 10000, key(Qt::Key_Z),
         longest.first(9999) + "z", ""},
        {"Backspace joining two lines", pair, 6001, 6001, key(Qt::Key_Backspace), std::nullopt, ""},
        {"Delete joining two lines", pair, 6000, 6000, key(Qt::Key_Delete), std::nullopt, ""},
        {"Ctrl+Backspace joining two lines", pair, 6001, 6001, key(Qt::Key_Backspace, Qt::ControlModifier),
         std::nullopt, ""},
        {"Ctrl+Delete joining two lines", pair, 6000, 6000, key(Qt::Key_Delete, Qt::ControlModifier),
         std::nullopt, ""},
        {"a key in place of a selection across the break", pair, 5500, 6200, key(Qt::Key_Z), std::nullopt,
         ""},
        {"Ctrl+X of a selection across the break", pair, 5500, 6200, key(Qt::Key_X, Qt::ControlModifier),
         std::nullopt, ""},
        {"Edit > Cut of a selection across the break", pair, 5500, 6200, menu("EditCut"), std::nullopt,
         "Could not cut: it has a line longer than 10000 characters."},
        {"Edit > Clear of a selection across the break", pair, 5500, 6200, menu("EditClear"), std::nullopt,
         "Could not clear: it has a line longer than 10000 characters."},
        {"Edit > Paste at the end of the longest line", longest, 10000, 10000, menu("EditPaste"),
         std::nullopt, "Could not paste: " + tooLong + "."},
        {"Edit > Clear of a shorter one", pair, 1000, 6002, menu("EditClear"),
         pair.first(1000) + pair.sliced(6002), ""},
        {"the mouse's context menu, Cut of a selection across the break", pair, 5500, 6200,
         contextMenu("edit-cut", false), std::nullopt, "Could not cut: " + tooLong + "."},
        {"the keyboard's context menu, Cut of a selection across the break", pair, 5500, 6200,
         contextMenu("edit-cut", true), std::nullopt, "Could not cut: " + tooLong + "."},
        {"the mouse's context menu, Delete of a selection across the break", pair, 5500, 6200,
         contextMenu("edit-delete", false), std::nullopt, "Could not delete: " + tooLong + "."},
        {"the keyboard's context menu, Delete of a selection across the break", pair, 5500, 6200,
         contextMenu("edit-delete", true), std::nullopt, "Could not delete: " + tooLong + "."},
        {"the context menu's Paste at the end of the longest line", longest, 10000, 10000,
         contextMenu("edit-paste", false), std::nullopt, "Could not paste: " + tooLong + "."},
        {"the context menu's Cut of a shorter selection", pair, 1000, 6002, contextMenu("edit-cut", true),
         pair.first(1000) + pair.sliced(6002), ""},
        {"the context menu's Delete of a shorter selection", pair, 1000, 6002,
         contextMenu("edit-delete", false), pair.first(1000) + pair.sliced(6002), ""},
        {"the context menu's Paste in place of as many characters", longest, 9998, 10000,
         contextMenu("edit-paste", true), longest.first(9998) + kClipboard, ""},
        {"the context menu's Undo", pair, 0, 0, contextMenu("edit-undo", false), pair + "q", ""},
        {"the context menu's Redo", pair, 0, 0, contextMenu("edit-redo", true), pair + "r", ""},
        {"an input method's text at the end of the longest line", longest, 10000, 10000, inputMethod("z"),
         std::nullopt, ""},
        {"an input method's text in place of as many characters before the caret", longest, 10000, 10000,
         inputMethod("zz", -2, 2), longest.first(9998) + "zz", ""},
        {"an input method's text in place of fewer", longest, 10000, 10000, inputMethod("zzz", -2, 2),
         std::nullopt, ""},
        {"an input method's text in place of a selection across the break", pair, 5500, 6200,
         inputMethod("z"), std::nullopt, ""},
        {"an input method's text after a selection, in place of the break it leaves", pair, 5990, 6000,
         inputMethod("z", 0, 1), std::nullopt, ""},
        {"\"ON\" at the bound", atBound, end, end, on, std::nullopt,
         "Could not add the line: " + lines + "."},
        {"\"ON\" below it", belowBound, end - 1, end - 1, on, belowBound + torqueOn, ""},
        {"\"OFF\" at the bound", atBound, end, end, [](Window9* w) { w->TorquePB[0]->click(); }, std::nullopt,
         "Could not add the line: " + lines + "."},
        {"\"Pose (read)\" at the bound", atBound, end, end, click(&Window9::PosePB), std::nullopt,
         "Could not add the line: " + lines + "."},
        {"\"Pose (read)\" into the longest line", longest, 9990, 9990, click(&Window9::PosePB), std::nullopt,
         "Could not add the line: it has a line longer than 10000 characters."},
        {"\"Write Pose\" at the bound", atBound, end, end, writePose, std::nullopt,
         "Could not add the line: " + lines + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        const QStringList redone = setScriptWithHistory(w, c.script, c.start, c.end);
        QApplication::clipboard()->setText(kClipboard);
        c.edit(w);
        const QString shown = motion::AsEditorShows(c.script);
        // Compared whole, never printed: the scripts run to 100000 lines.
        if (c.result) {
            EXPECT_TRUE(w->mEF->toPlainText() == *c.result);
            EXPECT_EQ(dialogs->messages, QStringList());
        } else {
            EXPECT_TRUE(w->mEF->toPlainText() == shown);
            EXPECT_EQ(w->mEF->textCursor().anchor(), c.start);
            EXPECT_EQ(w->mEF->textCursor().position(), c.end);
            EXPECT_TRUE(QApplication::clipboard()->text() == kClipboard);
            EXPECT_EQ(dialogs->messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
            // Redo and Undo go where they went before.
            QTextDocument* document = w->mEF->document();
            for (const QString& text : redone) {
                EXPECT_TRUE(document->isRedoAvailable());
                document->redo();
                EXPECT_TRUE(w->mEF->toPlainText() == text);
            }
            EXPECT_FALSE(document->isRedoAvailable());
            for (qsizetype step = 0; step <= redone.size(); ++step) document->undo();
            EXPECT_TRUE(w->mEF->toPlainText() == shown + "q");
            EXPECT_FALSE(document->isUndoAvailable());
        }
        dialogs->messages.clear();
        w->mEF->clear();
        w->close();
    }
}

// The key refused takes back nothing typed before it, and a word typed is one step of Undo, near a bound as
// anywhere.
TEST_F(Window9EditingTest, ARefusedKeyTakesBackOnlyItself) {
    Window9* w = window();
    setScript(w, QString(kMaxScriptLineLength - 3, u'x'), kMaxScriptLineLength - 3);
    QTest::keyClicks(w->mEF, "abcd");
    EXPECT_EQ(w->mEF->toPlainText(), QString(kMaxScriptLineLength - 3, u'x') + "abc");
    w->mEF->undo();
    EXPECT_EQ(w->mEF->toPlainText(), QString(kMaxScriptLineLength - 3, u'x'));

    setScript(w, "Move(1)\n", 8);
    QTest::keyClicks(w->mEF, "Torque");
    w->mEF->undo();
    EXPECT_EQ(w->mEF->toPlainText(), "Move(1)\n");
}

// Every step Redo had before a refused edit it still has, each bringing back the same text: steps of one
// change and of several, in one line and across lines.
TEST_F(Window9EditingTest, ARefusedEditLeavesEveryStepOfRedo) {
    Window9* w = window();
    const QString longest(kMaxScriptLineLength, u'x');
    setScript(w, longest + "\nMove(1)\nMove(2)\n", 10015);
    QTest::keyClicks(w->mEF, "TorqueON(x)");
    setSelection(w, 10003, 10012);
    QApplication::clipboard()->setText("a\nb\nc");
    QTest::keyClick(w->mEF, Qt::Key_V, Qt::ControlModifier);
    setSelection(w, 10003, 10003);
    QTest::keyClick(w->mEF, Qt::Key_Backspace);
    // Two changes far apart in one step.
    QTextCursor edit(w->mEF->document());
    edit.beginEditBlock();
    edit.setPosition(5);
    edit.deleteChar();
    edit.setPosition(10004);
    edit.insertText("Pose\n");
    edit.endEditBlock();
    QTest::keyClick(w->mEF, Qt::Key_Return);

    QTextDocument* document = w->mEF->document();
    QStringList texts = {w->mEF->toPlainText()};
    while (document->isUndoAvailable()) {
        document->undo();
        texts.prepend(w->mEF->toPlainText());
    }
    ASSERT_GE(texts.size(), 6);
    setSelection(w, kMaxScriptLineLength, kMaxScriptLineLength);
    QTest::keyClick(w->mEF, Qt::Key_Z);
    ASSERT_TRUE(w->mEF->toPlainText() == texts.first());

    for (qsizetype step = 1; step < texts.size(); ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(document->isRedoAvailable());
        document->redo();
        EXPECT_EQ(w->mEF->toPlainText(), texts[step]);
    }
    EXPECT_FALSE(document->isRedoAvailable());
}

// Undo and Redo go through every step of the history, from any route, even where code took the script past a
// bound: they move between texts the editor held, and nothing about them is refused.
TEST_F(Window9EditingTest, UndoAndRedoGoThroughEveryStep) {
    using Route = std::function<void(Window9*)>;
    const Route keyUndo = [](Window9* w) { QTest::keyClick(w->mEF, Qt::Key_Z, Qt::ControlModifier); };
    const Route keyRedo = [](Window9* w) {
        QTest::keyClick(w->mEF, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    };
    const struct {
        const char* name;
        Route undo, redo;
    } routes[] = {
        {"the keys", keyUndo, keyRedo},
        // The Edit menu has no Redo.
        {"the Edit menu", [](Window9* w) { runMenuItem(w, "EditUndo"); }, keyRedo},
        {"the context menu", [](Window9* w) { runContextMenuItem(w, "edit-undo", false); },
         [](Window9* w) { runContextMenuItem(w, "edit-redo", true); }},
    };
    const QString start = "Move(1)\n";
    const QString past = start + QString(kMaxScriptLineLength + 1, u'x');
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        Window9* w = window();
        setScript(w, start, 0);
        // Two steps: a line past the length bound put in, and taken out again.
        QTextCursor code(w->mEF->document());
        code.movePosition(QTextCursor::End);
        code.insertText(past.sliced(start.size()));
        code.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        code.removeSelectedText();
        ASSERT_EQ(w->mEF->toPlainText(), start);

        for (const auto& [step, text] : {std::pair{&route.undo, past},
                                         {&route.undo, start},
                                         {&route.redo, past},
                                         {&route.redo, start}}) {
            (*step)(w);
            EXPECT_TRUE(w->mEF->toPlainText() == text);
        }
        EXPECT_FALSE(w->mEF->document()->isRedoAvailable());
        EXPECT_EQ(dialogs->messages, QStringList());
        w->close();
    }
}

// An edit that no check foresaw, should the editor ever make one, is taken back whole at the bound and says
// why.
TEST_F(Window9EditingTest, AnEditNoCheckForesawIsTakenBackAtTheBound) {
    Window9* w = window();
    const QString atBound = QString(u'\n').repeated(kMaxScriptLines - 1);
    setScript(w, atBound, static_cast<int>(atBound.size()));
    w->mEF->RunEditCommand("EditPaste", [w] { w->mEF->insertPlainText("\n"); });
    EXPECT_TRUE(w->mEF->toPlainText() == atBound);
    EXPECT_EQ(w->mEF->textCursor().position(), atBound.size());
    EXPECT_FALSE(w->mEF->document()->isUndoAvailable());
    EXPECT_EQ(dialogs->messages, QStringList{"Could not paste: " + kTooMany + "."});
}

// A script saved after an edit refused at the bound opens again.
TEST_F(Window9EditingTest, AScriptSavedAtTheBoundOpensAgain) {
    testsupport::TempFolder folder;
    Window9* w = window();
    setScript(w, QString(u'\n').repeated(kMaxScriptLines - 1), kMaxScriptLines - 1);
    QTest::keyClick(w->mEF, Qt::Key_Return);
    QTest::keyClick(w->mEF, Qt::Key_Return, Qt::ShiftModifier);
    dialogs->fileAnswers.push_back(folder.Path("bound.txt"));
    w->SaveBB_Action();
    EXPECT_EQ(dialogs->messages, QStringList());
    const motion::ScriptRead read = motion::ReadScriptFile(folder.Path("bound.txt"));
    EXPECT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.text, w->mEF->toPlainText());
}

TEST_F(Window9EditingTest, APasteThatWouldTakeTheScriptBeyondTheBoundsIsRefused) {
    const QString atBound = QString(u'\n').repeated(kMaxScriptLines - 1);
    const QString longLine = "Move(" + QString(u'x').repeated(5995) + "\nnext";
    const struct {
        const char* name;
        QString script;
        int start, end;  // the selection the paste replaces
        QString pasted;
        std::optional<QString> refusal;
    } cases[] = {
        {"as many lines as the bound allows", "", 0, 0, atBound, std::nullopt},
        {"one line more", "", 0, 0, atBound + u'\n', kTooMany},
        {"frame marks, which the editor breaks at", "", 0, 0, QString(u'\uFDD0').repeated(kMaxScriptLines),
         kTooMany},
        {"line separators", "", 0, 0, (kLineSeparator + u'\n').repeated(kMaxScriptLines / 2), kTooMany},
        {"a few lines in place of as many at the bound", atBound, 0, 3, "a\nb\nc\n", std::nullopt},
        {"one line more than the selection held, at the bound", atBound, 0, 3, "a\nb\nc\nd\n", kTooMany},
        {"into a line, up to the length bound", longLine, 3, 3, QString(u'y').repeated(4000), std::nullopt},
        {"into a line, past the length bound", longLine, 3, 3, QString(u'y').repeated(4001), kTooLong},
        {"a selection's length taken out of the line", longLine, 3, 4, QString(u'y').repeated(4001),
         std::nullopt},
        // A line separator breaks a line inside its block, which the editor lays out whole.
        {"lines joined by a line separator", "", 0, 0,
         QString(u'x').repeated(5000) + kLineSeparator + QString(u'x').repeated(5000), kTooLong},
        {"lines split by a paragraph separator", "", 0, 0,
         QString(u'x').repeated(5000) + kParagraphSeparator + QString(u'x').repeated(5001), std::nullopt},
        {"more than a file may hold", "Move(1)", 0, 0, LargerThanAFile(), kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        setScript(w, c.script, c.start, c.end);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(w->mEF, Qt::Key_V, Qt::ControlModifier);
        if (c.refusal) {
            EXPECT_EQ(dialogs->messages, QStringList{"Could not paste: " + *c.refusal + "."});
            EXPECT_EQ(w->mEF->toPlainText(), c.script);
            EXPECT_FALSE(w->mEF->document()->isUndoAvailable());
        } else {
            EXPECT_EQ(dialogs->messages, QStringList());
            EXPECT_EQ(w->mEF->toPlainText(),
                      motion::AsEditorShows(c.script.first(c.start) + c.pasted + c.script.sliced(c.end)));
        }
        dialogs->messages.clear();
        w->close();
    }
}

TEST_F(Window9EditingTest, PastedOrDroppedTextGoesInAsPlainText) {
    // Offered as Markdown first, as some programs do: the editor would read it as Markdown and lose the
    // marks, which are the script's own characters.
    const QString text = "# Move(1)\n*TorqueON(x)*";
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "pasted");
        Window9* w = window();
        auto* data = new QMimeData;
        data->setData("text/markdown", text.toUtf8());
        data->setText(text);
        ASSERT_EQ(data->formats().first(), "text/markdown");
        if (dropped) {
            EXPECT_TRUE(drop(w, *data));
            delete data;
        } else {
            QApplication::clipboard()->setMimeData(data);
            QTest::keyClick(w->mEF, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(w->mEF->toPlainText(), text);
        w->close();
    }
}

TEST_F(Window9EditingTest, ADropBeyondTheBoundsIsRefusedAndLeftToTheProgramItCameFrom) {
    const struct {
        const char* name;
        QString script;
        QString dropped;
        std::optional<QString> refusal;
    } cases[] = {
        {"a script within the bounds", "Move(1)", "TorqueON(x)\n", std::nullopt},
        {"too many lines", "Move(1)", QString(u'\n').repeated(kMaxScriptLines), kTooMany},
        {"too long a line", QString(u'x').repeated(6000), QString(u'y').repeated(4001), kTooLong},
        {"too large", "Move(1)", LargerThanAFile(), kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        setScript(w, c.script);
        QMimeData data;
        data.setText(c.dropped);
        // A refused drop is not taken: a program that offered a move keeps its text.
        EXPECT_EQ(drop(w, data), !c.refusal);
        // Nothing is shown while the drop is under way: a box would hold the program it came from.
        EXPECT_EQ(dialogs->messages, QStringList());
        if (c.refusal) {
            const QString message = "Could not drop: " + *c.refusal + ".";
            EXPECT_TRUE(WaitFor([&] { return !dialogs->messages.isEmpty(); }));
            EXPECT_EQ(dialogs->messages, QStringList{message});
            EXPECT_EQ(w->mEF->toPlainText(), c.script);
            EXPECT_FALSE(w->mEF->document()->isUndoAvailable());
        } else {
            EXPECT_EQ(w->mEF->toPlainText(), c.dropped + c.script);
        }
        dialogs->messages.clear();
        w->close();
    }
}

TEST_F(Window9EditingTest, StartRewritesTheTextOnlyWhereNormalisingChangesItAndUndoPutsItBack) {
    const QString nbsp(QChar::Nbsp);
    const struct {
        const char* name;
        QString script;
        QString normal;
        int change;  // the first character Start changes; -1 for none
    } cases[] = {
        {"line feeds", "TorqueON(x)\nMove(1)\n", "TorqueON(x)\nMove(1)\n", -1},
        // The editor makes blocks of them when it is given the text.
        {"carriage returns", "TorqueON(x)\r\nMove(1)\r", "TorqueON(x)\nMove(1)\n", -1},
        {"a line separator", "TorqueON(x)" + kLineSeparator + "Move(1)\nMove(2)",
         "TorqueON(x)\nMove(1)\nMove(2)", 11},
        {"no-break spaces", "Move(1)\nMove(1," + nbsp + "2)\nMove(" + nbsp + "3)",
         "Move(1)\nMove(1, 2)\nMove( 3)", 15},
    };
    for (const auto& c : cases) {
        // The caret at the start, before the change, at it, just after it and at the end; a selection,
        // which Start leaves for its first character.
        const int end = static_cast<int>(c.normal.size());
        const int change = c.change < 0 ? 5 : c.change;
        const struct {
            int start, end;
        } selections[] = {{0, 0}, {3, 3}, {change, change}, {change + 1, change + 1}, {end, end}, {end, 2}};
        for (const auto& s : selections) {
            SCOPED_TRACE(testing::Message() << c.name << ", selected " << s.start << " to " << s.end);
            const int caret = std::min(s.start, s.end);
            Window9* w = window();
            setScript(w, c.script, s.start, s.end);
            const QString held = w->mEF->document()->toRawText();
            QTest::mouseClick(w->StartPB, Qt::LeftButton);

            EXPECT_EQ(w->mEF->toPlainText(), c.normal);
            EXPECT_EQ(w->mEF->textCursor().position(), caret);
            EXPECT_FALSE(w->mEF->textCursor().hasSelection());
            // One edit, which one Undo takes back whole, or none at all.
            EXPECT_EQ(w->mEF->document()->isUndoAvailable(), c.change >= 0);

            w->mEF->undo();
            EXPECT_EQ(w->mEF->document()->toRawText(), held);
            EXPECT_EQ(w->mEF->textCursor().position(), caret);
            EXPECT_FALSE(w->mEF->document()->isUndoAvailable());
            w->close();
        }
    }
}

}  // namespace
