#pragma once

// The servo memory map as the Return window shows it, as data, and one decoder over it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace viewer {

enum class LabelArray { ROM, RAM30, RAM42 };

struct LabelText {
    LabelArray array;
    int index;
    QString text;
    bool operator==(const LabelText&) const = default;
};

// A block of the memory map that a return flag asks for, as its reply's Address and Length name it.
struct MemoryBlock {
    qint32 flag;
    qint32 address;
    qint32 length;
};

// The block of a return flag (3, 5, 7, 9, 11); nothing for any other value.
std::optional<MemoryBlock> BlockOfFlag(qint32 flag);
// The block a reply with that Address and Length holds; nothing when it holds no whole block.
std::optional<MemoryBlock> BlockAt(qint32 address, qint32 length);

// The value-label texts one reply gives under the pending return flag (3, 5, 7, 9, 11; any other value
// decodes the one field that starts at `address`), in the order they are written. A field whose bytes
// are not all in the reply's data is left out.
QList<LabelText> DecodeReply(qint32 flag, const QByteArray& packet, qint32 address);

// The present position of a flag-9 reply in whole degrees, rounded down; nothing when the reply does not
// hold both of its bytes.
std::optional<qint32> ReadBackAngle(const QByteArray& packet);

// The line speeds of the servo baud codes 0 to 9, in bit/s: the code is the index.
inline constexpr std::array<qint32, 10> kServoBaudRates = {9600,  14400, 19200,  28800,  38400,
                                                           57600, 76800, 115200, 153600, 230400};

QString BaudRateText(qint32 code);
QString ReturnDelayText(qint32 value);
QString ReverseText(qint32 value);
QString TorqueModeText(qint32 value);
qint16 BytesToInt16(quint8 low, quint8 high);

}  // namespace viewer
