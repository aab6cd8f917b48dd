// The Packet Controller window on a virtual servo bus: connecting and losing the line, the bytes every
// button puts on the wire, servos that follow the commands, and replies that reach the Return window
// whole, once, and with the flag of the request they answer, however they arrive.

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "controller/window2.hpp"
#include "platform/serialport.hpp"
#include "support/bus_test.hpp"
#include "viewer/memory_map.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::Bytes;
using testsupport::CloseAndDelete;
using testsupport::SpacedHex;
using testsupport::VirtualServoBus;
using testsupport::WaitFor;

// Value-label texts of the Return window by (array, index).
using Labels = std::map<std::pair<int, int>, std::string>;

// The Packet Controller is not open yet: connecting is under test here.
class Window2BusTest : public testsupport::BusAppTest {
protected:
    // The fixture starts with Start::Unconnected, so each test below opens the line itself,
    // through ConnectBtn or connectController.
    Window2BusTest() : BusAppTest(Start::Unconnected) {}

    // Sets the ID box text without keystrokes. The window reads its targets from this text: "5"
    // readdresses a single packet to servo 5, and "1 2 3" turns Torque ON into one long packet for
    // three servos.
    void setServoIds(Window2* w, const QString& text) { w->ServoIdCB->setEditText(text); }

    // Empties the Return window, sends a request from the given row and waits until the reply has been
    // handed over.
    bool request(Window2* w, int row) {
        // Clearing first means returnLabels afterwards shows only this reply. Otherwise labels
        // left by an earlier block would mix into the comparison.
        Window3::ImplicitInstance()->ClearBtn_Action();
        // The row picks the block and its flag. Rows 0 to 4 carry flags 3, 5, 7, 9 and 11 in the
        // block test below.
        w->RequestPM->setCurrentIndex(row);
        QTest::mouseClick(w->ShortPB07, Qt::LeftButton);
        // While a request waits, mRequest holds its flag; a silent servo leaves it at 5 for row 1.
        // It drops back to 0 once the reply is handed over, so false here means no reply was
        // handed over before WaitFor gave up.
        return WaitFor([&] { return w->mRequest == 0; });
    }

    // Label texts of the Return window by (array, index); empty labels left out.
    static Labels returnLabels() {
        Labels shown;
        Window3* r = Window3::ImplicitInstance();
        // The list position becomes the array number in the key: 0 for ROMLv, 1 for RAM30Lv, 2 for
        // RAM42Lv. It must match the array values DecodeReply gives in expectedLabels.
        const QList<QList<QLabel*>> arrays = {r->ROMLv, r->RAM30Lv, r->RAM42Lv};
        for (int a = 0; a < arrays.size(); ++a) {
            for (int i = 0; i < arrays[a].size(); ++i) {
                // Empty labels are skipped, so a cleared Return window yields an empty map.
                if (!arrays[a][i]->text().isEmpty()) shown[{a, i}] = arrays[a][i]->text().toStdString();
            }
        }
        return shown;
    }

    // What the Return window shows for the reply a servo with this memory gives to a block request.
    static Labels expectedLabels(qint32 flag, const QByteArray& memory, quint8 id, int start, int size) {
        // Builds the reply the servo would send: its ID, and the memory slice from start for size
        // bytes. For start 30 and size 30 that is bytes 30 to 59.
        const QByteArray reply = testsupport::ReplyPacket(id, 0x00, quint8(start), memory.mid(start, size));
        Labels shown;
        // DecodeReply gives label texts in order. A later empty text removes an earlier entry, so
        // the map ends up as returnLabels would read the window, with empty labels absent.
        for (const viewer::LabelText& t : viewer::DecodeReply(flag, reply, start)) {
            if (t.text.isEmpty()) {
                shown.erase({int(t.array), t.index});
            } else {
                shown[{int(t.array), t.index}] = t.text.toStdString();
            }
        }
        return shown;
    }
};

