// The pose panel as a user meets it: its frame, the place and first state of every control, the keyboard
// order, the rows with their arrows; and on a virtual servo bus the long packets that "Apply", the torque
// buttons and the automatic apply put on the line, and that nothing goes out after the panel has closed.

#include "pose/window8.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <limits>

#include "app/menubar1.hpp"
#include "controller/packet.hpp"
#include "controller/window2.hpp"
#include "motion/window9.hpp"
#include "platform/controls.hpp"
#include "platform/updown_arrows.hpp"
#include "support/bus_test.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::AppTest;
using testsupport::BringToFront;
using testsupport::CloseAndDelete;
using testsupport::SpacedHex;
using testsupport::WaitFor;

using Wire = std::vector<std::string>;

// Ticks the rows of the given servo IDs and sets their sliders.
void setRows(Window8* w, const QList<std::pair<int, int>>& idAndValue) {
    // Servo IDs count from 1 and the arrays from 0, so ID 24 is ServoCB[23]; each pair is ticked
    // and then set, in list order, which is the ticking order the bus cases name.
    for (const auto& [id, value] : idAndValue) {
        w->ServoCB[id - 1]->setChecked(true);
        w->ServoSL[id - 1]->setValue(value);
    }
}

class PosePanelTest : public AppTest {
protected:
    // Every test takes the panel from Window8::ImplicitInstance() rather than constructing one
    // itself.
    Window8* window() { return Window8::ImplicitInstance(); }
};

TEST_F(PosePanelTest, NewPanelIsAFixedSizeWindowWithACloseButtonOnly) {
    Window8* w = window();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Longpacket POSE");
    EXPECT_EQ(w->Content()->size(), QSize(660, 500));
    EXPECT_EQ(w->windowType(), Qt::Window);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowFullscreenButtonHint));
    // The application records the open panel in PoseMotionOpen.
    EXPECT_TRUE(app->PoseMotionOpen);

    // Growing the window by 100 by 80 must leave it at its size: a minimum equal to its maximum
    // pins it, and the content area stays 660 by 500.
    const QSize size = w->size();
    w->resize(size + QSize(100, 80));
    EXPECT_EQ(w->size(), size);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->Content()->size(), QSize(660, 500));
}

TEST_F(PosePanelTest, EveryControlStandsAtItsPlaceInTheContentArea) {
    Window8* w = window();
    std::vector<std::tuple<QString, const QWidget*, QRect>> places = {
        {"AutoApply", w->AutoApply, {15, 20, 55, 20}},
        {"ApplyPB", w->ApplyPB, {75, 14, 80, 32}},
        {"mvtEF", w->mvtEF, {167, 20, 60, 22}},
        {"Label1", w->Label1, {235, 22, 58, 20}},
        {"TorquePB(1)", w->TorquePB[1], {476, 17, 80, 20}},
        {"TorquePB(0)", w->TorquePB[0], {568, 17, 80, 20}},
        {"Line1", w->Line1, {0, 57, 660, 1}},
        {"ReadAnglePB", w->ReadAnglePB, {292, 17, 80, 20}},
        {"SetMovePB", w->SetMovePB, {384, 17, 80, 20}},
        // The corners of the two columns, as drawn.
        {"ServoCB(0)", w->ServoCB[0], {15, 70, 60, 20}},
        {"ServoLV(11)", w->ServoLV[11], {270, 457, 50, 20}},
        {"ServoSL(12)", w->ServoSL[12], {395, 70, 160, 23}},
        {"ServoUD(23)", w->ServoUD[23], {565, 455, 13, 23}},
    };
    // Rows 0 to 11 fill the left column and rows 12 to 23 the right, 320 apart, each row 35 below
    // the last: row 13 gives x 320 and top 70 + 35 = 105, and row 11 gives top 455, whose value
    // label sits 2 lower at 457, the corner listed above.
    for (int i = 0; i < Window8::kRows; ++i) {
        const int x = 320 * (i / 12);
        const int top = 70 + 35 * (i % 12);
        const QString row = QString::number(i);
        places.push_back({"ServoCB(" + row + ")", w->ServoCB[i], {15 + x, top, 60, 20}});
        places.push_back({"ServoSL(" + row + ")", w->ServoSL[i], {75 + x, top, 160, 23}});
        places.push_back({"ServoUD(" + row + ")", w->ServoUD[i], {245 + x, top, 13, 23}});
        places.push_back({"ServoLV(" + row + ")", w->ServoLV[i], {270 + x, top + 2, 50, 20}});
    }
    for (const auto& [name, control, place] : places) {
        EXPECT_EQ(testsupport::ContentRect(w, control), place) << name.toStdString();
        // Each listed control, the corners twice, must also be shown and usable.
        EXPECT_TRUE(control->isVisible() && control->isEnabled()) << name.toStdString();
    }
    // Each arrow button takes its half of the control.
    EXPECT_EQ(w->ServoUD[5]->UpButton()->geometry().united(w->ServoUD[5]->DownButton()->geometry()),
              QRect(0, 0, 13, 23));
}

