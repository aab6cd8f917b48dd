// The Packet Controller window as a user meets it without a servo line: its state when it opens, the port
// list, the connect button's errors, the servo ID box, the ID change that follows the servo, the slider
// presets, and closing and reopening.

#include "controller/window2.hpp"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "platform/app_context.hpp"
#include "platform/serialport.hpp"
#include "support/test_app.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::AppTest;
using testsupport::BringToFront;
using testsupport::CloseAndDelete;
using testsupport::WaitFor;

// Texts of every row of the popup, in order.
QStringList rows(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts.append(box->itemText(i));
    return texts;
}

class Window2Test : public AppTest {
protected:
    // Gives the open window, or a new one after the previous one was deleted, as the reopen test
    // relies on.
    Window2* window() { return Window2::ImplicitInstance(); }

    // The state switch that ConnectedTimer makes once the port is open.
    Window2* connectedWindow() {
        Window2* w = window();
        // Runs the switch without opening a port: the panel becomes usable while MySerial stays
        // closed.
        w->ConnectedTimer_Action();
        EXPECT_TRUE(w->PagePanel1->isEnabled());
        return w;
    }

    // These eight buttons are enabled only while mSid is above 0.
    QList<QPushButton*> shortPacketButtons(Window2* w) {
        return {w->ShortPB01, w->ShortPB02, w->ShortPB03, w->ShortPB04,
                w->ShortPB05, w->ShortPB06, w->ShortPB07, w->ShortPB08};
    }

    void typeServoIds(Window2* w, const QString& text) {
        // Clearing before typing makes the box hold exactly the given text, entered as keystrokes
        // the window reacts to. A failed ASSERT here returns only from this helper.
        w->ServoIdCB->lineEdit()->clear();
        QTest::keyClicks(w->ServoIdCB->lineEdit(), text);
        ASSERT_EQ(w->ServoIdCB->currentText(), text);
    }

    void expectInitialState(Window2* w) {
        EXPECT_FALSE(w->mConnected);
        EXPECT_EQ(w->mSid, 1);
        EXPECT_EQ(w->mRequest, 0);
        // In a fresh window the list of IDs holds a single 0.
        EXPECT_EQ(w->mIDs, QList<qint32>{0});
        EXPECT_EQ(w->ConnectBtn->text(), "Connect");

        // The panel is shown but cannot be used, although each control on it is enabled in itself.
        EXPECT_TRUE(w->PagePanel1->isVisible());
        EXPECT_FALSE(w->PagePanel1->isEnabled());
        EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
        // Only direct children of page 0 are checked. Each reports disabled yet enabled to
        // PagePanel1, so the panel alone disables them.
        for (QWidget* control : w->PagePanel1->widget(0)->findChildren<QWidget*>()) {
            if (control->parentWidget() != w->PagePanel1->widget(0)) continue;
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            EXPECT_TRUE(control->isEnabledTo(w->PagePanel1)) << control->objectName().toStdString();
        }
        // The port row, connect button, rate popup and scan button stay usable while disconnected.
        for (QWidget* control : {static_cast<QWidget*>(w->PortPM), static_cast<QWidget*>(w->ConnectBtn),
                                 static_cast<QWidget*>(w->BaudPM), static_cast<QWidget*>(w->PushButton11)}) {
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }

        // Both rate popups share these rows; the last has a trailing blank, and both start on it.
        const QStringList baudRows = {"9600", "14400", "19200", "28800", "38400", "57600", "115200 "};
        EXPECT_EQ(rows(w->BaudPM), baudRows);
        EXPECT_EQ(rows(w->Baud2PM), baudRows);
        EXPECT_EQ(w->BaudPM->currentText(), "115200 ");
        EXPECT_EQ(w->Baud2PM->currentText(), "115200 ");
        EXPECT_EQ(w->ToIdPM->count(), 127);
        EXPECT_EQ(w->ToIdPM->itemText(126), "127");
        EXPECT_EQ(w->ToIdPM->currentText(), "2");
        EXPECT_EQ(rows(w->DirPM), QStringList({"Forword", "Reverse"}));
        EXPECT_EQ(w->DirPM->currentText(), "Reverse");
        EXPECT_EQ(w->RequestPM->count(), 5);
        EXPECT_EQ(w->RequestPM->currentText(), "ROM 0 to 29 (flag=3)");
        // The ID box and the spare ID popup both hold 24 rows. The spare popup never takes
        // keyboard focus.
        EXPECT_EQ(w->ServoIdCB->count(), 24);
        EXPECT_EQ(w->ServoIdCB->currentText(), "1");
        EXPECT_EQ(w->ServoIdPMx->count(), 24);
        EXPECT_EQ(w->ServoIdPMx->currentText(), "1");
        EXPECT_EQ(w->ServoIdPMx->focusPolicy(), Qt::NoFocus);

        // The readout is the value minus 140: 140 reads 0, 240 reads 100, 40 reads -100.
        EXPECT_EQ(w->Slider1->value(), 140);
        EXPECT_EQ(w->Slider1->minimum(), 0);
        EXPECT_EQ(w->Slider1->maximum(), 280);
        EXPECT_EQ(w->SliderST->text(), "0");
        // The initial Sum is correct: 01^00^1E^02^01^C2^01 = DF.
        EXPECT_EQ(w->PacketEF->text(), "FA AF 01 00 1E 02 01 C2 01 DF");
        for (QPushButton* button : shortPacketButtons(w)) EXPECT_TRUE(button->isEnabledTo(w->PagePanel1));

        // A handler run while building would have armed a timer (the ID box's row) or sent a position.
        for (QTimer* timer : {w->ConnectedTimer, w->ReturnTimer, w->IDChangeTimer}) {
            EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
        }
        EXPECT_FALSE(w->MySerial->IsOpen());
    }
};

