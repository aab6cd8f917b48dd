#pragma once

// Test doubles for the application object: a port catalog the test fills, dialogs that record what they
// were asked and answer from a script instead of blocking, a fixture that creates a fresh App for every
// test, and waiting on a condition.

#include <gtest/gtest.h>

#include <QRect>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <type_traits>

#include "app/app.hpp"
#include "platform/appwindow.hpp"
#include "platform/dialogs.hpp"
#include "platform/portcatalog.hpp"
#include "support/wait.hpp"

class Window2;

namespace testsupport {

class TestPortCatalog : public platform::PortCatalog {
public:
    QList<platform::PortInfo> ports;
    QList<platform::PortInfo> Ports() const override { return ports; }
};

enum class DialogKind { Message, OpenFile, SaveFile, SaveChanges, Replace };

// One modal box as it was put up: the message or question text, or the save dialog's default name.
struct DialogAsked {
    DialogKind kind;
    QString text;
    bool operator==(const DialogAsked&) const = default;
};
void PrintTo(const DialogAsked& asked, std::ostream* out);

// The boxes the documents of the motion editor put up, as a test expects them.
inline const DialogAsked kOpenAsked{DialogKind::OpenFile, {}};
inline DialogAsked SaveAsked(const QString& defaultName) { return {DialogKind::SaveFile, defaultName}; }
// The question about the unsaved text of the document of that name.
inline DialogAsked Question(const QString& name) {
    return {DialogKind::SaveChanges,
            "Do you want to save the changes to “" + name + "” before it is closed?"};
}

class ScriptedDialogs : public platform::Dialogs {
public:
    QStringList messages;
    // Every box in the order it came up, messages included.
    QList<DialogAsked> asked;
    // Answers of the open and save dialogs, taken from the front in turn; an empty queue cancels.
    std::deque<std::optional<QString>> fileAnswers;
    // Answers of the questions about unsaved text, taken from the front in turn; an empty queue discards.
    std::deque<platform::SaveChoice> saveChoices;
    // Answers of the questions whether to replace a file, in turn; an empty queue does not replace.
    std::deque<bool> replaceAnswers;
    // Runs while the "box" is up, as a user's other actions would while a modal box waits.
    std::function<void()> whileShown;

    void MsgBox(QWidget*, const QString& text) override {
        messages.append(text);
        asked.append({DialogKind::Message, text});
        if (whileShown) whileShown();
    }
    platform::SaveChoice SaveChangesBox(QWidget*, const QString& text) override {
        return Take({DialogKind::SaveChanges, text}, saveChoices, platform::SaveChoice::Discard);
    }
    bool ReplaceBox(QWidget*, const QString& text) override {
        return Take({DialogKind::Replace, text}, replaceAnswers, false);
    }
    std::optional<QString> OpenFileDialog(QWidget*) override {
        return Take({DialogKind::OpenFile, {}}, fileAnswers, std::nullopt);
    }
    std::optional<QString> SaveFileDialog(QWidget*, const QString& defaultName) override {
        return Take({DialogKind::SaveFile, defaultName}, fileAnswers, std::nullopt);
    }

private:
    template <class T>
    T Take(const DialogAsked& dialog, std::deque<T>& answers, std::type_identity_t<T> otherwise) {
        asked.append(dialog);
        if (whileShown) whileShown();
        if (answers.empty()) return otherwise;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class VirtualServoBus;

// Where a control stands in the window's content area, whatever containers lie between.
QRect ContentRect(const platform::AppWindow* window, const QWidget* control);

// Shows the window, raises it and waits until it is the active window; returns whether it became so.
bool BringToFront(platform::AppWindow* window);
// Closes a window as its close box does and lets its deferred deletion run.
void CloseAndDelete(QWidget* window);

// The Packet Controller, opened and connected to the port chosen in it as "Connect" does, without waiting
// out the 1.5 s before it shows itself connected (that wait has a test of its own). nullptr, with a test
// failure, when the port does not open.
Window2* ConnectedController();
// The same on the bus's port, which becomes the catalog's only port.
Window2* ConnectToBus(TestPortCatalog& catalog, const VirtualServoBus& bus);

// A fresh application with the test doubles in place of its port list and dialogs.
struct TestApp {
    TestPortCatalog* catalog = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<App> app;
};
TestApp NewTestApp();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TestPortCatalog* catalog = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<App> app;
};

}  // namespace testsupport
