// The motion editor as a user meets it: its controls and their places, the resize, the focus order and
// File > Save; "Start" and the playback it arms, with the timers' handlers run directly where the waiting
// is not what is tested; the lines taken from and put back on the pose panel.

#include "motion/window9.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <optional>

#include "app/menubar1.hpp"
#include "controller/packet.hpp"
#include "controller/window2.hpp"
#include "pose/window8.hpp"
#include "support/bus_test.hpp"

namespace {

using testsupport::AppTest;
using testsupport::BringToFront;
using testsupport::Bytes;
using testsupport::ContentRect;
using testsupport::WaitFor;

// The script of the worked example: torque on for IDs 1 and 3, an empty line, two moves.
const QString kTorqueOn = "TorqueON(1,x,1,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x)";
const QString kMove1 = "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)";
const QString kMove2 = "Move(90,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,100)";
const QByteArray kTorqueOnWire =
    Bytes({0xFA, 0xAF, 0x00, 0x00, 0x24, 0x02, 0x02, 0x01, 0x01, 0x03, 0x01, 0x26});
const QByteArray kMove1Wire = Bytes({0xFA, 0xAF, 0x00, 0x00, 0x1E, 0x05, 0x02, 0x01, 0x64, 0x00, 0x1E, 0x00,
                                     0x03, 0x9C, 0xFF, 0x1E, 0x00, 0x1C});
const QByteArray kMove2Wire =
    Bytes({0xFA, 0xAF, 0x00, 0x00, 0x1E, 0x05, 0x01, 0x01, 0x84, 0x03, 0x15, 0x00, 0x89});
const QString kUntitled1 = QStringLiteral("名称未設定1.txt");

// One queued playback entry reduced to the three fields the tests compare, with the defaulted ==
// that EXPECT_EQ needs.
struct Queued {
    qsizetype line;
    qsizetype length;
    qint32 period;
    bool operator==(const Queued&) const = default;
};

// Copies line, length and period out of each mQueue entry in order, so a whole queue can be
// compared against a literal list.
QList<Queued> queued(const Window9* w) {
    QList<Queued> lines;
    for (const motion::QueueEntry& entry : w->mQueue) lines.append({entry.line, entry.length, entry.period});
    return lines;
}

// Found by gtest for Queued, so a failed queue comparison prints readable entries.
void PrintTo(const Queued& q, std::ostream* os) {
    *os << "{line " << q.line << ", length " << q.length << ", period " << q.period << "}";
}

Window9* window() { return Window9::ImplicitInstance(); }
Window8* pose() { return Window8::ImplicitInstance(); }

// Types the script over whatever mEF held (nothing: leaves it) and presses "Start".
void start(Window9* w, const std::optional<QString>& script) {
    // With nullopt the editor keeps the text a test has already written into it, for example by
    // typing or pasting.
    if (script) w->mEF->setPlainText(*script);
    QTest::mouseClick(w->StartPB, Qt::LeftButton);
}

// "Start" and its start delay, run at once: the first step is Timer2's next action.
void startPlayback(Window9* w, const std::optional<QString>& script) {
    start(w, script);
    // Stopping Timer1 and calling its action directly skips the one-second start delay. The
    // assertions make sure that Start armed it and that the action then armed Timer2.
    ASSERT_TRUE(w->Timer1->isActive());
    w->Timer1->stop();
    w->Timer1_Action();
    ASSERT_TRUE(w->Timer2->isActive());
}

// One playback step, as Timer2's action when its wait is over.
void step(Window9* w) {
    // Stopped first so that the direct call behaves like the timer's own timeout, with no second
    // firing still due.
    w->Timer2->stop();
    w->Timer2_Action();
}

// Rows 0 and 2 (IDs 1 and 3) ticked at 10 and -10 degrees, the move time "300".
void setExamplePose() {
    Window8* p = pose();
    p->ServoCB[0]->setChecked(true);
    // The slider value is 150 above the angle, as the worked rows show: 160 stands for 10 degrees
    // and 140 for -10 degrees.
    p->ServoSL[0]->setValue(160);
    p->ServoCB[2]->setChecked(true);
    p->ServoSL[2]->setValue(140);
    p->mvtEF->setText("300");
}

void selectAll(Window9* w) {
    QTextCursor all = w->mEF->textCursor();
    all.select(QTextCursor::Document);
    w->mEF->setTextCursor(all);
}

// Sets the content area's size; the window is larger by its menu bar.
void resizeContent(Window9* w, QSize size) {
    // The window's size minus the content area's size is the frame around the content. Adding that
    // frame to the wanted content size gives the size to ask of the window.
    w->resize(size + (w->size() - w->Content()->size()));
    // Waits until the content area actually reports the size, so that the layout is measured only
    // after the resize has been applied.
    ASSERT_TRUE(WaitFor([&] { return w->Content()->size() == size; }));
}

using Window9Test = AppTest;
// The editor with the Packet Controller connected to a virtual servo bus->
using Window9BusTest = testsupport::BusAppTest;

TEST_F(Window9Test, OpensWithOneUntitledDocumentSelectedAndNothingArmed) {
    // Built but not yet opened: no document, "Save" not available.
    {
        // A window that is only constructed is compared with the one the app opens, to show that
        // the untitled document comes with opening.
        Window9 bare;
        EXPECT_EQ(bare.flb->count(), 0);
        EXPECT_FALSE(bare.SaveBB->isEnabled());
        EXPECT_EQ(bare.filenamelv->text(), QStringLiteral("名称未設定"));
    }

    Window9* w = window();
    EXPECT_EQ(w->windowTitle(), "Long packet MOTION");
    // This 750 x 400 content size is the size from which the resize cases derive their editor
    // rectangles.
    EXPECT_EQ(w->Content()->size(), QSize(750, 400));
    EXPECT_TRUE(app->PoseMotionOpen);
    ASSERT_EQ(w->flb->count(), 1);
    EXPECT_EQ(w->flb->item(0)->text(), kUntitled1);
    EXPECT_EQ(w->flb->selectedItems(), QList<QListWidgetItem*>{w->flb->item(0)});
    EXPECT_TRUE(w->SaveBB->isEnabled());
    EXPECT_EQ(w->filenamelv->text(), kUntitled1);
    EXPECT_TRUE(w->mEF->toPlainText().isEmpty());
    EXPECT_TRUE(w->mQueue.isEmpty());
    // Both timers are single-shot, so each step must re-arm Timer2 itself; the tests rely on this
    // when they stop a timer and call its action by hand.
    for (QTimer* timer : {w->Timer1, w->Timer2}) {
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
        EXPECT_TRUE(timer->isSingleShot()) << timer->objectName().toStdString();
        EXPECT_EQ(timer->timerType(), Qt::PreciseTimer) << timer->objectName().toStdString();
    }
    // Timer1 is the 1000 ms delay before playback, and Timer2 starts out with a 300 ms step wait.
    EXPECT_EQ(w->Timer1->interval(), 1000);
    EXPECT_EQ(w->Timer2->interval(), 300);

    ASSERT_TRUE(BringToFront(w));
    // The File menu follows the front window: Save and Close act on the editor, while opening
    // another pose and motion pair is refused while this one is open.
    EXPECT_TRUE(FileSave()->isEnabled());
    EXPECT_TRUE(FileClose()->isEnabled());
    EXPECT_FALSE(FileOpenLongpacketPOSEMOTION()->isEnabled());
}

TEST_F(Window9Test, ControlsStandAtTheirPlacesWithTheirCaptions) {
    Window9* w = window();
    struct Case {
        QWidget* control;
        QRect place;
        QString caption;
    };
    const Case cases[] = {
        {w->TorquePB[1], {315, 14, 46, 20}, "ON"},     {w->TorquePB[0], {373, 14, 46, 20}, "OFF"},
        {w->PosePB, {169, 14, 80, 20}, "Pose (read)"}, {w->mEF, {155, 50, 595, 330}, ""},
        {w->StartPB, {650, 14, 80, 20}, "Start"},      {w->PosePB1, {534, 14, 83, 20}, "Pose (apply)"},
        {w->TrqLv, {247, 17, 59, 20}, "Torque:"},      {w->flb, {0, 49, 145, 331}, ""},
        {w->TrqLv1, {11, 6, 43, 20}, "File:"},         {w->BevelButton2, {50, 24, 40, 22}, "Open"},
        {w->BevelButton1, {5, 24, 40, 22}, "New"},     {w->SaveBB, {95, 24, 40, 22}, "Save"},
        {w->filenamelv, {45, 7, 100, 20}, kUntitled1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(ContentRect(w, c.control), c.place);
        // A caption is checked only for buttons and labels; the editor and the list have no text
        // of their own, and their cases carry an empty caption.
        if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.caption);
        } else if (auto* label = qobject_cast<QLabel*>(c.control)) {
            EXPECT_EQ(label->text(), c.caption);
        }
    }
    // The ON and OFF buttons share one object name, so both are addressed through the TorquePB
    // array by index.
    EXPECT_EQ(w->TorquePB[0]->objectName(), w->TorquePB[1]->objectName());

