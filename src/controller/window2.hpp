#pragma once

// The "Packet Controller" window: owns the one serial line, builds and sends every packet of the
// program, and receives and checks the replies.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include "platform/appwindow.hpp"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;

namespace platform {
class SerialPort;
}

class Window2 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window2.Window2";
    static Window2* ImplicitInstance();

    Window2();
    ~Window2() override;

    // Controls, named as laid out; those on PagePanel1 are children of its first page.
    QComboBox* PortPM = nullptr;
    QLabel* StaticText1 = nullptr;
    QPushButton* ConnectBtn = nullptr;
    QStackedWidget* PagePanel1 = nullptr;
    QLabel* StaticText111 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* ShortPB06 = nullptr;
    QComboBox* ToIdPM = nullptr;
    QPushButton* ShortPB03 = nullptr;
    QLabel* StaticText1111 = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* ShortPB05 = nullptr;
    QPushButton* ShortPB04 = nullptr;
    QLabel* StaticText11111 = nullptr;
    QComboBox* DirPM = nullptr;
    QComboBox* Baud2PM = nullptr;
    QLabel* StaticText1112 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton9 = nullptr;
    QPushButton* PushButton10 = nullptr;
    QLabel* SliderST = nullptr;
    QLineEdit* PacketEF = nullptr;
    QPushButton* ShortPB08 = nullptr;
    QLabel* StaticText11112 = nullptr;
    QPushButton* ShortPB01 = nullptr;
    QPushButton* ShortPB02 = nullptr;
    QFrame* Separator1 = nullptr;
    QFrame* Separator2 = nullptr;
    QPushButton* ShortPB07 = nullptr;
    QComboBox* RequestPM = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ServoIdCB = nullptr;
    platform::SerialPort* MySerial = nullptr;
    QTimer* ConnectedTimer = nullptr;
    QLabel* StaticText11 = nullptr;
    QComboBox* BaudPM = nullptr;
    QPushButton* PushButton11 = nullptr;
    QTimer* ReturnTimer = nullptr;
    QTimer* IDChangeTimer = nullptr;
    QComboBox* ServoIdPMx = nullptr;

    // The window shows its connected state (caption "Disconnect", servo panel enabled).
    bool mConnected = false;
    // The one servo short packets and requests address; 0 while the ID box names several servos.
    qint32 mSid = 1;
    // Return flag of the pending block request; 0 when none.
    qint32 mRequest = 0;
    // The servo the pending block request went to: only its reply answers the request.
    qint32 mRequestSid = 0;
    // IDs of a long packet at indexes 1 on; index 0 is never used. Kept as typed (not cut to a byte), so
    // an ID out of range can be refused rather than sent to another servo.
    QList<qint32> mIDs{0};
    // When the last bytes arrived: a frame still unfinished long after that never will be.
    QElapsedTimer mLastReceived;

    // Event handlers. Public so tests can run timer handlers directly.
    void PortPM_Change(int index);
    void PortPM_Open();
    void ConnectBtn_Action();
    void PushButton1_Action();
    void PushButton2_Action();
    void ShortPB06_Action();
    void ToIdPM_Open();
    void ShortPB03_Action();
    void Slider1_ValueChanged(int value);
    void ShortPB05_Action();
    void ShortPB04_Action();
    void PushButton3_Action();
    void PushButton9_Action();
    void PushButton10_Action();
    void ShortPB08_Action();
    void ShortPB01_Action();
    void ShortPB02_Action();
    void ShortPB07_Action();
    void ServoIdCB_Open();
    void ServoIdCB_TextChanged(const QString& text);
    void ServoIdCB_Change(int index);
    void MySerial_DataAvailable();
    void ConnectedTimer_Action();
    void PushButton11_Action();
    void ReturnTimer_Action();
    void IDChangeTimer_Action();
    void ServoIdPMx_Open();
    void ServoIdPMx_Change(int index);

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();

    void DoConnect();
    void DoDisconnect();
    // The one send path of the program: puts the Sum in place of the packet's last byte, writes it and
    // waits until it has left (bounded, so a stalled device cannot freeze the window).
    void DoSend(const QByteArray& packet);
    void MakeSerialPortPopupMenu();
    // The list of a text with blanks, index 0 unused.
    void SetServoIDs(const QList<qint32>& ids);
    void SetShortPacketButton();
    void DoPacketFieldSend();
    void Torque(qint32 mode);
    void DoReturnRequest();

    // Asks one servo for its present position, as the pose read-back does: the ID box shows the ID, the
    // "Return:" popup "RAM 42 to 59 (flag=9)", mSid is the ID, then DoReturnRequest.
    void RequestReadBack(qint32 id);
    // Replaces the free-packet text; no handler runs.
    void SetFreePacketText(const QString& text);

signals:
    // A reply with a good checksum, for the Return window: the layout to show it under (a return flag, or
    // 0 for the one field at `address`), and whether it answers the pending block request.
    void ReplyReceived(qint32 flag, const QByteArray& packet, qint32 address, bool answersRequest);

protected:
    void Event_Close() override;

private:
    void Layout();
    void CreateControls();
    void SetTabOrder();
    void Event_Open();
    // The port went away: back to the disconnected state, without a message.
    void MySerial_Lost();
    void ShowConnected(bool connected);
    // Points the servo ID box at an ID, as a user's choice of its row would.
    void SelectServoId(qint32 id);

    // The port and rate of the open that the connection timer is still to confirm.
    struct PortChoice {
        QString location;
        qint32 baud = 0;
        bool operator==(const PortChoice&) const = default;
    };
    PortChoice mOpening;
};
