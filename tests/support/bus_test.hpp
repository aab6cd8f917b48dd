#pragma once

// The fixture of the end-to-end tests: a fresh application with a virtual servo bus as its only port and
// the Packet Controller connected to it, and the probes that show that nothing more happened on the line.

#include <QByteArray>
#include <QList>
#include <memory>

#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"

namespace testsupport {

class BusAppTest : public AppTest {
protected:
    enum class Start { Connected, Unconnected };
    // Tests of connecting itself start with no Packet Controller open.
    explicit BusAppTest(Start start = Start::Connected) : mStart(start) {}

    // The bus comes after the application and goes after it, so no window's port outlives its far end.
    void SetUp() override;
    void TearDown() override;

    // The Packet Controller, opened if none is, connected to the bus: `controller`. nullptr, with a test
    // failure, when the port does not open.
    Window2* connectController();
    // A fresh bus in the old one's place in the port list. Whatever held the old one's port is closed first.
    void replaceBus();

    // For tests that show that nothing happened: sends one noise byte down the line and waits until the
    // Packet Controller has received it and its reply timer has looked at it. The line keeps its order,
    // so whatever the bus sent before, a reply included, has been handled by then.
    bool drainLine();
    // For tests that show that nothing was sent: the Packet Controller sends one packet of its own, torque
    // off for servo 1, and the bus's log up to it is returned without it. The line keeps its order, so
    // whatever the program sent before the probe is in the list.
    QList<QByteArray> packetsUpToProbe();

    std::unique_ptr<VirtualServoBus> bus;
    Window2* controller = nullptr;

private:
    Start mStart;
};

}  // namespace testsupport
