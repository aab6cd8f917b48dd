// Any script text, typed, pasted or read from a file, must queue only well-formed long packets, stop at
// the first bad command without queueing it, and leave the pose reader with rows or nothing; a pose line
// written from any rows must read back as the same rows.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "controller/packet.hpp"
#include "motion/script.hpp"
#include "pose/pose_rows.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

quint8 byteAt(const QByteArray& bytes, qsizetype index) { return static_cast<quint8>(bytes[index]); }

void checkEntry(const motion::QueueEntry& entry) {
    const QByteArray& packet = entry.packet;
    check(packet.size() >= 8);
    const int count = byteAt(packet, 6);
    check(count <= controller::kLongServos);
    const bool move = entry.command == u"Move";
    check(move || entry.command == u"TorqueON" || entry.command == u"TorqueOFF");
    const int block = move ? 5 : 2;
    check(packet.size() == 8 + block * count);
    check(packet.first(6) == QByteArray(move ? "\xFA\xAF\x00\x00\x1E\x05" : "\xFA\xAF\x00\x00\x24\x02", 6));
    check(move ? entry.period >= 0 : entry.period == 10);
    int previousId = 0;
    for (int k = 0; k < count; ++k) {
        const int id = byteAt(packet, 7 + block * k);
        check(id > previousId && id <= controller::kLongServos);
        previousId = id;
        if (!move) check(byteAt(packet, 8 + block * k) == (entry.command == u"TorqueON" ? 1 : 0));
    }
    check(controller::IsCheckSumOK(controller::WithCheckSum(packet)));
}

void exercise(const QString& text) {
    const QString normal = motion::NormalizeLineEndings(text);
    check(!normal.contains(u'\r'));
    const motion::ParsedScript script = motion::ParseScript(normal);
    qsizetype previousLine = 0;
    for (const motion::QueueEntry& entry : script.entries) {
        check(entry.line > previousLine && entry.length > 0);
        previousLine = entry.line;
        checkEntry(entry);
    }
    if (script.badLine) check(*script.badLine > previousLine);

    pose::ReadPoseLine(text);
}

// Rows from the input's first bytes, the move time from the rest without the characters that would change
// the line's fields.
void roundTrip(const QByteArray& bytes) {
    pose::PoseRows rows;
    for (int i = 0; i < controller::kLongServos && 2 * i + 1 < bytes.size(); ++i) {
        rows[i] = {(byteAt(bytes, 2 * i) & 1) != 0,
                   (byteAt(bytes, 2 * i) >> 1) * 3 % 301 + byteAt(bytes, 2 * i + 1) % 3};
    }
    QString moveTime = QString::fromLatin1(bytes.sliced(std::min<qsizetype>(bytes.size(), 48)));
    moveTime.remove(u',').remove(u'(').remove(u')');
    const std::optional<pose::PoseApply> applied = pose::ReadPoseLine(pose::PoseLine(rows, moveTime));
    check(applied.has_value());
    for (int i = 0; i < controller::kLongServos; ++i) {
        check((*applied)[i].has_value() == rows[i].ticked);
        if (rows[i].ticked) check(*(*applied)[i] == rows[i].value);
    }
}

// Qt's text comparisons are not instrumented, so the fuzzer cannot learn the command names by itself:
// three control bytes stand for them.
QByteArray withCommands(QByteArray bytes) {
    return bytes.replace('\x01', "Move(").replace('\x02', "TorqueON(").replace('\x03', "TorqueOFF(");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Files are read as UTF-8; Latin-1 reaches every code unit below 256 whatever the bytes.
    for (const QString& text :
         {QString::fromUtf8(bytes), QString::fromLatin1(bytes), QString::fromUtf8(withCommands(bytes))}) {
        exercise(text);
    }
    roundTrip(bytes);
    return 0;
}
