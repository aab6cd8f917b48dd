#include "controller/window2.hpp"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVariant>

#include "controller/packet.hpp"
#include "controller/reception.hpp"
#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "platform/serialport.hpp"
#include "platform/text.hpp"
#include "viewer/window3.hpp"

namespace {

// Where PagePanel1 stands in the content area; its controls are laid out in content coordinates.
const QPoint kPanelOrigin(0, 77);

const QString kChangeTip =
    QStringLiteral("Step for change setting...\n1: Change\n2: Write to ROM\n3: Restart");

const QStringList kBaudRows = {"9600", "14400", "19200", "28800", "38400", "57600", "115200 "};

platform::AppContext& context() { return *platform::AppContext::Instance(); }

QStringList numberRows(int last) {
    QStringList rows;
    for (int i = 1; i <= last; ++i) rows.append(platform::Str(i));
    return rows;
}

}  // namespace

Window2* Window2::ImplicitInstance() { return context().Windows().Instance<Window2>(); }

Window2::Window2() {
    Layout();
    CreateControls();
}

Window2::~Window2() = default;

void Window2::Layout() {
    platform::AppContext::Instance()->InstallMenuBar(this);
    SetUp(QStringLiteral("Packet Controller"), 400, 450, false);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
}

void Window2::CreateControls() {
    QWidget* window = Content();
    const Qt::Alignment right = Qt::AlignRight;

    PortPM = platform::MakePopup(window, "PortPM", {97, 8, 215, 20}, {}, -1);
    connect(PortPM, &QComboBox::currentIndexChanged, this, &Window2::PortPM_Change);

    StaticText1 = platform::MakeLabel(window, "StaticText1", {0, 11, 90, 20}, "Serial Port: ", right);

    ConnectBtn = platform::MakeButton(window, "ConnectBtn", {279, 42, 100, 20}, "Connect");
    connect(ConnectBtn, &QPushButton::clicked, this, &Window2::ConnectBtn_Action);

    PagePanel1 = new QStackedWidget(window);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    platform::Place(PagePanel1, {0, 77, 400, 353});
    PagePanel1->addWidget(new QWidget(PagePanel1));
    PagePanel1->addWidget(new QWidget(PagePanel1));
    PagePanel1->setCurrentIndex(0);
    PagePanel1->setEnabled(false);
    QWidget* panel = PagePanel1->widget(0);

    StaticText111 =
        platform::MakeLabel(panel, "StaticText111", {0, 92, 70, 20}, "Servo ID:  ", right, kPanelOrigin);

    PushButton1 = platform::MakeButton(panel, "PushButton1", {95, 273, 90, 20}, "Torque ON", kPanelOrigin);
    connect(PushButton1, &QPushButton::clicked, this, &Window2::PushButton1_Action);

    PushButton2 = platform::MakeButton(panel, "PushButton2", {220, 273, 90, 20}, "Torque OFF", kPanelOrigin);
    connect(PushButton2, &QPushButton::clicked, this, &Window2::PushButton2_Action);

    ShortPB06 = platform::MakeButton(panel, "ShortPB06", {279, 184, 110, 20}, "Write to ROM", kPanelOrigin);
    connect(ShortPB06, &QPushButton::clicked, this, &Window2::ShortPB06_Action);

    ToIdPM = platform::MakePopup(panel, "ToIdPM", {248, 88, 64, 20}, numberRows(24), 6, kPanelOrigin);

    ShortPB03 = platform::MakeButton(panel, "ShortPB03", {319, 88, 70, 20}, "Change", kPanelOrigin);
    ShortPB03->setToolTip(kChangeTip);
    connect(ShortPB03, &QPushButton::clicked, this, &Window2::ShortPB03_Action);

    StaticText1111 =
        platform::MakeLabel(panel, "StaticText1111", {197, 92, 49, 20}, "ID To:  ", right, kPanelOrigin);

    Slider1 =
        platform::Placed(new QSlider(Qt::Horizontal, panel), "Slider1", {40, 303, 320, 23}, kPanelOrigin);
    Slider1->setRange(0, 280);
    Slider1->setValue(140);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(20);
    Slider1->setTracking(true);
    Slider1->setTickPosition(QSlider::NoTicks);
    connect(Slider1, &QSlider::valueChanged, this, &Window2::Slider1_ValueChanged);

    ShortPB05 = platform::MakeButton(panel, "ShortPB05", {319, 152, 70, 20}, "Change", kPanelOrigin);
    ShortPB05->setToolTip(kChangeTip);
    connect(ShortPB05, &QPushButton::clicked, this, &Window2::ShortPB05_Action);

    ShortPB04 = platform::MakeButton(panel, "ShortPB04", {319, 120, 70, 20}, "Change", kPanelOrigin);
    ShortPB04->setToolTip(kChangeTip);
    connect(ShortPB04, &QPushButton::clicked, this, &Window2::ShortPB04_Action);

    StaticText11111 =
        platform::MakeLabel(panel, "StaticText11111", {156, 125, 57, 20}, "Dir To:  ", right, kPanelOrigin);

    DirPM = platform::MakePopup(panel, "DirPM", {215, 121, 97, 20}, {"Forword", "Reverse"}, 1, kPanelOrigin);

    Baud2PM = platform::MakePopup(panel, "Baud2PM", {212, 152, 100, 20}, kBaudRows, 6, kPanelOrigin);

    StaticText1112 =
        platform::MakeLabel(panel, "StaticText1112", {142, 156, 66, 20}, "Baud To: ", right, kPanelOrigin);

    PushButton3 = platform::MakeButton(panel, "PushButton3", {279, 350, 60, 20}, "100", kPanelOrigin);
    connect(PushButton3, &QPushButton::clicked, this, &Window2::PushButton3_Action);

    PushButton9 = platform::MakeButton(panel, "PushButton9", {64, 350, 60, 20}, "-100", kPanelOrigin);
    connect(PushButton9, &QPushButton::clicked, this, &Window2::PushButton9_Action);

    PushButton10 = platform::MakeButton(panel, "PushButton10", {171, 350, 60, 20}, "0", kPanelOrigin);
    connect(PushButton10, &QPushButton::clicked, this, &Window2::PushButton10_Action);

    SliderST =
        platform::MakeLabel(panel, "SliderST", {156, 331, 90, 20}, "0", Qt::AlignHCenter, kPanelOrigin);

    PacketEF = platform::MakeTextField(panel, "PacketEF", {10, 239, 309, 22},
                                       QStringLiteral("FA AF 01 00 1E 02 01 C2 01 DF"), kPanelOrigin);

    ShortPB08 = platform::MakeButton(panel, "ShortPB08", {329, 238, 60, 20}, "Send", kPanelOrigin);
    connect(ShortPB08, &QPushButton::clicked, this, &Window2::ShortPB08_Action);

    StaticText11112 = platform::MakeLabel(panel, "StaticText11112", {10, 221, 114, 20},
                                          "Free Packet:  ", Qt::AlignLeft, kPanelOrigin);

    ShortPB01 = platform::MakeButton(panel, "ShortPB01", {36, 120, 100, 20}, "Restart", kPanelOrigin);
    connect(ShortPB01, &QPushButton::clicked, this, &Window2::ShortPB01_Action);

    ShortPB02 = platform::MakeButton(panel, "ShortPB02", {36, 152, 100, 20}, "Initialization", kPanelOrigin);
    connect(ShortPB02, &QPushButton::clicked, this, &Window2::ShortPB02_Action);

    Separator1 = platform::MakeSeparator(panel, "Separator1", {5, 212, 390, 4}, kPanelOrigin);

    Separator2 = platform::MakeSeparator(panel, "Separator2", {5, 381, 390, 4}, kPanelOrigin);

    ShortPB07 = platform::MakeButton(panel, "ShortPB07", {309, 397, 80, 20}, "Request", kPanelOrigin);
    connect(ShortPB07, &QPushButton::clicked, this, &Window2::ShortPB07_Action);

    RequestPM = platform::MakePopup(panel, "RequestPM", {128, 397, 171, 20},
                                    {"ROM 0 to 29 (flag=3)", "RAM 30 to 59 (flag=5)", "ROM 20 to 29 (flag=7)",
                                     "RAM 42 to 59 (flag=9)", "RAM 30 to 41 (flag=B)"},
                                    0, kPanelOrigin);

    Label1 = platform::MakeLabel(panel, "Label1", {61, 400, 62, 20}, "Return: ", right, kPanelOrigin);

    ServoIdCB = platform::Placed(new QComboBox(panel), "ServoIdCB", {72, 88, 100, 20}, kPanelOrigin);
    ServoIdCB->setEditable(true);
    ServoIdCB->setCompleter(nullptr);
    ServoIdCB->setInsertPolicy(QComboBox::NoInsert);
    ServoIdCB->addItems(numberRows(24));
    ServoIdCB->setCurrentIndex(0);
    connect(ServoIdCB, &QComboBox::editTextChanged, this, &Window2::ServoIdCB_TextChanged);
    connect(ServoIdCB, &QComboBox::currentIndexChanged, this, &Window2::ServoIdCB_Change);

    MySerial = new platform::SerialPort(this);
    MySerial->setObjectName(QStringLiteral("MySerial"));
    connect(MySerial, &platform::SerialPort::DataAvailable, this, &Window2::MySerial_DataAvailable);
    connect(MySerial, &platform::SerialPort::Lost, this, &Window2::MySerial_Lost);

    ConnectedTimer = MakeTimer("ConnectedTimer", 1500);
    connect(ConnectedTimer, &QTimer::timeout, this, &Window2::ConnectedTimer_Action);

    StaticText11 = platform::MakeLabel(window, "StaticText11", {4, 45, 90, 20}, "Baud Rate: ", right);

    BaudPM = platform::MakePopup(window, "BaudPM", {98, 41, 100, 20}, kBaudRows, 6);

    PushButton11 = platform::MakeButton(window, "PushButton11", {319, 9, 60, 20}, "Scan");
    connect(PushButton11, &QPushButton::clicked, this, &Window2::PushButton11_Action);

    ReturnTimer = MakeTimer("ReturnTimer", 10);
    connect(ReturnTimer, &QTimer::timeout, this, &Window2::ReturnTimer_Action);

    IDChangeTimer = MakeTimer("IDChangeTimer", 200);
    connect(IDChangeTimer, &QTimer::timeout, this, &Window2::IDChangeTimer_Action);

    // Beyond the right edge of the content: never seen, so it must not take the keyboard either.
    ServoIdPMx = platform::MakePopup(window, "ServoIdPMx", {423, 88, 64, 20}, numberRows(24), 0);
    ServoIdPMx->setFocusPolicy(Qt::NoFocus);
    connect(ServoIdPMx, &QComboBox::currentIndexChanged, this, &Window2::ServoIdPMx_Change);

    SetTabOrder();
}