TEST_F(PosePanelTest, NewPanelStandsCentredUntickedAndIdleAndHasSentNothing) {
    Window8* w = window();
    // Position 150 of 0..300 is the centre and shows as angle 0; the arrows take no focus, which
    // the keyboard test relies on.
    for (int i = 0; i < Window8::kRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->ServoSL[i]->value(), 150);
        EXPECT_EQ(w->ServoSL[i]->minimum(), 0);
        EXPECT_EQ(w->ServoSL[i]->maximum(), 300);
        EXPECT_EQ(w->ServoSL[i]->singleStep(), 1);
        EXPECT_EQ(w->ServoSL[i]->pageStep(), 20);
        EXPECT_TRUE(w->ServoSL[i]->hasTracking());
        EXPECT_EQ(w->ServoSL[i]->tickPosition(), QSlider::NoTicks);
        EXPECT_EQ(w->ServoLV[i]->text(), "0");
        EXPECT_TRUE(w->ServoLV[i]->alignment().testFlag(Qt::AlignLeft));
        EXPECT_EQ(w->ServoCB[i]->text(), "ID=" + QString::number(i + 1));
        EXPECT_FALSE(w->ServoCB[i]->isChecked());
        EXPECT_EQ(w->ServoUD[i]->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(w->AutoApply->text(), "Auto");
    EXPECT_FALSE(w->AutoApply->isChecked());
    EXPECT_EQ(w->mvtEF->text(), "300");
    EXPECT_TRUE(w->mvtEF->alignment().testFlag(Qt::AlignRight));
    EXPECT_FALSE(w->mvtEF->isReadOnly());
    EXPECT_EQ(w->mvtEF->maxLength(), std::numeric_limits<int>::max()) << "no length limit";
    EXPECT_EQ(w->Label1->text(), "mili sec");
    const std::pair<QPushButton*, const char*> buttons[] = {{w->ApplyPB, "Apply"},
                                                            {w->TorquePB[1], "Torque ON"},
                                                            {w->TorquePB[0], "Torque OFF"},
                                                            {w->ReadAnglePB, "Read Pose"},
                                                            {w->SetMovePB, "Write Pose"}};
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(button->text(), caption);
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << caption;
    }
    // "Apply" alone is in the default text size; the rest in the size the layout was drawn for.
    EXPECT_EQ(w->ApplyPB->font(), QApplication::font());
    EXPECT_EQ(w->TorquePB[1]->font(), platform::ControlFont());
    EXPECT_EQ(w->ServoCB[23]->font(), platform::ControlFont());

    // Timer1 is the automatic apply: a single 10 ms shot that later tests see armed by a change; a
    // new panel must have nothing pending.
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 10);
    EXPECT_TRUE(w->Timer1->isSingleShot());
    // Every packet of the panel goes through the Packet Controller, which it would have opened.
    EXPECT_EQ(app->Windows().Find(Window2::kClassName), nullptr);
    EXPECT_EQ(app->Windows().Find(Window3::kClassName), nullptr);
}

