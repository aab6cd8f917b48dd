#pragma once

// The list of serial ports the user can choose from. Tests replace the system catalog with their own,
// since pseudo-terminals are not listed by the system but open fine by path.

#include <QList>
#include <QString>

namespace platform {

struct PortInfo {
    QString name;      // shown to the user
    QString location;  // what SerialPort::Open takes
    bool operator==(const PortInfo&) const = default;
};

class PortCatalog {
public:
    virtual ~PortCatalog() = default;
    virtual QList<PortInfo> Ports() const = 0;
};

class SystemPortCatalog : public PortCatalog {
public:
    QList<PortInfo> Ports() const override;
};

}  // namespace platform
