// The serial line layer against a pseudo-terminal servo bus: opening, the received buffer, replies in
// pieces, a far end that hangs up and a far end that reads nothing.

#include "platform/serialport.hpp"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"

namespace {

using testsupport::Bytes;
using testsupport::VirtualServoBus;
using testsupport::WaitFor;

// Request for RAM 30-59 of servo 1.
const QByteArray kRamRequest = Bytes({0xFA, 0xAF, 0x01, 0x05, 0x00, 0x00, 0x01, 0x05});
// The reply size as the test reads it: a 7-byte header, the 30 bytes for addresses 30 to 59 and
// one trailing byte, 38 in all; the waits below compare LookAhead against it.
constexpr qsizetype kRamReplySize = 7 + 30 + 1;

// The bus is declared before the port, so it is built first and its PortPath exists before any
// test opens the port; members are destroyed in reverse order, so the port closes before the bus
// goes away.
class SerialPortTest : public ::testing::Test {
protected:
    VirtualServoBus bus;
    platform::SerialPort port;
};

// A port that was never opened must take every call, including a Consume larger than its empty
// buffer, without effect and without emitting either signal.
TEST(SerialPortClosed, EveryCallIsQuietAndHarmless) {
    platform::SerialPort port;
    QSignalSpy data(&port, &platform::SerialPort::DataAvailable);
    QSignalSpy lost(&port, &platform::SerialPort::Lost);
    port.Write(kRamRequest);
    port.XmitWait();
    port.Flush();
    EXPECT_TRUE(port.LookAhead().isEmpty());
    port.Consume(5);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(lost.count(), 0);
}

// Every case must fail and leave the port closed; the spy is attached before the loop so a Lost
// emitted by any failed open would be counted.
TEST_F(SerialPortTest, OpenRefusesWhatCannotBeOpened) {
    QSignalSpy lost(&port, &platform::SerialPort::Lost);
    const struct {
        const char* what;
        QString location;
        qint32 baud;
    } cases[] = {
        {"empty location", QString(), 115200},
        {"missing device", QStringLiteral("/dev/no-such-servo-port"), 115200},
        {"missing port name", QStringLiteral("noSuchServoPort"), 115200},
        {"zero rate", bus.PortPath(), 0},
        {"negative rate", bus.PortPath(), -9600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The trace names the case, so a failure shows which input was wrongly accepted.
        EXPECT_FALSE(port.Open(c.location, c.baud));
        EXPECT_FALSE(port.IsOpen());
    }
    // Probe: once a request has made the round trip, a queued loss would have been reported.
    ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    port.Write(kRamRequest);
    port.XmitWait();
    ASSERT_TRUE(bus.WaitForPackets(1));
    EXPECT_EQ(lost.count(), 0) << "a failed open is not a lost device";
}

// The far end of the pseudo-terminal reports the line settings the port applied, so each rate, low
// to high, is checked from the outside together with 8 data bits, no parity, one stop bit and no
// flow control.
TEST_F(SerialPortTest, OpensEightNoneOneAtTheGivenRate) {
    for (qint32 baud : {9600, 115200, 1000000}) {
        SCOPED_TRACE(baud);
        // The second and third opens replace an open port.
        ASSERT_TRUE(port.Open(bus.PortPath(), baud));
        EXPECT_TRUE(port.IsOpen());
        const VirtualServoBus::LineSettings line = bus.Line();
        EXPECT_EQ(line.baud, baud);
        EXPECT_EQ(line.dataBits, 8);
        EXPECT_FALSE(line.parity);
        EXPECT_FALSE(line.twoStopBits);
        EXPECT_FALSE(line.flowControl);
    }
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    // A second Close on a closed port must be harmless.
    port.Close();
}

TEST_F(SerialPortTest, ReplyStaysUntilConsumedOrFlushed) {
    const testsupport::VirtualServo& servo = bus.AddServo(1);
    ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    port.Write(kRamRequest);
    port.XmitWait();
    ASSERT_TRUE(bus.WaitForPackets(1));
    EXPECT_EQ(bus.Packets().front(), kRamRequest);

    // The reply can arrive in several pieces, so the test waits for the full 38 bytes before
    // reading it.
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().size() >= kRamReplySize; }));
    const QByteArray reply = port.LookAhead();
    ASSERT_EQ(reply.size(), kRamReplySize);
    EXPECT_EQ(reply.left(7), Bytes({0xFD, 0xDF, 0x01, 0x00, 30, 30, 0x01}));
    // The 30 data bytes must equal the servo's memory from address 30 to its end.
    EXPECT_EQ(reply.mid(7, 30), servo.memory().mid(30));
    EXPECT_EQ(port.LookAhead(), reply) << "looking does not consume";

    // Consume drops the oldest bytes first; asking for 1000 when fewer are buffered simply empties
    // the buffer.
    port.Consume(2);
    EXPECT_EQ(port.LookAhead(), reply.mid(2));
    port.Consume(1000);
    EXPECT_TRUE(port.LookAhead().isEmpty());

    // Sending the same bytes from the bus refills the buffer, so Flush has something to discard.
    bus.Send(reply);
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().size() == reply.size(); }));
    port.Flush();
    EXPECT_TRUE(port.LookAhead().isEmpty());
}

