#include "support/worst_buffers.hpp"

#include <QRandomGenerator>

#include "controller/reception.hpp"
#include "platform/serialport.hpp"

namespace testsupport {

namespace {

constexpr qsizetype kSize = platform::SerialPort::kMaxBuffered;

QByteArray repeated(const QByteArray& unit) {
    QByteArray bytes;
    while (bytes.size() + unit.size() <= kSize) bytes += unit;
    return bytes;
}

}  // namespace

QList<WorstBuffer> WorstReceivedBuffers() {
    const QByteArray empty = QByteArray::fromHex("FDDF000000000000");  // the smallest reply
    const QByteArray badEmpty = QByteArray::fromHex("FDDF000000000040");
    // Announces 65025 data bytes: never waited for.
    const QByteArray absurdHeader = QByteArray::fromHex("FDDF01050AFFFF");
    // Whole frames with bad Sums reaching as far as a reply may, each with the next ones in its span. The
    // last of them reach beyond the end and hold up what follows them.
    const QByteArray farBadFrame = QByteArray::fromHex("FDDF01050AFF01") + empty;
    const qsizetype farBytes = kSize / farBadFrame.size() * farBadFrame.size();
    QByteArray noise(kSize, '\0');
    QRandomGenerator random(7);
    for (char& c : noise) c = static_cast<char>(random.bounded(256));
    return {
        {"FD DF pairs", repeated(QByteArray::fromHex("FDDF")), 0},
        {"smallest replies", repeated(empty), kSize / empty.size()},
        {"whole frames with bad Sums", repeated(badEmpty), 0},
        {"absurd headers before replies", repeated(absurdHeader + empty),
         kSize / (absurdHeader + empty).size()},
        {"far-reaching bad frames before replies", repeated(farBadFrame),
         (farBytes - controller::kMaxReplyFrame) / farBadFrame.size() + 1},
        {"FD only", repeated(QByteArray::fromHex("FD")), 0},
        {"noise", noise, -1},
    };
}

}  // namespace testsupport
