#pragma once

// The "Packet Maker" window: composes one command packet from hex fields or from the command table, shows
// its checksum and its text for C source, and hands it to the Packet Controller's free-packet field; also
// converts decimal numbers into little-endian bytes.

#include "platform/appwindow.hpp"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class Window1 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window1.Window1";
    static Window1* ImplicitInstance();

    Window1();

    // Controls, named and ordered as created; the order is also the keyboard's.
    QLineEdit* TextField1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLineEdit* TextField2 = nullptr;
    QLineEdit* TextField3 = nullptr;
    QLineEdit* TextField4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* pkID = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* pkFlag = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* pkHeader = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* pkLen = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* pkCount = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* pkData = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* pkSum = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* pkPacket = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* pkAddress = nullptr;
    QTimer* pkTimer = nullptr;
    QLabel* Label13 = nullptr;
    QComboBox* CmdPM = nullptr;
    QFrame* Separator1 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QFrame* Separator2 = nullptr;
    QLabel* Label18 = nullptr;
    QPushButton* PushButton2 = nullptr;

    // Event handlers. Public so tests can run the timer's directly.
    void PushButton1_Action();
    void pkID_TextChange();
    void pkFlag_TextChange();
    void pkLen_TextChange();
    void pkCount_TextChange();
    void pkData_TextChange();
    void pkAddress_TextChange();
    void pkTimer_Action();
    void CmdPM_Change();
    void CmdPM_Open();
    void PushButton2_Action();

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();

    // Fills the packet fields from the chosen command row for the IDs in pkID; nothing changes while no
    // command is chosen.
    void UpdateCmd();

protected:
    void Event_Close() override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void Event_Open();
    // Composition waits until the user has paused for a moment.
    void ArmComposition();
};
