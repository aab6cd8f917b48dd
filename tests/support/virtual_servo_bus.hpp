#pragma once

// A servo bus on a pseudo-terminal pair for end-to-end tests. The program opens PortPath() (the slave
// side) like any serial port; on the master side simulated servos frame the command packets, apply
// memory writes and answer memory requests as real ones do. Everything runs on the event loop of the
// test thread, so a test drives it by processing events (WaitForPackets, testsupport::WaitFor).

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace testsupport {

// Packet bytes written as numbers: Bytes({0xFA, 0xAF, ...}).
inline QByteArray Bytes(std::initializer_list<quint8> values) {
    QByteArray bytes;
    for (quint8 v : values) bytes.append(char(v));
    return bytes;
}

// Packets as spaced upper-case hex, one text each, so that a failed comparison shows the bytes.
std::vector<std::string> SpacedHex(const QList<QByteArray>& packets);

// A reply as a servo sends it: FD DF, ID, Flag, Address, Length (the size of the data), Count, the data
// and the Sum, the XOR of the bytes from the ID to the last data byte.
QByteArray ReplyPacket(quint8 id, quint8 flag, quint8 address, const QByteArray& data, quint8 count = 1);
// The packet with its last byte replaced by the XOR of the bytes from the ID to the one before it.
QByteArray WithSum(QByteArray packet);

// One servo: a 60-byte memory map, ROM at 0-29 and RAM at 30-59, plus the ROM as saved.
class VirtualServo {
public:
    static constexpr int kMemorySize = 60;
    static constexpr int kRomSize = 30;

    explicit VirtualServo(quint8 id);

    // The ID it answers to: address 4, from the moment it is written. The change lasts past a restart
    // only once it has been written to ROM, as the new ID.
    quint8 id() const { return mId; }
    QByteArray memory() const { return mMemory; }
    QByteArray savedRom() const { return mSavedRom; }
    // Fixture values, as if the servo had been set up so before the test: ROM addresses are also
    // saved, so a restart keeps them, the ID included. Bytes past address 59 are dropped.
    void setMemory(int address, const QByteArray& bytes);
    // 0 outside the map.
    quint8 at(int address) const;
    // Little-endian signed word at address and address + 1.
    qint16 word(int address) const;

private:
    friend class VirtualServoBus;
    void write(int address, const QByteArray& bytes);
    void writeRom();
    void restart();
    void factoryReset();

    quint8 mId;
    QByteArray mMemory;
    QByteArray mSavedRom;
    QByteArray mDefaults;
};

class VirtualServoBus : public QObject {
    Q_OBJECT
public:
    // Opens the pair; a test failure is recorded when it cannot.
    VirtualServoBus();
    ~VirtualServoBus() override;

    QString PortPath() const { return mPath; }

    // A servo with plausible defaults (address 4 holds the ID). Several may share an ID, as on a
    // miswired bus: each answers.
    VirtualServo& AddServo(quint8 id);
    // The first servo answering to id, nullptr if none.
    VirtualServo* Servo(quint8 id);

    struct Packet {
        qint64 msecs;  // since the bus was created
        QByteArray bytes;
    };
    // Every command packet received, whole from FA AF to Sum, wrong sums included.
    QList<Packet> Log() const { return mLog; }
    QList<QByteArray> Packets() const;
    // Every byte received, as received.
    QByteArray Raw() const { return mRaw; }
    void ClearLog();
    // Waits until the log holds at least count packets; false on time-out.
    bool WaitForPackets(int count, int timeoutMs = 5000);

    // The line as the program's port set it up, read from the terminal. baud is 0 for a rate that has no
    // standard termios code; flowControl is true if hardware or XON/XOFF flow control is on.
    struct LineSettings {
        qint32 baud = 0;
        int dataBits = 0;
        bool parity = false;
        bool twoStopBits = false;
        bool flowControl = false;
    };
    LineSettings Line() const;

    // Faults. Those named "Next" apply to the next reply only.
    void SplitNextReply(int firstPartBytes, int delayMs);
    void DelayReplies(int ms);  // every reply, until set to 0
    void CorruptNextReply();    // a flipped data byte (the Sum when there is no data)
    void NoiseBeforeNextReply(const QByteArray& noise);
    // Count 00 in the next reply's header, its Sum made to hold again over the changed bytes.
    void ZeroCountNextReply();
    // Random bytes at about `baud`'s line rate in chunks every 2 to 5 ms between the replies, until
    // stopped: never FD, but for a reply header now and then, some announcing a short frame and some more
    // than a reply can hold. The same seed gives the same bytes.
    void StartNoiseFlood(quint32 seed, qint32 baud = 115200);
    void StopNoiseFlood();
    // Noise bytes sent since the bus was created.
    qint64 NoiseSent() const { return mNoiseSent; }
    void SetSilent(bool silent);  // no replies at all; writes are still applied
    // Replies on their way: while held, each reply waits in turn, until released one at a time, or all
    // at once when the hold is lifted. A test decides so exactly which replies share a scan.
    void HoldReplies(bool held);
    // Sends the reply that has waited longest; false when none waits.
    bool ReleaseHeldReply();
    // Stops draining the line: what the program writes piles up until the pty is full, as with a stalled
    // device. Undone with false, which reads everything that waited.
    void SetStalled(bool stalled);
    // Writes raw bytes to the line now.
    void Send(const QByteArray& raw);
    // Closes the master side: the program's port sees a hang-up. The bus is dead afterwards.
    void HangUp();

private:
    void onReadable();
    void onWritable();
    void frame();
    void handle(const QByteArray& packet);
    void answer(const VirtualServo& servo, int address, int length);
    void transmit(const QByteArray& bytes);
    void floodStep();
    void closeAll();

    int mMaster = -1;
    int mSlave = -1;  // held open so the master never sees a hang-up while the program's port is closed
    QString mPath;
    QSocketNotifier* mReadNotifier = nullptr;
    QSocketNotifier* mWriteNotifier = nullptr;
    QByteArray mOutgoing;
    bool mStalled = false;

    std::vector<std::unique_ptr<VirtualServo>> mServos;
    QElapsedTimer mClock;
    qint64 mLastByteMs = 0;
    QByteArray mFraming;
    QList<Packet> mLog;
    QByteArray mRaw;

    int mSplitAt = -1;
    int mSplitDelayMs = 0;
    int mDelayMs = 0;
    bool mCorruptNext = false;
    QByteArray mNoise;
    bool mZeroCountNext = false;
    bool mSilent = false;
    bool mHoldReplies = false;
    QList<std::function<void()>> mHeldReplies;

    QTimer* mFloodTimer = nullptr;
    QRandomGenerator mFloodRandom;
    double mFloodBytesPerMs = 0;
    double mFloodDue = 0;  // bytes owed to the line rate, a fraction carried over
    qint64 mFloodLastMs = 0;
    qint64 mNoiseSent = 0;
};

}  // namespace testsupport
