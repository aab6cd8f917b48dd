/*
 * Lists the system's serial ports through Qt's enumeration, each as its display name and system
 * location.
 */
#include "platform/portcatalog.hpp"

#include <QSerialPortInfo>

namespace platform {

QList<PortInfo> SystemPortCatalog::Ports() const {
    QList<PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.portName(), info.systemLocation()});
    }
    return ports;
}

}  // namespace platform