// Connection

TEST_F(Window2BusTest, ConnectAndDisconnectSwitchTheWindowOneAndAHalfSecondsLater) {
    Window2* w = Window2::ImplicitInstance();
    // The default rate row carries a trailing blank, as every 115200 row in these tests does.
    ASSERT_EQ(w->BaudPM->currentText(), "115200 ");

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
    // Right after the click the port is already open, but the button text and the panel stay as
    // before until ConnectedTimer fires.
    EXPECT_TRUE(w->MySerial->IsOpen());
    EXPECT_EQ(w->ConnectBtn->text(), "Connect");
    EXPECT_FALSE(w->PagePanel1->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return w->ConnectBtn->text() == "Disconnect"; }));
    // The lower bound of 1450 ms leaves a little slack under the 1.5 s in the test name.
    EXPECT_GE(clock.elapsed(), 1450);
    EXPECT_TRUE(w->mConnected);
    EXPECT_TRUE(w->PagePanel1->isEnabled());

    clock.restart();
    QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
    QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);  // pressed twice: closed once, when the timer fires
    // After both clicks the port is still open and the panel usable: closing waits for the timer
    // as well.
    EXPECT_TRUE(w->MySerial->IsOpen());
    EXPECT_TRUE(w->PagePanel1->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return w->ConnectBtn->text() == "Connect"; }));
    EXPECT_GE(clock.elapsed(), 1450);
    EXPECT_FALSE(w->mConnected);
    EXPECT_FALSE(w->MySerial->IsOpen());
    EXPECT_FALSE(w->PagePanel1->isEnabled());
    // Neither connecting nor disconnecting shows a message.
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(Window2BusTest, ASecondConnectWhileOpeningKeepsThePortAndReportsNothing) {
    Window2* w = Window2::ImplicitInstance();
    QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
    ASSERT_TRUE(w->ConnectedTimer->isActive());
    // A second click while ConnectedTimer is pending must neither close the port nor report an
    // error.
    QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_TRUE(w->MySerial->IsOpen());
    ASSERT_TRUE(WaitFor([&] { return w->mConnected; }));
    EXPECT_EQ(w->ConnectBtn->text(), "Disconnect");

    // The line works.
    bus->AddServo(1);
    // Torque ON writes 1 at address 0x24 of servo 1. The servo holding 1 there proves the line
    // opened by the double click carries commands.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(1));
    EXPECT_EQ(bus->Servo(1)->at(0x24), 1);
}

