// The application shell as a user meets it: start-up placement, one window per class, the open flags,
// the closing pairs, and the File and Edit menus with their enabling.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>
#include <functional>

#include "app/menubar1.hpp"
#include "controller/window2.hpp"
#include "maker/window1.hpp"
#include "motion/window9.hpp"
#include "pose/window8.hpp"
#include "support/test_app.hpp"
#include "viewer/window3.hpp"

namespace {

using testsupport::AppTest;
using testsupport::BringToFront;
using testsupport::CloseAndDelete;
using testsupport::WaitFor;

class ShellTest : public AppTest {
protected:
    platform::AppWindow* open(const char* className) { return app->Windows().Find(className); }

    QAction* item(const char* name) { return MenuBar1::Instance()->Item(name); }
};

// Event_Open is the start-up path: it opens the Packet Maker and the Packet Controller, and both
// must be visible afterwards.
TEST_F(ShellTest, StartUpShowsPacketMakerThenPacketControllerBesideIt) {
    QSignalSpy changes(&app->Windows(), &platform::WindowRegistry::Changed);
    app->Event_Open();
    Window1* maker = qobject_cast<Window1*>(open(Window1::kClassName));
    Window2* controller = qobject_cast<Window2*>(open(Window2::kClassName));
    ASSERT_TRUE(maker && controller);
    EXPECT_TRUE(maker->isVisible() && controller->isVisible());
    // Client areas: 3 pixels apart, tops aligned.
    EXPECT_EQ(controller->geometry().left(), maker->geometry().right() + 1 + 3);
    EXPECT_EQ(controller->geometry().top(), maker->geometry().top());
    // Each open window is mirrored by a flag on the application object, so the two start-up
    // windows set their flags.
    EXPECT_TRUE(app->PacketMakerOpen && app->PacketControllerOpen);
    // Start-up opens neither member of the pose/motion pair, so the pair's flag stays false.
    EXPECT_FALSE(app->PoseMotionOpen);
    // The Return window is not part of start-up; it appears only when a reply or an explicit call
    // creates it.
    EXPECT_EQ(open(Window3::kClassName), nullptr);
}

// Worked placement: the maker's left edge is at 100 and its width is 600, so its right() is 100 +
// 600 - 1 = 699, and the controller starts at 699 + 1 + 3 = 703 with the same top of 50.
TEST_F(ShellTest, StartUpPlacesTheControllerByTheMakersPlace) {
    Window1* maker = Window1::ImplicitInstance();
    maker->setGeometry(QRect(QPoint(100, 50), maker->size()));
    // The placement arithmetic below depends on this width, so a different default size stops the
    // test here rather than at a confusing coordinate.
    ASSERT_EQ(maker->width(), 600);
    app->Event_Open();
    EXPECT_EQ(Window2::ImplicitInstance()->geometry().topLeft(), QPoint(703, 50));
}

TEST_F(ShellTest, AccessorReturnsTheOpenWindowAndCreatesOneWhenNoneIsOpen) {
    // The accessor returns the registered window when one exists, so a second call yields the same
    // pointer and never a second window of the class.
    Window2* first = Window2::ImplicitInstance();
    EXPECT_EQ(Window2::ImplicitInstance(), first);
    // The File handler reports success and brings the existing controller forward instead of
    // creating another one.
    EXPECT_TRUE(app->_FilePacketControllerWindow_Action());
    EXPECT_EQ(Window2::ImplicitInstance(), first) << "a File handler brings the open window forward";

    // Closing through CloseAndDelete clears the open flag and removes the window from the
    // registry.
    CloseAndDelete(first);
    EXPECT_FALSE(app->PacketControllerOpen);
    EXPECT_EQ(open(Window2::kClassName), nullptr);

    // With none registered, the accessor builds a new controller. The checks below show it starts
    // disconnected with mSid at 1, not with the deleted window's state.
    Window2* again = Window2::ImplicitInstance();
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(app->PacketControllerOpen);
    EXPECT_FALSE(again->mConnected);
    EXPECT_EQ(again->mSid, 1);
}

TEST_F(ShellTest, ClosingTheControllerClosesTheReturnWindowWhetherOpenOrNot) {
    // Both cases must end the same way: closing the controller leaves no Return window, whether or
    // not one existed beforehand.
    for (bool returnOpen : {false, true}) {
        SCOPED_TRACE(returnOpen ? "Return window open" : "no Return window");
        Window2* controller = Window2::ImplicitInstance();
        if (returnOpen) Window3::ImplicitInstance();
        CloseAndDelete(controller);
        EXPECT_FALSE(app->PacketControllerOpen);
        EXPECT_EQ(open(Window3::kClassName), nullptr);
    }
}

TEST_F(ShellTest, MenuCloseAndCloseBoxOfTheControllerEndTheSame) {
    for (bool viaMenu : {true, false}) {
        SCOPED_TRACE(viaMenu ? "File > Close" : "close box");
        // A Return window is created in both cases, so each close route is checked for taking it
        // down with the controller.
        Window2* controller = Window2::ImplicitInstance();
        Window3::ImplicitInstance();
        // Closed must fire exactly once per route, so the menu path and the close box may not both
        // run the close logic.
        QSignalSpy closed(controller, &platform::AppWindow::Closed);
        if (viaMenu) {
            // File > Close acts on the window in front, so the controller is raised before the
            // item is triggered.
            ASSERT_TRUE(BringToFront(controller));
            item("FileClose")->trigger();
        } else {
            controller->close();
        }
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(app->PacketControllerOpen);
        EXPECT_EQ(open(Window3::kClassName), nullptr);
        // Runs the pending deferred deletions before the next case, so the closed windows are
        // really gone when the accessors run again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShellTest, PosePanelAndMotionEditorCloseAsAPairEachCloseRunningOnce) {
    enum class Open { Both, PoseAlone, MotionAlone };
    struct Case {
        const char* name;
        Open open;
        bool closePose;
        bool viaMenu;
    };
    // The cases open both windows or only one, and close either member by its close box or by File
    // > Close.
    const Case cases[] = {
        {"both open, close box of the pose panel", Open::Both, true, false},
        {"both open, close box of the motion editor", Open::Both, false, false},
        {"both open, File > Close on the pose panel", Open::Both, true, true},
        {"both open, File > Close on the motion editor", Open::Both, false, true},
        {"pose panel alone, close box", Open::PoseAlone, true, false},
        {"pose panel alone, File > Close", Open::PoseAlone, true, true},
        {"motion editor alone, close box", Open::MotionAlone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.open) {
            case Open::Both:
                EXPECT_TRUE(app->_FileOpenLongpacketPOSEMOTION_Action());
                break;
            // Opening one member alone still sets the pair's flag, as the check after the switch
            // requires.
            case Open::PoseAlone:
                Window8::ImplicitInstance();
                break;
            case Open::MotionAlone:
                Window9::ImplicitInstance();
                break;
        }
        EXPECT_TRUE(app->PoseMotionOpen);
        // While either member of the pair is open, the item that opens the pair is disabled.
        EXPECT_FALSE(item("FileOpenLongpacketPOSEMOTION")->isEnabled());
        // Count the Close events of every window of the pair, including one created while the pair closes.
        int poseCloses = 0;
        int motionCloses = 0;
        // Registry changes can fire many times. This set keeps a window from being connected
        // twice, which would count one close as two.
        QSet<platform::AppWindow*> hooked;
        auto hook = [&] {
            for (const auto& [className, closes] : {std::pair(Window8::kClassName, &poseCloses),
                                                    std::pair(Window9::kClassName, &motionCloses)}) {
                // A lambda may not capture a structured binding in every compiler.
                int* count = closes;
                platform::AppWindow* window = open(className);
                if (window && !hooked.contains(window)) {
                    hooked.insert(window);
                    // Each pointer refers to a counter local to this loop pass, so the connections
                    // must not outlive the pass.
                    QObject::connect(window, &platform::AppWindow::Closed, [count] { ++*count; });
                }
            }
        };
        // Hooks the windows already open, then hooks again on every registry change. That catches
        // a partner created during the close: in the alone cases, the absent member must still
        // report one close.
        hook();
        QMetaObject::Connection counter =
            QObject::connect(&app->Windows(), &platform::WindowRegistry::Changed, hook);
        platform::AppWindow* closing = open(c.closePose ? Window8::kClassName : Window9::kClassName);
        if (c.viaMenu) {
            ASSERT_TRUE(BringToFront(closing));
            EXPECT_TRUE(item("FileClose")->isEnabled());
            item("FileClose")->trigger();
            // Deletes the windows that the menu path scheduled for deletion, so the registry
            // checks below see them gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            CloseAndDelete(closing);
        }
        // Stops the hook before the local counters go out of scope at the end of the pass.
        QObject::disconnect(counter);
        EXPECT_EQ(poseCloses, 1);
        EXPECT_EQ(motionCloses, 1);
        EXPECT_EQ(open(Window8::kClassName), nullptr);
        EXPECT_EQ(open(Window9::kClassName), nullptr);
        EXPECT_FALSE(app->PoseMotionOpen);
        EXPECT_TRUE(item("FileOpenLongpacketPOSEMOTION")->isEnabled());
    }
}

TEST_F(ShellTest, ReopeningThePairGivesANewPosePanelInItsInitialState) {
    app->_FileOpenLongpacketPOSEMOTION_Action();
    Window8* pose = Window8::ImplicitInstance();
    // Changes a checkbox, a slider, the auto-apply box and the text field so the reopened panel
    // can be checked against its defaults.
    pose->ServoCB[4]->setChecked(true);
    pose->ServoSL[4]->setValue(200);
    pose->AutoApply->setChecked(true);
    pose->mvtEF->setText("50");
    CloseAndDelete(pose);

    // Reopens through the menu item, which opens both members of the pair again.
    item("FileOpenLongpacketPOSEMOTION")->trigger();
    ASSERT_NE(open(Window9::kClassName), nullptr);
    auto* again = qobject_cast<Window8*>(open(Window8::kClassName));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(app->PoseMotionOpen);
    // The new panel shows its initial values: servo 4 unchecked, slider at 150, value label "0",
    // auto-apply off and "300" in the field.
    EXPECT_FALSE(again->ServoCB[4]->isChecked());
    EXPECT_EQ(again->ServoSL[4]->value(), 150);
    EXPECT_EQ(again->ServoLV[4]->text(), "0");
    EXPECT_FALSE(again->AutoApply->isChecked());
    EXPECT_EQ(again->mvtEF->text(), "300");
}

TEST_F(ShellTest, EveryWindowsContentAreaHasItsSize) {
    struct Case {
        const char* name;
        std::function<platform::AppWindow*()> open;
        QSize content;
    };
    const Case cases[] = {
        {"Packet Maker", [] { return Window1::ImplicitInstance(); }, {600, 425}},
        {"Packet Controller", [] { return Window2::ImplicitInstance(); }, {400, 450}},
        {"Return", [] { return Window3::ImplicitInstance(); }, {460, 450}},
        {"pose panel", [] { return Window8::ImplicitInstance(); }, {660, 500}},
        {"motion editor", [] { return Window9::ImplicitInstance(); }, {750, 400}},
    };
    for (const Case& c : cases) {
        platform::AppWindow* window = c.open();
        // Sizes are read only once the native window is exposed, because the layout may not be
        // final before that.
        ASSERT_TRUE(WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        EXPECT_EQ(window->Content()->size(), c.content) << c.name;
        // The content area starts on the pixel right below the menu bar, so its top is the bar's
        // bottom plus 1.
        EXPECT_EQ(window->Content()->geometry().top(), window->menuBar()->geometry().bottom() + 1) << c.name;
    }
}

TEST_F(ShellTest, OpeningThePairPutsTheMotionEditorInFront) {
    app->_FileOpenLongpacketPOSEMOTION_Action();
    // Activation is asynchronous, so the check waits until the motion editor becomes the active
    // window.
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == open(Window9::kClassName); }));
}

