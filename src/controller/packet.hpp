#pragma once

// Command packets: the checksum, the send path, and the builders behind the Packet Controller's buttons.
// A builder returns the packet under construction (its last byte a placeholder that the send path
// replaces with the Sum), or nothing when the packet would address a servo ID outside 0 to 255: such an
// ID is refused rather than cut to its low byte and sent to some other servo.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <bitset>
#include <optional>

namespace controller {

// The packet as it goes on the wire: bytes 1 to n-1 unchanged, then the XOR of bytes 3 to n-1 in place
// of byte n. A packet of two bytes or fewer is followed by one 00 byte instead.
QByteArray WithCheckSum(const QByteArray& packet);
// Whether the last byte is the XOR of the bytes from the third to the one before the last.
bool IsCheckSumOK(const QByteArray& packet);

// What the servo ID box names. Without a blank: one servo (`sid` at least 1) and `ids` unset, so the
// previous list stays. With blanks: `sid` 0 and `ids` the list, index 0 unused, one entry per
// blank-separated field (an empty field gives 0), each kept as typed.
struct ServoSelection {
    qint32 sid = 1;
    std::optional<QList<qint32>> ids;
};
ServoSelection ParseServoIds(const QString& text);

std::optional<QByteArray> RestartPacket(qint32 sid);
std::optional<QByteArray> InitializePacket(qint32 sid);
std::optional<QByteArray> WriteRomPacket(qint32 sid);
std::optional<QByteArray> ChangeIdPacket(qint32 sid, qint32 newId);
std::optional<QByteArray> ChangeDirPacket(qint32 sid, qint32 direction);
std::optional<QByteArray> ChangeBaudPacket(qint32 sid, quint8 code);
// The servo's code for a line speed: 00 to 09 for 9600 ... 230400 bit/s, 00 for anything else.
quint8 ServoBaudCode(double rate);

// Torque mode (1 on, 0 off) and goal position from the slider value (0 to 280, 140 meaning 0 degrees):
// a short packet to `sid` when it is above 0, else one long packet to the IDs of `ids` from index 1 on.
std::optional<QByteArray> TorquePacket(qint32 sid, const QList<qint32>& ids, qint32 mode);
std::optional<QByteArray> PositionPacket(qint32 sid, const QList<qint32>& ids, qint32 sliderValue);

// The free packet: hex fields separated by blanks, the third field (when above 0) replaced by `sid`, the
// last field a placeholder. Nothing when a field is worth more than FF, or when `sid` would replace the
// third field and does not fit a byte. An empty text gives an empty packet.
std::optional<QByteArray> FreePacket(const QString& text, qint32 sid);

// The return flag of a row of the "Return:" popup (03, 05, 07, 09, 0B for rows 0 to 4), 0 for any other.
qint32 ReturnFlagForRow(int row);
// FA AF, sid, flag, 00, 00, 01 and the placeholder.
std::optional<QByteArray> ReturnRequestPacket(qint32 sid, qint32 flag);

// Long packets of the pose panel and the motion editor address the servo IDs 1 to 24; index ID - 1.
inline constexpr int kLongServos = 24;
// The goal angle in whole degrees of each servo that moves; a servo without one is left out.
using ServoAngles = std::array<std::optional<qint32>, kLongServos>;
// The servos a torque packet switches.
using ServoSet = std::bitset<kLongServos>;

// Goal time in units of 10 ms from a time in ms: the floor of a tenth. A time too long for 16 bits gives
// FF FF, the slowest move, rather than its low 16 bits (655360 ms would become 00 00, the fastest);
// a negative time keeps its low 16 bits (-5 ms gives FF FF).
quint16 GoalTime(double milliseconds);
// Goal position in tenths of a degree, held at the ends of the signed 16-bit range instead of wrapping
// to the other side.
qint16 GoalPosition(qint32 degrees);

// FA AF 00 00 1E 05, Count, then per servo in ascending ID: ID, position, time (low bytes first), and the
// placeholder. Built also with no servo at all, as the motion editor sends such a line.
QByteArray LongMovePacket(const ServoAngles& angles, quint16 goalTime);
// FA AF 00 00 24 02, Count, then per servo in ascending ID: ID and mode, and the placeholder.
QByteArray LongTorquePacket(const ServoSet& servos, quint8 mode);

}  // namespace controller