TEST_F(Window2BusTest, ASecondConnectWhileOpeningOpensAPortOrRateChosenInBetween) {
    VirtualServoBus other;
    // Two virtual buses are listed as rows 0 and 1 of the port popup.
    catalog->ports = {{"virtual", bus->PortPath()}, {"other", other.PortPath()}};
    struct Case {
        const char* name;
        int portRow;
        const char* rate;
        VirtualServoBus* reached;
        qint32 baud;
    };
    const Case cases[] = {
        {"another rate", 0, "9600", bus.get(), 9600},
        {"another port", 1, "115200 ", &other, 115200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window2* w = Window2::ImplicitInstance();
        QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
        ASSERT_TRUE(w->ConnectedTimer->isActive());
        w->PortPM->setCurrentIndex(c.portRow);
        w->BaudPM->setCurrentText(QString::fromLatin1(c.rate));
        QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
        EXPECT_TRUE(dialogs->messages.isEmpty());
        ASSERT_TRUE(w->ConnectedTimer->isActive());
        // Stopping the timer and running its action directly skips the 1.5 s wait.
        w->ConnectedTimer->stop();
        w->ConnectedTimer_Action();
        // The rate the bus saw when the port was opened shows that the second click reopened it
        // with the setting chosen in between.
        EXPECT_EQ(c.reached->Line().baud, c.baud);
        // Clearing the log makes WaitForPackets(1) count only the Torque ON packet.
        c.reached->ClearLog();
        QTest::mouseClick(w->PushButton1, Qt::LeftButton);
        EXPECT_TRUE(c.reached->WaitForPackets(1));
        // Deleting the window lets the next case's ImplicitInstance build a fresh one.
        CloseAndDelete(w);
    }
}

TEST_F(Window2BusTest, AHangUpReturnsToDisconnectedAndTheProgramKeepsRunning) {
    // Hang up once after the window has switched to connected, and once while ConnectedTimer is
    // still pending.
    const QList<std::pair<const char*, bool>> states = {{"connected", true}, {"opening", false}};
    for (const auto& [state, waitConnected] : states) {
        SCOPED_TRACE(state);
        // Each case gets a fresh bus, because the previous one has been hung up.
        replaceBus();
        Window2* w = Window2::ImplicitInstance();
        QTest::mouseClick(w->ConnectBtn, Qt::LeftButton);
        if (waitConnected) {
            ASSERT_TRUE(WaitFor([&] { return w->mConnected; }));
        }

        bus->HangUp();
        ASSERT_TRUE(WaitFor([&] { return !w->MySerial->IsOpen(); }));
        EXPECT_EQ(w->ConnectBtn->text(), "Connect");
        EXPECT_FALSE(w->mConnected);
        EXPECT_FALSE(w->PagePanel1->isEnabled());
        // The pending switch is dropped too, so the window does not flip to connected after the
        // port is gone.
        EXPECT_FALSE(w->ConnectedTimer->isActive());

        bool fired = false;
        // A 20 ms single-shot timer that fires proves the event loop still runs after the hang-up.
        QTimer::singleShot(20, [&] { fired = true; });
        EXPECT_TRUE(WaitFor([&] { return fired; })) << "the event loop is stuck";
        EXPECT_EQ(w->ConnectBtn->text(), "Connect");
        EXPECT_TRUE(dialogs->messages.isEmpty());

        CloseAndDelete(w);
    }
}

// The bytes each button sends

struct ButtonCase {
    const char* what;
    // Holds pointers to members, so a case can name its buttons before any window exists; wire
    // lists the expected packets in send order.
    std::function<void(Window2*)> setup;  // sends nothing
    QList<QPushButton * Window2::*> clicks;
    QList<QByteArray> wire;
};

TEST_F(Window2BusTest, EachButtonPutsItsPacketOnTheWire) {
    using W = Window2;
    auto none = [](Window2*) {};
    // Returns a setup step that types the given IDs into the ID box.
    auto ids = [this](const char* text) { return [this, text](Window2* w) { setServoIds(w, text); }; };
    // The last byte is the XOR of every byte after FA AF. Restart: 0x01^0x20^0xFF^0x00^0x00 =
    // 0xDE, and with ID 5 it is 0xDA. The second Change ID goes to servo 2 because the ID box
    // follows the new ID. Presets are little-endian: 100 is E8 03 and -100 is 18 FC.
    const QList<ButtonCase> cases = {
        {"Restart", none, {&W::ShortPB01}, {Bytes({0xFA, 0xAF, 0x01, 0x20, 0xFF, 0x00, 0x00, 0xDE})}},
        {"Restart to 5",
         ids("5"),
         {&W::ShortPB01},
         {Bytes({0xFA, 0xAF, 0x05, 0x20, 0xFF, 0x00, 0x00, 0xDA})}},
        {"Initialization", none, {&W::ShortPB02}, {Bytes({0xFA, 0xAF, 0x01, 0x10, 0xFF, 0xFF, 0x00, 0x11})}},
        {"Write to ROM", none, {&W::ShortPB06}, {Bytes({0xFA, 0xAF, 0x01, 0x40, 0xFF, 0x00, 0x00, 0xBE})}},
        {"Change ID to 2, twice",
         none,
         {&W::ShortPB03, &W::ShortPB03},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x04, 0x01, 0x01, 0x02, 0x07}),
          Bytes({0xFA, 0xAF, 0x02, 0x00, 0x04, 0x01, 0x01, 0x02, 0x04})}},
        {"Change Dir, Reverse",
         none,
         {&W::ShortPB04},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x05, 0x01, 0x01, 0x01, 0x05})}},
        {"Change Dir, Forword",
         [](Window2* w) { w->DirPM->setCurrentIndex(0); },
         {&W::ShortPB04},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x05, 0x01, 0x01, 0x00, 0x04})}},
        {"Change Baud, 115200 with its blank",
         none,
         {&W::ShortPB05},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x06, 0x01, 0x01, 0x07, 0x00})}},
        {"Change Baud, 9600",
         [](Window2* w) { w->Baud2PM->setCurrentIndex(0); },
         {&W::ShortPB05},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x06, 0x01, 0x01, 0x00, 0x07})}},
        {"Torque ON",
         none,
         {&W::PushButton1},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x24, 0x01, 0x01, 0x01, 0x24})}},
        {"Torque OFF",
         none,
         {&W::PushButton2},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x24, 0x01, 0x01, 0x00, 0x25})}},
        {"Torque ON to 1 2 3",
         ids("1 2 3"),
         {&W::PushButton1},
         {Bytes({0xFA, 0xAF, 0x00, 0x00, 0x24, 0x02, 0x03, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01, 0x24})}},
        {"Presets 100, -100, 0",
         none,
         {&W::PushButton3, &W::PushButton9, &W::PushButton10},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0xE8, 0x03, 0xF7}),
          Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0x18, 0xFC, 0xF8}),
          Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0x00, 0x00, 0x1C})}},
        {"Preset 100 to 1 2",
         ids("1 2"),
         {&W::PushButton3},
         {Bytes({0xFA, 0xAF, 0x00, 0x00, 0x1E, 0x03, 0x02, 0x01, 0xE8, 0x03, 0x02, 0xE8, 0x03, 0x1C})}},
        {"Free packet, initial text",
         none,
         {&W::ShortPB08},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0xC2, 0x01, 0xDF})}},
        {"Free packet to 7, extra blanks, Sum typed wrong",
         [](Window2* w) {
             // The typed ID 01 is replaced by the box's 7, and the typed Sum 00 is recomputed:
             // 07^00^1E^02^01^C2^01 = D9.
             w->ServoIdCB->setEditText("7");
             w->PacketEF->setText("  FA AF   01 00 1E 02 01 C2 01 00  ");
         },
         {&W::ShortPB08},
         {Bytes({0xFA, 0xAF, 0x07, 0x00, 0x1E, 0x02, 0x01, 0xC2, 0x01, 0xD9})}},
        {"Free long packet keeps ID 00",
         [](Window2* w) {
             // The packet's ID byte 00 stays even though the box says 9; only the Sum is
             // recomputed, to 0x27.
             w->ServoIdCB->setEditText("9");
             w->PacketEF->setText("FA AF 00 00 24 02 02 01 01 02 01 00");
         },
         {&W::ShortPB08},
         {Bytes({0xFA, 0xAF, 0x00, 0x00, 0x24, 0x02, 0x02, 0x01, 0x01, 0x02, 0x01, 0x27})}},
        {"Free packet past 32767 characters is sent whole",
         [](Window2* w) { w->PacketEF->setText("FA AF 01 00 24 01 01 01" + QString(40000, u' ') + "00"); },
         {&W::ShortPB08},
         {Bytes({0xFA, 0xAF, 0x01, 0x00, 0x24, 0x01, 0x01, 0x01, 0x24})}},
        {"Request RAM 30 to 59",
         [](Window2* w) { w->RequestPM->setCurrentIndex(1); },
         {&W::ShortPB07},
         {Bytes({0xFA, 0xAF, 0x01, 0x05, 0x00, 0x00, 0x01, 0x05})}},
    };

    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        replaceBus();
        // Each case starts from an empty bus log and a newly connected window, so the packet list
        // holds this case's bytes alone.
        Window2* w = connectController();
        c.setup(w);
        for (QPushButton* Window2::*button : c.clicks) QTest::mouseClick(w->*button, Qt::LeftButton);
        EXPECT_TRUE(bus->WaitForPackets(int(c.wire.size())));
        // Comparing as spaced hex makes a mismatch print readable bytes.
        EXPECT_EQ(SpacedHex(bus->Packets()), SpacedHex(c.wire));
        CloseAndDelete(w);
    }
}

