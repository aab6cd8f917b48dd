#pragma once

// The application object: starts the first two windows, keeps the one menu bar, implements the context the
// windows share, and, knowing every window, connects the signals by which a window reaches the windows
// above it. Tests create it afresh with their own port catalog and dialogs.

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

    // The roads that run up against the direction in which the windows depend on each other; each is
    // connected to the signal of the window below.
    // A checked reply from the Packet Controller, shown in the Return window, which is created when it is
    // not open. `answersRequest`: it is the reply the pending block request waited for.
    void GetReturn(qint32 flag, const QByteArray& packet, qint32 address, bool answersRequest);
    // One step of the pose read-back, from the Return window to the pose panel (created when it is not
    // open), which is then brought to the front unless a question about closing is up.
    void ReadAngle(qint32 id, qint32 angle);
    // From the pose panel asked to close: whether the motion editor may close with it, having offered its
    // unsaved text; true when none is open.
    bool MayCloseMotionEditor();
    // From the closing pose panel to the motion editor (created when it is not open, and so closed at once).
    void CloseMotionEditor();
    // From the pose panel's "Write Pose" to the motion editor (created when it is not open): a Move line
    // of the pose in place of the editor's selection.
    void WritePose();

private:
    // Connects a window just made to the road that takes its signal up.
    void ConnectUpward(platform::AppWindow* window);
    // Puts the Packet Controller's client area 3 pixels right of the Packet Maker's, tops aligned.
    void PlaceControllerBesideMaker();

    std::unique_ptr<MenuBar1> mMenuBar;
};
