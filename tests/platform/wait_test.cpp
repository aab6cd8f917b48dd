// Waiting in tests: a wait sleeps in the event loop, wakes for the events of the test thread, and ends by
// its deadline. A wait that spun would pass every other test and burn a core while it waits.

#include "support/wait.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "platform/serialport.hpp"
#include "support/virtual_servo_bus.hpp"

namespace {

using testsupport::WaitFor;

// CPU time of the calling thread, in ms.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

TEST(WaitFor, EndsAtItsDeadlineHavingSlept) {
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"a condition that never holds", [] { EXPECT_FALSE(WaitFor([] { return false; }, 300)); }},
        {"a fixed time", [] { testsupport::ProcessEventsFor(300); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        c.wait();
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_LT(clock.elapsed(), 2000) << "the wait outlived its deadline";
        EXPECT_LT(threadCpuMs() - cpuBefore, 100) << "the wait spun instead of sleeping";
    }
}

TEST(WaitFor, WakesForTheEventThatMakesTheConditionHold) {
    testsupport::VirtualServoBus bus;
    platform::SerialPort port;
    ASSERT_TRUE(port.Open(bus.PortPath(), 115200));
    bool fired = false;
    const struct {
        const char* name;
        std::function<void()> arm;
        std::function<bool()> condition;
    } cases[] = {
        {"a timer", [&] { QTimer::singleShot(20, [&] { fired = true; }); }, [&] { return fired; }},
        {"bytes on the line", [&] { QTimer::singleShot(20, [&] { bus.Send("xyz"); }); },
         [&] { return port.LookAhead().size() == 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arm();
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(WaitFor(c.condition, 10000));
        EXPECT_LT(clock.elapsed(), 5000) << "the wait did not wake for the event";
    }
    port.Close();
}

}  // namespace
