// The position read-back chain over the virtual servo bus: each flag-9 reply takes one servo off the
// Return window's queue and the next queued servo is asked, until the queue is empty.

#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include "controller/packet.hpp"
#include "controller/window2.hpp"
#include "pose/window8.hpp"
#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"
#include "viewer/memory_map.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::WaitFor;

class ReadBackTest : public testsupport::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (quint8 id : {1, 2, 3}) {
            // Present position id x 10 degrees.
            const qint16 tenths = static_cast<qint16>(id * 100);
            bus.AddServo(id).setMemory(42, QByteArray(reinterpret_cast<const char*>(&tenths), 2));
        }
        catalog->ports = {{"virtual", bus.PortPath()}};
        controller = Window2::ImplicitInstance();
        controller->DoConnect();
        controller->ConnectedTimer->stop();
        controller->ConnectedTimer_Action();
        ASSERT_TRUE(controller->mConnected);
        bus.ClearLog();
    }

    static QByteArray request(quint8 id) {
        QByteArray packet = QByteArray::fromHex("FAAF00090000010000");
        packet[2] = static_cast<char>(id);
        packet[7] = static_cast<char>(id ^ 0x09 ^ 0x01);
        packet.chop(1);
        return packet;
    }

    QList<qint32>& queue() { return Window3::ImplicitInstance()->mRequestAngle; }

    testsupport::VirtualServoBus bus;
    Window2* controller = nullptr;
};

TEST_F(ReadBackTest, ChainAsksTheQueuedServosInOrderAndEmptiesTheQueue) {
    queue() = {3, 1, 2};
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_EQ(bus.Packets(), QList<QByteArray>({request(3), request(1), request(2)}));
    // The last step leaves the controller pointed at the last servo asked.
    EXPECT_EQ(controller->ServoIdCB->currentText(), QStringLiteral("2"));
    EXPECT_EQ(controller->RequestPM->currentIndex(), 3);
    EXPECT_EQ(controller->mSid, 2);
    EXPECT_NE(app->Windows().Find(Window8::kClassName), nullptr);
}

TEST_F(ReadBackTest, SilentServoLeavesTheChainWaitingWithItsIdAtTheHead) {
    bus.SetSilent(true);
    queue() = {2, 3};
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(bus.WaitForPackets(1));
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(queue(), QList<qint32>({2, 3}));
    EXPECT_EQ(controller->mRequest, 9);
    EXPECT_EQ(bus.Packets().size(), 1);
}

TEST_F(ReadBackTest, ClosingTheReturnWindowMidChainDropsTheQueue) {
    bus.DelayReplies(50);
    queue() = {1, 2, 3};
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(bus.WaitForPackets(1));
    Window3::ImplicitInstance()->close();
    // The reply to the first request lands in a new Return window whose queue is empty: the chain ends.
    ASSERT_TRUE(WaitFor([&] { return controller->mRequest == 0; }));
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(bus.Packets().size(), 1);
    EXPECT_TRUE(queue().isEmpty());
}

// What was received before the next servo is asked answers nothing that is still asked: a stray reply
// behind the one that moved the chain on is dropped with the flush, not taken for the next answer.
TEST_F(ReadBackTest, RepliesReceivedWithTheOneThatMovesTheChainOnAreDropped) {
    auto replyOf = [&](quint8 id) {
        return controller::WithCheckSum(testsupport::Bytes({0xFD, 0xDF, id, 0x00, 42, 18, 0x01}) +
                                        bus.Servo(id)->memory().mid(42, 18) + '\0');
    };
    const qint16 temperature = 77;
    bus.Servo(2)->setMemory(50, QByteArray(reinterpret_cast<const char*>(&temperature), 2));
    queue() = {1, 2};
    bus.SetSilent(true);
    Window8::ImplicitInstance()->DoReadAngle(0, 0);
    ASSERT_TRUE(bus.WaitForPackets(1));
    bus.SetSilent(false);
    bus.Send(replyOf(1) + replyOf(3));

    ASSERT_TRUE(WaitFor([&] { return queue().isEmpty() && controller->mRequest == 0; }));
    EXPECT_EQ(bus.Packets(), QList<QByteArray>({request(1), request(2)}));
    QStringList shown;
    for (QLabel* label : Window3::ImplicitInstance()->RAM42Lv) shown.append(label->text());
    QStringList expected;
    for (const viewer::LabelText& t : viewer::DecodeReply(9, replyOf(2), 42)) expected.append(t.text);
    EXPECT_EQ(shown, expected);
}

}  // namespace
