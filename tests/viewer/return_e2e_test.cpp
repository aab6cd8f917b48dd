// Each block request of the Packet Controller, answered by a virtual servo with a known memory map, as
// the user sees it in the Return window: exactly the labels of that block change, to these texts.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controller/window2.hpp"
#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"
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

class ReturnEndToEndTest : public testsupport::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        testsupport::VirtualServo& servo = bus.AddServo(1);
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
        catalog->ports = {{"virtual", bus.PortPath()}};
        controller = testsupport::ConnectedController();
        ASSERT_NE(controller, nullptr);
    }

    void request(int row) {
        controller->RequestPM->setCurrentIndex(row);
        QTest::mouseClick(controller->ShortPB07, Qt::LeftButton);
    }

    testsupport::VirtualServoBus bus;
    Window2* controller = nullptr;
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

    bus.SetSilent(true);
    request(0);
    ASSERT_TRUE(bus.WaitForPackets(2));
    testsupport::ProcessEventsFor(100);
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
         [](auto& bus) { bus.NoiseBeforeNextReply(QByteArray::fromHex("00FDFAAF13")); }},
        {"reply split in two", [](auto& bus) { bus.SplitNextReply(9, 30); }},
        {"reply delayed", [](auto& bus) { bus.DelayReplies(40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto* old = app->Windows().Find(Window3::kClassName)) old->close();
        c.fault(bus);
        request(3);
        ASSERT_TRUE(
            WaitFor([&] { return controller->mRequest == 0 && app->Windows().Find(Window3::kClassName); }));
        EXPECT_EQ(texts(Window3::ImplicitInstance()->RAM42Lv), kDecodedRam42);
        bus.DelayReplies(0);
    }

    // A corrupted reply is ignored and leaves the request pending; the next good one is shown.
    Window3::ImplicitInstance()->ClearBtn_Action();
    bus.CorruptNextReply();
    request(3);
    ASSERT_TRUE(bus.WaitForPackets(bus.Packets().size() + 1));
    testsupport::ProcessEventsFor(60);
    EXPECT_EQ(controller->mRequest, 9);
    EXPECT_EQ(texts(Window3::ImplicitInstance()->RAM42Lv), QStringList(6, QString()));
    request(3);
    ASSERT_TRUE(WaitFor([&] { return controller->mRequest == 0; }));
    EXPECT_EQ(texts(Window3::ImplicitInstance()->RAM42Lv), kDecodedRam42);
}

}  // namespace