TEST_F(ShellTest, GetReturnCreatesTheReturnWindowWhenNoneIsOpen) {
    EXPECT_EQ(open(Window3::kClassName), nullptr);
    // A reply arriving while no Return window exists creates one; here the flag is 0 and
    // answersRequest is false.
    app->GetReturn(0, QByteArray::fromHex("FDDF01001E0201840398"), 0x1E, false);
    EXPECT_NE(open(Window3::kClassName), nullptr);
}

TEST_F(ShellTest, MenuBarIsOneSetOfEntriesBuiltOnce) {
    MenuBar1* bar = MenuBar1::Instance();
    // The menu bar is a single instance; every call returns the same object.
    EXPECT_EQ(bar, MenuBar1::Instance());
    // Separators are named entries, so their positions in this order are part of the contract.
    EXPECT_EQ(
        bar->EntryNames("FileMenu"),
        QStringList({"FilePacketMakeWindow", "FilePacketControllerWindow", "FileOpenLongpacketPOSEMOTION",
                     "FileClose", "UntitledSeparator0", "FileSave", "UntitledSeparator", "FileQuit"}));
    EXPECT_EQ(bar->EntryNames("EditMenu"),
              QStringList({"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                           "UntitledMenu0", "EditSelectAll"}));
    EXPECT_EQ(item("FileMenu")->text(), QStringLiteral("ファイル"));
    EXPECT_EQ(item("EditMenu")->text(), QStringLiteral("編集"));
}

TEST_F(ShellTest, EntriesHaveTheirCaptionsAndShortcuts) {
    struct Entry {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    const Entry entries[] = {
        {"FileMenu", "ファイル", ""},
        {"FilePacketMakeWindow", "Open PacketMaker", ""},
        {"FilePacketControllerWindow", "Open PacketController", ""},
        {"FileOpenLongpacketPOSEMOTION", "Open Long packet POSE/MOTION", ""},
        {"FileClose", "Close", "Ctrl+W"},
        {"UntitledSeparator0", "-", ""},
        {"FileSave", "Save", "Ctrl+S"},
        {"UntitledSeparator", "-", ""},
        {"FileQuit", "Quit", "Ctrl+Q"},
        {"EditMenu", "編集", ""},
        {"EditUndo", "Undo", "Ctrl+Z"},
        {"UntitledMenu1", "-", ""},
        {"EditCut", "Cut", "Ctrl+X"},
        {"EditCopy", "Copy", "Ctrl+C"},
        {"EditPaste", "Paste", "Ctrl+V"},
        {"EditClear", "Clear", ""},
        {"UntitledMenu0", "-", ""},
        {"EditSelectAll", "Select All", "Ctrl+A"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        QAction* action = item(e.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(e.text));
        // An empty shortcut string yields an empty QKeySequence, so entries without a shortcut
        // must have none at all.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
        // An entry is a separator exactly when its caption is "-".
        EXPECT_EQ(action->isSeparator(), QByteArray(e.text) == "-");
        EXPECT_TRUE(action->isVisible());
    }
}

TEST_F(ShellTest, EveryWindowShowsTheSameEntriesAlsoAfterReopening) {
    Window1* maker = Window1::ImplicitInstance();
    QList<QAction*> before;
    // Gathers the actions of every menu in this window's bar; 16 is the 8 File entries plus the 8
    // Edit entries.
    for (QMenu* menu : maker->menuBar()->findChildren<QMenu*>()) before += menu->actions();
    ASSERT_EQ(before.size(), 16);
    // The maker is closed and then reopened below, so the comparison also covers a window built
    // after another one was deleted.
    CloseAndDelete(maker);
    for (platform::AppWindow* window : {static_cast<platform::AppWindow*>(Window1::ImplicitInstance()),
                                        static_cast<platform::AppWindow*>(Window2::ImplicitInstance()),
                                        static_cast<platform::AppWindow*>(Window3::ImplicitInstance()),
                                        static_cast<platform::AppWindow*>(Window8::ImplicitInstance())}) {
        QList<QAction*> actions;
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) actions += menu->actions();
        // Equal lists of QAction pointers mean every window shows the very same action objects, in
        // the same order.
        EXPECT_EQ(actions, before) << window->windowTitle().toStdString();
    }
}

TEST_F(ShellTest, WindowOpeningItemsAreEnabledOnlyWhileTheirWindowIsClosed) {
    auto enabled = [&] {
        return std::tuple(item("FilePacketMakeWindow")->isEnabled(),
                          item("FilePacketControllerWindow")->isEnabled(),
                          item("FileOpenLongpacketPOSEMOTION")->isEnabled());
    };
    // The tuple holds the Packet Maker, Packet Controller and pose/motion items. With nothing
    // open, all three are enabled.
    EXPECT_EQ(enabled(), std::tuple(true, true, true));
    app->Event_Open();
    EXPECT_EQ(enabled(), std::tuple(false, false, true));
    app->_FileOpenLongpacketPOSEMOTION_Action();
    EXPECT_EQ(enabled(), std::tuple(false, false, false));
    // Closing the motion editor also closes the pose panel, so the pair item is enabled again
    // while the other two stay disabled.
    CloseAndDelete(Window9::ImplicitInstance());
    EXPECT_EQ(enabled(), std::tuple(false, false, true));
    CloseAndDelete(Window1::ImplicitInstance());
    CloseAndDelete(Window2::ImplicitInstance());
    EXPECT_EQ(enabled(), std::tuple(true, true, true));

    // The items work from the menu as well.
    item("FilePacketMakeWindow")->trigger();
    EXPECT_NE(open(Window1::kClassName), nullptr);
    EXPECT_EQ(enabled(), std::tuple(false, true, true));
}

TEST_F(ShellTest, CloseItemNamesAndClosesOnlyTheWindowInFront) {
    Window1* maker = Window1::ImplicitInstance();
    Window2* controller = Window2::ImplicitInstance();
    Window3* returns = Window3::ImplicitInstance();

    ASSERT_TRUE(BringToFront(maker));
    // The Close caption names the window in front.
    EXPECT_EQ(item("FileClose")->text(), QStringLiteral("Close PacketMaker Window"));

    ASSERT_TRUE(BringToFront(controller));
    EXPECT_EQ(item("FileClose")->text(), QStringLiteral("Close PacketController Window"));

    // The Return window has no Close handler: the item must not keep naming the controller.
    ASSERT_TRUE(BringToFront(returns));
    EXPECT_EQ(item("FileClose")->text(), QStringLiteral("Close"));
    EXPECT_FALSE(item("FileClose")->isEnabled());
    // The disabled item does nothing here: both the Return window and the controller stay open.
    item("FileClose")->trigger();
    EXPECT_NE(open(Window3::kClassName), nullptr);
    EXPECT_NE(open(Window2::kClassName), nullptr);

    ASSERT_TRUE(BringToFront(maker));
    // Close removes only the maker; the controller remains registered.
    item("FileClose")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(open(Window1::kClassName), nullptr);
    EXPECT_FALSE(app->PacketMakerOpen);
    EXPECT_NE(open(Window2::kClassName), nullptr);
}

TEST_F(ShellTest, PosePanelInFrontEnablesCloseAndCloseEndsThePair) {
    // The controller in front first: its name must not stay on the item.
    ASSERT_TRUE(BringToFront(Window2::ImplicitInstance()));
    // A precondition: the caption names the controller first, so the next check proves it is
    // replaced when the pose panel comes to the front.
    ASSERT_EQ(item("FileClose")->text(), QStringLiteral("Close PacketController Window"));
    app->_FileOpenLongpacketPOSEMOTION_Action();
    ASSERT_TRUE(BringToFront(Window8::ImplicitInstance()));
    EXPECT_TRUE(item("FileClose")->isEnabled());
    // The pose panel gets the plain "Close" caption, yet the item stays enabled, unlike for the
    // Return window.
    EXPECT_EQ(item("FileClose")->text(), QStringLiteral("Close"));
    // Closing one member closes the pair, so both disappear from the registry.
    item("FileClose")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(open(Window8::kClassName), nullptr);
    EXPECT_EQ(open(Window9::kClassName), nullptr);
    EXPECT_FALSE(app->PoseMotionOpen);
}

TEST_F(ShellTest, ClosingEveryWindowKeepsTheProgramWithAllOpenItemsEnabled) {
    app->Event_Open();
    app->_FileOpenLongpacketPOSEMOTION_Action();
    Window3::ImplicitInstance();
    // Closing one window may close (and delete) another of the list.
    QList<QPointer<platform::AppWindow>> windows;
    // QPointer entries become null when a window is deleted as a side effect of closing another.
    // The null check skips those instead of touching freed windows.
    for (platform::AppWindow* window : app->Windows().Windows()) windows.append(window);
    for (const QPointer<platform::AppWindow>& window : windows) {
        if (window) CloseAndDelete(window);
    }
    // The program keeps running with no windows left, and all three opening items are enabled
    // again.
    EXPECT_TRUE(app->Windows().Windows().isEmpty());
    EXPECT_TRUE(item("FilePacketMakeWindow")->isEnabled());
    EXPECT_TRUE(item("FilePacketControllerWindow")->isEnabled());
    EXPECT_TRUE(item("FileOpenLongpacketPOSEMOTION")->isEnabled());
}

TEST_F(ShellTest, EditItemsWorkOnTheFocusedTextField) {
    Window2* controller = Window2::ImplicitInstance();
    // The panel is enabled before PacketEF is focused, which the rest of the test relies on.
    controller->PagePanel1->setEnabled(true);
    ASSERT_TRUE(BringToFront(controller));
    controller->PacketEF->setFocus();
    ASSERT_TRUE(WaitFor([&] { return controller->PacketEF->hasFocus(); }));
    const QString initial = controller->PacketEF->text();

    item("EditSelectAll")->trigger();
    EXPECT_EQ(controller->PacketEF->selectedText(), initial);
    // Cut empties the field and puts its whole text on the clipboard, so the Paste that follows
    // restores the initial text.
    item("EditCut")->trigger();
    EXPECT_TRUE(controller->PacketEF->text().isEmpty());
    item("EditPaste")->trigger();
    EXPECT_EQ(controller->PacketEF->text(), initial);
    item("EditSelectAll")->trigger();
    // Clear deletes the selection without touching the clipboard, and Undo brings the text back.
    item("EditClear")->trigger();
    EXPECT_TRUE(controller->PacketEF->text().isEmpty());
    item("EditUndo")->trigger();
    EXPECT_EQ(controller->PacketEF->text(), initial);

    // Without a selection Clear deletes nothing, not even the character after the cursor.
    controller->PacketEF->setCursorPosition(0);
    item("EditClear")->trigger();
    EXPECT_EQ(controller->PacketEF->text(), initial);
}

TEST_F(ShellTest, CtrlWClosesTheWindowInFront) {
    Window1* maker = Window1::ImplicitInstance();
    Window2::ImplicitInstance();
    ASSERT_TRUE(BringToFront(maker));
    // The Ctrl+W shortcut behaves like File > Close: only the maker, which is in front, goes away.
    QTest::keyClick(maker, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(open(Window1::kClassName), nullptr);
    EXPECT_NE(open(Window2::kClassName), nullptr);
}

}  // namespace
