#pragma once

// The "Packet Maker" window.

#include "platform/appwindow.hpp"

class Window1 : public platform::AppWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Window1.Window1";
    static Window1* ImplicitInstance();

    Window1();

    void RunOpenEvents() override;
    void Event_EnableMenuItems() override;
    bool _FileClose_Action();

protected:
    void Event_Close() override;
};
