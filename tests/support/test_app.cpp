/*
 * Helpers that put the application under test into a known state: NewTestApp and the AppTest
 * fixture build one App per test around the scripted doubles, while the controller helpers connect
 * its port at once. Deferred deletions are flushed after closing, so no window outlives its test.
 */
#include "support/test_app.hpp"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "controller/window2.hpp"
#include "platform/serialport.hpp"
#include "support/virtual_servo_bus.hpp"

namespace testsupport {

void PrintTo(const DialogAsked& asked, std::ostream* out) {
    // Indexed by the DialogKind value, so the order must follow the enum's; for example, Replace
    // (value 4) prints "replace question".
    constexpr const char* kNames[] = {"message", "open dialog", "save dialog", "save changes question",
                                      "replace question"};
    *out << kNames[static_cast<int>(asked.kind)] << " \"" << asked.text.toStdString() << '"';
}

Window2* ConnectToBus(TestPortCatalog& catalog, const VirtualServoBus& bus) {
    catalog.ports = {{"virtual", bus.PortPath()}};
    return ConnectedController();
}

QRect ContentRect(const platform::AppWindow* window, const QWidget* control) {
    return QRect(control->parentWidget()->mapTo(window->Content(), control->pos()), control->size());
}

bool BringToFront(platform::AppWindow* window) {
    window->Show();
    return WaitFor([&] { return QApplication::activeWindow() == window; });
}

void CloseAndDelete(QWidget* window) {
    window->close();
    // Runs the deleteLater deletions queued so far, which would otherwise wait for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Window2* ConnectedController() {
    Window2* controller = Window2::ImplicitInstance();
    QTest::mouseClick(controller->ConnectBtn, Qt::LeftButton);
    if (!controller->MySerial->IsOpen()) {
        ADD_FAILURE() << "the Packet Controller's port did not open";
        return nullptr;
    }
    // Stopping the timer and calling its slot directly gives the connected state now, instead of
    // after the timer's wait.
    controller->ConnectedTimer->stop();
    controller->ConnectedTimer_Action();
    return controller;
}

TestApp NewTestApp() {
    auto ports = std::make_unique<TestPortCatalog>();
    auto boxes = std::make_unique<ScriptedDialogs>();
    // The raw pointers are taken before ownership moves into the App; they stay valid only as long
    // as the App lives.
    TestApp made{ports.get(), boxes.get(), nullptr};
    made.app = std::make_unique<App>(std::move(ports), std::move(boxes));
    return made;
}

void AppTest::SetUp() {
    TestApp made = NewTestApp();
    catalog = made.catalog;
    dialogs = made.dialogs;
    app = std::move(made.app);
}

void AppTest::TearDown() {
    app.reset();
    // Destroys the objects the App's destruction left to deleteLater before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testsupport
