#include "controller/packet.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/text.hpp"
#include "viewer/memory_map.hpp"

namespace controller {

namespace {

bool fitsByte(qint64 value) { return value >= 0 && value <= 0xFF; }

// XOR of the bytes at the 0-based indexes [from, to).
quint8 xorOf(const QByteArray& bytes, qsizetype from, qsizetype to) {
    quint8 sum = 0;
    for (qsizetype i = from; i < to; ++i) sum ^= static_cast<quint8>(bytes[i]);
    return sum;
}

// Collects the fields of a packet under construction; one value that does not fit a byte spoils the
// whole packet, so nothing is ever cut to its low 8 bits.
class PacketBuilder {
public:
    PacketBuilder() { mBytes.append("\xFA\xAF", 2); }
    PacketBuilder& add(qint64 value) {
        mFits = mFits && fitsByte(value);
        mBytes.append(static_cast<char>(static_cast<quint8>(value & 0xFF)));
        return *this;
    }
    // Low byte first, as every 16-bit value of the servo.
    PacketBuilder& addWord(quint16 value) { return add(value & 0xFF).add(value >> 8); }
    std::optional<QByteArray> finish() {
        if (!mFits) return std::nullopt;
        mBytes.append('\0');  // placeholder for the Sum
        return mBytes;
    }

private:
    QByteArray mBytes;
    bool mFits = true;
};

// Flag 00: the data written from `address` on in the one servo `sid`.
std::optional<QByteArray> shortWrite(qint32 sid, quint8 address, std::initializer_list<qint64> data) {
    PacketBuilder packet;
    packet.add(sid).add(0x00).add(address).add(static_cast<qint64>(data.size())).add(1);
    for (qint64 value : data) packet.add(value);
    return packet.finish();
}

// The same data to one servo (`sid` above 0) or to every ID of `ids` from index 1 on in one long packet.
std::optional<QByteArray> memoryWrite(qint32 sid, const QList<qint32>& ids, quint8 address,
                                      std::initializer_list<qint64> data) {
    if (sid > 0) return shortWrite(sid, address, data);
    const qsizetype count = std::max<qsizetype>(ids.size() - 1, 0);
    if (count > 0xFF) return std::nullopt;  // the Count byte cannot say how many blocks follow
    PacketBuilder packet;
    packet.add(sid).add(0x00).add(address).add(static_cast<qint64>(data.size()) + 1).add(count);
    for (qsizetype i = 1; i <= count; ++i) {
        packet.add(ids[i]);
        for (qint64 value : data) packet.add(value);
    }
    return packet.finish();
}

std::optional<QByteArray> wholeServoCommand(qint32 sid, quint8 flag, quint8 length) {
    return PacketBuilder().add(sid).add(flag).add(0xFF).add(length).add(0).finish();
}

}  // namespace

QByteArray WithCheckSum(const QByteArray& packet) {
    const qsizetype n = packet.size();
    if (n <= 2) return packet + QByteArray(1, '\0');
    QByteArray wire = packet;
    wire[n - 1] = static_cast<char>(xorOf(packet, 2, n - 1));
    return wire;
}

bool IsCheckSumOK(const QByteArray& packet) {
    const qsizetype n = packet.size();
    if (n < 3) return false;
    return static_cast<quint8>(packet[n - 1]) == xorOf(packet, 2, n - 1);
}

ServoSelection ParseServoIds(const QString& text) {
    ServoSelection selection;
    if (platform::InStr(text, u" ") < 1) {
        selection.sid = std::max(platform::ToInt32(platform::Val(text)), 1);
        return selection;
    }
    selection.sid = 0;
    // One split instead of NthField per field keeps a long pasted list linear.
    const QList<QStringView> fields = platform::Fields(text, u' ');
    QList<qint32> ids;
    ids.reserve(fields.size() + 1);
    ids.append(0);
    for (QStringView field : fields) ids.append(platform::ToInt32(platform::Val(field)));
    selection.ids = std::move(ids);
    return selection;
}

std::optional<QByteArray> RestartPacket(qint32 sid) { return wholeServoCommand(sid, 0x20, 0x00); }
std::optional<QByteArray> InitializePacket(qint32 sid) { return wholeServoCommand(sid, 0x10, 0xFF); }
std::optional<QByteArray> WriteRomPacket(qint32 sid) { return wholeServoCommand(sid, 0x40, 0x00); }

std::optional<QByteArray> ChangeIdPacket(qint32 sid, qint32 newId) { return shortWrite(sid, 0x04, {newId}); }
std::optional<QByteArray> ChangeDirPacket(qint32 sid, qint32 direction) {
    return shortWrite(sid, 0x05, {direction});
}
std::optional<QByteArray> ChangeBaudPacket(qint32 sid, quint8 code) { return shortWrite(sid, 0x06, {code}); }

quint8 ServoBaudCode(double rate) {
    const auto& rates = viewer::kServoBaudRates;
    const auto it = std::find_if(rates.begin(), rates.end(), [rate](qint32 r) { return double(r) == rate; });
    return it == rates.end() ? 0 : static_cast<quint8>(it - rates.begin());
}

std::optional<QByteArray> TorquePacket(qint32 sid, const QList<qint32>& ids, qint32 mode) {
    return memoryWrite(sid, ids, 0x24, {mode});
}

std::optional<QByteArray> PositionPacket(qint32 sid, const QList<qint32>& ids, qint32 sliderValue) {
    const qint32 degrees = std::clamp(sliderValue, 0, 280) - 140;
    const auto position = static_cast<quint16>(static_cast<qint16>(degrees * 10));
    return memoryWrite(sid, ids, 0x1E, {position & 0xFF, position >> 8});
}

std::optional<QByteArray> FreePacket(const QString& text, qint32 sid) {
    const QString trimmed = platform::Trim(text);
    const qsizetype n = trimmed.size();
    QByteArray packet;
    int field = 0;
    // A run of spaces separates like one; Trim has left none at either end.
    for (qsizetype begin = 0; begin < n;) {
        qsizetype end = trimmed.indexOf(u' ', begin);
        if (end < 0) end = n;
        ++field;
        QString number = QStringLiteral("&h");
        number.append(QStringView(trimmed).sliced(begin, end - begin));
        const double value = platform::Val(number);
        if (value > 0xFF) return std::nullopt;
        if (field == 3 && value > 0) {
            if (!fitsByte(sid)) return std::nullopt;
            packet.append(static_cast<char>(sid));
        } else {
            packet.append(static_cast<char>(static_cast<quint8>(value)));
        }
        begin = end;
        while (begin < n && trimmed[begin] == u' ') ++begin;
    }
    return packet;
}

qint32 ReturnFlagForRow(int row) {
    static constexpr std::array<qint32, 5> kFlags = {0x03, 0x05, 0x07, 0x09, 0x0B};
    return row >= 0 && row < static_cast<int>(kFlags.size()) ? kFlags[row] : 0;
}

std::optional<QByteArray> ReturnRequestPacket(qint32 sid, qint32 flag) {
    return PacketBuilder().add(sid).add(flag).add(0x00).add(0x00).add(0x01).finish();
}

quint16 GoalTime(double milliseconds) {
    const qint32 units = platform::ToInt32(platform::Floor(milliseconds / 10.0));
    if (units > std::numeric_limits<quint16>::max()) return std::numeric_limits<quint16>::max();
    return static_cast<quint16>(units);
}

qint16 GoalPosition(qint32 degrees) {
    return static_cast<qint16>(std::clamp<qint64>(static_cast<qint64>(degrees) * 10,
                                                  std::numeric_limits<qint16>::min(),
                                                  std::numeric_limits<qint16>::max()));
}

// Every field of the long packets fits its byte by construction, so the builder never refuses them.
QByteArray LongMovePacket(const ServoAngles& angles, quint16 goalTime) {
    PacketBuilder packet;
    packet.add(0x00).add(0x00).add(0x1E).add(0x05);
    packet.add(
        std::count_if(angles.begin(), angles.end(), [](const auto& angle) { return angle.has_value(); }));
    for (int i = 0; i < kLongServos; ++i) {
        if (!angles[i]) continue;
        packet.add(i + 1).addWord(static_cast<quint16>(GoalPosition(*angles[i]))).addWord(goalTime);
    }
    return *packet.finish();
}

QByteArray LongTorquePacket(const ServoSet& servos, quint8 mode) {
    // The Packet Controller's long torque packet, for the IDs of the set.
    QList<qint32> ids{0};
    for (int i = 0; i < kLongServos; ++i) {
        if (servos[i]) ids.append(i + 1);
    }
    return *TorquePacket(0, ids, mode);
}

}  // namespace controller
