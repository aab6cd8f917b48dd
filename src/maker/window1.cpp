#include "maker/window1.hpp"

#include <QAction>

#include "app/app.hpp"
#include "app/menubar1.hpp"

Window1* Window1::ImplicitInstance() { return App::Instance()->Windows().Instance<Window1>(); }

Window1::Window1() {
    MenuBar1::Instance()->InstallIn(this);
    SetUp(QStringLiteral("Packet Maker"), 600, 425, false);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window1::RunOpenEvents() { App::Instance()->PacketMakerOpen = true; }

void Window1::Event_Close() { App::Instance()->PacketMakerOpen = false; }

void Window1::Event_EnableMenuItems() { FileClose()->setText(QStringLiteral("Close PacketMaker Window")); }

bool Window1::_FileClose_Action() {
    close();
    return true;
}
