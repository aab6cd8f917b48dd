#include "app/app.hpp"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "app/menubar1.hpp"
#include "controller/window2.hpp"
#include "maker/window1.hpp"
#include "motion/window9.hpp"
#include "pose/window8.hpp"
#include "viewer/window3.hpp"

namespace {

// Runs an action once, on the first expose of a window: only then has a window manager placed it.
class OnFirstExpose : public QObject {
public:
    OnFirstExpose(QWindow* window, std::function<void()> action)
        : QObject(window), mAction(std::move(action)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // The filter may not delete itself while its event is being delivered.
            deleteLater();
            mAction();
        }
        return false;
    }

private:
    std::function<void()> mAction;
};

}  // namespace

App::App(std::unique_ptr<platform::PortCatalog> ports, std::unique_ptr<platform::Dialogs> dialogs)
    : platform::AppContext(std::move(ports), std::move(dialogs)) {
    mMenuBar = std::make_unique<MenuBar1>();
    connect(FilePacketMakeWindow(), &QAction::triggered, this, &App::_FilePacketMakeWindow_Action);
    connect(FilePacketControllerWindow(), &QAction::triggered, this,
            &App::_FilePacketControllerWindow_Action);
    connect(FileOpenLongpacketPOSEMOTION(), &QAction::triggered, this,
            &App::_FileOpenLongpacketPOSEMOTION_Action);
    // Queued: the menu is gone before any question of the motion editor comes up.
    connect(mMenuBar->Item("FileQuit"), &QAction::triggered, this, &App::_FileQuit_Action,
            Qt::QueuedConnection);
    connect(&Windows(), &platform::WindowRegistry::Created, this, &App::ConnectUpward);
    connect(&Windows(), &platform::WindowRegistry::Changed, this, &App::RefreshMenus);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &App::RefreshMenus);
    connect(mMenuBar.get(), &MenuBar1::AboutToShow, this, &App::RefreshMenus);
}

App::~App() {
    // The windows go first: their destruction may still reach the application object.
    disconnect(qApp, nullptr, this, nullptr);
    EndWindows();
}

App* App::Instance() { return static_cast<App*>(platform::AppContext::Instance()); }

void App::Event_Open() {
    Window1::ImplicitInstance()->Show();
    Window2::ImplicitInstance()->Show();
    // A window manager places the Packet Maker only once it is mapped; until then its position is not
    // the one the user will see.
    QWindow* maker = Window1::ImplicitInstance()->windowHandle();
    if (maker && !maker->isExposed()) {
        QPointer<App> self(this);
        new OnFirstExpose(maker, [self] {
            if (self) self->PlaceControllerBesideMaker();
        });
    }
    PlaceControllerBesideMaker();
}

void App::PlaceControllerBesideMaker() {
    Window1* maker = Windows().Existing<Window1>();
    Window2* controller = Windows().Existing<Window2>();
    if (!maker || !controller) return;
    // The platform window learns where the window manager put it before the widget does.
    const QRect client = maker->windowHandle() ? maker->windowHandle()->geometry() : maker->geometry();
    controller->setGeometry(QRect(QPoint(client.x() + client.width() + 3, client.y()), controller->size()));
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

bool App::_FileQuit_Action() {
    // The editor first, alone: closing every window at once could close others before it refuses.
    if (Window9* editor = Windows().Existing<Window9>(); editor && !editor->close()) return true;
    QCoreApplication::quit();
    return true;
}

void App::InstallMenuBar(QMainWindow* window) { mMenuBar->InstallIn(window); }

QAction* App::MenuItem(const QString& name) const { return mMenuBar->Item(name); }

void App::ConnectUpward(platform::AppWindow* window) {
    if (auto* controller = qobject_cast<Window2*>(window)) {
        connect(controller, &Window2::ReplyReceived, this, &App::GetReturn);
    } else if (auto* returns = qobject_cast<Window3*>(window)) {
        connect(returns, &Window3::AngleRead, this, &App::ReadAngle);
    } else if (auto* pose = qobject_cast<Window8*>(window)) {
        connect(pose, &Window8::PairCloseAsked, this,
                [this](bool* refused) { *refused = !MayCloseMotionEditor(); });
        connect(pose, &Window8::PairClosing, this, &App::CloseMotionEditor);
        connect(pose, &Window8::WritePoseAsked, this, &App::WritePose);
    }
}

void App::GetReturn(qint32 flag, const QByteArray& packet, qint32 address, bool answersRequest) {
    Window3::ImplicitInstance()->DoSetData(flag, packet, address, answersRequest);
}

void App::ReadAngle(qint32 id, qint32 angle) {
    // The pose panel may send the next request from inside DoReadAngle; it is reached afresh to be shown.
    Window8::ImplicitInstance()->DoReadAngle(id, angle);
    // Not in front of a question about the motion editor's text, whichever close or Quit asks it: the
    // panel's timers are held for as long as one is up.
    if (Window8* panel = Window8::ImplicitInstance(); !panel->TimersHeld()) panel->Show();
}

bool App::MayCloseMotionEditor() {
    Window9* editor = Windows().Existing<Window9>();
    return !editor || editor->CloseDocuments();
}

void App::CloseMotionEditor() { Window9::ImplicitInstance()->close(); }

void App::WritePose() { Window9::ImplicitInstance()->DoReadPose(); }

void App::RefreshMenus() {
    auto* front = qobject_cast<platform::AppWindow*>(QApplication::activeWindow());
    mMenuBar->ResetFileItems(front);
    Event_EnableMenuItems();
    if (front) front->Event_EnableMenuItems();
}