    struct LabelCase {
        QLabel* label;
        bool bold;
        Qt::Alignment horizontal;
    };
    for (const LabelCase& c :
         {LabelCase{w->TrqLv, true, Qt::AlignRight}, LabelCase{w->TrqLv1, true, Qt::AlignLeft},
          LabelCase{w->filenamelv, false, Qt::AlignLeft}}) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        EXPECT_EQ(c.label->font().bold(), c.bold);
        EXPECT_EQ(c.label->alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
    }

    // The script wraps: no horizontal scroll bar, and the Tab key leaves the area.
    EXPECT_EQ(w->mEF->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w->mEF->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(w->flb->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(Window9Test, OnlyTheScriptAreaFollowsAResizeAndNeverTurnsNegative) {
    Window9* w = window();
    struct Case {
        QSize content;
        QRect editor;
    };
    // The editor keeps its origin at 155,50 and takes width = content width - 155 and height =
    // content height - 70. For example, 850 x 500 gives 695 x 430 and 160 x 75 gives 5 x 5. At 64
    // x 64 both would be negative and are held at 0. The last case restores the 750 x 400 default.
    const Case cases[] = {
        {{850, 500}, {155, 50, 695, 430}},
        {{160, 75}, {155, 50, 5, 5}},
        {{64, 64}, {155, 50, 0, 0}},
        {{750, 400}, {155, 50, 595, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content.width() << " x " << c.content.height());
        resizeContent(w, c.content);
        EXPECT_EQ(ContentRect(w, w->mEF), c.editor);
        // None of these other controls moves or grows, whatever the content size.
        EXPECT_EQ(ContentRect(w, w->flb), QRect(0, 49, 145, 331));
        EXPECT_EQ(ContentRect(w, w->StartPB), QRect(650, 14, 80, 20));
        EXPECT_EQ(ContentRect(w, w->TorquePB[1]), QRect(315, 14, 46, 20));
    }
}

TEST_F(Window9Test, FocusGoesFromTheButtonsThroughTheScriptToTheList) {
    Window9* w = window();
    const QList<QWidget*> expected = {w->TorquePB[1], w->TorquePB[0], w->PosePB, w->mEF,
                                      w->StartPB,     w->PosePB1,     w->flb};
    QList<QWidget*> chain;
    QWidget* at = w->TorquePB[1];
    do {
        // Walks the circular focus chain once from the ON button and keeps only the widgets that
        // Tab can reach, are visible in this window and belong to it.
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(w) && at->window() == w) chain.append(at);
        at = at->nextInFocusChain();
    } while (at != w->TorquePB[1]);
    EXPECT_EQ(chain, expected);

    // Tab in the script moves on instead of typing a tab.
    ASSERT_TRUE(BringToFront(w));
    w->mEF->setFocus();
    ASSERT_TRUE(WaitFor([&] { return w->mEF->hasFocus(); }));
    // Tab in the editor must move focus to Start and leave the text empty, so no tab character may
    // be inserted.
    QTest::keyClick(w->mEF, Qt::Key_Tab);
    EXPECT_TRUE(w->StartPB->hasFocus());
    EXPECT_TRUE(w->mEF->toPlainText().isEmpty());
}

TEST_F(Window9Test, FileSaveIsEnabledExactlyWhileSaveIs) {
    Window9* w = window();
    ASSERT_TRUE(BringToFront(w));
    // With no document selected, both Save controls are disabled and the file name label is blank,
    // while Close stays available.
    w->flb->clearSelection();
    EXPECT_FALSE(w->SaveBB->isEnabled());
    EXPECT_FALSE(FileSave()->isEnabled());
    EXPECT_TRUE(FileClose()->isEnabled());
    EXPECT_TRUE(w->filenamelv->text().isEmpty());

    w->flb->setCurrentRow(0);
    EXPECT_TRUE(w->SaveBB->isEnabled());
    EXPECT_TRUE(FileSave()->isEnabled());
    EXPECT_EQ(w->filenamelv->text(), kUntitled1);
}

TEST_F(Window9Test, StartQueuesTheLinesOfTheTextAndArmsTheStartDelay) {
    struct Case {
        const char* name;
        QString script;
        QList<Queued> queue;
        bool message;
    };
    // Line numbers count from 1 and include empty lines, and length is the line's character count.
    // TorqueON is 57 characters long and gets period 10. The Move line is 60 characters long and
    // gets its last field, 300, as period. A trailing CR LF adds no entry. A bad line keeps only
    // the lines before it, shows "Command Error..." and leaves Timer1 unarmed.
    const Case cases[] = {
        {"worked example", kTorqueOn + "\n\n" + kMove1, {{1, 57, 10}, {3, 60, 300}}, false},
        {"typed with CR LF", kTorqueOn + "\r\n" + kMove1 + "\r\n", {{1, 57, 10}, {2, 60, 300}}, false},
        {"empty", "", {}, false},
        {"empty lines only", "\n\n\n", {}, false},
        {"third of five lines bad",
         kTorqueOn + "\n" + kMove1 + "\nStop(1)\n" + kMove2 + "\n" + kTorqueOn,
         {{1, 57, 10}, {2, 60, 300}},
         true},
        {"first line bad", " Move(1)\n" + kMove1, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        w->mEF->setPlainText(c.script);
        // Selecting everything first shows that Start drops the selection after it has read the
        // text.
        selectAll(w);
        QTest::mouseClick(w->StartPB, Qt::LeftButton);

        // The text as the editor holds it, line feeds only, with nothing selected.
        EXPECT_EQ(w->mEF->toPlainText(), motion::NormalizeLineEndings(c.script));
        EXPECT_FALSE(w->mEF->textCursor().hasSelection());
        EXPECT_EQ(queued(w), c.queue);
        EXPECT_EQ(dialogs->messages, c.message ? QStringList{"Command Error..."} : QStringList{});
        // Timer1 is armed only when the whole text parsed and at least one line was queued; Timer2
        // waits for Timer1's action.
        EXPECT_EQ(w->Timer1->isActive(), !c.message && !c.queue.isEmpty());
        EXPECT_FALSE(w->Timer2->isActive());
        w->close();
        dialogs->messages.clear();
    }
}

TEST_F(Window9BusTest, PlaybackSendsTheLinesInOrderEachFollowedByItsPeriod) {
    Window9* w = window();
    startPlayback(w, kTorqueOn + "\n\n" + kMove1 + "\n" + kMove2);
    // The first step waits Timer2's present period: 300 ms in a window that has not played back before.
    EXPECT_EQ(w->Timer2->interval(), 300);

    struct Step {
        QString highlighted;
        int interval;
    };
    // Each step highlights the line it sends and re-arms Timer2 with the interval that step sets:
    // 10 after TorqueON, then 300 after the first Move line.
    const Step steps[] = {{kTorqueOn, 10}, {kMove1, 300}, {kMove2, 214}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.highlighted.toStdString());
        step(w);
        EXPECT_EQ(w->mEF->textCursor().selectedText(), s.highlighted);
        EXPECT_EQ(w->Timer2->interval(), s.interval);
        EXPECT_TRUE(w->Timer2->isActive());
    }
    // Packets reach the virtual bus asynchronously, so the test waits for all three before
    // comparing their bytes.
    ASSERT_TRUE(bus->WaitForPackets(3));
    EXPECT_EQ(bus->Packets(), QList<QByteArray>({kTorqueOnWire, kMove1Wire, kMove2Wire}));

    // The step after the last ends the playback: nothing sent, nothing armed, the last line stays selected
    // and Timer2 keeps the last period for the next playback.
    step(w);
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_EQ(w->Timer2->interval(), 214);
    EXPECT_EQ(w->mEF->textCursor().selectedText(), kMove2);
    // Only three packets come before the controller's probe, so the ending step sent nothing.
    EXPECT_EQ(packetsUpToProbe().size(), 3);
}

TEST_F(Window9Test, StepScrollsItsLineToAboutFourLinesBelowTheTop) {
    Window9* w = window();
    QStringList lines;
    // Each "TorqueOFF" line is 9 characters plus a line feed, so line n starts at offset (n - 1) *
    // 10.
    for (int i = 0; i < 80; ++i) lines.append("TorqueOFF");
    startPlayback(w, lines.join('\n'));
    ASSERT_GT(w->mEF->verticalScrollBar()->maximum(), 40);
    // Line: the scroll bar's value (the first display line shown, counted from 0).
    const std::map<int, int> expected = {{1, 0}, {5, 0}, {6, 1}, {30, 25}, {40, 35}};
    for (int line = 1; line <= 40; ++line) {
        step(w);
        if (!expected.contains(line)) continue;
        SCOPED_TRACE(line);
        EXPECT_EQ(w->mEF->verticalScrollBar()->value(), expected.at(line));
        EXPECT_EQ(w->mEF->textCursor().selectionStart(), (line - 1) * 10);
    }
}

TEST_F(Window9BusTest, StartDuringPlaybackReplacesTheQueueUnderIt) {
    struct Case {
        const char* name;
        QString script;
        QList<QByteArray> next;  // sent by the following steps
    };
    const Case cases[] = {
        {"new script", kMove1 + "\n" + kTorqueOn, {kMove1Wire, kTorqueOnWire}},
        {"empty script ends the playback", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus->ClearLog();
        Window9* w = window();
        // One step has already sent TorqueON before the second Start, so every case expects that
        // packet first.
        startPlayback(w, kTorqueOn + "\n" + kMove1 + "\n" + kMove2);
        step(w);

        // Start replaces mQueue without stopping the Timer2 wait that is already running. An empty
        // script queues nothing and arms no Timer1, so the waiting step finds the queue empty and
        // ends the playback.
        start(w, c.script);
        // The step already waiting goes on; the new start delay, when it ends, leaves it waiting.
        EXPECT_TRUE(w->Timer2->isActive());
        EXPECT_EQ(w->Timer1->isActive(), !c.next.isEmpty());
        if (w->Timer1->isActive()) {
            w->Timer1->stop();
            w->Timer1_Action();
            EXPECT_TRUE(w->Timer2->isActive());
        }
        // One step for each new line, plus the step that finds the queue empty and stops.
        for (qsizetype i = 0; i <= c.next.size(); ++i) step(w);
        EXPECT_FALSE(w->Timer2->isActive());
        ASSERT_TRUE(bus->WaitForPackets(1 + c.next.size()));
        EXPECT_EQ(bus->Packets(), QList<QByteArray>{kTorqueOnWire} + c.next);
        w->close();
    }
}

TEST_F(Window9BusTest, StepDuringTheCommandErrorMessageSendsWholeEntriesOfTheNewQueue) {
    Window9* w = window();
    startPlayback(w, kMove1 + "\n" + kMove1 + "\n" + kMove1);
    step(w);
    ASSERT_TRUE(bus->WaitForPackets(1));

    // While the box is up the step timer fires, twice, and finds the lines before the bad one.
    QList<qsizetype> queueSizes;
    // Runs while the error box is shown, so it can step the playback at the moment the new, partly
    // parsed queue is already in place.
    dialogs->whileShown = [&] {
        for (int i = 0; i < 3; ++i) {
            queueSizes.append(w->mQueue.size());
            step(w);
        }
    };
    // The bad "Move (1)" is the third line, so the new queue holds only the TorqueON line and the
    // first Move line. The queue sizes seen before the three steps are therefore 2, 1 and 0.
    start(w, kTorqueOn + "\n" + kMove1 + "\nMove (1)\n" + kMove2);
    EXPECT_EQ(dialogs->messages, QStringList{"Command Error..."});
    EXPECT_EQ(queueSizes, QList<qsizetype>({2, 1, 0}));
    ASSERT_TRUE(bus->WaitForPackets(3));
    // The first Move line comes from the step before the second Start; each later packet is a
    // whole entry of the new queue, and the third step, finding it empty, sends nothing.
    EXPECT_EQ(bus->Packets(), QList<QByteArray>({kMove1Wire, kTorqueOnWire, kMove1Wire}));
    // Because of the error, Start never arms Timer1, and the empty queue has already ended the
    // playback.
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
}

TEST_F(Window9BusTest, ClosedPacketControllerComesBackUnconnectedAtTheNextStep) {
    Window9* w = window();
    startPlayback(w, kTorqueOn + "\n" + kMove1);
    step(w);
    ASSERT_TRUE(bus->WaitForPackets(1));
    // The Packet Controller is closed between two steps; the assertion shows that it is gone from
    // the app's window list.
    Window2::ImplicitInstance()->close();
    ASSERT_EQ(app->Windows().Find(Window2::kClassName), nullptr);

    // The next step finds no controller and opens a new one, which is not connected.
    step(w);
    auto* unconnected = qobject_cast<Window2*>(app->Windows().Find(Window2::kClassName));
    ASSERT_NE(unconnected, nullptr);
    EXPECT_FALSE(unconnected->mConnected);
    // The playback goes on although nothing reached the line.
    EXPECT_TRUE(w->Timer2->isActive());
    // The step that sent nothing still re-arms Timer2 with the Move line's period, 300.
    EXPECT_EQ(w->Timer2->interval(), 300);
    // Nothing reached the line: once the new Packet Controller is connected (the playback held, and the
    // closed one gone with its hold on the port), its probe follows the first packet.
    w->Timer2->stop();
    // Deletes the closed controller now, so that the port it held is free before a new controller
    // connects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(connectController(), nullptr);
    // Only the TorqueON packet comes before the probe, which shows that the Move line never
    // reached the bus.
    EXPECT_EQ(packetsUpToProbe().size(), 1);
}

TEST_F(Window9Test, HighlightAfterEditsStaysInsideTheText) {
    struct Case {
        const char* name;
        QString edited;
        QString highlighted;  // of the third line's step
    };
    // The third step highlights from the start of the third line for the original line's length,
    // held to the end of the text. In "a\nb\nc\nd" the third line starts at 4, and 4 + 11 would
    // pass the 7 characters, so the selection ends at 7 and spans the block break. Without a third
    // line the selection is empty.
    const Case cases[] = {
        {"lines removed", "only one line", ""},
        {"third line shortened", "a\nb\nMove(1", "Move(1"},
        {"third line last and empty", "a\nb\n", ""},
        {"lines joined", "a\nb\nc\nd", "c" + QString(QChar::ParagraphSeparator) + "d"},
        {"text emptied", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        startPlayback(w, "TorqueON(x)\nTorqueON(x)\nTorqueON(x)");
        step(w);
        step(w);
        // The editor is rewritten after two of the three steps, so only the third step's highlight
        // meets the new text.
        w->mEF->setPlainText(c.edited);
        step(w);
        const QTextCursor cursor = w->mEF->textCursor();
        EXPECT_LE(cursor.selectionEnd(), w->mEF->toPlainText().size());
        EXPECT_EQ(cursor.selectedText(), c.highlighted);
        // The packets are those of the text at "Start": the playback is not disturbed.
        EXPECT_TRUE(w->mQueue.isEmpty());
        // The third step still sends the third queued TorqueON and sets that line's period of 10,
        // whatever the editor now holds.
        EXPECT_EQ(w->Timer2->interval(), 10);
        w->close();
    }
}

TEST_F(Window9Test, LinesSeparatedAsTheEditorAllowsAreHighlightedAsTheyAreSent) {
    const QString lineSeparator(QChar::LineSeparator);
    const QString paragraphSeparator(QChar::ParagraphSeparator);
    const struct {
        const char* how;
        std::function<void(QPlainTextEdit*)> write;
    } ways[] = {
        {"typed with Shift+Return",
         [](QPlainTextEdit* edit) {
             edit->setFocus();
             QTest::keyClicks(edit, "TorqueON(x)");
             QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClicks(edit, "TorqueOFF(x)");
             QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClicks(edit, "Move(1)");
         }},
        {"pasted",
         [&](QPlainTextEdit* edit) {
             QApplication::clipboard()->setText("TorqueON(x)" + lineSeparator + "TorqueOFF(x)" +
                                                paragraphSeparator + "Move(1)");
             edit->paste();
         }},
        {"read from a file",
         [&](QPlainTextEdit* edit) {
             edit->setPlainText("TorqueON(x)" + lineSeparator + "TorqueOFF(x)" + lineSeparator + "Move(1)");
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Window9* w = window();
        way.write(w->mEF);
        startPlayback(w, std::nullopt);
        // All three ways of writing the text must give the editor three blocks, one for each line
        // that is queued and highlighted.
        EXPECT_EQ(w->mEF->document()->blockCount(), 3);
        for (const char* line : {"TorqueON(x)", "TorqueOFF(x)", "Move(1)"}) {
            step(w);
            EXPECT_EQ(w->mEF->textCursor().selectedText(), QString(line));
        }
        // The text was typed or pasted, so the close may ask about saving; the scripted answer
        // discards the text.
        dialogs->saveChoices = {platform::SaveChoice::Discard};
        w->close();
    }
}

TEST_F(Window9BusTest, ClosingEitherWindowOfThePairEndsThePlaybackAndBoth) {
    for (const bool closePose : {true, false}) {
        SCOPED_TRACE(closePose ? "pose panel closed" : "motion editor closed");
        bus->ClearLog();
        Window9* w = window();
        startPlayback(w, kTorqueOn + "\n" + kTorqueOn + "\n" + kTorqueOn);
        // Called without stopping Timer2, so this first step sends one packet and arms the step
        // wait. The second Start then also arms Timer1, so both timers are active when the close
        // begins.
        w->Timer2_Action();
        ASSERT_TRUE(w->Timer2->isActive());
        start(w, kTorqueOn);
        ASSERT_TRUE(w->Timer1->isActive());
        // Held as QPointers because the timers may be deleted with the window; a null pointer
        // counts as stopped.
        const QPointer<QTimer> timers[] = {w->Timer1, w->Timer2};

        if (closePose) {
            pose()->close();
        } else {
            w->close();
        }
        // Closing either window closes both of them and clears the app's flag for the open pair.
        for (const QPointer<QTimer>& timer : timers) EXPECT_TRUE(!timer || !timer->isActive());
        EXPECT_EQ(app->Windows().Find(Window9::kClassName), nullptr);
        EXPECT_EQ(app->Windows().Find(Window8::kClassName), nullptr);
        EXPECT_FALSE(app->PoseMotionOpen);
        ASSERT_TRUE(bus->WaitForPackets(1));
        // Only the packet of the direct step reaches the bus before the probe; nothing runs after
        // the close.
        EXPECT_EQ(packetsUpToProbe().size(), 1);
    }
}

TEST_F(Window9Test, ButtonsWriteTheLinesOfThePosePanelsTickedRows) {
    struct Case {
        const char* name;
        std::function<void(Window9*)> press;
        QString line;
    };
    // ON writes 1 and OFF writes 0 for the ticked rows' IDs, and x for every other ID. Both "Pose
    // (read)" and the pose panel's write button write the Move line of the worked rows, with move
    // time 300.
    const Case cases[] = {
        {"ON", [](Window9* w) { QTest::mouseClick(w->TorquePB[1], Qt::LeftButton); }, kTorqueOn},
        {"OFF", [](Window9* w) { QTest::mouseClick(w->TorquePB[0], Qt::LeftButton); },
         "TorqueOFF(0,x,0,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x)"},
        {"Pose (read)", [](Window9* w) { QTest::mouseClick(w->PosePB, Qt::LeftButton); }, kMove1},
        {"Write Pose", [](Window9*) { QTest::mouseClick(pose()->SetMovePB, Qt::LeftButton); }, kMove1},
    };
    setExamplePose();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = window();
        // Written in place of the selection, with its own line ending and none before it.
        w->mEF->setPlainText("ab");
        QTextCursor cursor = w->mEF->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        w->mEF->setTextCursor(cursor);
        c.press(w);
        EXPECT_EQ(w->mEF->toPlainText(), "a" + c.line + "\n");
    }
}

TEST_F(Window9Test, WritePoseOpensAClosedEditorWithTheLineInItsNewDocument) {
    setExamplePose();
    ASSERT_EQ(app->Windows().Find(Window9::kClassName), nullptr);
    // With no editor open, the pose panel's write button opens one, with a single untitled
    // document that holds the line.
    QTest::mouseClick(pose()->SetMovePB, Qt::LeftButton);
    auto* w = qobject_cast<Window9*>(app->Windows().Find(Window9::kClassName));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->flb->count(), 1);
    EXPECT_EQ(w->filenamelv->text(), kUntitled1);
    EXPECT_EQ(w->mEF->toPlainText(), kMove1 + "\n");
}

TEST_F(Window9Test, PoseApplyPutsTheFirstSelectedPoseLineOnTheRows) {
    const QString twentyFiveFields = "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)";
    const QString twentyFour = "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x)";
    struct Case {
        const char* name;
        QString text;
        bool applied;
    };
    // Only a line that starts with "Move" in this exact case and has 25 fields is applied, and
    // only the first such line in the selection. A no-break space or a line separator before an
    // angle is read the same way Start reads it.
    const Case cases[] = {
        {"one pose line", twentyFiveFields, true},
        {"two pose lines, the first applies",
         twentyFiveFields + "\n" + "Move(" + QString("5,").repeated(24) + "9)", true},
        {"pose line after other lines", kTorqueOn + "\n" + twentyFiveFields, true},
        {"no move time", twentyFour, false},
        {"lower case", "move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)", false},
        // Read as "Start" reads the whole text, where the editor gives a no-break space as a blank.
        {"no-break space before an angle",
         "Move(\u00A010,x,\u00A0-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,1)", true},
        // A line separator (Shift+Return) reads as the line feed it becomes at "Start".
        {"line separator before an angle",
         "Move(\u202810,x,\u2028-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,1)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window8* p = pose();
        // Rows as a user left them: row 1 ticked at 40 degrees, row 5 ticked, Auto on.
        p->ServoCB[1]->setChecked(true);
        p->ServoSL[1]->setValue(190);
        p->ServoCB[5]->setChecked(true);
        p->AutoApply->setChecked(true);
        // Timer1 is stopped so that afterwards it is active only if the apply itself armed it.
        p->Timer1->stop();
        const pose::PoseRows before = p->Rows();

        Window9* w = window();
        w->mEF->setPlainText(c.text);
        selectAll(w);
        QTest::mouseClick(w->PosePB1, Qt::LeftButton);

        const pose::PoseRows rows = p->Rows();
        if (!c.applied) {
            for (int i = 0; i < Window8::kRows; ++i) EXPECT_EQ(rows[i].ticked, before[i].ticked) << i;
            EXPECT_FALSE(p->Timer1->isActive());
        } else {
            for (int i = 0; i < Window8::kRows; ++i) {
                SCOPED_TRACE(i);
                // Only rows 0 and 2, IDs 1 and 3, have angles in the line, so only they end up
                // ticked, at 160 and 140.
                EXPECT_EQ(rows[i].ticked, i == 0 || i == 2);
                // Unticked rows keep their sliders.
                EXPECT_EQ(rows[i].value, i == 0 ? 160 : i == 2 ? 140 : before[i].value);
            }
            EXPECT_EQ(p->ServoLV[2]->text(), "-10");
            // The move time stays the pose panel's; the ticked rows' new values arm the automatic apply.
            EXPECT_EQ(p->mvtEF->text(), "300");
            EXPECT_TRUE(p->Timer1->isActive());
        }
        p->close();
    }
}

TEST_F(Window9Test, PoseReadThenAppliedGivesBackTheSameRows) {
    Window8* p = pose();
    // The values include 0 and 300 and the neighbours of 150 (151 and 149), so the read line and
    // the apply must keep each angle exactly.
    const std::map<int, int> ticked = {{0, 0}, {3, 300}, {7, 151}, {12, 149}, {23, 75}};
    for (const auto& [row, value] : ticked) {
        p->ServoCB[row]->setChecked(true);
        p->ServoSL[row]->setValue(value);
    }
    // Row 4 is left unticked with a value that the round trip does not need to keep.
    p->ServoSL[4]->setValue(20);
    const pose::PoseRows read = p->Rows();

    Window9* w = window();
    QTest::mouseClick(w->PosePB, Qt::LeftButton);
    // Every tick is inverted and each newly ticked row is moved to 150, so the apply has to
    // restore both the ticks and the values.
    for (int i = 0; i < Window8::kRows; ++i) {
        p->ServoCB[i]->setChecked(!p->ServoCB[i]->isChecked());
        if (p->ServoCB[i]->isChecked()) p->ServoSL[i]->setValue(150);
    }
    selectAll(w);
    QTest::mouseClick(w->PosePB1, Qt::LeftButton);
    const pose::PoseRows back = p->Rows();
    for (int i = 0; i < Window8::kRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].ticked, read[i].ticked);
        // Only ticked rows are compared by value, because the line carries x for the unticked
        // ones.
        if (read[i].ticked) {
            EXPECT_EQ(back[i].value, read[i].value);
        }
    }
}

}  // namespace