TEST_F(PosePanelTest, KeyboardRunsThroughTheRowsThenTheTopBarAndNeverToTheArrows) {
    Window8* w = window();
    // Tab moves focus only in the active window, so the panel is brought forward and its focus
    // confirmed before the walk.
    ASSERT_TRUE(BringToFront(w));
    w->ServoCB[0]->setFocus();
    ASSERT_TRUE(WaitFor([&] { return w->ServoCB[0]->hasFocus(); }));
    QList<QWidget*> visited;
    // The walk stops at the first widget seen twice, or after 80 presses; the expected order has
    // 24 × 2 + 7 = 55 stops, so a full cycle ends back on ServoCB[0] well inside the bound.
    for (int i = 0; i < 80 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited.append(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QList<QWidget*> expected;
    // Each row gives its box, then its slider; the value labels and the arrows never take focus.
    for (int i = 0; i < Window8::kRows; ++i) expected << w->ServoCB[i] << w->ServoSL[i];
    expected << w->AutoApply << w->ApplyPB << w->mvtEF << w->TorquePB[1] << w->TorquePB[0] << w->ReadAnglePB
             << w->SetMovePB;
    ASSERT_EQ(visited.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(visited[i], expected[i]) << "step " << i << ": " << visited[i]->objectName().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), w->ServoCB[0]) << "the order closes on itself";

    // A click on an arrow steps the slider and leaves the keyboard where it was.
    w->mvtEF->setFocus();
    // The arrows have Qt::NoFocus, so the click raises row 3 from 150 to 151 while focus stays in
    // mvtEF.
    QTest::mouseClick(w->ServoUD[3]->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w->ServoSL[3]->value(), 151);
    EXPECT_EQ(QApplication::focusWidget(), w->mvtEF);
}

TEST_F(PosePanelTest, EachSliderShowsItsAngleOnItsOwnRowInEitherColumn) {
    struct Case {
        int row;
        std::function<void(QSlider*)> move;
        const char* label;
    };
    // Each label is the slider value minus 150: 105 shows -45, PageUp from 150 adds the page step
    // of 20 to show 20, Left takes one away to show -1, and Home goes to 0, shown as -150.
    const Case cases[] = {
        {0, [](QSlider* s) { s->setValue(105); }, "-45"},
        {11, [](QSlider* s) { s->setValue(300); }, "150"},
        {12, [](QSlider* s) { s->setValue(0); }, "-150"},
        {23, [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageUp); }, "20"},
        {13, [](QSlider* s) { QTest::keyClick(s, Qt::Key_Left); }, "-1"},
        {6, [](QSlider* s) { QTest::keyClick(s, Qt::Key_Home); }, "-150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Window8* w = window();
        c.move(w->ServoSL[c.row]);
        // Every other row must still read "0", so a label tied to the wrong slider, across or
        // within a column, fails here.
        for (int i = 0; i < Window8::kRows; ++i) {
            EXPECT_EQ(w->ServoLV[i]->text(), i == c.row ? c.label : "0") << "row " << i;
        }
        // Back to 0 degrees, the label follows again.
        w->ServoSL[c.row]->setValue(150);
        EXPECT_EQ(w->ServoLV[c.row]->text(), "0");
    }
}

TEST_F(PosePanelTest, ArrowsStepOneOrTenWithAltOrShiftAndStopAtTheEnds) {
    struct Case {
        const char* what;
        int from;
        bool up;
        Qt::KeyboardModifiers keys;
        int to;
    };
    // Plain clicks and Ctrl step 1, Alt, Shift or both step 10, and results clamp to 0..300: Alt
    // up from 295 stops at 300, Shift down from 12 lands on 2.
    const Case cases[] = {
        {"up", 150, true, Qt::NoModifier, 151},
        {"down", 150, false, Qt::NoModifier, 149},
        {"up with Alt for Option, to the end", 295, true, Qt::AltModifier, 300},
        {"down with Alt, to the end", 5, false, Qt::AltModifier, 0},
        {"up with Shift", 150, true, Qt::ShiftModifier, 160},
        {"down with Shift", 12, false, Qt::ShiftModifier, 2},
        {"down with Alt and Shift", 150, false, Qt::AltModifier | Qt::ShiftModifier, 140},
        {"Ctrl steps one", 150, true, Qt::ControlModifier, 151},
        {"up at the top", 300, true, Qt::NoModifier, 300},
        {"up with Alt at the top", 300, true, Qt::AltModifier, 300},
        {"down at the bottom", 0, false, Qt::NoModifier, 0},
        {"down with Shift at the bottom", 0, false, Qt::ShiftModifier, 0},
    };
    // Row 4 lies in the left column and row 20 in the right.
    for (int row : {4, 20}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", row " + std::to_string(row));
            Window8* w = window();
            // A change of a ticked row with "Auto" ticked would arm the automatic apply.
            w->AutoApply->setChecked(true);
            w->ServoCB[row]->setChecked(true);
            w->ServoSL[row]->setValue(c.from);
            // Setting the start value may itself have armed the timer; stopping it, and spying
            // only afterwards, leaves the click alone to be measured.
            w->Timer1->stop();
            QSignalSpy changes(w->ServoSL[row], &QSlider::valueChanged);
            platform::UpDownArrows* arrows = w->ServoUD[row];
            QTest::mouseClick(c.up ? arrows->UpButton() : arrows->DownButton(), Qt::LeftButton, c.keys);
            EXPECT_EQ(w->ServoSL[row]->value(), c.to);
            EXPECT_EQ(w->ServoLV[row]->text(), QString::number(c.to - 150));
            // A click at an end changes nothing, so there is no valueChanged and no timer: only a
            // real change arms the automatic apply.
            EXPECT_EQ(changes.count(), c.to == c.from ? 0 : 1);
            EXPECT_EQ(w->Timer1->isActive(), c.to != c.from);
            // Stopped so the armed shot does not run on into the next case.
            w->Timer1->stop();
        }
    }
}

