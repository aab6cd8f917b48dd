#include "motion/window9.hpp"

#include <QAction>

#include "app/app.hpp"
#include "app/menubar1.hpp"
#include "pose/window8.hpp"

Window9* Window9::ImplicitInstance() { return App::Instance()->Windows().Instance<Window9>(); }

Window9::Window9() {
    MenuBar1::Instance()->InstallIn(this);
    SetUp(QStringLiteral("Long packet MOTION"), 750, 400, true);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
    AddMenuHandler("FileSave", [this] { return _FileSave_Action(); });
}

void Window9::RunOpenEvents() { App::Instance()->PoseMotionOpen = true; }

void Window9::Event_Close() {
    App::Instance()->PoseMotionOpen = false;
    Window8::ImplicitInstance()->close();
}

void Window9::Event_EnableMenuItems() { FileClose()->setEnabled(true); }

bool Window9::_FileClose_Action() {
    close();
    return true;
}

bool Window9::_FileSave_Action() { return true; }
