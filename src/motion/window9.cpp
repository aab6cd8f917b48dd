#include "motion/window9.hpp"

#include <QAction>

#include "platform/app_context.hpp"
#include "pose/window8.hpp"

Window9* Window9::ImplicitInstance() {
    return platform::AppContext::Instance()->Windows().Instance<Window9>();
}

Window9::Window9() {
    platform::AppContext::Instance()->InstallMenuBar(this);
    SetUp(QStringLiteral("Long packet MOTION"), 750, 400, true);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
    AddMenuHandler("FileSave", [this] { return _FileSave_Action(); });
}

void Window9::RunOpenEvents() { platform::AppContext::Instance()->PoseMotionOpen = true; }

void Window9::Event_Close() {
    platform::AppContext::Instance()->PoseMotionOpen = false;
    Window8::ImplicitInstance()->close();
}

void Window9::Event_EnableMenuItems() { FileClose()->setEnabled(true); }

bool Window9::_FileClose_Action() {
    close();
    return true;
}

bool Window9::_FileSave_Action() { return true; }