TEST_F(Window2BusTest, AnIdThatFitsNoByteSendsNothing) {
    bus->AddServo(3);
    Window2* w = connectController();
    setServoIds(w, "300");
    // With 300 in the box every short-packet button and the ID-based buttons send nothing.
    for (QPushButton* button : {w->ShortPB01, w->ShortPB02, w->ShortPB03, w->ShortPB04, w->ShortPB05,
                                w->ShortPB06, w->ShortPB07, w->ShortPB08, w->PushButton1, w->PushButton3}) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    setServoIds(w, "1 300");
    // A list with one ID that fits no byte is refused as a whole.
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    QTest::mouseClick(w->PushButton9, Qt::LeftButton);
    // ShortPB07 left no pending request behind.
    EXPECT_EQ(w->mRequest, 0);

    // The same line carries the next good command, and it is the first thing on it.
    setServoIds(w, "3");
    QTest::mouseClick(w->ShortPB01, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(1));
    // The first packet on the line is the good Restart, so the refused clicks wrote nothing, not
    // even part of a packet.
    EXPECT_EQ(SpacedHex(bus->Packets()),
              SpacedHex({Bytes({0xFA, 0xAF, 0x03, 0x20, 0xFF, 0x00, 0x00, 0xDC})}));
}

// Servos that follow

