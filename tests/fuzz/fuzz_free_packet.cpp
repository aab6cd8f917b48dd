// Any text typed into the servo ID box or the free-packet field, in either encoding a paste may bring,
// must give a defined packet or none, and the checksum functions must take whatever comes out.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "controller/packet.hpp"
#include "fuzz_support.hpp"

namespace {

using fuzzsupport::check;

void exercise(const QString& text) {
    const controller::ServoSelection selection = controller::ParseServoIds(text);
    check(selection.ids.has_value() == text.contains(u' '));
    check(selection.ids ? selection.sid == 0 : selection.sid >= 1);
    if (selection.ids) {
        controller::TorquePacket(selection.sid, *selection.ids, 1);
        controller::PositionPacket(selection.sid, *selection.ids, 240);
    }

    for (qint32 sid : {0, 1, 255, 256, -1, selection.sid}) {
        const std::optional<QByteArray> packet = controller::FreePacket(text, sid);
        if (!packet) continue;
        const QByteArray wire = controller::WithCheckSum(*packet);
        check(wire.size() == (packet->size() <= 2 ? packet->size() + 1 : packet->size()));
        if (wire.size() >= 3) check(controller::IsCheckSumOK(wire));
        controller::IsCheckSumOK(*packet);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::forEachDecoding(data, size, exercise);
    controller::IsCheckSumOK(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
