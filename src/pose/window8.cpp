#include "pose/window8.hpp"

#include <QAction>
#include <QComboBox>

#include "app/app.hpp"
#include "app/menubar1.hpp"
#include "controller/window2.hpp"
#include "motion/window9.hpp"
#include "platform/text.hpp"
#include "viewer/window3.hpp"

Window8* Window8::ImplicitInstance() { return App::Instance()->Windows().Instance<Window8>(); }

Window8::Window8() {
    MenuBar1::Instance()->InstallIn(this);
    SetUp(QStringLiteral("Longpacket POSE"), 660, 500, false);
    // A close button but no minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window8::RunOpenEvents() { App::Instance()->PoseMotionOpen = true; }

void Window8::Event_Close() {
    App::Instance()->PoseMotionOpen = false;
    Window9::ImplicitInstance()->close();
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
    const QList<qint32>& queue = Window3::ImplicitInstance()->mRequestAngle;
    if (queue.isEmpty()) return;
    const qint32 next = queue.first();
    Window2* controller = Window2::ImplicitInstance();
    controller->ServoIdCB->setEditText(platform::Str(next));
    controller->RequestPM->setCurrentIndex(3);
    controller->mSid = next;
    controller->DoReturnRequest();
}