// A pseudo-terminal pair: the window opens the slave path and the test reads what arrives at the
// master.
class LineEnd {
public:
    LineEnd() {
        char name[256] = {};
        // If openpty fails the path stays empty, and the test stops at its ASSERT.
        if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0) return;
        termios raw{};
        tcgetattr(mSlave, &raw);
        // Raw mode stops the terminal from echoing or translating bytes, so what the master reads
        // is what DoSend wrote.
        cfmakeraw(&raw);
        tcsetattr(mSlave, TCSANOW, &raw);
        mPath = QString::fromLocal8Bit(name);
    }
    ~LineEnd() {
        // -1 marks a descriptor that was never opened.
        if (mSlave >= 0) ::close(mSlave);
        if (mMaster >= 0) ::close(mMaster);
    }
    QString path() const { return mPath; }
    // Every byte that arrives until `count` are there or a second has passed.
    QByteArray read(qsizetype count) {
        QByteArray bytes;
        QElapsedTimer clock;
        clock.start();
        // Reads in 50 ms poll slices until count bytes are in or a second has passed. On timeout
        // it returns what arrived; one read can also bring more than count.
        while (bytes.size() < count && clock.elapsed() < 1000) {
            pollfd fd{mMaster, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0) continue;
            char buffer[256];
            const ssize_t got = ::read(mMaster, buffer, sizeof buffer);
            if (got > 0) bytes.append(buffer, got);
        }
        return bytes;
    }

private:
    int mMaster = -1;
    int mSlave = -1;
    QString mPath;
};

TEST_F(Window2Test, DoSendPutsThePacketWithItsSumOnTheLineBeforeReturning) {
    LineEnd line;
    ASSERT_FALSE(line.path().isEmpty());
    Window2* w = window();
    // Opening the port directly skips ConnectBtn and its ConnectedTimer.
    ASSERT_TRUE(w->MySerial->Open(line.path(), 115200));
    // No event is processed from here on: only the wait inside the send path can push the bytes out.
    w->DoSend(QByteArray::fromHex("FAAF01050000017E"));
    EXPECT_EQ(line.read(8), QByteArray::fromHex("FAAF010500000105"));
    w->DoSend(QByteArray::fromHex("FAAF"));
    // A two-byte packet gets the XOR over no bytes, 00, appended.
    EXPECT_EQ(line.read(3), QByteArray::fromHex("FAAF00"));
    w->MySerial->Close();
}

TEST_F(Window2Test, DoSendOnAClosedPortIsQuiet) {
    Window2* w = window();
    // Neither a packet nor an empty array opens the port or fails on a closed one.
    w->DoSend(QByteArray::fromHex("FAAF0120FF000000"));
    w->DoSend(QByteArray());
    EXPECT_FALSE(w->MySerial->IsOpen());
}

