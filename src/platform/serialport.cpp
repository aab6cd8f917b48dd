#include "platform/serialport.hpp"

#include <QDeadlineTimer>

namespace platform {

namespace {

// Slack on top of the bytes' own time on the line: driver latency and scheduling.
constexpr qint64 kXmitMarginMs = 100;
// Start bit, 8 data bits, stop bit.
constexpr qint64 kBitsPerByte = 10;

bool IsLossError(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

}  // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent), mPort(new QSerialPort(this)) {
    connect(mPort, &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(mPort, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort() {
    // The port's own close can report errors of a dead device; nobody is left to hear them.
    disconnect(mPort, nullptr, this, nullptr);
    Close();
}

bool SerialPort::Open(const QString& location, qint32 baud) {
    Close();
    mReceived.clear();
    ++mFlushCount;
    if (location.isEmpty() || baud <= 0) return false;

    OwnAction guard(mOwnActions);
    mPort->setPortName(location);
    mPort->setBaudRate(baud);
    mPort->setDataBits(QSerialPort::Data8);
    mPort->setParity(QSerialPort::NoParity);
    mPort->setStopBits(QSerialPort::OneStop);
    mPort->setFlowControl(QSerialPort::NoFlowControl);
    if (!mPort->open(QIODevice::ReadWrite)) return false;
    // Pseudo-terminals and some adapters have no modem lines; the port works all the same.
    mPort->setDataTerminalReady(false);
    // Whatever the driver held from before the open does not answer anything we sent.
    mPort->clear(QSerialPort::Input);
    mBaud = baud;
    return true;
}

void SerialPort::Close() {
    mLossPending = false;
    if (!mPort->isOpen()) return;
    OwnAction guard(mOwnActions);
    mPort->close();
}

bool SerialPort::IsOpen() const { return mPort->isOpen(); }

void SerialPort::Write(const QByteArray& bytes) {
    if (!mPort->isOpen() || bytes.isEmpty()) return;
    mPort->write(bytes);
}

void SerialPort::XmitWait() {
    if (!mPort->isOpen() || mBaud <= 0) return;
    const qint64 pending = mPort->bytesToWrite();
    if (pending <= 0) return;
    const qint64 lineMs = (pending * kBitsPerByte * 1000 + mBaud - 1) / mBaud;
    const QDeadlineTimer deadline(lineMs + kXmitMarginMs, Qt::PreciseTimer);
    while (mPort->isOpen() && mPort->bytesToWrite() > 0 && !deadline.hasExpired()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) break;
        if (!mPort->waitForBytesWritten(static_cast<int>(remaining))) break;
    }
}

void SerialPort::Flush() {
    mReceived.clear();
    ++mFlushCount;
    if (mPort->isOpen()) mPort->clear(QSerialPort::Input);
}

QByteArray SerialPort::LookAhead() const { return mReceived; }

void SerialPort::Consume(qsizetype count) {
    if (count <= 0) return;
    mReceived.remove(0, qMin(count, mReceived.size()));
}

void SerialPort::onReadyRead() {
    const QByteArray bytes = mPort->readAll();
    if (bytes.isEmpty()) return;
    mReceived.append(bytes);
    if (mReceived.size() > kMaxBuffered) mReceived.remove(0, mReceived.size() - kMaxBuffered);
    emit DataAvailable();
}

void SerialPort::onError(QSerialPort::SerialPortError error) {
    if (mOwnActions > 0 || mLossPending || !mPort->isOpen() || !IsLossError(error)) return;
    // Closing from inside the port's own notification would delete the notifier that is calling us;
    // a queued close runs right after and stops a hung-up descriptor from firing again.
    mLossPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!mLossPending) return;
            Close();
            emit Lost();
        },
        Qt::QueuedConnection);
}

}  // namespace platform
