#include "viewer/window3.hpp"

#include "app/app.hpp"
#include "app/menubar1.hpp"

Window3* Window3::ImplicitInstance() { return App::Instance()->Windows().Instance<Window3>(); }

Window3::Window3() {
    MenuBar1::Instance()->InstallIn(this);
    SetUp(QStringLiteral("Return"), 460, 450, false);
    CreateControls();
}

void Window3::CreateControls() {}

void Window3::DoSetData(qint32 flag, const QByteArray& packet, qint32 address) {
    Q_UNUSED(flag);
    Q_UNUSED(packet);
    Q_UNUSED(address);
}

void Window3::ClearBtn_Action() {}
