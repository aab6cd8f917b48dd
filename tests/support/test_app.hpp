#pragma once

// Test doubles for the application object: a port catalog the test fills, dialogs that record messages
// instead of blocking, a fixture that creates a fresh App for every test, and waiting on a condition.

#include <gtest/gtest.h>

#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/app.hpp"
#include "platform/appwindow.hpp"
#include "platform/dialogs.hpp"
#include "platform/portcatalog.hpp"

class Window2;

namespace testsupport {

class TestPortCatalog : public platform::PortCatalog {
public:
    QList<platform::PortInfo> ports;
    QList<platform::PortInfo> Ports() const override { return ports; }
};

class ScriptedDialogs : public platform::Dialogs {
public:
    QStringList messages;
    // Runs while the "box" is up, as a user's other actions would while a modal box waits.
    std::function<void()> whileShown;
    void MsgBox(QWidget*, const QString& text) override {
        messages.append(text);
        if (whileShown) whileShown();
    }
};

// Where a control stands in the window's content area, whatever containers lie between.
QRect ContentRect(const platform::AppWindow* window, const QWidget* control);

// Processes events until `condition` holds or `timeoutMs` has passed; returns whether it holds.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes events for the given time (for checking that something does NOT happen).
void ProcessEventsFor(int ms);

// The Packet Controller, opened and connected to the port chosen in it as "Connect" does, without waiting
// out the 1.5 s before it shows itself connected (that wait has a test of its own). nullptr, with a test
// failure, when the port does not open.
Window2* ConnectedController();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestPortCatalog* catalog = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<App> app;
};

}  // namespace testsupport
