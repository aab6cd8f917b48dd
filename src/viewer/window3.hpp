#pragma once

// The "Return" window: the latest ROM and RAM values servos returned, decoded with their units, and the
// queue of servos whose position the pose panel still waits for.

#include <QByteArray>
#include <QList>
#include <optional>

#include "platform/appwindow.hpp"

class QLabel;
class QToolButton;

class Window3 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window3.Window3";
    static Window3* ImplicitInstance();

    Window3();

    // Decodes one checked reply into the value labels under the layout of `flag`. The reply to a pending
    // position request (flag 9, `answersRequest`) also feeds the pose read-back, which so asks for the next
    // queued servo; no other reply touches the read-back.
    void DoSetData(qint32 flag, const QByteArray& packet, qint32 address, bool answersRequest);
    // Empties every value label.
    void ClearBtn_Action();

    // The read-back queue as the pose panel fills and reads it; only DoSetData takes the head off.
    void ClearReadBackQueue();
    void QueueReadBack(qint32 id);
    // The servo whose reply is awaited next, none when the queue is empty.
    std::optional<qint32> ReadBackHead() const;

    // Captions and headings, named as laid out.
    QLabel *Label1 = nullptr, *Label3 = nullptr, *Label5 = nullptr, *Label7 = nullptr, *Label9 = nullptr,
           *Label11 = nullptr, *Label13 = nullptr, *Label15 = nullptr, *Label17 = nullptr, *Label19 = nullptr,
           *Label21 = nullptr, *Label23 = nullptr, *Label25 = nullptr, *Label27 = nullptr, *Label29 = nullptr,
           *Label31 = nullptr, *Label33 = nullptr, *Label35 = nullptr, *Label37 = nullptr, *Label39 = nullptr,
           *Label41 = nullptr, *Label43 = nullptr, *Label45 = nullptr, *Label48 = nullptr, *Label18 = nullptr,
           *Label49 = nullptr, *Label2 = nullptr, *Label50 = nullptr, *Label51 = nullptr, *Label52 = nullptr;
    // Value labels: ROM 0-29 (16), RAM 30-36 (4), RAM 42-53 (6).
    QList<QLabel*> ROMLv;
    QList<QLabel*> RAM30Lv;
    QList<QLabel*> RAM42Lv;
    QToolButton* ClearBtn = nullptr;

    // Servo IDs whose present position is still to be read back, the next one first.
    QList<qint32> mRequestAngle;

signals:
    // One step of the pose read-back: the servo that answered and its position in whole degrees, for the
    // pose panel, which asks for the next queued servo.
    void AngleRead(qint32 id, qint32 angle);

private:
    void CreateControls();
};
