#pragma once

// The application object: starts the first two windows, keeps the one menu bar, the window registry, the
// window-open flags and the chosen serial port, and hands checked replies to the Return window.
// Tests create it afresh with their own port catalog and dialogs.

#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>

#include "platform/dialogs.hpp"
#include "platform/portcatalog.hpp"
#include "platform/window_registry.hpp"

class MenuBar1;

class App : public QObject {
    Q_OBJECT
public:
    App(std::unique_ptr<platform::PortCatalog> ports, std::unique_ptr<platform::Dialogs> dialogs);
    ~App() override;

    // The one application object; valid from construction to destruction.
    static App* Instance();

    // Runs once the event loop has started: the Packet Maker, then the Packet Controller beside it.
    void Event_Open();
    // Enables each File item that opens a window only while that window is closed.
    void Event_EnableMenuItems();
    bool _FilePacketMakeWindow_Action();
    bool _FilePacketControllerWindow_Action();
    bool _FileOpenLongpacketPOSEMOTION_Action();

    // The one road of a checked reply to the Return window, which is created when it is not open.
    void GetReturn(qint32 flag, const QByteArray& packet, qint32 address);

    platform::WindowRegistry& Windows() { return *mWindows; }
    MenuBar1* MenuBar() const { return mMenuBar.get(); }
    platform::PortCatalog& PortList() { return *mPorts; }
    platform::Dialogs& UserDialogs() { return *mDialogs; }

    // Brings every window's menus up to date with the flags and the window in front.
    void RefreshMenus();

    bool PacketMakerOpen = false;
    bool PacketControllerOpen = false;
    bool PoseMotionOpen = false;
    // The port chosen in the Packet Controller; outlives that window.
    std::optional<platform::PortInfo> SelectedPort;

private:
    std::unique_ptr<platform::PortCatalog> mPorts;
    std::unique_ptr<platform::Dialogs> mDialogs;
    std::unique_ptr<MenuBar1> mMenuBar;
    std::unique_ptr<platform::WindowRegistry> mWindows;
};
