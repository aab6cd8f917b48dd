// Each block request of the Packet Controller, answered by a virtual servo with a known memory map, as
// the user sees it in the Return window: exactly the labels of that block change, to these texts.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controller/window2.hpp"
#include "platform/serialport.hpp"
#include "platform/text.hpp"
#include "support/bus_test.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::WaitFor;

const QStringList kInitialRom = {"RS???", "ver ?", "ID ?", "?", "? bps", "? ms", "?", "?",
                                 "? C",   "?",     "?ms",  "?", "?",     "?",    "?", "?"};
const QStringList kInitialRam30 = {"?", "? ms", "? %", "?"};
const QStringList kInitialRam42 = {"?", "? ms", "? deg/sec", "? mA", "? C", "? mV"};

const QStringList kDecodedRom = {"31",  "18", "1",      "Reverse", "115200bps", "100µs", "140",  "-140",
                                 "80C", "0",  "2.5sec", "0.2deg",  "0.2deg",    "8deg",  "8deg", "13%"};
const QStringList kDecodedRam30 = {"90deg", "300ms", "100%", "ON"};
const QStringList kDecodedRam42 = {"-1.5deg", "120ms", "5deg/sec", "200mA", "35C", "7.45V"};

QByteArray word(qint16 value) { return QByteArray(reinterpret_cast<const char*>(&value), 2); }

QStringList texts(const QList<QLabel*>& labels) {
    QStringList result;
    for (QLabel* label : labels) result.append(label->text());
    return result;
}

// Rows [from, to) of `decoded`, the initial texts elsewhere.
QStringList mix(const QStringList& initial, const QStringList& decoded, int from, int to) {
    QStringList result = initial;
    for (int i = from; i < to; ++i) result[i] = decoded[i];
    return result;
}

class ReturnEndToEndTest : public testsupport::BusAppTest {
protected:
    void SetUp() override {
        BusAppTest::SetUp();
        testsupport::VirtualServo& servo = bus->AddServo(1);
        servo.setMemory(0, QByteArray::fromHex("0103"
                                               "12"
                                               "00"
                                               "01"
                                               "01"
                                               "07"
                                               "00"));
        servo.setMemory(8, word(1400) + word(-1400));
        servo.setMemory(14, word(80));
        servo.setMemory(22, QByteArray::fromHex("00"
                                                "FA"
                                                "02"
                                                "02"
                                                "08"
                                                "08"));
        servo.setMemory(28, word(1300));
        servo.setMemory(30, word(900) + word(30) +
                                QByteArray::fromHex("00"
                                                    "64"
                                                    "01"));
        servo.setMemory(42, word(-15) + word(12) + word(5) + word(200) + word(35) + word(745));
    }

    void request(int row) {
        controller->RequestPM->setCurrentIndex(row);
        QTest::mouseClick(controller->ShortPB07, Qt::LeftButton);
    }
};

