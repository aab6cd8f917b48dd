#pragma once

// The "Longpacket POSE" window: the pose panel. 24 servo rows (ID 1 to 24) of check box, slider, arrows and
// value; moves and torque commands for the ticked rows as one long packet each, an automatic apply, and the
// read-back of the ticked servos' positions. It closes together with the motion editor.

#include <QList>
#include <QString>
#include <array>

#include "platform/appwindow.hpp"
#include "pose/pose_rows.hpp"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace platform {
class UpDownArrows;
}

class Window8 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window8.Window8";
    static constexpr int kRows = 24;
    static Window8* ImplicitInstance();

    Window8();

    // Row i stands for servo ID i + 1.
    std::array<QCheckBox*, kRows> ServoCB{};
    std::array<QSlider*, kRows> ServoSL{};
    std::array<platform::UpDownArrows*, kRows> ServoUD{};
    std::array<QLabel*, kRows> ServoLV{};
    QCheckBox* AutoApply = nullptr;
    QPushButton* ApplyPB = nullptr;
    QLineEdit* mvtEF = nullptr;
    QLabel* Label1 = nullptr;
    // Index 1 "Torque ON", index 0 "Torque OFF": the index is the torque mode.
    std::array<QPushButton*, 2> TorquePB{};
    QFrame* Line1 = nullptr;
    QTimer* Timer1 = nullptr;
    // Asks the next queued servo of a read-back whose reply came while the panel's timers were held.
    QTimer* ReadBackTimer = nullptr;
    QPushButton* ReadAnglePB = nullptr;
    QPushButton* SetMovePB = nullptr;

    // Event handlers; a handler of a control array takes the member's index. Public so tests can run the
    // timer's handler directly.
    void ServoSL_ValueChanged(int index);
    void ServoCB_Open(int index);
    void ServoUD_Up(int index);
    void ServoUD_Down(int index);
    void ApplyPB_Action();
    void TorquePB_Action(int index);
    void Timer1_Action();
    void ReadBackTimer_Action();
    void ReadAnglePB_Action();
    void SetMovePB_Action();

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();

    // One long packet moving every ticked row to its angle in the move time; nothing without a ticked row.
    void MoveServo();
    // One long packet switching every ticked row's torque (1 on, 0 off); nothing without a ticked row.
    void TorqueON(qint32 mode);
    // Fills the Return window's read-back queue with the ticked rows and asks the first servo.
    void DoRequestAngle();
    // One read-back step: puts the angle on the row of that servo when both are in range, then asks the
    // next queued servo; while a close asks about unsaved text, only once the user has gone back. (0, 0)
    // starts the chain.
    void DoReadAngle(qint32 id, qint32 angle);
    // Puts a read angle on the row; it arms no automatic apply, which would move the servos being read.
    void SetServoValue(qint32 id, qint32 angle);

    // The rows' ticks and slider values, row 0 first.
    pose::PoseRows Rows() const;
    // The move time as typed, for a Move line of the pose.
    QString MoveTimeText() const;
    // Ticks each row that has a value and sets its slider to it (held in the slider's range), and unticks
    // the others, leaving their sliders; from row 0 up, each slider change handled as a user's would be.
    void ApplyPose(const pose::PoseApply& pose);

signals:
    // The panel is asked to close; the motion editor, its pair, sets `refused` where it keeps unsaved text
    // the user goes back to.
    void PairCloseAsked(bool* refused);
    // The panel is closing, and the motion editor, its pair, is to close with it.
    void PairClosing();
    // "Write Pose": a Move line of this pose for the motion editor.
    void WritePoseAsked();

protected:
    bool Event_CancelClose() override;
    void Event_Close() override;

private:
    void CreateControls();
    void Event_Open();
    // The slider's value changed by an arrow: one, or ten with Option (Alt) or Shift held.
    void StepServo(int index, int direction);
    // Asks the servo at the head of the read-back queue, if any.
    void RequestNextAngle();

    // Set while a read-back reply sets a slider.
    bool mSettingReadAngle = false;
};
