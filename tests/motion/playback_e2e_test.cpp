// A script played over the pseudo-terminal by the motion editor's own timers: "Start", the start delay and
// the steps, with the Sum put in each packet on its way out.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "motion/window9.hpp"
#include "support/bus_test.hpp"

namespace {

using testsupport::Bytes;
using testsupport::WaitFor;

using PlaybackEndToEndTest = testsupport::BusAppTest;

TEST_F(PlaybackEndToEndTest, ThreeLineScriptPutsItsTwoPacketsOnTheLineInOrder) {
    bus->AddServo(1);
    bus->AddServo(3);
    Window9* w = Window9::ImplicitInstance();
    w->mEF->setPlainText(
        "TorqueON(1,x,1,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x)\n"
        "\n"
        "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)");
    QTest::mouseClick(w->StartPB, Qt::LeftButton);

    // 1000 ms of start delay and 300 ms of the first step's wait, then 10 ms between the two.
    ASSERT_TRUE(bus->WaitForPackets(2, 5000));
    ASSERT_TRUE(WaitFor([&] { return !w->Timer1->isActive() && !w->Timer2->isActive(); }));
    EXPECT_EQ(bus->Packets(),
              QList<QByteArray>({
                  Bytes({0xFA, 0xAF, 0x00, 0x00, 0x24, 0x02, 0x02, 0x01, 0x01, 0x03, 0x01, 0x26}),
                  Bytes({0xFA, 0xAF, 0x00, 0x00, 0x1E, 0x05, 0x02, 0x01, 0x64, 0x00, 0x1E, 0x00, 0x03, 0x9C,
                         0xFF, 0x1E, 0x00, 0x1C}),
              }));
    // The servos took both: torque on, and the goal positions of 10 and -10 degrees.
    for (const auto& [id, tenths] : {std::pair{1, 100}, std::pair{3, -100}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(bus->Servo(id)->at(0x24), 1);
        EXPECT_EQ(bus->Servo(id)->word(0x1E), tenths);
    }
}

}  // namespace