// Keeps an object from its deferred deletion until the hold ends.
class DeletionHold : public QObject {
public:
    // The filter goes on at construction; every event to the held object then passes through
    // eventFilter below.
    explicit DeletionHold(QObject* held) : mHeld(held) { held->installEventFilter(this); }
    ~DeletionHold() override {
        if (!mHeld) return;
        mHeld->removeEventFilter(this);
        // The QPointer is null if the object died some other way; otherwise a deletion swallowed
        // while held is asked for again, so it happens once the hold ends.
        if (mDeletionAsked) mHeld->deleteLater();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // Only DeferredDelete is withheld; returning true marks it handled so Qt does not delete
        // the object, and every other event passes.
        if (event->type() != QEvent::DeferredDelete) return false;
        mDeletionAsked = true;
        return true;
    }

private:
    // Qt's guarded pointer clears itself when the object is destroyed.
    QPointer<QObject> mHeld;
    bool mDeletionAsked = false;
};

// The panel with the Packet Controller connected to a virtual servo bus.
class PosePanelBusTest : public testsupport::BusAppTest {
protected:
    // A new pose panel, and a log that starts with it.
    Window8* freshPanel() {
        // Any earlier panel is closed and deleted first, so the panel returned starts without the
        // last case's ticks and values.
        if (platform::AppWindow* old = app->Windows().Find(Window8::kClassName)) CloseAndDelete(old);
        // The log is cleared before the new panel exists, so any packet its creation sent would
        // still show.
        bus->ClearLog();
        return Window8::ImplicitInstance();
    }

    // The log up to and with the Packet Controller's probe, torque off for servo 1, sent once the panel's
    // automatic apply, if armed, has come due: whatever the panel sent or armed before shows ahead of the
    // probe.
    Wire wireUpToProbe(const Window8* w) {
        EXPECT_TRUE(WaitFor([&] { return !w->Timer1->isActive(); }));
        Wire wire = SpacedHex(packetsUpToProbe());
        // The probe is put back at the end, so each expected wire ends with kProbe and a missing
        // probe shows as a mismatch.
        wire.push_back(kProbe);
        return wire;
    }

