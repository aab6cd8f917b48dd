#pragma once

// The "Long packet MOTION" window: the motion editor. It closes together with the pose panel.

#include "platform/appwindow.hpp"

class Window9 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window9.Window9";
    static Window9* ImplicitInstance();

    Window9();

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();
    bool _FileSave_Action();

protected:
    void Event_Close() override;
};
