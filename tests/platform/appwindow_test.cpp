// The window base: a window's timers act while it is open and never once its close has begun, also when
// code starts one again while the Close event waits in an event loop of its own (a dialog's); while the
// window asks whether it may close, its timers wait, and go on when the user goes back.

#include "platform/appwindow.hpp"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>
#include <functional>

#include "support/test_app.hpp"

namespace {

using testsupport::WaitFor;

class TimedWindow : public platform::AppWindow {
public:
    explicit TimedWindow(int intervalMs) {
        timer = MakeTimer("Timer", intervalMs);
        connect(timer, &QTimer::timeout, this, [this] { ++fired; });
    }

    QTimer* timer;
    int fired = 0;
    std::function<void()> duringClose;
    // Asked before the close; true goes back on it.
    std::function<bool()> whileAsked;

protected:
    bool Event_CancelClose() override { return whileAsked && whileAsked(); }
    void Event_Close() override {
        if (duringClose) duringClose();
    }
};

TEST(AppWindowTimers, NoTimerOfAClosingWindowActsWhileItsCloseWaits) {
    struct Case {
        const char* name;
        int intervalMs;
        bool runningAsCloseBegins;
        bool startedDuringClose;
    };
    const Case cases[] = {
        {"running as the close begins", 5, true, false},
        {"started again during the close", 5, true, true},
        {"started during the close for 0 ms", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TimedWindow> closing = new TimedWindow(c.intervalMs);
        // An open window's timer, due after the closing one's: once it has acted, the other one's time has
        // come too.
        TimedWindow open(c.intervalMs + 10);
        if (c.runningAsCloseBegins) closing->timer->start();

        bool waited = false;
        closing->duringClose = [&] {
            if (c.startedDuringClose) closing->timer->start();
            open.timer->start();
            waited = WaitFor([&] { return open.fired == 1 && !closing->timer->isActive(); });
        };
        closing->close();

        EXPECT_TRUE(waited);
        ASSERT_FALSE(closing.isNull());
        EXPECT_EQ(closing->fired, 0);
        EXPECT_FALSE(closing->timer->isActive());
        delete closing;
    }
}

TEST(AppWindowTimers, WhileTheCloseAsksTimersWaitAndGoOnWhenTheUserGoesBack) {
    struct Case {
        const char* name;
        bool runningAsCloseBegins;
        bool startedWhileAsked;
        bool stoppedWhileAsked;
        bool goesBack;
    };
    const Case cases[] = {
        {"running, gone back", true, false, false, true},
        {"started while asked, gone back", false, true, false, true},
        {"started while asked, closed", false, true, false, false},
        {"held, then stopped by the window, gone back", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TimedWindow> window = new TimedWindow(5);
        TimedWindow open(15);
        if (c.runningAsCloseBegins) window->timer->start();
        bool waited = false;
        window->whileAsked = [&] {
            if (c.startedWhileAsked) window->timer->start();
            open.timer->start();
            waited = WaitFor([&] { return open.fired == 1 && !window->timer->isActive(); });
            if (c.stoppedWhileAsked) window->StopTimer(window->timer);
            return c.goesBack;
        };
        window->close();
        EXPECT_TRUE(waited);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(window->fired, 0);
        if (c.stoppedWhileAsked) {
            // Not wanted any more: going back does not run it again.
            EXPECT_FALSE(window->timer->isActive());
            open.timer->start();
            EXPECT_TRUE(WaitFor([&] { return open.fired == 2; }));
            EXPECT_EQ(window->fired, 0);
        } else if (c.goesBack) {
            EXPECT_FALSE(window->IsClosing());
            EXPECT_TRUE(WaitFor([&] { return window->fired == 1; }));
        } else {
            EXPECT_FALSE(window->timer->isActive());
        }
        delete window;
    }
}

}  // namespace
