/*
 * Points the test port list at the virtual bus alone, opens the Packet Controller and completes
 * its connect at once by stopping the connect timer and running that timer's action directly;
 * mConnected then decides success.
 */
#include "support/bus_connection.hpp"

#include <QTimer>

#include "controller/window2.hpp"

namespace testsupport {

Window2* ConnectToBus(TestPortCatalog& catalog, const VirtualServoBus& bus) {
    catalog.ports = {{"virtual", bus.PortPath()}};
    Window2* controller = Window2::ImplicitInstance();
    controller->DoConnect();
    controller->ConnectedTimer->stop();
    controller->ConnectedTimer_Action();
    if (!controller->mConnected) {
        ADD_FAILURE() << "the Packet Controller did not connect to " << bus.PortPath().toStdString();
        return nullptr;
    }
    return controller;
}

}  // namespace testsupport
