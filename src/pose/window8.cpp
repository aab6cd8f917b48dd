#include "pose/window8.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "controller/packet.hpp"
#include "controller/window2.hpp"
#include "platform/app_context.hpp"
#include "platform/controls.hpp"
#include "platform/text.hpp"
#include "platform/updown_arrows.hpp"
#include "pose/pose_rows.hpp"
#include "viewer/window3.hpp"

namespace {

platform::AppContext& context() { return *platform::AppContext::Instance(); }

using pose::kSliderCentre;

// Row i stands in column i / 12 (320 pixels apart), at 35 pixels a row from 70 down.
QPoint rowOrigin(int row) { return {320 * (row / 12), 70 + 35 * (row % 12)}; }

}  // namespace

Window8* Window8::ImplicitInstance() { return context().Windows().Instance<Window8>(); }

Window8::Window8() {
    context().InstallMenuBar(this);
    SetUp(QStringLiteral("Longpacket POSE"), 660, 500, false);
    // A close button but no minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    AddMenuHandler("FileClose", [this] { return _FileClose_Action(); });
    CreateControls();
}

void Window8::CreateControls() {
    QWidget* window = Content();
    for (int i = 0; i < kRows; ++i) {
        const QPoint at = rowOrigin(i);
        ServoCB[i] = platform::MakeCheckBox(window, "ServoCB", {at.x() + 15, at.y(), 60, 20}, QString());

        ServoSL[i] =
            platform::Placed(new QSlider(Qt::Horizontal, window), "ServoSL", {at.x() + 75, at.y(), 160, 23});
        ServoSL[i]->setRange(0, 2 * kSliderCentre);
        ServoSL[i]->setValue(kSliderCentre);
        ServoSL[i]->setSingleStep(1);
        ServoSL[i]->setPageStep(20);
        ServoSL[i]->setTracking(true);
        ServoSL[i]->setTickPosition(QSlider::NoTicks);
        connect(ServoSL[i], &QSlider::valueChanged, this, [this, i] { ServoSL_ValueChanged(i); });

        ServoUD[i] =
            platform::Placed(new platform::UpDownArrows(window), "ServoUD", {at.x() + 245, at.y(), 13, 23});
        connect(ServoUD[i], &platform::UpDownArrows::Up, this, [this, i] { ServoUD_Up(i); });
        connect(ServoUD[i], &platform::UpDownArrows::Down, this, [this, i] { ServoUD_Down(i); });

        ServoLV[i] =
            platform::MakeLabel(window, "ServoLV", {at.x() + 270, at.y() + 2, 50, 20}, "0", Qt::AlignLeft);
    }

    AutoApply = platform::MakeCheckBox(window, "AutoApply", {15, 20, 55, 20}, QStringLiteral("Auto"));

    ApplyPB = platform::MakeButton(window, "ApplyPB", {75, 14, 80, 32}, "Apply");
    // The one control in the system's default text size.
    ApplyPB->setFont(QApplication::font());
    connect(ApplyPB, &QPushButton::clicked, this, &Window8::ApplyPB_Action);

    mvtEF = platform::MakeTextField(window, "mvtEF", {167, 20, 60, 22}, QStringLiteral("300"));
    mvtEF->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Label1 = platform::MakeLabel(window, "Label1", {235, 22, 58, 20}, "mili sec", Qt::AlignLeft);
    Label1->setAutoFillBackground(true);

    TorquePB[1] = platform::MakeButton(window, "TorquePB", {476, 17, 80, 20}, "Torque ON");
    connect(TorquePB[1], &QPushButton::clicked, this, [this] { TorquePB_Action(1); });
    TorquePB[0] = platform::MakeButton(window, "TorquePB", {568, 17, 80, 20}, "Torque OFF");
    connect(TorquePB[0], &QPushButton::clicked, this, [this] { TorquePB_Action(0); });

    Line1 = new QFrame(window);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setLineWidth(1);
    QPalette black = Line1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Line1->setPalette(black);
    platform::Place(Line1, {0, 57, 660, 1});

    Timer1 = MakeTimer("Timer1", 10);
    connect(Timer1, &QTimer::timeout, this, &Window8::Timer1_Action);
    ReadBackTimer = MakeTimer("ReadBackTimer", 0);
    connect(ReadBackTimer, &QTimer::timeout, this, &Window8::ReadBackTimer_Action);

    ReadAnglePB = platform::MakeButton(window, "ReadAnglePB", {292, 17, 80, 20}, "Read Pose");
    connect(ReadAnglePB, &QPushButton::clicked, this, &Window8::ReadAnglePB_Action);

    SetMovePB = platform::MakeButton(window, "SetMovePB", {384, 17, 80, 20}, "Write Pose");
    connect(SetMovePB, &QPushButton::clicked, this, &Window8::SetMovePB_Action);

    // The rows first, row by row, then the top bar.
    QList<QWidget*> chain;
    for (int i = 0; i < kRows; ++i) chain << ServoCB[i] << ServoSL[i];
    chain << AutoApply << ApplyPB << mvtEF << TorquePB[1] << TorquePB[0] << ReadAnglePB << SetMovePB;
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void Window8::RunOpenEvents() {
    for (int i = 0; i < kRows; ++i) ServoCB_Open(i);
    Event_Open();
}

void Window8::Event_Open() { context().PoseMotionOpen = true; }

// The motion editor closes with this window: where it keeps unsaved text that the user goes back to,
// neither closes.
bool Window8::Event_CancelClose() {
    bool refused = false;
    emit PairCloseAsked(&refused);
    return refused;
}

void Window8::Event_Close() {
    context().PoseMotionOpen = false;
    // From inside the close, while this panel is still registered: the motion editor's own close then
    // finds it closing instead of opening a new one.
    emit PairClosing();
}

void Window8::Event_EnableMenuItems() { FileClose()->setEnabled(true); }

bool Window8::_FileClose_Action() {
    close();
    return true;
}

// Servo rows

void Window8::ServoCB_Open(int index) {
    ServoCB[index]->setText(QStringLiteral("ID=") + platform::Str(index + 1));
}

void Window8::ServoSL_ValueChanged(int index) {
    ServoLV[index]->setText(platform::Str(ServoSL[index]->value() - kSliderCentre));
    // Arming again does not restart the 10 ms: a row dragged without pause still moves every 10 ms.
    if (ServoCB[index]->isChecked() && AutoApply->isChecked() && !mSettingReadAngle && !Timer1->isActive()) {
        Timer1->start();
    }
}

void Window8::StepServo(int index, int direction) {
    // Alt stands in for Option; many window managers take Alt+click for themselves, so Shift steps 10 too.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const int step = (keys & (Qt::AltModifier | Qt::ShiftModifier)) ? 10 : 1;
    QSlider* slider = ServoSL[index];
    const int target = std::clamp(slider->value() + direction * step, slider->minimum(), slider->maximum());
    if (target != slider->value()) slider->setValue(target);
}

void Window8::ServoUD_Up(int index) { StepServo(index, +1); }

void Window8::ServoUD_Down(int index) { StepServo(index, -1); }

void Window8::Timer1_Action() { MoveServo(); }

// Long-packet move and torque

void Window8::ApplyPB_Action() { MoveServo(); }

void Window8::TorquePB_Action(int index) { TorqueON(index); }

void Window8::MoveServo() {
    const quint16 time = controller::GoalTime(platform::Val(mvtEF->text()));
    const pose::PoseRows rows = Rows();
    if (pose::TickedRows(rows).none()) return;
    Window2::ImplicitInstance()->DoSend(controller::LongMovePacket(pose::RowAngles(rows), time));
}

void Window8::TorqueON(qint32 mode) {
    const controller::ServoSet servos = pose::TickedRows(Rows());
    if (servos.none()) return;
    Window2::ImplicitInstance()->DoSend(controller::LongTorquePacket(servos, platform::LowByte(mode)));
}

// Pose read-back

void Window8::ReadAnglePB_Action() { DoRequestAngle(); }

void Window8::DoRequestAngle() {
    Window3* returns = Window3::ImplicitInstance();
    returns->ClearReadBackQueue();
    bool any = false;
    for (int i = 0; i < kRows; ++i) {
        if (!ServoCB[i]->isChecked()) continue;
        returns->QueueReadBack(i + 1);
        any = true;
    }
    if (any) DoReadAngle(0, 0);
}

void Window8::DoReadAngle(qint32 id, qint32 angle) {
    if (id >= 1 && id <= kRows && angle >= -kSliderCentre && angle <= kSliderCentre) SetServoValue(id, angle);
    // A reply may reach this panel while its close asks about the motion editor's unsaved text: the next
    // servo is then asked through a timer, which the question holds back. Going back lets it ask; a close
    // that goes through leaves the rest of the queue waiting, as for a servo that does not answer.
    if (TimersHeld()) {
        ReadBackTimer->start();
        return;
    }
    RequestNextAngle();
}

void Window8::ReadBackTimer_Action() { RequestNextAngle(); }

void Window8::RequestNextAngle() {
    // The queue lives in the Return window: with it closed there is nothing left to ask.
    Window3* returns = context().Windows().Existing<Window3>();
    const std::optional<qint32> next = returns ? returns->ReadBackHead() : std::nullopt;
    if (!next) return;
    Window2::ImplicitInstance()->RequestReadBack(*next);
}

void Window8::SetServoValue(qint32 id, qint32 angle) {
    mSettingReadAngle = true;
    ServoSL[id - 1]->setValue(angle + kSliderCentre);
    mSettingReadAngle = false;
}

pose::PoseRows Window8::Rows() const {
    pose::PoseRows rows;
    for (int i = 0; i < kRows; ++i) rows[i] = {ServoCB[i]->isChecked(), ServoSL[i]->value()};
    return rows;
}

QString Window8::MoveTimeText() const { return mvtEF->text(); }

void Window8::ApplyPose(const pose::PoseApply& pose) {
    for (int i = 0; i < kRows; ++i) {
        // Ticked first, so the slider's change arms the automatic apply.
        ServoCB[i]->setChecked(pose[i].has_value());
        if (pose[i]) ServoSL[i]->setValue(*pose[i]);
    }
}

// The motion editor lies above this window: it is asked through a signal the shell connects.
void Window8::SetMovePB_Action() { emit WritePoseAsked(); }
