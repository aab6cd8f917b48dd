// The virtual servo bus itself, driven through the serial port layer as the program drives it: framing,
// memory writes, memory requests, ID changes through ROM write and restart, and the injected faults.

#include "support/virtual_servo_bus.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>

#include "platform/serialport.hpp"
#include "support/test_app.hpp"

namespace {

using testsupport::Bytes;
using testsupport::VirtualServo;
using testsupport::VirtualServoBus;
using testsupport::WaitFor;
using testsupport::WithSum;

// Each builder makes a packet that starts with FA AF, then the servo ID and a flag byte; the final
// zero byte is where WithSum places the sum. For a Request the flag alone selects the memory
// block, as BlockRequestsReturnTheirBlock shows.
QByteArray Request(quint8 id, quint8 flag) { return WithSum(Bytes({0xFA, 0xAF, id, flag, 0, 0, 1, 0})); }
// Flag 0x0F asks for `length` bytes starting at `address`.
QByteArray ItemRequest(quint8 id, quint8 address, quint8 length) {
    return WithSum(Bytes({0xFA, 0xAF, id, 0x0F, address, length, 0, 0}));
}
QByteArray Command(quint8 id, quint8 flag) { return WithSum(Bytes({0xFA, 0xAF, id, flag, 0xFF, 0, 0, 0})); }
// The sixth byte carries the data length and the seventh a count of 1; the test with a count of 2
// shows the bus ignores such a packet when an ID is given.
QByteArray Write(quint8 id, quint8 address, const QByteArray& data) {
    return WithSum(Bytes({0xFA, 0xAF, id, 0x00, address, quint8(data.size()), 1}) + data + '\0');
}

// Answers item requests at address 4 so that a test can tell "no reply" from "reply not here yet".
constexpr quint8 kProbeId = 99;
// Seven header bytes, the one byte at address 4 and the sum.
constexpr qsizetype kProbeReplySize = 7 + 1 + 1;

class BusTest : public ::testing::Test {
protected:
    // The probe servo is added and the port opened before each test, so receivedBeforeProbe works
    // in every test.
    void SetUp() override {
        bus.AddServo(kProbeId);
        ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    }

    // Writes bytes and returns once the bus has received them, with everything it answered so far.
    void send(const QByteArray& bytes) {
        // The bus's raw byte count before the write lets the wait see only this write; XmitWait
        // returning does not prove the bytes have arrived.
        const qsizetype before = bus.Raw().size();
        port.Write(bytes);
        port.XmitWait();
        ASSERT_TRUE(WaitFor([&] { return bus.Raw().size() >= before + bytes.size(); }));
    }

    // The next `size` received bytes, consumed.
    QByteArray receive(qsizetype size) {
        // A timeout records a failure but still returns what is there, which may be shorter than
        // asked.
        if (!WaitFor([&] { return port.LookAhead().size() >= size; })) {
            ADD_FAILURE() << "received only " << port.LookAhead().toHex(' ').constData();
        }
        const QByteArray bytes = port.LookAhead().left(size);
        port.Consume(size);
        return bytes;
    }

    // Everything received before a probe's reply; the bus answers in order.
    QByteArray receivedBeforeProbe() {
        // Address 4 of the probe holds its ID, so its reply is known in advance and recognised at
        // the end of the buffer; because the bus answers in order, every byte ahead of it came
        // from an earlier request.
        send(ItemRequest(kProbeId, 4, 1));
        const QByteArray probeReply = WithSum(Bytes({0xFD, 0xDF, kProbeId, 0, 4, 1, 1, kProbeId, 0}));
        if (!WaitFor([&] { return port.LookAhead().endsWith(probeReply); })) {
            ADD_FAILURE() << "no probe reply in " << port.LookAhead().toHex(' ').constData();
            return port.LookAhead();
        }
        // Removing the 9 probe bytes leaves only what arrived before, and Flush empties the buffer
        // for the next check.
        const QByteArray before = port.LookAhead().chopped(kProbeReplySize);
        port.Flush();
        return before;
    }

