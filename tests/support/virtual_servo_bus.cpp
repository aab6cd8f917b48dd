#include "support/virtual_servo_bus.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "support/wait.hpp"

namespace testsupport {

namespace {

constexpr quint8 kCommandHeader[] = {0xFA, 0xAF};
constexpr quint8 kReplyHeader[] = {0xFD, 0xDF};
// About one reply header in so many bytes of a noise flood.
constexpr quint32 kFloodBytesPerHeader = 1000;
// FA AF ID Flag Address Length Count
constexpr int kHeaderSize = 7;
constexpr int kIdAddress = 4;
// A frame left incomplete for this long is dropped, as a servo's receive time-out would.
constexpr qint64 kFrameGapMs = 50;

struct Block {
    int start;
    int size;
};

// The memory block each return flag asks for.
bool BlockOfFlag(quint8 flag, Block* block) {
    switch (flag) {
        case 0x03:
            *block = {0, 30};
            return true;
        case 0x05:
            *block = {30, 30};
            return true;
        case 0x07:
            *block = {20, 10};
            return true;
        case 0x09:
            *block = {42, 18};
            return true;
        case 0x0B:
            *block = {30, 12};
            return true;
        default:
            return false;
    }
}

// XOR of every byte from the ID to the one before the Sum: the servos' own rule, written apart from the
// program's so that the bus checks the program rather than agreeing with it.
quint8 Checksum(const QByteArray& packet) {
    quint8 sum = 0;
    for (qsizetype i = 2; i + 1 < packet.size(); ++i) sum ^= quint8(packet[i]);
    return sum;
}

void PutWord(QByteArray& memory, int address, qint16 value) {
    memory[address] = char(quint16(value) & 0xFF);
    memory[address + 1] = char(quint16(value) >> 8);
}

QByteArray DefaultMemory(quint8 id) {
    QByteArray m(VirtualServo::kMemorySize, '\0');
    m[0] = char(0x0C);  // model number, low byte
    m[2] = char(0x12);  // firmware version
    m[kIdAddress] = char(id);
    m[6] = char(7);         // 115200 bit/s
    PutWord(m, 8, 1500);    // CW angle limit, tenths of a degree
    PutWord(m, 10, -1500);  // CCW angle limit
    PutWord(m, 14, 80);     // temperature limit, degrees C
    m[23] = char(250);      // warm-up time, hundredths of a second
    m[24] = char(2);        // compliance margins, tenths of a degree
    m[25] = char(2);
    m[26] = char(8);  // compliance slopes, degrees
    m[27] = char(8);
    PutWord(m, 28, 1000);  // punch, hundredths of a percent
    m[35] = char(100);     // maximum torque, percent
    PutWord(m, 50, 30);    // present temperature
    PutWord(m, 52, 740);   // present voltage, hundredths of a volt
    return m;
}

// Qt locks a serial port with a lock file named after the device. Were a pty number free again as soon
// as a bus closes, another bus (here or in a parallel test process) could get it while a port that used
// it still holds that lock, and its Open would fail. Holding the slave side until the process ends keeps
// the number taken; a hang-up comes from the master side and is not held back by it.
void Retire(int slave) {
    static std::vector<int> retired;
    retired.push_back(slave);
}

}  // namespace

VirtualServo::VirtualServo(quint8 id)
    : mId(id), mMemory(DefaultMemory(id)), mSavedRom(mMemory.left(kRomSize)), mDefaults(mMemory) {}

QByteArray ReplyPacket(quint8 id, quint8 flag, quint8 address, const QByteArray& data, quint8 count) {
    QByteArray reply(reinterpret_cast<const char*>(kReplyHeader), 2);
    reply.append(char(id))
        .append(char(flag))
        .append(char(address))
        .append(char(data.size()))
        .append(char(count));
    reply.append(data);
    reply.append('\0');
    return WithSum(reply);
}

std::vector<std::string> SpacedHex(const QList<QByteArray>& packets) {
    std::vector<std::string> texts;
    for (const QByteArray& packet : packets) texts.push_back(packet.toHex(' ').toUpper().toStdString());
    return texts;
}

QByteArray WithSum(QByteArray packet) {
    if (!packet.isEmpty()) packet.back() = char(Checksum(packet));
    return packet;
}

void VirtualServo::setMemory(int address, const QByteArray& bytes) {
    write(address, bytes);
    mSavedRom = mMemory.left(kRomSize);
}

quint8 VirtualServo::at(int address) const {
    return address >= 0 && address < kMemorySize ? quint8(mMemory[address]) : 0;
}

qint16 VirtualServo::word(int address) const { return qint16(quint16(at(address) | (at(address + 1) << 8))); }

void VirtualServo::write(int address, const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const qsizetype at = address + i;
        if (at >= 0 && at < kMemorySize) mMemory[at] = bytes[i];
    }
    mId = quint8(mMemory[kIdAddress]);
}