TEST_F(SerialPortTest, SplitReplyArrivesAsTwoEvents) {
    bus.AddServo(1);
    // The bus cuts its next reply after the first 5 bytes, so the port sees two arrivals.
    bus.SplitNextReply(5, 50);
    ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    QList<qsizetype> seen;
    QObject::connect(&port, &platform::SerialPort::DataAvailable,
                     [&] { seen.append(port.LookAhead().size()); });
    port.Write(kRamRequest);
    port.XmitWait();
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().size() >= kRamReplySize; }));
    // DataAvailable fires once per arrival, and the handler sees 5 bytes buffered, then all 38, so
    // nothing is consumed between events.
    EXPECT_EQ(seen, (QList<qsizetype>{5, kRamReplySize}));
}

TEST_F(SerialPortTest, BufferKeepsTheNewestBytes) {
    ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    // The flood is 1000 bytes longer than the buffer may hold; the pattern i * 7, cut to a char,
    // varies along the flood, so a window taken at the wrong offset would not match.
    QByteArray flood(platform::SerialPort::kMaxBuffered + 1000, '\0');
    for (qsizetype i = 0; i < flood.size(); ++i) flood[i] = char(i * 7);
    bus.Send(flood);
    // The last 16 bytes arriving shows the whole flood has been read.
    ASSERT_TRUE(WaitFor([&] { return port.LookAhead().endsWith(flood.right(16)); }));
    // Exactly the last kMaxBuffered bytes remain: the oldest 1000 are dropped.
    EXPECT_EQ(port.LookAhead(), flood.right(platform::SerialPort::kMaxBuffered));
}

TEST_F(SerialPortTest, HangUpClosesOnceAndLeavesTheLoopIdle) {
    ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    QSignalSpy lost(&port, &platform::SerialPort::Lost);
    QSignalSpy data(&port, &platform::SerialPort::DataAvailable);
    // After the far end hangs up the port must emit Lost and close itself.
    bus.HangUp();
    ASSERT_TRUE(WaitFor([&] { return lost.count() > 0; }));
    EXPECT_FALSE(port.IsOpen());

    // A descriptor that keeps firing would wake the loop without end and burn the CPU.
    int wakeUps = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // Wake-ups of the event loop are counted for 200 ms; fewer than 50 shows the closed descriptor
    // is no longer watched.
    const auto counter = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    testsupport::ProcessEventsFor(200);
    QObject::disconnect(counter);
    EXPECT_LT(wakeUps, 50);
    // Lost is emitted once only, and a hang-up is not reported as data.
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(data.count(), 0);

    // Calls on a port closed by a hang-up must be as harmless as on one never opened.
    port.Write(kRamRequest);
    port.XmitWait();
    port.Flush();
}

TEST_F(SerialPortTest, XmitWaitIsBoundedWhenTheFarEndReadsNothing) {
    constexpr qint32 kBaud = 4000000;
    // More than a pseudo-terminal holds, so most of it is still queued when the wait gives up.
    constexpr qint64 kBytes = 200000;
    // Each byte takes 10 bit times on the line, so 200000 bytes at 4000000 bit/s take 500 ms; with
    // 100 ms added the bound is 600 ms.
    constexpr qint64 kBoundMs = kBytes * 10 * 1000 / kBaud + 100;
    bus.SetStalled(true);
    ASSERT_TRUE(port.Open(bus.PortPath(), kBaud));
    QSignalSpy lost(&port, &platform::SerialPort::Lost);
    port.Write(QByteArray(kBytes, char(0x55)));
    QElapsedTimer clock;
    clock.start();
    port.XmitWait();
    const qint64 waited = clock.elapsed();
    // That the wait ends at its deadline is shown with a fake clock; here, that a stalled device is met.
    EXPECT_GE(waited, kBoundMs - 20) << "the device did not stall: nothing was tested";
    // A wait that runs out leaves the port open.
    EXPECT_TRUE(port.IsOpen());

    bus.SetStalled(false);
    // Once the far end reads again, all 200000 bytes reach the bus, so the write stayed queued
    // through the timed-out wait.
    ASSERT_TRUE(WaitFor([&] { return bus.Raw().size() == kBytes; }));
    EXPECT_EQ(lost.count(), 0) << "a wait that timed out is not a lost device";
}

}  // namespace