    VirtualServoBus bus;
    platform::SerialPort port;
};

// A servo whose memory byte at address a holds 100 + a, so each block is recognisable.
VirtualServo& AddNumberedServo(VirtualServoBus& bus, quint8 id) {
    VirtualServo& servo = bus.AddServo(id);
    QByteArray memory;
    // Each value is cut to a char, so the pattern wraps if the map is larger than 156 bytes.
    for (int a = 0; a < VirtualServo::kMemorySize; ++a) memory.append(char(100 + a));
    // Address 4 holds the ID, so it is put back after the numbering, or the servo would answer to
    // a different ID.
    memory[4] = char(id);
    servo.setMemory(0, memory);
    return servo;
}

// Each flag gets a reply of 7 header bytes, size data bytes and a sum; the header echoes the
// block's start and size, the data equal memory in that range, and the sum must hold.
TEST_F(BusTest, BlockRequestsReturnTheirBlock) {
    const VirtualServo& servo = AddNumberedServo(bus, 1);
    const struct {
        quint8 flag;
        int start;
        int size;
    } cases[] = {{0x03, 0, 30}, {0x05, 30, 30}, {0x07, 20, 10}, {0x09, 42, 18}, {0x0B, 30, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        send(Request(1, c.flag));
        const QByteArray reply = receive(7 + c.size + 1);
        EXPECT_EQ(reply.left(7), Bytes({0xFD, 0xDF, 0x01, 0x00, quint8(c.start), quint8(c.size), 0x01}));
        EXPECT_EQ(reply.mid(7, c.size), servo.memory().mid(c.start, c.size));
        EXPECT_EQ(reply, WithSum(reply));
    }
    // No stray bytes may follow the five replies.
    EXPECT_TRUE(receivedBeforeProbe().isEmpty());
}

TEST_F(BusTest, ItemRequestsReturnTheirBytes) {
    // An item request at address 30 for two bytes gets those two bytes, then a sum byte of 0x9B.
    bus.AddServo(1).setMemory(30, Bytes({0x84, 0x03}));
    send(ItemRequest(1, 30, 2));
    EXPECT_EQ(receive(10), Bytes({0xFD, 0xDF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0x84, 0x03, 0x9B}));
    // Past the end of the map the reply carries only what exists.
    send(ItemRequest(1, 58, 4));
    const QByteArray reply = receive(10);
    // Asking for 4 bytes at 58 gives a length of 2 in the header, so the reply is 7 + 2 + 1 = 10
    // bytes.
    EXPECT_EQ(reply.left(7), Bytes({0xFD, 0xDF, 0x01, 0x00, 58, 2, 0x01}));
    EXPECT_EQ(reply, WithSum(reply));
    EXPECT_TRUE(receivedBeforeProbe().isEmpty());
}

// Cases run in order and each leaves its values in memory. The long packets, sent to ID 0, carry
// blocks of one ID byte followed by data, each as long as the sixth byte says: 0x24 with 2 gives
// each servo the byte 01 at address 36. The next one gives servo 2 the bytes 10 20 and servo 1 the
// bytes 30 40 at address 30. The last two packets are ignored, so the expected values are those
// left by the case before them.
TEST_F(BusTest, WritesReachOnlyTheAddressedServos) {
    VirtualServo& one = bus.AddServo(1);
    VirtualServo& two = bus.AddServo(2);
    VirtualServo& three = bus.AddServo(3);
    const QByteArray untouched = three.memory();
    const struct {
        const char* what;
        QByteArray packet;
        int address;
        QByteArray oneGets;
        QByteArray twoGets;
    } cases[] = {
        {"short write", Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0xC2, 0x01, 0xDF}), 30,
         Bytes({0xC2, 0x01}), two.memory().mid(30, 2)},
        {"long packet", Bytes({0xFA, 0xAF, 0x00, 0x00, 0x24, 0x02, 0x02, 0x01, 0x01, 0x02, 0x01, 0x27}), 36,
         Bytes({0x01}), Bytes({0x01})},
        {"long packet, two bytes each",
         WithSum(Bytes({0xFA, 0xAF, 0, 0, 0x1E, 3, 2, 2, 0x10, 0x20, 1, 0x30, 0x40, 0})), 30,
         Bytes({0x30, 0x40}), Bytes({0x10, 0x20})},
        {"short write past the map's end", Write(2, 58, Bytes({0xAA, 0xBB, 0xCC})), 58, one.memory().mid(58),
         Bytes({0xAA, 0xBB})},
        {"wrong Sum", Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0x00, 0x00, 0x00}), 30,
         Bytes({0x30, 0x40}), Bytes({0x10, 0x20})},
        {"count other than 1", WithSum(Bytes({0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x01, 0x02, 0x55, 0x66, 0})), 30,
         Bytes({0x30, 0x40}), Bytes({0x10, 0x20})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        send(c.packet);
        // Even packets the bus ignores are logged once framed.
        EXPECT_EQ(bus.Packets().back(), c.packet) << "every framed packet is logged";
        EXPECT_EQ(one.memory().mid(c.address, c.oneGets.size()), c.oneGets);
        EXPECT_EQ(two.memory().mid(c.address, c.twoGets.size()), c.twoGets);
    }
    // Servo 3 is named in no packet, so nothing may change its memory.
    EXPECT_EQ(three.memory(), untouched);
    EXPECT_TRUE(receivedBeforeProbe().isEmpty()) << "writes get no reply";
}

