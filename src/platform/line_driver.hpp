#pragma once

// What the wait after a write asks of the operating system: how much the driver still holds, the time,
// and a pause. A pseudo-terminal always reports an empty queue, so tests install their own driver and
// clock to drive the wait through every path without a device and without real time passing.

#include <QSerialPort>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace platform {

// The operating system's own handle of an open port (QSerialPort keeps the name of its type private).
using PortHandle = decltype(std::declval<const QSerialPort&>().handle());

class LineDriver {
public:
    virtual ~LineDriver() = default;
    // Bytes the driver of the port behind `handle` still has to send; nothing when it cannot tell.
    virtual std::optional<qint64> OutputQueued(PortHandle handle) = 0;
    // Milliseconds on a clock that never goes back.
    virtual qint64 NowMs() = 0;
    virtual void SleepMs(qint64 ms) = 0;
};

class SystemLineDriver : public LineDriver {
public:
    std::optional<qint64> OutputQueued(PortHandle handle) override;
    qint64 NowMs() override;
    void SleepMs(qint64 ms) override;
};

}  // namespace platform
