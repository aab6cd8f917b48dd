#include "platform/appwindow.hpp"

#include <QCloseEvent>
#include <QLayout>

namespace platform {

AppWindow::AppWindow(QWidget* parent) : QMainWindow(parent), mContent(new QWidget(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(mContent);
}

void AppWindow::SetUp(const QString& title, int width, int height, bool resizable) {
    setWindowTitle(title);
    if (resizable) {
        mContent->setMinimumSize(64, 64);
        resize(width, height);
        mContent->resize(width, height);
    } else {
        mContent->setFixedSize(width, height);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                       Qt::WindowMinimizeButtonHint);
    }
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

void AppWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (mClosing) return;
    mClosing = true;
    Event_Close();
    mClosed = true;
    emit Closed();
}

}  // namespace platform