// The three steps of the Change buttons' tooltip: after "Change" the window addresses the servo under its
// new ID, with or without a row for it in the ID box.
TEST_F(Window2BusTest, ChangeIdThenWriteToRomAndRestartGoToTheNewId) {
    // ID 5 has a row in the 24-row ID box; ID 100 does not.
    for (const quint8 newId : {quint8(5), quint8(100)}) {
        SCOPED_TRACE(int(newId));
        replaceBus();
        bus->AddServo(1);
        Window2* w = connectController();
        w->ToIdPM->setCurrentText(QString::number(newId));
        QTest::mouseClick(w->ShortPB03, Qt::LeftButton);
        EXPECT_EQ(w->ServoIdCB->currentText(), QString::number(newId));
        QTest::mouseClick(w->ShortPB06, Qt::LeftButton);
        QTest::mouseClick(w->ShortPB01, Qt::LeftButton);
        ASSERT_TRUE(bus->WaitForPackets(3));
        // The Sums are XORs of the bytes after FA AF. For ID 5 the change packet ends 01^04^05 =
        // 0x00.
        const QByteArray change =
            Bytes({0xFA, 0xAF, 0x01, 0x00, 0x04, 0x01, 0x01, newId, quint8(0x01 ^ 0x04 ^ newId)});
        const QByteArray rom =
            Bytes({0xFA, 0xAF, newId, 0x40, 0xFF, 0x00, 0x00, quint8(newId ^ 0x40 ^ 0xFF)});
        const QByteArray restart =
            Bytes({0xFA, 0xAF, newId, 0x20, 0xFF, 0x00, 0x00, quint8(newId ^ 0x20 ^ 0xFF)});
        EXPECT_EQ(SpacedHex(bus->Packets()), SpacedHex({change, rom, restart}));

        ASSERT_NE(bus->Servo(newId), nullptr) << "a servo answers under its new ID as soon as it is written";
        EXPECT_EQ(bus->Servo(1), nullptr);
        // Write to ROM stores the new ID at address 4, the address Change ID writes.
        EXPECT_EQ(bus->Servo(newId)->savedRom().at(4), char(newId));
        ASSERT_TRUE(request(w, 0));
        // An empty look-ahead means the window read the whole reply off the line.
        EXPECT_TRUE(w->MySerial->LookAhead().isEmpty()) << "the reply was consumed";
        EXPECT_EQ(returnLabels(), expectedLabels(3, bus->Servo(newId)->memory(), newId, 0, 30));
        CloseAndDelete(w);
    }
}