void VirtualServo::writeRom() { mSavedRom = mMemory.left(kRomSize); }

void VirtualServo::restart() {
    mMemory = mSavedRom + mDefaults.mid(kRomSize);
    mId = quint8(mMemory[kIdAddress]);
}

void VirtualServo::factoryReset() {
    mMemory = mDefaults;
    mSavedRom = mDefaults.left(kRomSize);
    mId = quint8(mDefaults[kIdAddress]);
}

VirtualServoBus::VirtualServoBus() {
    mClock.start();
    if (::openpty(&mMaster, &mSlave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
        mMaster = mSlave = -1;
        return;
    }
    // Raw on both sides: no echo, no line editing, no CR/LF translation of packet bytes.
    for (int fd : {mMaster, mSlave}) {
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::fcntl(mMaster, F_SETFL, ::fcntl(mMaster, F_GETFL) | O_NONBLOCK);
    mPath = QString::fromLocal8Bit(::ptsname(mMaster));

    mReadNotifier = new QSocketNotifier(mMaster, QSocketNotifier::Read, this);
    connect(mReadNotifier, &QSocketNotifier::activated, this, &VirtualServoBus::onReadable);
    mWriteNotifier = new QSocketNotifier(mMaster, QSocketNotifier::Write, this);
    mWriteNotifier->setEnabled(false);
    connect(mWriteNotifier, &QSocketNotifier::activated, this, &VirtualServoBus::onWritable);
}

VirtualServoBus::~VirtualServoBus() { closeAll(); }

VirtualServo& VirtualServoBus::AddServo(quint8 id) {
    mServos.push_back(std::make_unique<VirtualServo>(id));
    return *mServos.back();
}

VirtualServo* VirtualServoBus::Servo(quint8 id) {
    for (auto& servo : mServos) {
        if (servo->id() == id) return servo.get();
    }
    return nullptr;
}

QList<QByteArray> VirtualServoBus::Packets() const {
    QList<QByteArray> packets;
    for (const Packet& packet : mLog) packets.append(packet.bytes);
    return packets;
}

void VirtualServoBus::ClearLog() {
    mLog.clear();
    mRaw.clear();
}

bool VirtualServoBus::WaitForPackets(int count, int timeoutMs) {
    return WaitFor([&] { return mLog.size() >= count; }, timeoutMs);
}

VirtualServoBus::LineSettings VirtualServoBus::Line() const {
    LineSettings line;
    termios tio{};
    if (mSlave < 0 || ::tcgetattr(mSlave, &tio) != 0) return line;
    static constexpr struct {
        speed_t code;
        qint32 baud;
    } kRates[] = {{B1200, 1200},       {B2400, 2400},       {B4800, 4800},       {B9600, 9600},
                  {B19200, 19200},     {B38400, 38400},     {B57600, 57600},     {B115200, 115200},
                  {B230400, 230400},   {B460800, 460800},   {B500000, 500000},   {B921600, 921600},
                  {B1000000, 1000000}, {B2000000, 2000000}, {B3000000, 3000000}, {B4000000, 4000000}};
    for (const auto& rate : kRates) {
        if (::cfgetospeed(&tio) == rate.code) line.baud = rate.baud;
    }
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            line.dataBits = 5;
            break;
        case CS6:
            line.dataBits = 6;
            break;
        case CS7:
            line.dataBits = 7;
            break;
        default:
            line.dataBits = 8;
            break;
    }
    line.parity = (tio.c_cflag & PARENB) != 0;
    line.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    line.flowControl = (tio.c_cflag & CRTSCTS) != 0 || (tio.c_iflag & (IXON | IXOFF)) != 0;
    return line;
}

void VirtualServoBus::SplitNextReply(int firstPartBytes, int delayMs) {
    mSplitAt = qMax(0, firstPartBytes);
    mSplitDelayMs = qMax(0, delayMs);
}

void VirtualServoBus::DelayReplies(int ms) { mDelayMs = qMax(0, ms); }

void VirtualServoBus::CorruptNextReply() { mCorruptNext = true; }

void VirtualServoBus::NoiseBeforeNextReply(const QByteArray& noise) { mNoise = noise; }

void VirtualServoBus::ZeroCountNextReply() { mZeroCountNext = true; }

void VirtualServoBus::StartNoiseFlood(quint32 seed, qint32 baud) {
    mFloodRandom.seed(seed);
    mFloodBytesPerMs = qMax(1, baud) / 10.0 / 1000.0;  // start bit, 8 data bits, stop bit
    mFloodDue = 0;
    mFloodLastMs = mClock.elapsed();
    if (!mFloodTimer) {
        mFloodTimer = new QTimer(this);
        mFloodTimer->setSingleShot(true);
        mFloodTimer->setTimerType(Qt::PreciseTimer);
        connect(mFloodTimer, &QTimer::timeout, this, &VirtualServoBus::floodStep);
    }
    mFloodTimer->start(2);
}

void VirtualServoBus::StopNoiseFlood() {
    if (mFloodTimer) mFloodTimer->stop();
}

void VirtualServoBus::floodStep() {
    const qint64 now = mClock.elapsed();
    mFloodDue += double(now - mFloodLastMs) * mFloodBytesPerMs;
    mFloodLastMs = now;
    QByteArray noise;
    while (mFloodDue >= 1) {
        // Now and then a reply header, as a baud mismatch makes of a servo's answers: one that announces
        // a short frame, which the noise behind it completes, or one that announces more than a reply
        // can hold. The noise bytes themselves are never FD, so these are its only headers.
        if (mFloodRandom.bounded(kFloodBytesPerHeader) == 0) {
            const bool plausible = mFloodRandom.bounded(2) == 0;
            QByteArray header(reinterpret_cast<const char*>(kReplyHeader), 2);
            for (int i = 0; i < 3; ++i) header.append(char(mFloodRandom.bounded(256)));
            header.append(char(plausible ? mFloodRandom.bounded(6) : 0x80 + mFloodRandom.bounded(0x80)));
            header.append(char(plausible ? mFloodRandom.bounded(4) : 2 + mFloodRandom.bounded(0xFE)));
            noise.append(header);
            mFloodDue -= header.size();
            continue;
        }
        const quint32 value = mFloodRandom.bounded(255u);
        noise.append(char(value >= kReplyHeader[0] ? value + 1 : value));
        mFloodDue -= 1;
    }
    mNoiseSent += noise.size();
    Send(noise);
    mFloodTimer->start(int(mFloodRandom.bounded(2, 6)));
}

void VirtualServoBus::SetSilent(bool silent) { mSilent = silent; }

void VirtualServoBus::HoldReplies(bool held) {
    mHoldReplies = held;
    if (held) return;
    while (ReleaseHeldReply()) {
    }
}

bool VirtualServoBus::ReleaseHeldReply() {
    if (mHeldReplies.isEmpty()) return false;
    mHeldReplies.takeFirst()();
    return true;
}

void VirtualServoBus::SetStalled(bool stalled) {
    mStalled = stalled;
    if (!mReadNotifier) return;
    mReadNotifier->setEnabled(!stalled);
    if (!stalled) onReadable();
}

void VirtualServoBus::Send(const QByteArray& raw) {
    mOutgoing.append(raw);
    onWritable();
}

void VirtualServoBus::HangUp() { closeAll(); }

void VirtualServoBus::closeAll() {
    StopNoiseFlood();
    // Notifiers go before their descriptor closes.
    delete mReadNotifier;
    mReadNotifier = nullptr;
    delete mWriteNotifier;
    mWriteNotifier = nullptr;
    if (mMaster >= 0) ::close(mMaster);
    if (mSlave >= 0) Retire(mSlave);
    mMaster = mSlave = -1;
    mOutgoing.clear();
}

void VirtualServoBus::onReadable() {
    if (mMaster < 0 || mStalled) return;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(mMaster, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) mReadNotifier->setEnabled(false);  // never spin on a dead line
        break;
    }
    if (bytes.isEmpty()) return;

    const qint64 now = mClock.elapsed();
    if (!mFraming.isEmpty() && now - mLastByteMs > kFrameGapMs) mFraming.remove(0, 2);
    mLastByteMs = now;
    mRaw.append(bytes);
    mFraming.append(bytes);
    frame();
}

