#pragma once

// The one serial line of the program: a thin layer over QSerialPort with the operations the windows use.
// Received bytes are kept in our own buffer so they can be looked at without being consumed; only Flush
// and Consume remove them. Every operation is safe, and silent, while no port is open.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <memory>

#include "platform/line_driver.hpp"

namespace platform {

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Opens the port at `location` (a device path or a port name) at a whole-number baud rate, 8 data
    // bits, no parity, one stop bit, no flow control, DTR off. False when it cannot be opened (no such
    // port, busy, a rate of 0 or below). Opening while a port is open closes that one first.
    bool Open(const QString& location, qint32 baud);
    void Close();
    bool IsOpen() const;

    // Queues the bytes for sending, unchanged and in order.
    void Write(const QByteArray& bytes);
    // Returns once everything written since the previous wait has left the driver, or after those
    // bytes' time on the line at the open rate plus a margin, whichever comes first: a stalled device
    // never freezes the caller. Where the driver cannot tell what it still holds, waits the bytes' time
    // on the line.
    void XmitWait();
    // Discards every received byte not yet consumed, ours and the driver's.
    void Flush();
    // Every received byte not yet consumed, in arrival order; nothing is removed.
    QByteArray LookAhead() const;
    // Removes the first `count` received bytes (all of them when count exceeds what is held).
    void Consume(qsizetype count);
    // Counts the times the received bytes were discarded (Flush, Open): a reader holding bytes it took
    // earlier can tell that they belong to an exchange that has since been abandoned.
    quint64 FlushCount() const { return mFlushCount; }

    // The received buffer never holds more than this; the oldest bytes give way.
    static constexpr qsizetype kMaxBuffered = 1 << 16;

    // Replaces the operating system services XmitWait uses; null restores the system's own.
    void SetLineDriver(std::unique_ptr<LineDriver> driver);

signals:
    // New bytes have arrived.
    void DataAvailable();
    // The device went away (hung up, unplugged); the port has been closed. Raised once per loss.
    void Lost();

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    // Marks the port's errors during our own open and close as ours, not a loss of the device.
    struct OwnAction {
        explicit OwnAction(int& depth) : mDepth(depth) { ++mDepth; }
        ~OwnAction() { --mDepth; }
        OwnAction(const OwnAction&) = delete;
        OwnAction& operator=(const OwnAction&) = delete;
        int& mDepth;
    };

    QSerialPort* mPort;
    std::unique_ptr<LineDriver> mDriver;
    QByteArray mReceived;
    quint64 mFlushCount = 0;
    // Bytes written since the last XmitWait: what that wait waits for.
    qint64 mUnwaited = 0;
    qint32 mBaud = 0;
    int mOwnActions = 0;
    // A loss was seen and the close that reports it is queued.
    bool mLossPending = false;
};

}  // namespace platform
