#pragma once

// Waiting in a test: the test thread sleeps in its event loop until an event comes (a byte on a line, a
// timer, a window system event) and looks again, so a long wait costs no CPU time of its own.

#include <functional>

namespace testsupport {

// Processes events until `condition` holds or `timeoutMs` has passed; returns whether it holds. The
// condition is looked at after each event: one that only the passing of time makes true needs a timer that
// marks the moment.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes events for the given time (for checking that something does NOT happen).
void ProcessEventsFor(int ms);

}  // namespace testsupport