TEST_F(Window2Test, OpensDisconnectedWithTheInitialValuesOfItsControls) {
    Window2* w = window();
    expectInitialState(w);
    EXPECT_EQ(w->windowTitle(), "Packet Controller");
    EXPECT_EQ(w->Content()->size(), QSize(400, 450));
    // The application records that the Packet Controller is open; closing clears it again.
    EXPECT_TRUE(app->PacketControllerOpen);

    const QString tip = "Step for change setting...\n1: Change\n2: Write to ROM\n3: Restart";
    for (QPushButton* change : {w->ShortPB03, w->ShortPB04, w->ShortPB05}) EXPECT_EQ(change->toolTip(), tip);
    // The spare ID popup lies beyond the content's right edge.
    EXPECT_GE(w->ServoIdPMx->geometry().left(), w->Content()->width());
}

TEST_F(Window2Test, EveryControlStandsAtItsPlaceInTheContentArea) {
    // Rectangles are in content-area coordinates as ContentRect gives them. ServoIdPMx at x 423
    // lies outside the 400-wide content.
    const std::pair<const char*, QRect> places[] = {
        {"PortPM", {97, 8, 215, 20}},
        {"StaticText1", {0, 11, 90, 20}},
        {"ConnectBtn", {279, 42, 100, 20}},
        {"PagePanel1", {0, 77, 400, 353}},
        {"StaticText111", {0, 92, 70, 20}},
        {"PushButton1", {95, 273, 90, 20}},
        {"PushButton2", {220, 273, 90, 20}},
        {"ShortPB06", {279, 184, 110, 20}},
        {"ToIdPM", {248, 88, 64, 20}},
        {"ShortPB03", {319, 88, 70, 20}},
        {"StaticText1111", {197, 92, 49, 20}},
        {"Slider1", {40, 303, 320, 23}},
        {"ShortPB05", {319, 152, 70, 20}},
        {"ShortPB04", {319, 120, 70, 20}},
        {"StaticText11111", {156, 125, 57, 20}},
        {"DirPM", {215, 121, 97, 20}},
        {"Baud2PM", {212, 152, 100, 20}},
        {"StaticText1112", {142, 156, 66, 20}},
        {"PushButton3", {279, 350, 60, 20}},
        {"PushButton9", {64, 350, 60, 20}},
        {"PushButton10", {171, 350, 60, 20}},
        {"SliderST", {156, 331, 90, 20}},
        {"PacketEF", {10, 239, 309, 22}},
        {"ShortPB08", {329, 238, 60, 20}},
        {"StaticText11112", {10, 221, 114, 20}},
        {"ShortPB01", {36, 120, 100, 20}},
        {"ShortPB02", {36, 152, 100, 20}},
        {"Separator1", {5, 212, 390, 4}},
        {"Separator2", {5, 381, 390, 4}},
        {"ShortPB07", {309, 397, 80, 20}},
        {"RequestPM", {128, 397, 171, 20}},
        {"Label1", {61, 400, 62, 20}},
        {"ServoIdCB", {72, 88, 100, 20}},
        {"StaticText11", {4, 45, 90, 20}},
        {"BaudPM", {98, 41, 100, 20}},
        {"PushButton11", {319, 9, 60, 20}},
        {"ServoIdPMx", {423, 88, 64, 20}},
    };
    Window2* w = window();
    for (const auto& [name, place] : places) {
        // findChild searches recursively, so the panel's controls are found as well.
        auto* control = w->Content()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(testsupport::ContentRect(w, control), place) << name;
    }
}

