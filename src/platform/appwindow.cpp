#include "platform/appwindow.hpp"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

namespace {

// Stands between a window's timers and their handlers: while they are held, and once the window's close
// has begun, a timer that comes due is stopped instead of timing out. Stopping the timers at the close is
// not enough, since code that runs during the close may start one again.
class TimerGate : public QObject {
public:
    explicit TimerGate(AppWindow* window) : QObject(window), mWindow(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer || !mWindow->TimersHeld()) return false;
        // Stopped, or a timer restarted during the close would keep coming due, and so keep the event loop
        // busy.
        mWindow->KeepHeld(static_cast<QTimer*>(watched));
        return true;
    }

private:
    AppWindow* mWindow;
};

}  // namespace

AppWindow::AppWindow(QWidget* parent)
    : QMainWindow(parent), mContent(new QWidget(this)), mTimerGate(new TimerGate(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(mContent);
}

void AppWindow::SetUp(const QString& title, int width, int height, bool resizable) {
    setWindowTitle(title);
    if (resizable) {
        mContent->setMinimumSize(64, 64);
        // The menu bar stands inside the window on Linux: the window is that much taller than its content.
        resize(width, height + menuBar()->sizeHint().height());
    } else {
        mContent->setFixedSize(width, height);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    }
}

QTimer* AppWindow::MakeTimer(const char* name, int intervalMs) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(std::max(intervalMs, 0));
    timer->installEventFilter(mTimerGate);
    mTimers.append(timer);
    return timer;
}

void AppWindow::Show() {
    show();
    raise();
    activateWindow();
}

bool AppWindow::HasMenuHandler(const QString& itemName) const { return mMenuHandlers.contains(itemName); }

bool AppWindow::RunMenuHandler(const QString& itemName) {
    auto it = mMenuHandlers.find(itemName);
    if (it == mMenuHandlers.end()) return false;
    // Copy first: the handler may close, and so delete, this window.
    MenuHandler handler = it.value();
    return handler();
}

void AppWindow::AddMenuHandler(const QString& itemName, MenuHandler handler) {
    mMenuHandlers.insert(itemName, std::move(handler));
}

void AppWindow::StopTimers() {
    for (const QPointer<QTimer>& timer : std::as_const(mTimers)) {
        if (timer) timer->stop();
    }
}

// A running timer is left running: the gate catches it should it come due, and one that code stops
// before then is simply not wanted any more.
void AppWindow::HoldTimers() { ++mHolds; }

void AppWindow::KeepHeld(QTimer* timer) {
    timer->stop();
    if (!mHeld.contains(timer)) mHeld.append(timer);
}

void AppWindow::StopTimer(QTimer* timer) {
    timer->stop();
    mHeld.removeAll(timer);
}

void AppWindow::ReleaseTimers() {
    if (mHolds > 0) --mHolds;
    if (TimersHeld()) return;
    const QList<QPointer<QTimer>> held = std::exchange(mHeld, {});
    for (const QPointer<QTimer>& timer : held) {
        if (timer) timer->start();
    }
}

void AppWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (mClosing) return;
    mClosing = true;
    // Before the question and the Close event: either may show a dialog, whose event loop would let a
    // timer act.
    HoldTimers();
    if (Event_CancelClose()) {
        mClosing = false;
        ReleaseTimers();
        event->ignore();
        return;
    }
    Event_Close();
    StopTimers();
    mHeld.clear();
    mClosed = true;
    emit Closed();
}

void StartTimer(QTimer* timer, qint64 intervalMs) {
    timer->start(static_cast<int>(std::clamp<qint64>(intervalMs, 0, std::numeric_limits<int>::max())));
}

}  // namespace platform
