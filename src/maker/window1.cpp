#include "maker/window1.hpp"

#include <QAction>

#include "platform/app_context.hpp"

Window1* Window1::ImplicitInstance() {
    return platform::AppContext::Instance()->Windows().Instance<Window1>();
}

Window1::Window1() {
    platform::AppContext::Instance()->InstallMenuBar(this);
    SetUp(QStringLiteral("Packet Maker"), 600, 425, false);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window1::RunOpenEvents() { platform::AppContext::Instance()->PacketMakerOpen = true; }

void Window1::Event_Close() { platform::AppContext::Instance()->PacketMakerOpen = false; }

void Window1::Event_EnableMenuItems() { FileClose()->setText(QStringLiteral("Close PacketMaker Window")); }

bool Window1::_FileClose_Action() {
    close();
    return true;
}