// Creation order decides which control lies above another, and each member must hold the control of its
// own name: one row out of place or one member paired with the wrong name shows here.
TEST_F(Window2Test, ControlsAreCreatedInTheirOrderUnderTheirNames) {
    Window2* w = window();
    const auto namesOf = [](const QObjectList& objects) {
        QStringList names;
        for (const QObject* object : objects) names.append(object->objectName());
        return names;
    };
    // Keeps widget children in the order children() gives, which is their creation order.
    const auto widgetsOf = [](const QWidget* container) {
        QObjectList widgets;
        for (QObject* child : container->children()) {
            if (child->isWidgetType()) widgets.append(child);
        }
        return widgets;
    };
    const QObjectList onWindow = {w->PortPM,       w->StaticText1, w->ConnectBtn,   w->PagePanel1,
                                  w->StaticText11, w->BaudPM,      w->PushButton11, w->ServoIdPMx};
    const QObjectList onPanel = {
        w->StaticText111,   w->PushButton1,    w->PushButton2, w->ShortPB06,      w->ToIdPM,
        w->ShortPB03,       w->StaticText1111, w->Slider1,     w->ShortPB05,      w->ShortPB04,
        w->StaticText11111, w->DirPM,          w->Baud2PM,     w->StaticText1112, w->PushButton3,
        w->PushButton9,     w->PushButton10,   w->SliderST,    w->PacketEF,       w->ShortPB08,
        w->StaticText11112, w->ShortPB01,      w->ShortPB02,   w->Separator1,     w->Separator2,
        w->ShortPB07,       w->RequestPM,      w->Label1,      w->ServoIdCB};
    // The port object and the three timers have no place on screen but must be children of the
    // window.
    const QObjectList withoutPlace = {w->MySerial, w->ConnectedTimer, w->ReturnTimer, w->IDChangeTimer};

    EXPECT_EQ(widgetsOf(w->Content()), onWindow);
    EXPECT_EQ(namesOf(onWindow), QStringList({"PortPM", "StaticText1", "ConnectBtn", "PagePanel1",
                                              "StaticText11", "BaudPM", "PushButton11", "ServoIdPMx"}));
    EXPECT_EQ(widgetsOf(w->PagePanel1->widget(0)), onPanel);
    EXPECT_EQ(
        namesOf(onPanel),
        QStringList({"StaticText111",   "PushButton1",    "PushButton2", "ShortPB06",      "ToIdPM",
                     "ShortPB03",       "StaticText1111", "Slider1",     "ShortPB05",      "ShortPB04",
                     "StaticText11111", "DirPM",          "Baud2PM",     "StaticText1112", "PushButton3",
                     "PushButton9",     "PushButton10",   "SliderST",    "PacketEF",       "ShortPB08",
                     "StaticText11112", "ShortPB01",      "ShortPB02",   "Separator1",     "Separator2",
                     "ShortPB07",       "RequestPM",      "Label1",      "ServoIdCB"}));
    QObjectList ownedByWindow;
    // The window's children are filtered to these four, so their order is compared too.
    for (QObject* child : w->children()) {
        if (withoutPlace.contains(child)) ownedByWindow.append(child);
    }
    EXPECT_EQ(ownedByWindow, withoutPlace);
    EXPECT_EQ(namesOf(withoutPlace),
              QStringList({"MySerial", "ConnectedTimer", "ReturnTimer", "IDChangeTimer"}));
    // The stack holds a second page with no children.
    EXPECT_EQ(w->PagePanel1->count(), 2);
    EXPECT_TRUE(w->PagePanel1->widget(1)->children().isEmpty());
}

