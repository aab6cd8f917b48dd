#include "platform/appwindow.hpp"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace platform {

AppWindow::AppWindow(QWidget* parent) : QMainWindow(parent), mContent(new QWidget(this)) {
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

QList<QPointer<QTimer>> AppWindow::HoldTimers() {
    QList<QPointer<QTimer>> held;
    for (const QPointer<QTimer>& timer : std::as_const(mTimers)) {
        if (!timer || !timer->isActive()) continue;
        held.append(timer);
        timer->stop();
    }
    return held;
}

void AppWindow::ResumeTimers(const QList<QPointer<QTimer>>& held) {
    if (mClosing) return;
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
    const QList<QPointer<QTimer>> held = HoldTimers();
    if (Event_CancelClose()) {
        mClosing = false;
        ResumeTimers(held);
        event->ignore();
        return;
    }
    Event_Close();
    StopTimers();
    mClosed = true;
    emit Closed();
}

void StartTimer(QTimer* timer, qint64 intervalMs) {
    timer->start(static_cast<int>(std::clamp<qint64>(intervalMs, 0, std::numeric_limits<int>::max())));
}

}  // namespace platform