    // The same bytes packetsUpToProbe sends, written as a spaced hex string.
    static inline const std::string kProbe = "FA AF 01 00 24 01 01 00 25";
};

TEST_F(PosePanelBusTest, ButtonsSendOneLongPacketForTheTickedRows) {
    struct Case {
        const char* what;
        QList<std::pair<int, int>> rows;  // servo ID and slider value, ticked in this order
        const char* time;
        std::function<QPushButton*(Window8*)> button;
        const char* wire;
    };
    auto apply = [](Window8* w) { return w->ApplyPB; };
    auto on = [](Window8* w) { return w->TorquePB[1]; };
    auto off = [](Window8* w) { return w->TorquePB[0]; };
    // Servo 3 is ticked before servo 1, at 140 and 160, so the expected wire shows which order the
    // packet takes them in.
    const QList<std::pair<int, int>> rows1And3 = {{3, 140}, {1, 160}};
    // Inputs the panel treats alike show through equal wires: "0", "9" and an empty field expect
    // the same packet, "-5" the same as "655360"; the servo 24 cases cover both slider ends and
    // the last ID.
    const Case cases[] = {
        {"move of rows 1 and 3, ticked 3 first", rows1And3, "300", apply,
         "FA AF 00 00 1E 05 02 01 64 00 1E 00 03 9C FF 1E 00 1C"},
        {"torque on", rows1And3, "300", on, "FA AF 00 00 24 02 02 01 01 03 01 26"},
        {"torque off", rows1And3, "300", off, "FA AF 00 00 24 02 02 01 00 03 00 26"},
        {"last row at the bottom", {{24, 0}}, "300", apply, "FA AF 00 00 1E 05 01 18 24 FA 1E 00 C2"},
        {"last row at the top", {{24, 300}}, "300", apply, "FA AF 00 00 1E 05 01 18 DC 05 1E 00 C5"},
        {"last row torque off", {{24, 0}}, "300", off, "FA AF 00 00 24 02 01 18 00 3F"},
        {"time 0", {{2, 150}}, "0", apply, "FA AF 00 00 1E 05 01 02 00 00 00 00 18"},
        {"time 9", {{2, 150}}, "9", apply, "FA AF 00 00 1E 05 01 02 00 00 00 00 18"},
        {"time 305", {{2, 150}}, "305", apply, "FA AF 00 00 1E 05 01 02 00 00 1E 00 06"},
        {"time -5", {{2, 150}}, "-5", apply, "FA AF 00 00 1E 05 01 02 00 00 FF FF 18"},
        {"time empty", {{2, 150}}, "", apply, "FA AF 00 00 1E 05 01 02 00 00 00 00 18"},
        {"time too long for 16 bits: the slowest",
         {{2, 150}},
         "655360",
         apply,
         "FA AF 00 00 1E 05 01 02 00 00 FF FF 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on a new panel and a cleared log, so only its button's packet stands
        // before the probe.
        Window8* w = freshPanel();
        setRows(w, c.rows);
        w->mvtEF->setText(QString::fromLatin1(c.time));
        QTest::mouseClick(c.button(w), Qt::LeftButton);
        // One packet is awaited; wireUpToProbe then checks that it is the only one and that it
        // matches.
        ASSERT_TRUE(bus->WaitForPackets(1));
        EXPECT_EQ(wireUpToProbe(w), Wire({c.wire, kProbe}));
    }
}

TEST_F(PosePanelBusTest, AllTwentyFourRowsMoveAndSwitchEveryServo) {
    // A servo on the bus for every ID, so each one can be read back after the packets.
    for (int id = 1; id <= 24; ++id) bus->AddServo(quint8(id));
    Window8* w = freshPanel();
    QList<std::pair<int, int>> rows;
    // Values run through (id × 13) mod 301, so ID 5 sits at 65; the first row is then forced to 0
    // and the last to 300 so both ends are sent.
    for (int id = 1; id <= 24; ++id) rows.append({id, (id * 13) % 301});
    rows.last().second = 300;
    rows.first().second = 0;
    setRows(w, rows);
    w->mvtEF->setText("1000");
    QTest::mouseClick(w->ApplyPB, Qt::LeftButton);
    // Apply and torque on go back to back, and both must arrive.
    QTest::mouseClick(w->TorquePB[1], Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(2));
    const QList<QByteArray> packets = bus->Packets();
    // One packet for the move of all 24 rows and one for torque, with these lengths.
    EXPECT_EQ(packets[0].size(), 128);
    EXPECT_EQ(packets[1].size(), 56);
    for (const QByteArray& p : packets) {
        EXPECT_EQ(quint8(p[6]), 0x18);
        // Each packet's checksum must pass the controller's own check.
        EXPECT_TRUE(controller::IsCheckSumOK(p)) << p.toHex(' ').toStdString();
    }
    for (const auto& [id, value] : rows) {
        SCOPED_TRACE(id);
        const testsupport::VirtualServo* servo = bus->Servo(quint8(id));
        // Each servo holds (value − 150) × 10: ID 5 at 65 reads -850, ID 1 at 0 reads -1500, ID 24
        // at 300 reads 1500.
        EXPECT_EQ(servo->word(0x1E), (value - 150) * 10);
        // The "1000" typed in the time field reads back as 100 in every servo.
        EXPECT_EQ(servo->word(0x20), 100);
        EXPECT_EQ(servo->at(0x24), 1);
    }
}

TEST_F(PosePanelBusTest, WithNoRowTickedNoButtonSendsAnything) {
    // The slider of an unticked row moves, so a button that ignored the ticks would have a row to
    // send.
    Window8* w = freshPanel();
    w->ServoSL[0]->setValue(200);
    for (QPushButton* button : {w->ApplyPB, w->TorquePB[1], w->TorquePB[0]}) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Only the probe: no button sent anything, not even a packet with no rows.
    EXPECT_EQ(wireUpToProbe(w), Wire({kProbe}));
}

TEST_F(PosePanelBusTest, AutoApplySendsOneMoveOfEveryTickedRowAfterTheLastChanges) {
    const std::string moveAt180And170 =
        "FA AF 00 00 1E 05 03 01 2C 01 1E 00 02 C8 00 1E 00 04 00 00 1E 00 E4";
    // Servo 4 is never moved in these cases, yet this is what goes when it is the only row left
    // ticked: the move carries every ticked row, not only the changed ones.
    const std::string moveOfRow4 = "FA AF 00 00 1E 05 01 04 00 00 1E 00 00";
    struct Case {
        const char* what;
        std::function<void(Window8*)> act;  // on rows 1, 2 and 4 ticked, "Auto" ticked
        bool armed;
        Wire wire;
    };
    const Case cases[] = {
        {"three changes within the period, and one of an unticked row",
         [](Window8* w) {
             // Servo 1 goes to 160, then 180 within the period, and only 180 goes out; index 2,
             // servo 3, is unticked and stays out.
             w->ServoSL[0]->setValue(160);
             w->ServoSL[2]->setValue(100);
             w->ServoSL[1]->setValue(170);
             w->ServoSL[0]->setValue(180);
         },
         true,
         {moveAt180And170}},
        {"changes by the arrows",
         [](Window8* w) {
             // Three plain clicks and two Shift clicks arm the move; the direct settings after
             // them fix the values the wire expects.
             for (int i = 0; i < 3; ++i) QTest::mouseClick(w->ServoUD[1]->UpButton(), Qt::LeftButton);
             QTest::mouseClick(w->ServoUD[0]->UpButton(), Qt::LeftButton, Qt::ShiftModifier);
             QTest::mouseClick(w->ServoUD[1]->UpButton(), Qt::LeftButton, Qt::ShiftModifier);
             w->ServoSL[0]->setValue(180);
             w->ServoSL[1]->setValue(170);
         },
         true,
         {moveAt180And170}},
        {"\"Auto\" unticked",
         [](Window8* w) {
             // "Auto" is unticked before the change, so nothing is armed.
             w->AutoApply->setChecked(false);
             w->ServoSL[0]->setValue(180);
         },
         false,
         {}},
        {"an unticked row", [](Window8* w) { w->ServoSL[2]->setValue(180); }, false, {}},
        {"ticking and unticking rows",
         [](Window8* w) {
             // Ticking and unticking alone arm nothing, even with "Auto" on.
             w->ServoCB[5]->setChecked(true);
             w->ServoCB[0]->setChecked(false);
         },
         false,
         {}},
        {"\"Auto\" unticked while a move is pending: it still goes",
         [](Window8* w) {
             w->ServoSL[0]->setValue(180);
             w->ServoSL[1]->setValue(170);
             // Unticking "Auto" does not disarm: the armed shot still fires.
             w->AutoApply->setChecked(false);
         },
         true,
         {moveAt180And170}},
        {"rows unticked while a move is pending: they are left out",
         [](Window8* w) {
             // The move is built when the shot fires, from the rows ticked then: servos 1 and 2
             // drop out and servo 4 alone goes.
             w->ServoSL[0]->setValue(180);
             w->ServoCB[0]->setChecked(false);
             w->ServoCB[1]->setChecked(false);
         },
         true,
         {moveOfRow4}},
        {"every row unticked while a move is pending: nothing",
         [](Window8* w) {
             // Armed, but with no row ticked at firing time the shot sends nothing.
             w->ServoSL[3]->setValue(180);
             for (int i : {0, 1, 3}) w->ServoCB[i]->setChecked(false);
         },
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window8* w = freshPanel();
        // Indices 0, 1 and 3 are servos 1, 2 and 4.
        for (int i : {0, 1, 3}) w->ServoCB[i]->setChecked(true);
        w->AutoApply->setChecked(true);
        c.act(w);
        // Read right after the action, before any wait lets a 10 ms shot fire.
        EXPECT_EQ(w->Timer1->isActive(), c.armed);
        Wire wire = c.wire;
        wire.push_back(kProbe);
        EXPECT_EQ(wireUpToProbe(w), wire);
        // The wait inside wireUpToProbe also leaves the timer idle.
        EXPECT_FALSE(w->Timer1->isActive());
    }
}

TEST_F(PosePanelBusTest, APendingMoveDiesWithThePanel) {
    struct Case {
        const char* what;
        std::function<void(Window8*)> close;
    };
    const Case cases[] = {
        {"close box", [](Window8* w) { w->close(); }},
        {"File > Close", [](Window8*) { MenuBar1::Instance()->Item("FileClose")->trigger(); }},
        {"motion editor closed", [](Window8*) { Window9::ImplicitInstance()->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window8* w = freshPanel();
        // In front before the move is pending: the wait for it would let the move's timer run out.
        ASSERT_TRUE(BringToFront(w));
        // A change to a ticked row with "Auto" on arms the shot, which is confirmed before
        // closing.
        w->AutoApply->setChecked(true);
        w->ServoCB[0]->setChecked(true);
        w->ServoSL[0]->setValue(200);
        ASSERT_TRUE(w->Timer1->isActive());
        // Its deletion put off, as under a nested event loop: the closed panel and its timer stay.
        DeletionHold hold(w);
        // Three ways to close: the window's close box, the File menu's Close item, and closing the
        // motion editor, which must take the panel with it.
        c.close(w);
        // The panel is gone from the window list, though the object, being held, still exists.
        EXPECT_EQ(app->Windows().Find(Window8::kClassName), nullptr);
        // Even with the object alive, nothing but the probe reaches the line: the pending move
        // does not go.
        EXPECT_EQ(wireUpToProbe(w), Wire({kProbe}));
    }
}

}  // namespace
