#include "pose/window8.hpp"

#include <QAction>

#include "controller/window2.hpp"
#include "platform/app_context.hpp"
#include "viewer/window3.hpp"

namespace {
platform::AppContext& context() { return *platform::AppContext::Instance(); }
}  // namespace

Window8* Window8::ImplicitInstance() { return context().Windows().Instance<Window8>(); }

Window8::Window8() {
    platform::AppContext::Instance()->InstallMenuBar(this);
    SetUp(QStringLiteral("Longpacket POSE"), 660, 500, false);
    // A close button but no minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window8::RunOpenEvents() { context().PoseMotionOpen = true; }

void Window8::Event_Close() {
    context().PoseMotionOpen = false;
    context().CloseMotionEditor();
}

void Window8::Event_EnableMenuItems() { FileClose()->setEnabled(true); }

bool Window8::_FileClose_Action() {
    close();
    return true;
}

void Window8::DoReadAngle(qint32 id, qint32 angle) {
    // Setting the servo row's slider comes with the pose panel's rows.
    Q_UNUSED(id);
    Q_UNUSED(angle);
    const std::optional<qint32> next = Window3::ImplicitInstance()->ReadBackHead();
    if (!next) return;
    Window2::ImplicitInstance()->RequestReadBack(*next);
}