TEST_F(BusTest, NewIdAnswersAtOnceAndLastsThroughRomWrite) {
    VirtualServo& servo = bus.AddServo(1);
    const QByteArray defaults = servo.memory();
    auto answersAt = [&](quint8 id) {
        send(ItemRequest(id, 4, 1));
        return receivedBeforeProbe();
    };

    // Not written to ROM: a restart brings the old ID back.
    send(Write(1, 4, Bytes({5})));
    EXPECT_EQ(bus.Servo(5), &servo);
    EXPECT_EQ(bus.Servo(1), nullptr);
    EXPECT_TRUE(answersAt(1).isEmpty());
    EXPECT_EQ(answersAt(5), WithSum(Bytes({0xFD, 0xDF, 5, 0, 4, 1, 1, 5, 0})));
    send(Command(5, 0x20));
    EXPECT_EQ(servo.id(), 1);

    // Change, write to ROM and restart, each step addressed to the servo as it is then.
    send(Write(1, 4, Bytes({5})));
    send(Write(5, 30, Bytes({0x84, 0x03})));
    send(Command(5, 0x40));
    EXPECT_EQ(servo.savedRom().at(4), 5);
    send(Command(5, 0x20));
    EXPECT_EQ(servo.id(), 5);
    // The restart clears the value written at address 30, even though it was written before the
    // ROM save.
    EXPECT_EQ(servo.word(30), 0) << "RAM back to its defaults";
    EXPECT_FALSE(answersAt(5).isEmpty());

    send(Write(5, 4, Bytes({7})));
    // Command 0x60 is expected both to apply the new ID and to save it to ROM.
    send(Command(7, 0x60));
    EXPECT_EQ(servo.id(), 7);
    EXPECT_EQ(servo.savedRom().at(4), 7);

    // Command 0x10 is expected to put memory and the saved ROM back to their defaults, ID 1
    // included.
    send(Command(7, 0x10));
    EXPECT_EQ(servo.id(), 1);
    EXPECT_EQ(servo.memory(), defaults);
    EXPECT_EQ(servo.savedRom(), defaults.left(VirtualServo::kRomSize));
    EXPECT_FALSE(answersAt(1).isEmpty());
}

TEST_F(BusTest, FaultsShapeTheNextReply) {
    bus.AddServo(1);
    send(Request(1, 0x07));
    // Block 0x07 replies with 7 header bytes, 10 data bytes and a sum, 18 bytes in all.
    const QByteArray clean = receive(18);
    ASSERT_EQ(clean, WithSum(clean));

    const QByteArray noise = Bytes({0xFD, 0x00, 0xDF, 0x42});
    // The noise arrives ahead of an unchanged reply and is read together with it.
    bus.NoiseBeforeNextReply(noise);
    send(Request(1, 0x07));
    EXPECT_EQ(receive(noise.size() + clean.size()), noise + clean);

    bus.CorruptNextReply();
    send(Request(1, 0x07));
    const QByteArray corrupted = receive(clean.size());
    EXPECT_EQ(corrupted.left(7), clean.left(7)) << "header intact";
    EXPECT_NE(corrupted, WithSum(corrupted)) << "Sum fails";

    // Byte 6 becomes 0 while the header and all 10 data bytes stay as they were, and the sum is
    // recomputed, so only the count is wrong.
    bus.ZeroCountNextReply();
    send(Request(1, 0x07));
    const QByteArray zeroCount = receive(clean.size());
    EXPECT_EQ(zeroCount.at(6), 0);
    EXPECT_EQ(zeroCount.left(6) + zeroCount.mid(7, 10), clean.left(6) + clean.mid(7, 10));
    EXPECT_EQ(zeroCount, WithSum(zeroCount)) << "the Sum holds";

    // Silence is switched off before the probe so that the probe itself is answered, showing the
    // request got no reply.
    bus.SetSilent(true);
    send(Request(1, 0x07));
    bus.SetSilent(false);
    EXPECT_TRUE(receivedBeforeProbe().isEmpty());

    // Each one-shot fault is spent: the next reply is clean again.
    send(Request(1, 0x07));
    EXPECT_EQ(receive(clean.size()), clean);

    constexpr int kDelayMs = 80;
    // Replies are held back by 80 ms; the check allows 5 ms of timer slack.
    bus.DelayReplies(kDelayMs);
    QElapsedTimer clock;
    clock.start();
    send(Request(1, 0x07));
    EXPECT_EQ(receive(clean.size()), clean);
    EXPECT_GE(clock.elapsed(), kDelayMs - 5);
    bus.DelayReplies(0);
    // With the delay removed, nothing else may follow.
    EXPECT_TRUE(receivedBeforeProbe().isEmpty());
}