TEST_F(Window2BusTest, AListOfIdsMovesEveryServoWithOneLongPacket) {
    for (quint8 id : {1, 2, 3}) bus->AddServo(id);
    Window2* w = connectController();
    // The clicks append " 2 3" to the initial "1".
    QTest::keyClicks(w->ServoIdCB->lineEdit(), " 2 3");
    ASSERT_EQ(w->ServoIdCB->currentText(), "1 2 3");

    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QTest::mouseClick(w->PushButton3, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(2));
    // Exactly two packets go out: each button sends one long packet for all three servos.
    EXPECT_EQ(bus->Packets().size(), 2);
    for (quint8 id : {1, 2, 3}) {
        EXPECT_EQ(bus->Servo(id)->at(0x24), 1) << int(id);
        // 1000 is the 100 preset, sent as E8 03.
        EXPECT_EQ(bus->Servo(id)->word(0x1E), 1000) << int(id);
    }
}

// Requests and replies

TEST_F(Window2BusTest, EachBlockRequestReachesTheReturnWindowWithItsFlag) {
    auto& servo = bus->AddServo(1);
    QByteArray memory;
    // The pattern keeps every byte below 0x80.
    for (int a = 0; a < 60; ++a) memory.append(char((a * 37 + 11) & 0x7F));
    // Addresses 4 and 6 are the ones the Change ID and Change Baud packets write.
    memory[4] = char(1);
    memory[6] = char(5);
    servo.setMemory(0, memory);

    struct Block {
        int row;
        qint32 flag;
        int start, size;
    };
    // Each entry is row, flag, first address and byte count. Row 3 with flag 9, for example,
    // covers addresses 42 to 59.
    const QList<Block> blocks = {
        {0, 3, 0, 30}, {1, 5, 30, 30}, {2, 7, 20, 10}, {3, 9, 42, 18}, {4, 11, 30, 12}};
    Window2* w = connectController();
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.flag);
        ASSERT_TRUE(request(w, b.row));
        const auto expected = expectedLabels(b.flag, servo.memory(), 1, b.start, b.size);
        // Guards against passing on two empty maps.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(returnLabels(), expected);
        EXPECT_TRUE(w->MySerial->LookAhead().isEmpty());
    }
}

TEST_F(Window2BusTest, ASilentServoChangesNothingAndLeavesTheRequestPending) {
    bus->AddServo(1);
    bus->SetSilent(true);
    Window2* w = connectController();
    w->RequestPM->setCurrentIndex(1);
    QTest::mouseClick(w->ShortPB07, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(1));
    ASSERT_TRUE(drainLine());
    // The request keeps its flag 5 and no Return window was created.
    EXPECT_EQ(w->mRequest, 5);
    EXPECT_EQ(app->Windows().Find(Window3::kClassName), nullptr);
}

struct FaultCase {
    const char* what;
    std::function<void(VirtualServoBus&)> fault;
};

