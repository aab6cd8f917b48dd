#include "support/wait.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace testsupport {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(std::max(0, timeoutMs), Qt::PreciseTimer);
    // Its expiry is an event too: the blocking call below returns by the deadline even on a quiet line.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // remainingTime() rounds up, so the wake-up never comes before the deadline.
        if (!wake.isActive()) wake.start(static_cast<int>(deadline.remainingTime()));
        // QCoreApplication::processEvents(flags, maxtime) would drop WaitForMoreEvents and spin.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        // A deleteLater() from the test's own level waits for an event loop to return, which none does here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void ProcessEventsFor(int ms) {
    WaitFor([] { return false; }, ms);
}

}  // namespace testsupport
