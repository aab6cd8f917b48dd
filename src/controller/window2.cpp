#include "controller/window2.hpp"

#include <QAction>
#include <QComboBox>
#include <QStackedWidget>

#include "app/app.hpp"
#include "app/menubar1.hpp"
#include "platform/serialport.hpp"

Window2* Window2::ImplicitInstance() { return App::Instance()->Windows().Instance<Window2>(); }

Window2::Window2() {
    Layout();
    CreateControls();
}

Window2::~Window2() = default;

void Window2::Layout() {
    MenuBar1::Instance()->InstallIn(this);
    SetUp(QStringLiteral("Packet Controller"), 400, 450, false);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window2::CreateControls() {
    ServoIdCB = new QComboBox(Content());
    ServoIdCB->setEditable(true);
    RequestPM = new QComboBox(Content());
    MySerial = new platform::SerialPort(this);
}

void Window2::RunOpenEvents() { App::Instance()->PacketControllerOpen = true; }
void Window2::Event_EnableMenuItems() { FileClose()->setText(QStringLiteral("Close PacketController Window")); }
bool Window2::_FileClose_Action() {
    close();
    return true;
}
void Window2::Event_Close() { App::Instance()->PacketControllerOpen = false; }

void Window2::PortPM_Change(int) {}
void Window2::PortPM_Open() {}
void Window2::ConnectBtn_Action() {}
void Window2::PushButton1_Action() {}
void Window2::PushButton2_Action() {}
void Window2::ShortPB06_Action() {}
void Window2::ToIdPM_Open() {}
void Window2::ShortPB03_Action() {}
void Window2::Slider1_ValueChanged(int) {}
void Window2::ShortPB05_Action() {}
void Window2::ShortPB04_Action() {}
void Window2::PushButton3_Action() {}
void Window2::PushButton9_Action() {}
void Window2::PushButton10_Action() {}
void Window2::ShortPB08_Action() {}
void Window2::ShortPB01_Action() {}
void Window2::ShortPB02_Action() {}
void Window2::ShortPB07_Action() {}
void Window2::ServoIdCB_Open() {}
void Window2::ServoIdCB_TextChanged(const QString&) {}
void Window2::ServoIdCB_Change(int) {}
void Window2::MySerial_DataAvailable() {}
void Window2::ConnectedTimer_Action() {}
void Window2::PushButton11_Action() {}
void Window2::ReturnTimer_Action() {}
void Window2::IDChangeTimer_Action() {}
void Window2::ServoIdPMx_Open() {}
void Window2::ServoIdPMx_Change(int) {}
void Window2::DoConnect() {}
void Window2::DoDisconnect() {}
void Window2::DoSend(const QByteArray&) {}
void Window2::MakeSerialPortPopupMenu() {}
void Window2::SetServoIDs() {}
void Window2::SetShortPacketButton() {}
void Window2::DoPacketFieldSend() {}
void Window2::Torque(qint32) {}
void Window2::DoReturnRequest() {}
