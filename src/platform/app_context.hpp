#pragma once

// What the windows share, kept below them: the window registry, the window-open flags, the port chosen in
// the Packet Controller, the port list, the dialogs and the one menu bar; and the few roads from one window
// to another that run against the direction in which the windows depend on each other. The application
// shell implements it, being the one place that knows every window, so no window depends on the shell.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/dialogs.hpp"
#include "platform/portcatalog.hpp"
#include "platform/window_registry.hpp"

class QAction;
class QMainWindow;

namespace platform {

class AppContext : public QObject {
    Q_OBJECT
public:
    AppContext(std::unique_ptr<PortCatalog> ports, std::unique_ptr<Dialogs> dialogs);
    ~AppContext() override;

    // The one context; valid from construction to destruction.
    static AppContext* Instance();

    WindowRegistry& Windows() { return *mWindows; }
    PortCatalog& PortList() { return *mPorts; }
    Dialogs& UserDialogs() { return *mDialogs; }

    bool PacketMakerOpen = false;
    bool PacketControllerOpen = false;
    bool PoseMotionOpen = false;
    // The port chosen in the Packet Controller; outlives that window.
    std::optional<PortInfo> SelectedPort;

    // Gives the window the shared File and Edit menus.
    virtual void InstallMenuBar(QMainWindow* window) = 0;
    // The shared menu entry of that name, or nullptr.
    virtual QAction* MenuItem(const QString& name) const = 0;
    // Brings the menu entries up to date with the window in front; for state a window changes itself,
    // since a shortcut acts without its menu being shown.
    virtual void RefreshMenus() = 0;

    // The road of a checked reply from the Packet Controller to the Return window, which is created when it
    // is not open.
    virtual void GetReturn(qint32 flag, const QByteArray& packet, qint32 address) = 0;
    // One step of the pose read-back, from the Return window to the pose panel (created when it is not
    // open), which is then brought to the front.
    virtual void ReadAngle(qint32 id, qint32 angle) = 0;
    // From the pose panel about to close, whose closing closes the motion editor: whether the editor may
    // close, having offered its unsaved text; true when none is open.
    virtual bool MayCloseMotionEditor() = 0;
    // From the pose panel to the motion editor (created when it is not open, and so closed at once).
    virtual void CloseMotionEditor() = 0;
    // From the pose panel's "Write Pose" to the motion editor (created when it is not open): a Move line
    // of the pose in place of the editor's selection.
    virtual void WritePose() = 0;

protected:
    // Ends every window while the derived context can still serve their destruction.
    void EndWindows();

private:
    std::unique_ptr<PortCatalog> mPorts;
    std::unique_ptr<Dialogs> mDialogs;
    std::unique_ptr<WindowRegistry> mWindows;
};

}  // namespace platform

// The shared File menu entries the windows name or enable while they are in front.
QAction* FileClose();
QAction* FileSave();