TEST_F(BusTest, ANoiseFloodRunsBetweenTheRepliesWithHeadersOfBothKinds) {
    bus.AddServo(1);
    send(Request(1, 0x07));
    const QByteArray clean = receive(18);

    // Fast, so that enough headers come by.
    bus.StartNoiseFlood(5, 1000000);
    // 500 bytes of noise first puts the reply in the middle of the flood, and waiting for 30000
    // bytes in all gives enough headers to count.
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().size() >= 500; }, 5000));
    send(Request(1, 0x07));
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().contains(clean); }));
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().size() >= 30000; }, 5000));
    bus.StopNoiseFlood();
    const QByteArray received = port.LookAhead();
    const qsizetype at = received.indexOf(clean);
    // The noise is everything received except the one reply.
    const QByteArray noise = received.left(at) + received.mid(at + clean.size());
    // More than 200 distinct byte values must occur.
    EXPECT_GT(QSet<char>(noise.begin(), noise.end()).size(), 200) << "all kinds of bytes";
    // The port cannot have received more noise than the bus reports as sent.
    EXPECT_LE(noise.size(), bus.NoiseSent());
    // FD only ever starts a header, announcing either a frame the noise completes or one no reply can be.
    int shortFrames = 0, overlongFrames = 0;
    // Each FD must begin a whole header with DF after it. The data size is the sixth byte times
    // the seventh, with a count of 0 taken as 1: a length of 20 with a count of 0 gives 20 and
    // fails the check, while 3 with a count of 100 gives 300 and passes as overlong.
    for (qsizetype i = noise.indexOf(char(0xFD)); i >= 0; i = noise.indexOf(char(0xFD), i + 1)) {
        ASSERT_LT(i + 6, noise.size());
        EXPECT_EQ(quint8(noise[i + 1]), 0xDF);
        const int data = quint8(noise[i + 5]) * qMax(1, int(quint8(noise[i + 6])));
        EXPECT_TRUE(data < 16 || data > 255) << data;
        ++(data < 16 ? shortFrames : overlongFrames);
    }
    EXPECT_GT(shortFrames, 0);
    EXPECT_GT(overlongFrames, 0);
    // The noise is flushed so the probe check starts from an empty buffer.
    port.Flush();
    EXPECT_TRUE(receivedBeforeProbe().isEmpty()) << "stopped";
}

TEST_F(BusTest, FramingSkipsGarbageAndWaitsForWholePackets) {
    bus.AddServo(1);
    const QByteArray request = Request(1, 0x07);
    const QByteArray write = Write(1, 30, Bytes({0x10, 0x20}));

    // Bytes before a whole FA AF pair are skipped, including the FA followed by 13. The request
    // and the write sent together are framed separately, and the request sent in three pieces is
    // framed once.
    send(Bytes({0x00, 0xFA, 0x13, 0xAF}) + request + write);
    send(request.left(1));
    send(request.mid(1, 5));
    send(request.mid(6));
    EXPECT_EQ(bus.Packets(), (QList<QByteArray>{request, write, request}));
    // Bytes 10 20 at address 30 read back as the word 0x2010, low byte first.
    EXPECT_EQ(bus.Servo(1)->word(30), 0x2010);
    // The two requests got one 18-byte reply each.
    EXPECT_EQ(receive(2 * 18).size(), 2 * 18);

    // A frame cut short is given up after a pause, and what follows is read afresh.
    bus.ClearLog();
    send(request.left(4));
    // The pause after a partial frame makes the bus give it up; the next full request is then
    // framed alone, while Raw still holds the dropped four bytes.
    testsupport::ProcessEventsFor(80);
    send(request);
    EXPECT_EQ(bus.Packets(), QList<QByteArray>{request});
    EXPECT_EQ(bus.Raw(), request.left(4) + request);
    EXPECT_EQ(receive(18).left(3), Bytes({0xFD, 0xDF, 0x01}));

    // Log timestamps must never go backwards.
    qint64 previous = 0;
    for (const VirtualServoBus::Packet& packet : bus.Log()) {
        EXPECT_GE(packet.msecs, previous);
        previous = packet.msecs;
    }
}

}  // namespace
