/*
 * Fixture steps around a virtual servo bus: the application comes up before a fresh bus, the
 * controller connects when the fixture starts connected, and teardown drops the application before
 * the bus. drainLine and packetsUpToProbe each push one marker through the ordered line and wait
 * for it, so anything sent earlier has passed by then.
 */
#include "support/bus_test.hpp"

#include <QSignalSpy>
#include <QTimer>

#include "controller/window2.hpp"
#include "platform/serialport.hpp"
#include "support/wait.hpp"

namespace testsupport {

void BusAppTest::SetUp() {
    AppTest::SetUp();
    replaceBus();
    if (mStart == Start::Connected) {
        ASSERT_NE(connectController(), nullptr);
    }
}

void BusAppTest::TearDown() {
    AppTest::TearDown();
    controller = nullptr;
    bus.reset();
}

Window2* BusAppTest::connectController() {
    controller = ConnectedController();
    return controller;
}

void BusAppTest::replaceBus() {
    bus = std::make_unique<VirtualServoBus>();
    catalog->ports = {{"virtual", bus->PortPath()}};
}

bool BusAppTest::drainLine() {
    QSignalSpy received(controller->MySerial, &platform::SerialPort::DataAvailable);
    bus->Send(QByteArray(1, '\0'));
    // Waiting on ReturnTimer as well makes sure the reply timer has handled the byte, not only
    // that it arrived.
    return WaitFor([&] { return received.count() > 0 && !controller->ReturnTimer->isActive(); });
}

QList<QByteArray> BusAppTest::packetsUpToProbe() {
    // A packet no test expects from anything else at that moment.
    const QByteArray probe = Bytes({0xFA, 0xAF, 0x01, 0x00, 0x24, 0x01, 0x01, 0x00, 0x25});
    controller->DoSend(probe);
    EXPECT_TRUE(WaitFor([&] { return !bus->Packets().isEmpty() && bus->Packets().last() == probe; }));
    QList<QByteArray> packets = bus->Packets();
    // The probe is removed only when it arrived, so a failed wait leaves the whole log for the
    // failing comparison.
    if (!packets.isEmpty() && packets.last() == probe) packets.removeLast();
    return packets;
}

}  // namespace testsupport