TEST_F(ReturnEndToEndTest, EachBlockShowsExactlyItsLabels) {
    struct Case {
        int row;
        QStringList rom, ram30, ram42;
    };
    const Case cases[] = {
        {0, kDecodedRom, kInitialRam30, kInitialRam42},
        {1, kInitialRom, kDecodedRam30, kDecodedRam42},
        {2, mix(kInitialRom, kDecodedRom, 9, 16), kInitialRam30, kInitialRam42},
        {3, kInitialRom, kInitialRam30, kDecodedRam42},
        {4, kInitialRom, kDecodedRam30, kInitialRam42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(controller->RequestPM->itemText(c.row).toStdString());
        if (auto* old = app->Windows().Find(Window3::kClassName)) old->close();
        request(c.row);
        ASSERT_TRUE(
            WaitFor([&] { return controller->mRequest == 0 && app->Windows().Find(Window3::kClassName); }));
        Window3* returns = Window3::ImplicitInstance();
        EXPECT_EQ(texts(returns->ROMLv), c.rom);
        EXPECT_EQ(texts(returns->RAM30Lv), c.ram30);
        EXPECT_EQ(texts(returns->RAM42Lv), c.ram42);
    }
}

TEST_F(ReturnEndToEndTest, SilentServoChangesNothing) {
    request(1);
    ASSERT_TRUE(WaitFor([&] { return controller->mRequest == 0; }));
    Window3* returns = Window3::ImplicitInstance();
    returns->ClearBtn_Action();

    bus->SetSilent(true);
    request(0);
    ASSERT_TRUE(bus->WaitForPackets(2));
    ASSERT_TRUE(drainLine());
    EXPECT_EQ(controller->mRequest, 3);
    EXPECT_EQ(texts(returns->ROMLv), QStringList(16, QString()));
    EXPECT_EQ(texts(returns->RAM42Lv), QStringList(6, QString()));
}

TEST_F(ReturnEndToEndTest, NoisySplitAndCorruptedRepliesStillShowTheGoodReply) {
    struct Case {
        const char* name;
        std::function<void(testsupport::VirtualServoBus&)> fault;
    };
    const Case cases[] = {
        {"noise before the reply",
         [](auto& b) { b.NoiseBeforeNextReply(QByteArray::fromHex("00FDFAAF13")); }},
        {"reply split in two", [](auto& b) { b.SplitNextReply(9, 30); }},
        // Its frame would reach beyond the reply, which is given up only once the line is quiet.
        {"an unfinished header before the reply",
         [](auto& b) { b.NoiseBeforeNextReply(QByteArray::fromHex("FDDF01052A4001")); }},
        {"reply delayed", [](auto& b) { b.DelayReplies(40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto* old = app->Windows().Find(Window3::kClassName)) old->close();
        c.fault(*bus);
        request(3);
        ASSERT_TRUE(
            WaitFor([&] { return controller->mRequest == 0 && app->Windows().Find(Window3::kClassName); }));
        EXPECT_EQ(texts(Window3::ImplicitInstance()->RAM42Lv), kDecodedRam42);
        bus->DelayReplies(0);
    }

    // A corrupted reply is ignored and leaves the request pending; the next good one is shown.
    Window3::ImplicitInstance()->ClearBtn_Action();
    bus->CorruptNextReply();
    request(3);
    ASSERT_TRUE(bus->WaitForPackets(bus->Packets().size() + 1));
    ASSERT_TRUE(drainLine());
    EXPECT_EQ(controller->mRequest, 9);
    EXPECT_EQ(texts(Window3::ImplicitInstance()->RAM42Lv), QStringList(6, QString()));
    request(3);
    ASSERT_TRUE(WaitFor([&] { return controller->mRequest == 0; }));
    EXPECT_EQ(texts(Window3::ImplicitInstance()->RAM42Lv), kDecodedRam42);
}

// Replies that framing by Length and Count alone would lose: one whose data hold a whole, good frame of
// their own, and one whose Count says 00.
TEST_F(ReturnEndToEndTest, RepliesWithAFrameInsideOrCountZeroAreShown) {
    bus->Servo(1)->setMemory(37, QByteArray::fromHex("FDDF000000000000"));
    const QStringList ram42 = {"0deg", "0ms", "5deg/sec", "200mA", "35C", "7.45V"};
    struct Case {
        const char* name;
        int row;
        std::function<void()> fault;
        QStringList ram30;
    };
    const Case cases[] = {
        {"a frame in the data", 1, [] {}, kDecodedRam30},
        // The first part ends where the inner frame does.
        {"a frame in the data, the reply split after it", 1, [&] { bus->SplitNextReply(7 + 7 + 8, 10); },
         kDecodedRam30},
        {"Count 00", 3, [&] { bus->ZeroCountNextReply(); }, kInitialRam30},
        {"Count 00, the reply split", 3,
         [&] {
             bus->ZeroCountNextReply();
             bus->SplitNextReply(10, 10);
         },
         kInitialRam30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto* old = app->Windows().Find(Window3::kClassName)) old->close();
        c.fault();
        request(c.row);
        ASSERT_TRUE(
            WaitFor([&] { return controller->mRequest == 0 && app->Windows().Find(Window3::kClassName); }));
        Window3* returns = Window3::ImplicitInstance();
        EXPECT_EQ(texts(returns->ROMLv), kInitialRom);
        EXPECT_EQ(texts(returns->RAM30Lv), c.ram30);
        EXPECT_EQ(texts(returns->RAM42Lv), ram42);
        EXPECT_TRUE(controller->MySerial->LookAhead().isEmpty());
    }
}

// Replies go to the request they answer, whatever comes before them or in between.
TEST_F(ReturnEndToEndTest, EachReplyIsShownUnderItsOwnBlock) {
    // Bytes whose tail passes the Sum test as a whole, though their own Length puts the Sum elsewhere,
    // arrive on their own before the reply.
    bus->DelayReplies(60);
    request(0);
    ASSERT_TRUE(bus->WaitForPackets(1));
    bus->Send(QByteArray::fromHex("FDDF0000000000 5555"));
    ASSERT_TRUE(WaitFor([&] { return controller->mRequest == 0; }));
    Window3* returns = Window3::ImplicitInstance();
    EXPECT_EQ(texts(returns->ROMLv), kDecodedRom);
    EXPECT_EQ(texts(returns->RAM30Lv), kInitialRam30);
    EXPECT_EQ(texts(returns->RAM42Lv), kInitialRam42);

    // "ROM 0 to 29", then "RAM 30 to 59" before the first reply is in: the RAM request is the one
    // pending, and the ROM reply is shown as ROM all the same.
    returns->close();
    request(0);
    request(1);
    ASSERT_TRUE(bus->WaitForPackets(3));
    EXPECT_EQ(controller->mRequest, 5);
    ASSERT_TRUE(WaitFor([&] {
        return controller->mRequest == 0 && app->Windows().Find(Window3::kClassName) &&
               Window3::ImplicitInstance()->ROMLv[0]->text() == kDecodedRom[0];
    }));
    ASSERT_TRUE(drainLine());
    returns = Window3::ImplicitInstance();
    EXPECT_EQ(texts(returns->ROMLv), kDecodedRom);
    EXPECT_EQ(texts(returns->RAM30Lv), kDecodedRam30);
    EXPECT_EQ(texts(returns->RAM42Lv), kDecodedRam42);
}

// A line that never falls quiet: each reply is shown soon after it arrives, not when the noise stops.
TEST_F(ReturnEndToEndTest, EveryRequestIsAnsweredWhileNoiseFloodsTheLine) {
    bus->StartNoiseFlood(20240611);
    Window3* returns = Window3::ImplicitInstance();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const qint16 tenths = static_cast<qint16>(100 + round);
        bus->Servo(1)->setMemory(42, word(tenths));
        const QString expected = platform::Str(tenths / 10.0) + "deg";
        returns->ClearBtn_Action();
        request(3);
        ASSERT_TRUE(WaitFor(
            [&] { return controller->mRequest == 0 && returns->RAM42Lv[0]->text() == expected; }, 2000));
    }
    bus->StopNoiseFlood();
    EXPECT_GT(bus->NoiseSent(), 0);
}

}  // namespace