void VirtualServoBus::onWritable() {
    while (mMaster >= 0 && !mOutgoing.isEmpty()) {
        const ssize_t n = ::write(mMaster, mOutgoing.constData(), size_t(mOutgoing.size()));
        if (n > 0) {
            mOutgoing.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN) mOutgoing.clear();
            break;
        }
    }
    if (mWriteNotifier) mWriteNotifier->setEnabled(!mOutgoing.isEmpty());
}

void VirtualServoBus::frame() {
    const QByteArray header(reinterpret_cast<const char*>(kCommandHeader), 2);
    for (;;) {
        const qsizetype start = mFraming.indexOf(header);
        if (start < 0) {
            // Keep a lone FA: its AF may be on the way.
            const bool keepLast = !mFraming.isEmpty() && quint8(mFraming.back()) == kCommandHeader[0];
            mFraming = keepLast ? mFraming.right(1) : QByteArray();
            return;
        }
        mFraming.remove(0, start);
        if (mFraming.size() < kHeaderSize) return;
        const qsizetype total = kHeaderSize + qsizetype(quint8(mFraming[5])) * quint8(mFraming[6]) + 1;
        if (mFraming.size() < total) return;
        const QByteArray packet = mFraming.left(total);
        mFraming.remove(0, total);
        mLog.append({mLastByteMs, packet});
        // A servo drops a packet whose Sum is wrong.
        if (Checksum(packet) == quint8(packet.back())) handle(packet);
    }
}