TEST_F(Window2BusTest, AReplyIsHandedOverOnceWholeHoweverItArrives) {
    // Each case disturbs the next reply differently: cut in two at two points, sent late, or
    // preceded by stray bytes.
    const QList<FaultCase> cases = {
        {"split after the header", [](VirtualServoBus& b) { b.SplitNextReply(4, 40); }},
        {"split before the Sum", [](VirtualServoBus& b) { b.SplitNextReply(18, 40); }},
        {"delayed", [](VirtualServoBus& b) { b.DelayReplies(120); }},
        {"noise before it",
         [](VirtualServoBus& b) {
             b.NoiseBeforeNextReply(Bytes({0x00, 0xFD, 0x13, 0xDF, 0xFD}));
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        replaceBus();
        auto& servo = bus->AddServo(2);
        // Row 4 with flag 11 covers addresses 30 to 41, so the bytes set here fall inside it.
        servo.setMemory(30, Bytes({0x84, 0x03, 0x32, 0x00, 0x00, 0x64, 0x01}));
        Window2* w = connectController();
        setServoIds(w, "2");
        c.fault(*bus);

        ASSERT_TRUE(request(w, 4));
        EXPECT_EQ(returnLabels(), expectedLabels(11, servo.memory(), 2, 30, 12));
        // Handed over once: cleared labels stay clear.
        Window3::ImplicitInstance()->ClearBtn_Action();
        ASSERT_TRUE(drainLine());
        EXPECT_TRUE(returnLabels().empty());
        EXPECT_TRUE(w->MySerial->LookAhead().isEmpty());

        CloseAndDelete(w);
    }
}

TEST_F(Window2BusTest, ACorruptedReplyIsIgnoredAndTheNextGoodOneCounts) {
    auto& servo = bus->AddServo(1);
    Window2* w = connectController();
    bus->CorruptNextReply();
    w->RequestPM->setCurrentIndex(1);
    QTest::mouseClick(w->ShortPB07, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(1));
    ASSERT_TRUE(drainLine());
    // The corrupted reply leaves the request pending with flag 5 and opens no Return window.
    EXPECT_EQ(w->mRequest, 5);
    EXPECT_EQ(app->Windows().Find(Window3::kClassName), nullptr);
    Window3::ImplicitInstance()->ClearBtn_Action();

    // A good reply behind the bad one, without a flush in between, still gets through.
    bus->Send(testsupport::ReplyPacket(1, 0x00, 30, servo.memory().mid(30, 30)));
    ASSERT_TRUE(WaitFor([&] { return w->mRequest == 0; }));
    EXPECT_EQ(returnLabels(), expectedLabels(5, servo.memory(), 1, 30, 30));

    // And a fresh request after another corrupted reply.
    Window3::ImplicitInstance()->ClearBtn_Action();
    bus->CorruptNextReply();
    // ShortPB07 sends the row-1 request again, so the bus log holds two packets.
    QTest::mouseClick(w->ShortPB07, Qt::LeftButton);
    ASSERT_TRUE(bus->WaitForPackets(2));
    ASSERT_TRUE(drainLine());
    EXPECT_EQ(w->mRequest, 5);
    EXPECT_TRUE(returnLabels().empty());
    // After the second corrupted reply, a fresh request on the same line still gets through.
    ASSERT_TRUE(request(w, 1));
    EXPECT_EQ(returnLabels(), expectedLabels(5, servo.memory(), 1, 30, 30));
}

TEST_F(Window2BusTest, AReplyWithoutARequestIsHandedOverWithFlagZero) {
    // A one-item request sent as a free packet: the Return window shows the one field at its address.
    auto& servo = bus->AddServo(1);
    Window2* w = connectController();
    Window3::ImplicitInstance()->ClearBtn_Action();
    // The free packet asks for 2 bytes at 0x1E = 30 with flags 0F. The reply is decoded with flag
    // 0 at start 30, size 2.
    w->PacketEF->setText("FA AF 01 0F 1E 02 00 00");
    QTest::mouseClick(w->ShortPB08, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !returnLabels().empty(); }));
    EXPECT_EQ(returnLabels(), expectedLabels(0, servo.memory(), 1, 30, 2));
    // A free packet sets no pending request, so mRequest stays 0.
    EXPECT_EQ(w->mRequest, 0);
}

}  // namespace
