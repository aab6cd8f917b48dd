#pragma once

// A Packet Controller on the virtual servo bus, for tests and benchmarks that need packets on a line.

#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"

class Window2;

namespace testsupport {

// Lists the bus's port, opens the Packet Controller on it and connects without the 1.5 s the connect
// button waits before the window shows the connection (that wait has a test of its own). nullptr, with a
// test failure, when it did not connect.
Window2* ConnectToBus(TestPortCatalog& catalog, const VirtualServoBus& bus);

}  // namespace testsupport
