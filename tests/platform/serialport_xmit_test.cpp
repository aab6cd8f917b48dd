// The wait after a write, driven by a fake driver and clock: a pseudo-terminal always reports an empty
// output queue, so only a fake shows the wait following the queue, giving up at its deadline and falling
// back to the bytes' time on the line. The fake clock moves only when the wait sleeps, so every figure
// below is exact and no real time passes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <optional>

#include "platform/serialport.hpp"
#include "support/virtual_servo_bus.hpp"

namespace {

using testsupport::VirtualServoBus;

constexpr qint64 kMarginMs = 100;
// Far from zero, so a wait that confused fake time with elapsed time would show.
constexpr qint64 kStartMs = 50000;
// Far more than any wait below takes.
constexpr int kMaxQueries = 10000;

class FakeLineDriver : public platform::LineDriver {
public:
    // What the driver reports, given the milliseconds since the fake clock started.
    std::function<std::optional<qint64>(qint64 elapsedMs)> queue = [](qint64) { return qint64(0); };
    qint64 now = kStartMs;
    int queries = 0;
    qint64 slept = 0;
    platform::PortHandle handle = -1;

    std::optional<qint64> OutputQueued(platform::PortHandle h) override {
        ++queries;
        handle = h;
        // A wait that stopped moving the clock would otherwise never end; not knowing ends every wait.
        if (queries > kMaxQueries) {
            ADD_FAILURE() << "the wait does not end";
            return std::nullopt;
        }
        return queue(now - kStartMs);
    }
    qint64 NowMs() override { return now; }
    void SleepMs(qint64 ms) override {
        EXPECT_GT(ms, 0) << "a sleep of nothing is a spin";
        now += ms;
        slept += ms;
    }
};

class SerialPortXmitTest : public ::testing::Test {
protected:
    void SetUp() override { InstallFake(); }
    void InstallFake() {
        auto owned = std::make_unique<FakeLineDriver>();
        fake = owned.get();
        port.SetLineDriver(std::move(owned));
    }

    VirtualServoBus bus;
    platform::SerialPort port;
    FakeLineDriver* fake = nullptr;
};

// A driver that sends `bytes` at `baud` and reads `stuck` once that far behind, for ever.
auto Draining(qint64 bytes, qint64 baud, qint64 stuck = 0) {
    return [=](qint64 elapsedMs) -> std::optional<qint64> {
        return std::max(stuck, bytes - elapsedMs * baud / 10000);
    };
}

TEST_F(SerialPortXmitTest, WaitFollowsTheDriverQueueWithinTheDeadline) {
    // 128 bytes at 9600 bit/s: 133.3 ms on the line, 134 ms counted whole; the deadline is 234 ms.
    // One query per fake millisecond shows the short poll.
    const auto failing = [](qint64) -> std::optional<qint64> { return std::nullopt; };
    const struct {
        const char* what;
        qint32 baud;
        qint64 bytes;
        std::function<std::optional<qint64>(qint64)> queue;
        qint64 waitedMs;
        int queries;
    } cases[] = {
        {"queue drains at the line rate", 9600, 128, Draining(128, 9600), 134, 135},
        {"queue already empty", 9600, 128, Draining(0, 9600), 0, 1},
        {"queue empties early", 9600, 128, Draining(3, 9600), 4, 5},
        {"queue never empties", 9600, 128, Draining(128, 9600, 1), 134 + kMarginMs, 134 + kMarginMs + 1},
        {"queue stuck at a fast rate", 115200, 10, Draining(10, 0), 1 + kMarginMs, 1 + kMarginMs + 1},
        {"queue cannot be asked", 9600, 128, failing, 134, 1},
        {"queue stops answering midway", 9600, 128,
         [](qint64 t) -> std::optional<qint64> {
             if (t < 50) return 7;
             return std::nullopt;
         },
         134, 51},
        {"queue stops answering past the line time", 9600, 128,
         [](qint64 t) -> std::optional<qint64> {
             if (t < 150) return 7;
             return std::nullopt;
         },
         150, 151},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(port.Open(bus.PortPath(), c.baud));
        InstallFake();
        fake->queue = c.queue;
        port.Write(QByteArray(c.bytes, char(0x55)));
        port.XmitWait();
        EXPECT_EQ(fake->now - kStartMs, c.waitedMs);
        EXPECT_EQ(fake->slept, c.waitedMs) << "the wait passes time only by sleeping";
        EXPECT_EQ(fake->queries, c.queries);
        EXPECT_GE(fake->handle, 0) << "the driver is asked about the open port";
    }
}

TEST_F(SerialPortXmitTest, DeadlineCountsTheBytesWrittenSinceThePreviousWait) {
    ASSERT_TRUE(port.Open(bus.PortPath(), 9600));
    fake->queue = [](qint64) { return qint64(1); };
    const auto waited = [&] {
        const qint64 before = fake->now;
        port.XmitWait();
        return fake->now - before;
    };

    port.Write(QByteArray(100, 'a'));
    port.Write(QByteArray(28, 'b'));
    port.Write(QByteArray());
    EXPECT_EQ(waited(), 134 + kMarginMs) << "two writes, one wait: 128 bytes";

    const int queries = fake->queries;
    EXPECT_EQ(waited(), 0) << "nothing written since the last wait";
    EXPECT_EQ(fake->queries, queries);

    port.Write(QByteArray(10, 'c'));
    EXPECT_EQ(waited(), 11 + kMarginMs);

    // Bytes of a port that was closed are not waited for on the next one.
    port.Write(QByteArray(500, 'd'));
    port.Close();
    ASSERT_TRUE(port.Open(bus.PortPath(), 9600));
    EXPECT_EQ(waited(), 0);
}

TEST_F(SerialPortXmitTest, ClosedPortAsksTheDriverNothing) {
    port.Write(QByteArray(10, 'a'));
    port.XmitWait();
    ASSERT_TRUE(port.Open(bus.PortPath(), 9600));
    port.Close();
    port.Write(QByteArray(10, 'a'));
    port.XmitWait();
    EXPECT_EQ(fake->queries, 0);
    EXPECT_EQ(fake->slept, 0);
}

TEST(SystemLineDriver, ReportsNothingWithoutATerminal) {
    platform::SystemLineDriver driver;
    EXPECT_EQ(driver.OutputQueued(-1), std::nullopt) << "no handle";

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    EXPECT_EQ(driver.OutputQueued(file.handle()), std::nullopt) << "a plain file has no output queue";

    VirtualServoBus bus;
    const int terminal = ::open(bus.PortPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    EXPECT_EQ(driver.OutputQueued(terminal), 0) << "an idle terminal holds nothing";
    ::close(terminal);
}

}  // namespace