void Window2::SetTabOrder() {
    // The panel's controls take the panel's place between ConnectBtn and the baud rate popup.
    const QList<QWidget*> chain = {PortPM,    ConnectBtn, PushButton1, PushButton2, ShortPB06,
                                   ToIdPM,    ShortPB03,  Slider1,     ShortPB05,   ShortPB04,
                                   DirPM,     Baud2PM,    PushButton3, PushButton9, PushButton10,
                                   PacketEF,  ShortPB08,  ShortPB01,   ShortPB02,   ShortPB07,
                                   RequestPM, ServoIdCB,  BaudPM,      PushButton11};
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void Window2::RunOpenEvents() {
    PortPM_Open();
    ToIdPM_Open();
    ServoIdCB_Open();
    ServoIdPMx_Open();
    Event_Open();
}

void Window2::Event_Open() { context().PacketControllerOpen = true; }

void Window2::Event_EnableMenuItems() {
    FileClose()->setText(QStringLiteral("Close PacketController Window"));
}

bool Window2::_FileClose_Action() {
    close();
    return true;
}

void Window2::Event_Close() {
    context().PacketControllerOpen = false;
    Window3::ImplicitInstance()->close();
}

// Serial connection

void Window2::MakeSerialPortPopupMenu() {
    PortPM->clear();
    const QList<platform::PortInfo> ports = context().PortList().Ports();
    for (const platform::PortInfo& port : ports) PortPM->addItem(port.name, QVariant::fromValue(port));
    if (PortPM->count() > 0) PortPM->setCurrentIndex(0);
}

void Window2::PortPM_Open() { MakeSerialPortPopupMenu(); }

void Window2::PushButton11_Action() { MakeSerialPortPopupMenu(); }

void Window2::PortPM_Change(int index) {
    if (index < 0) return;
    context().SelectedPort = PortPM->itemData(index).value<platform::PortInfo>();
}

void Window2::ConnectBtn_Action() {
    if (mConnected) {
        DoDisconnect();
    } else {
        DoConnect();
    }
}

void Window2::DoConnect() {
    const std::optional<platform::PortInfo>& port = context().SelectedPort;
    const PortChoice choice{port ? port->location : QString(),
                            platform::ToInt32(platform::Val(BaudPM->currentText()))};
    // Pressed again while the port is opening: the port stays open when the user chose it again; only the
    // switch is postponed. Another port or rate chosen in between is opened instead.
    if (MySerial->IsOpen() && ConnectedTimer->isActive() && choice == mOpening) {
        ConnectedTimer->start();
        return;
    }
    if (MySerial->Open(choice.location, choice.baud)) {
        mOpening = choice;
        ConnectedTimer->start();
        return;
    }
    ConnectedTimer->stop();
    // The state is settled before the box: the box may stay up longer than any timer.
    mConnected = false;
    context().UserDialogs().MsgBox(this, QStringLiteral("Open error..."));
}

void Window2::DoDisconnect() { ConnectedTimer->start(); }

void Window2::ConnectedTimer_Action() {
    if (!mConnected) {
        mConnected = true;
        ShowConnected(true);
    } else {
        MySerial->Close();
        mConnected = false;
        ShowConnected(false);
    }
}

void Window2::MySerial_Lost() {
    ConnectedTimer->stop();
    mConnected = false;
    ShowConnected(false);
}

void Window2::ShowConnected(bool connected) {
    ConnectBtn->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    PagePanel1->setEnabled(connected);
}

// Servo ID selection

void Window2::ServoIdCB_Open() { mSid = 1; }

void Window2::ServoIdPMx_Open() { mSid = 1; }

void Window2::ServoIdCB_TextChanged(const QString& text) {
    const controller::ServoSelection selection = controller::ParseServoIds(text);
    mSid = selection.sid;
    if (selection.ids) SetServoIDs(*selection.ids);
    SetShortPacketButton();
}

void Window2::ServoIdCB_Change(int index) {
    if (index >= 0) IDChangeTimer->start();
}

// Parses the whole text again, so mSid, mIDs and the buttons agree with what the box shows after the
// user's edits of the last 200 ms.
void Window2::IDChangeTimer_Action() { ServoIdCB_TextChanged(ServoIdCB->currentText()); }

void Window2::SetServoIDs(const QList<qint32>& ids) { mIDs = ids; }

void Window2::SetShortPacketButton() {
    const bool single = mSid > 0;
    for (QPushButton* button :
         {ShortPB01, ShortPB02, ShortPB03, ShortPB04, ShortPB05, ShortPB06, ShortPB07, ShortPB08}) {
        button->setEnabled(single);
    }
}

void Window2::ServoIdPMx_Change(int index) {
    if (index >= 0) mSid = platform::ToInt32(platform::Val(ServoIdPMx->currentText()));
}

void Window2::SelectServoId(qint32 id) {
    const int row = ServoIdCB->findText(platform::Str(id), Qt::MatchExactly);
    if (row < 0) {
        // No row for it: the text alone points mSid at the servo.
        ServoIdCB->setEditText(platform::Str(id));
    } else if (row != ServoIdCB->currentIndex()) {
        ServoIdCB->setCurrentIndex(row);
    } else {
        // The row is current already but the typed text may differ from it: a selection that changes
        // nothing would raise nothing.
        ServoIdCB->setEditText(ServoIdCB->itemText(row));
        ServoIdCB_Change(row);
    }
}

// Setting commands

void Window2::ToIdPM_Open() {
    ToIdPM->clear();
    ToIdPM->addItems(numberRows(127));
    ToIdPM->setCurrentIndex(1);
}

void Window2::ShortPB01_Action() {
    if (const auto packet = controller::RestartPacket(mSid)) DoSend(*packet);
}

void Window2::ShortPB02_Action() {
    if (const auto packet = controller::InitializePacket(mSid)) DoSend(*packet);
}

void Window2::ShortPB06_Action() {
    if (const auto packet = controller::WriteRomPacket(mSid)) DoSend(*packet);
}

void Window2::ShortPB03_Action() {
    const qint32 newId = platform::ToInt32(platform::Val(ToIdPM->currentText()));
    const auto packet = controller::ChangeIdPacket(mSid, newId);
    if (!packet) return;
    DoSend(*packet);
    // The next steps, "Write to ROM" and "Restart", must reach the servo under its new ID.
    SelectServoId(newId);
}

void Window2::ShortPB04_Action() {
    if (const auto packet = controller::ChangeDirPacket(mSid, DirPM->currentIndex())) DoSend(*packet);
}

void Window2::ShortPB05_Action() {
    const quint8 code = controller::ServoBaudCode(platform::Val(Baud2PM->currentText()));
    if (const auto packet = controller::ChangeBaudPacket(mSid, code)) DoSend(*packet);
}

// Torque and position

void Window2::Torque(qint32 mode) {
    if (const auto packet = controller::TorquePacket(mSid, mIDs, mode)) DoSend(*packet);
}

void Window2::PushButton1_Action() { Torque(1); }

void Window2::PushButton2_Action() { Torque(0); }

void Window2::Slider1_ValueChanged(int value) {
    SliderST->setText(platform::Str(value - 140));
    if (const auto packet = controller::PositionPacket(mSid, mIDs, value)) DoSend(*packet);
}

void Window2::PushButton3_Action() { Slider1->setValue(240); }

void Window2::PushButton9_Action() { Slider1->setValue(40); }

void Window2::PushButton10_Action() { Slider1->setValue(140); }

// Free packet

void Window2::ShortPB08_Action() { DoPacketFieldSend(); }

void Window2::DoPacketFieldSend() {
    const auto packet = controller::FreePacket(PacketEF->text(), mSid);
    if (!packet) return;
    MySerial->Flush();
    DoSend(*packet);
}

void Window2::DoSend(const QByteArray& packet) { controller::SendPacket(*MySerial, packet); }

void Window2::SetFreePacketText(const QString& text) { PacketEF->setText(text); }

// Return requests and reception

void Window2::ShortPB07_Action() { DoReturnRequest(); }

void Window2::DoReturnRequest() {
    const qint32 flag = controller::ReturnFlagForRow(RequestPM->currentIndex());
    if (flag == 0) return;
    const auto packet = controller::ReturnRequestPacket(mSid, flag);
    if (!packet) return;
    mRequest = flag;
    mRequestSid = mSid;
    MySerial->Flush();
    DoSend(*packet);
}

void Window2::RequestReadBack(qint32 id) {
    ServoIdCB->setEditText(platform::Str(id));
    RequestPM->setCurrentIndex(3);
    mSid = id;
    DoReturnRequest();
}

void Window2::MySerial_DataAvailable() {
    mLastReceived.start();
    // Not restarted by later chunks: on a busy line a whole reply would otherwise wait for a pause.
    if (!ReturnTimer->isActive()) ReturnTimer->start();
}

void Window2::ReturnTimer_Action() {
    if (IsClosing()) return;
    const bool settled = mLastReceived.isValid() && mLastReceived.elapsed() >= controller::kLineSettledMs;
    const controller::ReplyScan scan = controller::ScanReplies(MySerial->LookAhead(), settled);
    MySerial->Consume(scan.consumed);
    // Until the frame completes or the line has been quiet long enough to give it up.
    if (scan.waiting) ReturnTimer->start();

    // A hand-over may close this window, or send the next request, whose flush abandons whatever was
    // received before it: the remaining replies then answer nothing that is still asked.
    const QPointer<Window2> self(this);
    const quint64 flushes = MySerial->FlushCount();
    for (const controller::FramedReply& reply : scan.replies) {
        if (!self || self->IsClosing() || MySerial->FlushCount() != flushes) return;
        const controller::ReplyRoute route = controller::RouteReply({mRequest, mRequestSid}, reply.bytes);
        // Cleared before the hand-over: the read-back asks for the next servo from inside it.
        if (route.answersRequest) mRequest = 0;
        context().GetReturn(route.flag, reply.bytes, platform::ByteAt(reply.bytes, 5), route.answersRequest);
    }
}
