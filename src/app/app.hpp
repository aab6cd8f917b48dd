#pragma once

// The application object: starts the first two windows, keeps the one menu bar, and implements the
// context the windows share, including the roads between windows that only the shell, knowing every
// window, can take. Tests create it afresh with their own port catalog and dialogs.

#include <QByteArray>
#include <memory>

#include "platform/app_context.hpp"

class MenuBar1;

class App : public platform::AppContext {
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
    // Quits, once the motion editor has closed: going back to its unsaved text there leaves every window
    // open and the program running.
    bool _FileQuit_Action();

    // Brings every window's menus up to date with the flags and the window in front.
    void RefreshMenus() override;

    void InstallMenuBar(QMainWindow* window) override;
    QAction* MenuItem(const QString& name) const override;
    void GetReturn(qint32 flag, const QByteArray& packet, qint32 address) override;
    void ReadAngle(qint32 id, qint32 angle) override;
    bool MayCloseMotionEditor() override;
    void CloseMotionEditor() override;
    void WritePose() override;

private:
    // Puts the Packet Controller's client area 3 pixels right of the Packet Maker's, tops aligned.
    void PlaceControllerBesideMaker();

    std::unique_ptr<MenuBar1> mMenuBar;
};
