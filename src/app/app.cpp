#include "app/app.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include "app/menubar1.hpp"
#include "controller/window2.hpp"
#include "maker/window1.hpp"
#include "motion/window9.hpp"
#include "pose/window8.hpp"
#include "viewer/window3.hpp"

namespace {
App* gInstance = nullptr;
}

App::App(std::unique_ptr<platform::PortCatalog> ports, std::unique_ptr<platform::Dialogs> dialogs)
    : mPorts(std::move(ports)), mDialogs(std::move(dialogs)), mWindows(std::make_unique<platform::WindowRegistry>()) {
    gInstance = this;
    mMenuBar = std::make_unique<MenuBar1>();
    connect(mWindows.get(), &platform::WindowRegistry::Changed, this, &App::RefreshMenus);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &App::RefreshMenus);
    connect(mMenuBar.get(), &MenuBar1::AboutToShow, this, &App::RefreshMenus);
}

App::~App() {
    // The windows go first: their destruction may still reach the application object.
    disconnect(qApp, nullptr, this, nullptr);
    mWindows->disconnect(this);
    mWindows.reset();
    gInstance = nullptr;
}

App* App::Instance() { return gInstance; }

void App::Event_Open() {
    Window1::ImplicitInstance()->Show();
    Window2::ImplicitInstance()->Show();
    // Side by side with a gap of 3 pixels between the two frames, tops aligned.
    const QRect maker = Window1::ImplicitInstance()->frameGeometry();
    Window2::ImplicitInstance()->move(maker.x() + maker.width() + 3, maker.y());
}

void App::Event_EnableMenuItems() {
    FilePacketMakeWindow()->setEnabled(!PacketMakerOpen);
    FilePacketControllerWindow()->setEnabled(!PacketControllerOpen);
    FileOpenLongpacketPOSEMOTION()->setEnabled(!PoseMotionOpen);
}

bool App::_FilePacketMakeWindow_Action() {
    Window1::ImplicitInstance()->Show();
    return true;
}

bool App::_FilePacketControllerWindow_Action() {
    Window2::ImplicitInstance()->Show();
    return true;
}

bool App::_FileOpenLongpacketPOSEMOTION_Action() {
    Window8::ImplicitInstance()->Show();
    Window9::ImplicitInstance()->Show();
    return true;
}

void App::GetReturn(qint32 flag, const QByteArray& packet, qint32 address) {
    Window3::ImplicitInstance()->DoSetData(flag, packet, address);
}

void App::RefreshMenus() {
    mMenuBar->Refresh(qobject_cast<platform::AppWindow*>(QApplication::activeWindow()));
}