void VirtualServoBus::handle(const QByteArray& packet) {
    const quint8 id = quint8(packet[2]);
    const quint8 flag = quint8(packet[3]);
    const int address = quint8(packet[4]);
    const int length = quint8(packet[5]);
    const int count = quint8(packet[6]);
    const QByteArray data = packet.mid(kHeaderSize, qsizetype(length) * count);

    if (flag == 0x00 && id == 0x00) {
        // Long packet: each block is the target ID and Length - 1 data bytes.
        for (int b = 0; length > 0 && b < count; ++b) {
            const QByteArray block = data.mid(qsizetype(b) * length, length);
            for (auto& servo : mServos) {
                if (servo->id() == quint8(block[0])) servo->write(address, block.mid(1));
            }
        }
        return;
    }

    // Collected first: a restart may change the IDs being compared.
    std::vector<VirtualServo*> addressed;
    for (auto& servo : mServos) {
        if (servo->id() == id) addressed.push_back(servo.get());
    }
    Block block{};
    for (VirtualServo* servo : addressed) {
        switch (flag) {
            case 0x00:
                if (count == 1) servo->write(address, data);
                break;
            case 0x0F:
                answer(*servo, address, length);
                break;
            case 0x10:
                servo->factoryReset();
                break;
            case 0x20:
                servo->restart();
                break;
            case 0x40:
                servo->writeRom();
                break;
            case 0x60:
                servo->writeRom();
                servo->restart();
                break;
            default:
                if (BlockOfFlag(flag, &block)) answer(*servo, block.start, block.size);
                break;
        }
    }
}

void VirtualServoBus::answer(const VirtualServo& servo, int address, int length) {
    if (mSilent) return;
    const QByteArray data = servo.mMemory.mid(address, length);
    QByteArray reply = ReplyPacket(servo.id(), 0, quint8(address), data, mZeroCountNext ? 0 : 1);
    mZeroCountNext = false;
    if (mCorruptNext) {
        const qsizetype at = data.isEmpty() ? reply.size() - 1 : kHeaderSize;
        reply[at] = char(quint8(reply[at]) ^ 0xFF);
        mCorruptNext = false;
    }
    reply.prepend(mNoise);
    mNoise.clear();

    QByteArray first = reply;
    QByteArray second;
    const int splitDelay = mSplitDelayMs;
    if (mSplitAt >= 0) {
        first = reply.left(mSplitAt);
        second = reply.mid(mSplitAt);
        mSplitAt = -1;
    }
    auto send = [this, first, second, splitDelay] {
        Send(first);
        if (!second.isEmpty()) {
            QTimer::singleShot(splitDelay, Qt::PreciseTimer, this, [this, second] { Send(second); });
        }
    };
    if (mHoldReplies) {
        mHeldReplies.append(send);
    } else if (mDelayMs > 0) {
        QTimer::singleShot(mDelayMs, Qt::PreciseTimer, this, send);
    } else {
        send();
    }
}

}  // namespace testsupport
