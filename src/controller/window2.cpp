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
#include <variant>

#include "controller/packet.hpp"
#include "controller/reception.hpp"
#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "platform/serialport.hpp"
#include "platform/text.hpp"
#include "viewer/window3.hpp"

namespace {

const char* const kChangeTip = "Step for change setting...\n1: Change\n2: Write to ROM\n3: Restart";

const QStringList kBaudRows = {"9600", "14400", "19200", "28800", "38400", "57600", "115200 "};

platform::AppContext& context() { return *platform::AppContext::Instance(); }

QStringList numberRows(int last) {
    QStringList rows;
    for (int i = 1; i <= last; ++i) rows.append(platform::Str(i));
    return rows;
}

const QStringList kServoIdRows = numberRows(24);

const QStringList kRequestRows = {"ROM 0 to 29 (flag=3)", "RAM 30 to 59 (flag=5)", "ROM 20 to 29 (flag=7)",
                                  "RAM 42 to 59 (flag=9)", "RAM 30 to 41 (flag=B)"};

// The table of controls has one row type per kind of control. Places are in content coordinates, for the
// controls on PagePanel1's page as well.

// Where a control stands: on the window itself or on PagePanel1's first page.
enum class On { Window, Panel };

struct Label {
    QLabel* Window2::*member;
    const char* name;
    On on;
    QRect place;
    const char* text;
    Qt::Alignment alignment = Qt::AlignRight;
};

struct Button {
    QPushButton* Window2::*member;
    const char* name;
    On on;
    QRect place;
    const char* caption;
    void (Window2::*action)();
    const char* tip = nullptr;
};

struct Popup {
    QComboBox* Window2::*member;
    const char* name;
    On on;
    QRect place;
    QStringList rows;
    int selected;
    void (Window2::*change)(int) = nullptr;
    // Settings beyond the rows, applied before any handler is bound.
    void (*settings)(QComboBox*) = nullptr;
    // For a popup whose text may be typed.
    void (Window2::*textChanged)(const QString&) = nullptr;
};

struct TextField {
    QLineEdit* Window2::*member;
    const char* name;
    On on;
    QRect place;
    const char* text;
};

struct Separator {
    QFrame* Window2::*member;
    const char* name;
    On on;
    QRect place;
};

struct Slider {
    QSlider* Window2::*member;
    const char* name;
    On on;
    QRect place;
    void (*settings)(QSlider*);
    void (Window2::*valueChanged)(int);
};

// Stands on the window; the controls On::Panel lie on its first page, the other pages stay empty.
struct PagePanel {
    QStackedWidget* Window2::*member;
    const char* name;
    QRect place;
    int pages;
    bool enabled;
};

struct Serial {
    platform::SerialPort* Window2::*member;
    const char* name;
    void (Window2::*dataAvailable)();
};

struct Timer {
    QTimer* Window2::*member;
    const char* name;
    int periodMs;
    void (Window2::*action)();
};

using Control = std::variant<Label, Button, Popup, TextField, Separator, Slider, PagePanel, Serial, Timer>;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Clang 14 deduces no aggregate's template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The slider's middle, 140, is the position 0; it sends while its thumb is dragged.
void positionScale(QSlider* slider) {
    slider->setRange(0, 280);
    slider->setValue(140);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    slider->setTracking(true);
    slider->setTickPosition(QSlider::NoTicks);
}

// Servo IDs may be typed as well as chosen, and the typed text is taken as it stands.
void typedIds(QComboBox* box) {
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
}

// Beyond the right edge of the content: never seen, so it must not take the keyboard either.
void outOfReach(QComboBox* popup) { popup->setFocusPolicy(Qt::NoFocus); }

// In creation order.
const Control kControls[] = {
    Popup{&Window2::PortPM, "PortPM", On::Window, QRect(97, 8, 215, 20), {}, -1, &Window2::PortPM_Change},
    Label{&Window2::StaticText1, "StaticText1", On::Window, QRect(0, 11, 90, 20), "Serial Port: "},
    Button{&Window2::ConnectBtn, "ConnectBtn", On::Window, QRect(279, 42, 100, 20), "Connect",
           &Window2::ConnectBtn_Action},
    PagePanel{&Window2::PagePanel1, "PagePanel1", QRect(0, 77, 400, 353), 2, false},
    Label{&Window2::StaticText111, "StaticText111", On::Panel, QRect(0, 92, 70, 20), "Servo ID:  "},
    Button{&Window2::PushButton1, "PushButton1", On::Panel, QRect(95, 273, 90, 20), "Torque ON",
           &Window2::PushButton1_Action},
    Button{&Window2::PushButton2, "PushButton2", On::Panel, QRect(220, 273, 90, 20), "Torque OFF",
           &Window2::PushButton2_Action},
    Button{&Window2::ShortPB06, "ShortPB06", On::Panel, QRect(279, 184, 110, 20), "Write to ROM",
           &Window2::ShortPB06_Action},
    Popup{&Window2::ToIdPM, "ToIdPM", On::Panel, QRect(248, 88, 64, 20), kServoIdRows, 6},
    Button{&Window2::ShortPB03, "ShortPB03", On::Panel, QRect(319, 88, 70, 20), "Change",
           &Window2::ShortPB03_Action, kChangeTip},
    Label{&Window2::StaticText1111, "StaticText1111", On::Panel, QRect(197, 92, 49, 20), "ID To:  "},
    Slider{&Window2::Slider1, "Slider1", On::Panel, QRect(40, 303, 320, 23), positionScale,
           &Window2::Slider1_ValueChanged},
    Button{&Window2::ShortPB05, "ShortPB05", On::Panel, QRect(319, 152, 70, 20), "Change",
           &Window2::ShortPB05_Action, kChangeTip},
    Button{&Window2::ShortPB04, "ShortPB04", On::Panel, QRect(319, 120, 70, 20), "Change",
           &Window2::ShortPB04_Action, kChangeTip},
    Label{&Window2::StaticText11111, "StaticText11111", On::Panel, QRect(156, 125, 57, 20), "Dir To:  "},
    Popup{&Window2::DirPM, "DirPM", On::Panel, QRect(215, 121, 97, 20), {"Forword", "Reverse"}, 1},
    Popup{&Window2::Baud2PM, "Baud2PM", On::Panel, QRect(212, 152, 100, 20), kBaudRows, 6},
    Label{&Window2::StaticText1112, "StaticText1112", On::Panel, QRect(142, 156, 66, 20), "Baud To: "},
    Button{&Window2::PushButton3, "PushButton3", On::Panel, QRect(279, 350, 60, 20), "100",
           &Window2::PushButton3_Action},
    Button{&Window2::PushButton9, "PushButton9", On::Panel, QRect(64, 350, 60, 20), "-100",
           &Window2::PushButton9_Action},
    Button{&Window2::PushButton10, "PushButton10", On::Panel, QRect(171, 350, 60, 20), "0",
           &Window2::PushButton10_Action},
    Label{&Window2::SliderST, "SliderST", On::Panel, QRect(156, 331, 90, 20), "0", Qt::AlignHCenter},
    TextField{&Window2::PacketEF, "PacketEF", On::Panel, QRect(10, 239, 309, 22),
              "FA AF 01 00 1E 02 01 C2 01 DF"},
    Button{&Window2::ShortPB08, "ShortPB08", On::Panel, QRect(329, 238, 60, 20), "Send",
           &Window2::ShortPB08_Action},
    Label{&Window2::StaticText11112, "StaticText11112", On::Panel, QRect(10, 221, 114, 20),
          "Free Packet:  ", Qt::AlignLeft},
    Button{&Window2::ShortPB01, "ShortPB01", On::Panel, QRect(36, 120, 100, 20), "Restart",
           &Window2::ShortPB01_Action},
    Button{&Window2::ShortPB02, "ShortPB02", On::Panel, QRect(36, 152, 100, 20), "Initialization",
           &Window2::ShortPB02_Action},
    Separator{&Window2::Separator1, "Separator1", On::Panel, QRect(5, 212, 390, 4)},
    Separator{&Window2::Separator2, "Separator2", On::Panel, QRect(5, 381, 390, 4)},
    Button{&Window2::ShortPB07, "ShortPB07", On::Panel, QRect(309, 397, 80, 20), "Request",
           &Window2::ShortPB07_Action},
    Popup{&Window2::RequestPM, "RequestPM", On::Panel, QRect(128, 397, 171, 20), kRequestRows, 0},
    Label{&Window2::Label1, "Label1", On::Panel, QRect(61, 400, 62, 20), "Return: "},
    Popup{&Window2::ServoIdCB, "ServoIdCB", On::Panel, QRect(72, 88, 100, 20), kServoIdRows, 0,
          &Window2::ServoIdCB_Change, typedIds, &Window2::ServoIdCB_TextChanged},
    Serial{&Window2::MySerial, "MySerial", &Window2::MySerial_DataAvailable},
    Timer{&Window2::ConnectedTimer, "ConnectedTimer", 1500, &Window2::ConnectedTimer_Action},
    Label{&Window2::StaticText11, "StaticText11", On::Window, QRect(4, 45, 90, 20), "Baud Rate: "},
    Popup{&Window2::BaudPM, "BaudPM", On::Window, QRect(98, 41, 100, 20), kBaudRows, 6},
    Button{&Window2::PushButton11, "PushButton11", On::Window, QRect(319, 9, 60, 20), "Scan",
           &Window2::PushButton11_Action},
    Timer{&Window2::ReturnTimer, "ReturnTimer", 10, &Window2::ReturnTimer_Action},
    Timer{&Window2::IDChangeTimer, "IDChangeTimer", 200, &Window2::IDChangeTimer_Action},
    Popup{&Window2::ServoIdPMx, "ServoIdPMx", On::Window, QRect(423, 88, 64, 20), kServoIdRows, 0,
          &Window2::ServoIdPMx_Change, outOfReach},
};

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
    const auto parentOf = [this](On on) { return on == On::Panel ? PagePanel1->widget(0) : Content(); };
    // The panel's controls are laid out in content coordinates, so they are offset by the panel's place.
    const auto originOf = [this](On on) { return on == On::Panel ? PagePanel1->pos() : QPoint(); };
    // Each control is created and given its settings before its handlers are bound, so that no initial
    // value runs a handler.
    const auto create = Overloaded{
        [&](const Label& row) {
            this->*row.member = platform::MakeLabel(parentOf(row.on), row.name, row.place, row.text,
                                                    row.alignment, originOf(row.on));
        },
        [&](const Button& row) {
            QPushButton* button =
                platform::MakeButton(parentOf(row.on), row.name, row.place, row.caption, originOf(row.on));
            if (row.tip) button->setToolTip(QString::fromUtf8(row.tip));
            connect(button, &QPushButton::clicked, this, row.action);
            this->*row.member = button;
        },
        [&](const Popup& row) {
            QComboBox* popup = platform::MakePopup(parentOf(row.on), row.name, row.place, row.rows,
                                                   row.selected, originOf(row.on));
            if (row.settings) row.settings(popup);
            if (row.textChanged) connect(popup, &QComboBox::editTextChanged, this, row.textChanged);
            if (row.change) connect(popup, &QComboBox::currentIndexChanged, this, row.change);
            this->*row.member = popup;
        },
        [&](const TextField& row) {
            this->*row.member = platform::MakeTextField(parentOf(row.on), row.name, row.place,
                                                        QString::fromUtf8(row.text), originOf(row.on));
        },
        [&](const Separator& row) {
            this->*row.member =
                platform::MakeSeparator(parentOf(row.on), row.name, row.place, originOf(row.on));
        },
        [&](const Slider& row) {
            QSlider* slider = platform::Placed(new QSlider(Qt::Horizontal, parentOf(row.on)), row.name,
                                               row.place, originOf(row.on));
            row.settings(slider);
            connect(slider, &QSlider::valueChanged, this, row.valueChanged);
            this->*row.member = slider;
        },
        [&](const PagePanel& row) {
            auto* panel = new QStackedWidget(Content());
            panel->setObjectName(QString::fromLatin1(row.name));
            platform::Place(panel, row.place);
            for (int page = 0; page < row.pages; ++page) panel->addWidget(new QWidget(panel));
            panel->setCurrentIndex(0);
            panel->setEnabled(row.enabled);
            this->*row.member = panel;
        },
        [&](const Serial& row) {
            auto* serial = new platform::SerialPort(this);
            serial->setObjectName(QString::fromLatin1(row.name));
            connect(serial, &platform::SerialPort::DataAvailable, this, row.dataAvailable);
            // The port's loss is an event of this program's own, with a private handler.
            connect(serial, &platform::SerialPort::Lost, this, &Window2::MySerial_Lost);
            this->*row.member = serial;
        },
        [&](const Timer& row) {
            QTimer* timer = MakeTimer(row.name, row.periodMs);
            connect(timer, &QTimer::timeout, this, row.action);
            this->*row.member = timer;
        },
    };
    for (const Control& control : kControls) std::visit(create, control);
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
    StopTimer(ConnectedTimer);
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
    StopTimer(ConnectedTimer);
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

void Window2::DoSend(const QByteArray& packet) {
    MySerial->Write(controller::WithCheckSum(packet));
    MySerial->XmitWait();
}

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
        emit ReplyReceived(route.flag, reply.bytes, platform::ByteAt(reply.bytes, 5), route.answersRequest);
    }
}
