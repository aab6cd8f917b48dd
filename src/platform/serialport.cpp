#include "platform/serialport.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {

// Slack on top of the bytes' own time on the line: driver latency and scheduling.
constexpr qint64 kXmitMarginMs = 100;
// Start bit, 8 data bits, stop bit.
constexpr qint64 kBitsPerByte = 10;
// Asking the driver is one cheap call; a millisecond keeps the return close to the last byte's
// departure without spinning.
constexpr qint64 kQueuePollMs = 1;
// Far beyond anything a caller writes between two waits, and small enough that its time on the line
// stays well inside 64 bits at any rate.
constexpr qint64 kMaxUnwaited = qint64(1) << 40;

// Whole milliseconds, rounded up, that `count` bytes take on the line at `baud` bit/s.
qint64 LineMs(qint64 count, qint32 baud) { return (count * kBitsPerByte * 1000 + baud - 1) / baud; }

bool IsLossError(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

}  // namespace

std::optional<qint64> SystemLineDriver::OutputQueued(PortHandle handle) {
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    int queued = 0;
    if (handle < 0 || ::ioctl(handle, TIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
    return queued;
#else
    Q_UNUSED(handle);
    return std::nullopt;
#endif
}

qint64 SystemLineDriver::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemLineDriver::SleepMs(qint64 ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SerialPort::SerialPort(QObject* parent)
    : QObject(parent), mPort(new QSerialPort(this)), mDriver(std::make_unique<SystemLineDriver>()) {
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
    mUnwaited = 0;
    if (!mPort->isOpen()) return;
    OwnAction guard(mOwnActions);
    mPort->close();
}

bool SerialPort::IsOpen() const { return mPort->isOpen(); }

void SerialPort::Write(const QByteArray& bytes) {
    if (!mPort->isOpen() || bytes.isEmpty()) return;
    const qint64 written = mPort->write(bytes);
    if (written > 0) mUnwaited = written >= kMaxUnwaited - mUnwaited ? kMaxUnwaited : mUnwaited + written;
}

void SerialPort::XmitWait() {
    const qint64 count = std::exchange(mUnwaited, 0);
    if (!mPort->isOpen() || mBaud <= 0 || count <= 0) return;
    const qint64 lineEnd = mDriver->NowMs() + LineMs(count, mBaud);
    const qint64 deadline = lineEnd + kXmitMarginMs;

    // Qt holds the bytes until it hands them to the driver.
    while (mPort->isOpen() && mPort->bytesToWrite() > 0) {
        const qint64 remaining = deadline - mDriver->NowMs();
        if (remaining <= 0) break;
        const int timeout = int(std::min<qint64>(remaining, std::numeric_limits<int>::max()));
        if (!mPort->waitForBytesWritten(timeout)) break;
    }

    // The driver then sends them at the line rate; tcdrain would wait for that without a deadline.
    while (mPort->isOpen()) {
        const std::optional<qint64> queued = mDriver->OutputQueued(mPort->handle());
        const qint64 now = mDriver->NowMs();
        if (!queued) {
            // Blind: the bytes have left once their time on the line has passed.
            if (now < lineEnd) mDriver->SleepMs(lineEnd - now);
            return;
        }
        if (*queued <= 0 || now >= deadline) return;
        mDriver->SleepMs(std::min(kQueuePollMs, deadline - now));
    }
}

void SerialPort::SetLineDriver(std::unique_ptr<LineDriver> driver) {
    mDriver = driver ? std::move(driver) : std::make_unique<SystemLineDriver>();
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