TEST_F(Window2Test, TheKeyboardWalksTheTopStripAndThePanelButNeverReachesTheHiddenPopup) {
    Window2* w = connectedWindow();
    ASSERT_TRUE(BringToFront(w));
    w->PortPM->setFocus();
    QList<QWidget*> visited;
    // Tabs up to 40 times and stops when focus reaches a widget already visited, that is, when the
    // tab chain has closed.
    for (int i = 0; i < 40 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited.append(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_FALSE(visited.contains(w->ServoIdPMx));
    for (QWidget* expected : {static_cast<QWidget*>(w->ConnectBtn), static_cast<QWidget*>(w->ServoIdCB),
                              static_cast<QWidget*>(w->PacketEF), static_cast<QWidget*>(w->BaudPM)}) {
        // The editable ID box passes focus to its line edit, so either one counts.
        EXPECT_TRUE(visited.contains(expected) ||
                    (expected == w->ServoIdCB && visited.contains(w->ServoIdCB->lineEdit())))
            << expected->objectName().toStdString();
    }
    // The top strip comes before the panel, and the panel's last controls come before BaudPM.
    EXPECT_LT(visited.indexOf(w->ConnectBtn), visited.indexOf(w->PushButton1));
    EXPECT_LT(visited.indexOf(w->RequestPM), visited.indexOf(w->BaudPM));
}

TEST_F(Window2Test, PortListShowsEveryPortAndRecordsTheChoiceBeyondTheWindow) {
    catalog->ports = {{"ttyUSB0", "/dev/ttyUSB0"}, {"ttyUSB1", "/dev/ttyUSB1"}};
    Window2* w = window();
    EXPECT_EQ(rows(w->PortPM), QStringList({"ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(w->PortPM->currentIndex(), 0);
    // Row 0 is recorded as the selection as soon as the window is built.
    EXPECT_EQ(app->SelectedPort, catalog->ports[0]);

    w->PortPM->setCurrentIndex(1);
    EXPECT_EQ(app->SelectedPort, catalog->ports[1]);

    // Scan after the ports have gone: an empty list, and the last choice stays.
    catalog->ports.clear();
    // Scanning an empty catalog empties the popup but keeps the previous selection.
    QTest::mouseClick(w->PushButton11, Qt::LeftButton);
    EXPECT_EQ(w->PortPM->count(), 0);
    EXPECT_EQ(app->SelectedPort, (platform::PortInfo{"ttyUSB1", "/dev/ttyUSB1"}));

    // ... and outlives the window.
    w->close();
    EXPECT_EQ(app->SelectedPort, (platform::PortInfo{"ttyUSB1", "/dev/ttyUSB1"}));
}

TEST_F(Window2Test, AFailedOpenShowsOneMessageAfterTheStateIsSettled) {
    // Two cases: no port to choose at all, and a path that does not exist.
    const QList<QList<platform::PortInfo>> portLists = {{}, {{"gone", "/dev/no-such-serial-port"}}};
    for (const QList<platform::PortInfo>& ports : portLists) {
        catalog->ports = ports;
        dialogs->messages.clear();
        Window2* w = window();
        bool settledWhileShown = false;
        // Runs while the message is up and records whether the window had already returned to
        // disconnected.
        dialogs->whileShown = [&] {
            settledWhileShown =
                !w->mConnected && w->ConnectBtn->text() == "Connect" && !w->PagePanel1->isEnabled();
        };
        QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
        // Exactly one message is shown per failed open.
        EXPECT_EQ(dialogs->messages, QStringList{"Open error..."});
        EXPECT_TRUE(settledWhileShown);
        EXPECT_FALSE(w->ConnectedTimer->isActive());
        EXPECT_FALSE(w->mConnected);
        dialogs->whileShown = nullptr;
        CloseAndDelete(w);
    }
}

TEST_F(Window2Test, ALostPortReturnsToDisconnectedWithoutAMessage) {
    Window2* w = connectedWindow();
    w->ConnectBtn_Action();  // Closing: the switch back is pending
    ASSERT_TRUE(w->ConnectedTimer->isActive());
    // Losing the port while a close is pending settles the state at once and stops the timer, with
    // no message.
    emit w->MySerial->Lost();
    EXPECT_FALSE(w->mConnected);
    EXPECT_FALSE(w->ConnectedTimer->isActive());
    EXPECT_EQ(w->ConnectBtn->text(), "Connect");
    EXPECT_FALSE(w->PagePanel1->isEnabled());
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

struct IdCase {
    QString typed;
    qint32 sid;
    // sid is the expected mSid and ids the expected mIDs.
    QList<qint32> ids;  // empty: the list is left as it was ({0} in a fresh window)
};

TEST_F(Window2Test, TypedServoIdsSetTheTargetAndTheShortPacketButtons) {
    // A single number becomes the target, 300 included. Empty, 0, negative or non-numeric text
    // falls back to 1. Any blank makes a list: mSid 0 and mIDs 0 followed by each field, with
    // blank fields as 0, so "1  2" gives {0, 1, 0, 2}.
    const QList<IdCase> cases = {
        {"7", 7, {}},
        {"", 1, {}},
        {"0", 1, {}},
        {"-3", 1, {}},
        {"x", 1, {}},
        {"300", 300, {}},
        {"1 2 3", 0, {0, 1, 2, 3}},
        {"1  2", 0, {0, 1, 0, 2}},
        {"1 2 ", 0, {0, 1, 2, 0}},
        {" 5", 0, {0, 0, 5}},
        {"256 1", 0, {0, 256, 1}},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Window2* w = connectedWindow();
        typeServoIds(w, c.typed);
        EXPECT_EQ(w->mSid, c.sid);
        EXPECT_EQ(w->mIDs, c.ids.isEmpty() ? QList<qint32>{0} : c.ids);
        // A list disables the short-packet buttons; a positive single ID enables them.
        for (QPushButton* button : shortPacketButtons(w)) EXPECT_EQ(button->isEnabled(), c.sid > 0);
        // Torque and slider controls stay usable with a list, since they send long packets.
        for (QWidget* other : {static_cast<QWidget*>(w->PushButton1), static_cast<QWidget*>(w->PushButton2),
                               static_cast<QWidget*>(w->Slider1), static_cast<QWidget*>(w->PushButton3)}) {
            EXPECT_TRUE(other->isEnabled());
        }
        CloseAndDelete(w);
    }
}

TEST_F(Window2Test, BackToOneIdKeepsTheLastList) {
    Window2* w = connectedWindow();
    typeServoIds(w, "1 2 3");
    typeServoIds(w, "4");
    // A single ID sets mSid but leaves mIDs as the earlier list left it.
    EXPECT_EQ(w->mSid, 4);
    EXPECT_EQ(w->mIDs, QList<qint32>({0, 1, 2, 3}));
    for (QPushButton* button : shortPacketButtons(w)) EXPECT_TRUE(button->isEnabled());
}

TEST_F(Window2Test, ChoosingARowTargetsItAtOnceAndTheLaterStepAgreesWithTheText) {
    Window2* w = connectedWindow();
    w->ServoIdCB->setCurrentIndex(11);
    // Choosing row 11 shows "12" and targets it at once; IDChangeTimer then reads the text again.
    EXPECT_EQ(w->ServoIdCB->currentText(), "12");
    EXPECT_EQ(w->mSid, 12);
    EXPECT_TRUE(w->IDChangeTimer->isActive());
    w->IDChangeTimer_Action();
    EXPECT_EQ(w->mSid, 12);

    // Edited into a list before the 200 ms step: the step must not undo what the text says.
    w->ServoIdCB->setCurrentIndex(4);
    w->ServoIdCB->lineEdit()->end(false);
    QTest::keyClicks(w->ServoIdCB->lineEdit(), " 6");
    ASSERT_EQ(w->ServoIdCB->currentText(), "5 6");
    w->IDChangeTimer_Action();
    EXPECT_EQ(w->mSid, 0);
    EXPECT_EQ(w->mIDs, QList<qint32>({0, 5, 6}));
    for (QPushButton* button : shortPacketButtons(w)) EXPECT_FALSE(button->isEnabled());

    // Emptied before the step: one servo, 1, with the buttons usable.
    w->ServoIdCB->setCurrentIndex(2);
    w->ServoIdCB->lineEdit()->clear();
    w->IDChangeTimer_Action();
    EXPECT_EQ(w->mSid, 1);
    for (QPushButton* button : shortPacketButtons(w)) EXPECT_TRUE(button->isEnabled());

    // The timer itself fires once, 200 ms on.
    w->ServoIdCB->setCurrentIndex(6);
    // The real timer: row 6 is "7", and the step fires once and stops.
    EXPECT_TRUE(WaitFor([&] { return !w->IDChangeTimer->isActive(); }));
    EXPECT_EQ(w->mSid, 7);
}

TEST_F(Window2Test, TheHiddenPopupSetsTheTargetDirectly) {
    Window2* w = window();
    // The spare popup sets mSid from its row (row 8 gives 9) without touching the ID box text.
    w->ServoIdPMx->setCurrentIndex(8);
    EXPECT_EQ(w->mSid, 9);
    EXPECT_EQ(w->ServoIdCB->currentText(), "1");
}

struct ChangeIdCase {
    QString boxBefore;  // typed into the ID box, or empty for its initial row
    QString newId;
    QString boxAfter;
    qint32 sidAfter;
};

TEST_F(Window2Test, ChangingTheIdPointsTheIdBoxAtTheNewId) {
    // 2 and 24 have rows in the 24-row ID box; 30 and 127 do not.
    const QList<ChangeIdCase> cases = {
        {"", "2", "2", 2},
        {"", "24", "24", 24},
        // Typed over the current row: the row is selected already, yet the text must follow.
        {"5", "1", "1", 1},
        // No row for it: the text alone names it.
        {"", "30", "30", 30},
        {"3", "127", "127", 127},
    };
    for (const ChangeIdCase& c : cases) {
        SCOPED_TRACE((c.boxBefore + " -> " + c.newId).toStdString());
        Window2* w = connectedWindow();
        if (!c.boxBefore.isEmpty()) typeServoIds(w, c.boxBefore);
        w->ToIdPM->setCurrentText(c.newId);
        ASSERT_EQ(w->ToIdPM->currentText(), c.newId);
        // With no port open, clicking Change ID still points the ID box at the new ID.
        QTest::mouseClick(w->ShortPB03, Qt::LeftButton);
        EXPECT_EQ(w->ServoIdCB->currentText(), c.boxAfter);
        EXPECT_EQ(w->mSid, c.sidAfter);
        // The later step reads the box text and keeps the same target.
        w->IDChangeTimer_Action();
        EXPECT_EQ(w->mSid, c.sidAfter);
        EXPECT_EQ(w->ToIdPM->currentText(), c.newId) << "the new-ID popup keeps its choice";
        CloseAndDelete(w);
    }
}

TEST_F(Window2Test, AnIdThatFitsNoByteIsNotFollowedByTheIdBox) {
    Window2* w = connectedWindow();
    typeServoIds(w, "300");
    // 300 fits no byte, so the box is not changed and no step is started.
    QTest::mouseClick(w->ShortPB03, Qt::LeftButton);
    EXPECT_EQ(w->ServoIdCB->currentText(), "300");
    EXPECT_EQ(w->mSid, 300);
    EXPECT_FALSE(w->IDChangeTimer->isActive());
}

TEST_F(Window2Test, PresetsMoveTheSliderAndItsReadout) {
    Window2* w = connectedWindow();
    // Each preset sets the slider and its readout: 240 reads 100, 40 reads -100, 140 reads 0.
    const QList<std::pair<QPushButton*, std::pair<int, QString>>> presets = {
        {w->PushButton3, {240, "100"}}, {w->PushButton9, {40, "-100"}}, {w->PushButton10, {140, "0"}}};
    for (const auto& [button, expected] : presets) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(w->Slider1->value(), expected.first);
        EXPECT_EQ(w->SliderST->text(), expected.second);
    }
    // The readout follows any value, not only the presets: 139 reads -1.
    w->Slider1->setValue(139);
    EXPECT_EQ(w->SliderST->text(), "-1");
}

TEST_F(Window2Test, ClosingEndsTheSameWayByCloseBoxOrFileClose) {
    const QList<std::pair<const char*, std::function<void(Window2*)>>> closers = {
        {"close box", [](Window2* w) { w->close(); }},
        {"File > Close", [](Window2*) { FileClose()->trigger(); }},
    };
    for (const auto& [how, closeIt] : closers) {
        SCOPED_TRACE(how);
        QPointer<Window2> w = connectedWindow();
        // Leaves a close switch pending, which closing the window must stop.
        w->ConnectBtn_Action();  // a pending switch must not outlive the window
        QPointer<Window3> returns = Window3::ImplicitInstance();
        ASSERT_TRUE(BringToFront(w));
        // With this window in front, File > Close names it and is enabled.
        EXPECT_EQ(FileClose()->text(), "Close PacketController Window");
        ASSERT_TRUE(FileClose()->isEnabled());

        closeIt(w);
        // The window still exists right after closing, and a Return window open beside it is
        // closed with it.
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->IsClosed());
        EXPECT_FALSE(w->ConnectedTimer->isActive());
        EXPECT_FALSE(app->PacketControllerOpen);
        EXPECT_EQ(app->Windows().Find(Window3::kClassName), nullptr);
        EXPECT_TRUE(!returns || returns->IsClosed());
        // The window is gone only once deferred deletes are processed, so closing schedules its
        // deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
    }
}

TEST_F(Window2Test, ClosingWithoutAReturnWindowLeavesNone) {
    // Closing when no Return window was ever opened does not create one.
    window()->close();
    EXPECT_EQ(app->Windows().Find(Window3::kClassName), nullptr);
    EXPECT_FALSE(app->PacketControllerOpen);
}

TEST_F(Window2Test, AReopenedWindowStartsAfresh) {
    Window2* w = connectedWindow();
    // Several controls are changed before closing, so any state carried over to the new window
    // would show in expectInitialState.
    typeServoIds(w, "4 5");
    QTest::mouseClick(w->PushButton3, Qt::LeftButton);
    w->PacketEF->setText("FA AF 00");
    w->ToIdPM->setCurrentIndex(40);
    CloseAndDelete(w);

    Window2* again = window();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(app->PacketControllerOpen);
    expectInitialState(again);
}

}  // namespace
