#pragma once

// The "Longpacket POSE" window: the pose panel. It closes together with the motion editor.

#include "platform/appwindow.hpp"

class Window8 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window8.Window8";
    static Window8* ImplicitInstance();

    Window8();

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();

    // One read-back step: takes the angle of the servo that answered and asks the next queued servo.
    void DoReadAngle(qint32 id, qint32 angle);

protected:
    void Event_Close() override;
};
