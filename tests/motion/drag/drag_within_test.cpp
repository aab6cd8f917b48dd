// Text dragged within the motion editor's script area, by a real drag: the offscreen platform has none, so
// this runs on a display server of its own (Xvfb) through the xcb platform. A move that would join a line
// past the length bound is refused and taken back whole: the text stays where it was, and the user is told
// once the drag has ended. A move within the bound goes through.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "motion/window9.hpp"
#include "support/runtime_dir.hpp"
#include "support/test_app.hpp"

namespace {

bool gDisplay = false;

using testsupport::WaitFor;

class DragWithinTest : public testsupport::AppTest {
protected:
    void SetUp() override {
        if (!gDisplay) GTEST_SKIP() << "no Xvfb to drag on";
        AppTest::SetUp();
    }

    // Where the character at `position` stands in the window, as the mouse sees it.
    static QPoint at(Window9* w, int position) {
        QTextCursor cursor(w->mEF->document());
        cursor.setPosition(position);
        const QRect caret = w->mEF->cursorRect(cursor);
        return w->mEF->viewport()->mapTo(w, QPoint(caret.left() + 2, caret.center().y()));
    }

    // Presses on the selection, drags it to `to` and lets go, as a user does: the moves after the drag has
    // begun come from a timer, since the drag holds the program in a loop of its own until the button is
    // let go. True once the drag has ended.
    static bool drag(Window9* w, int from, int to) {
        QWindow* window = w->windowHandle();
        const QPoint start = at(w, from);
        const QPoint end = at(w, to);
        bool released = false;
        int step = 0;
        QTimer pace;
        pace.setInterval(0);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            // A few moves for the drag to reach the place, then the button goes up.
            if (++step < 4) {
                QTest::mouseMove(window, end + QPoint(0, step - 3));
            } else if (!released) {
                released = true;
                QTest::mouseRelease(window, Qt::LeftButton, {}, end);
                pace.stop();
            }
        });
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        pace.start();
        // Beyond the distance at which a drag begins; it runs until the release.
        QTest::mouseMove(window, start + QPoint(0, -QApplication::startDragDistance() - 4));
        return WaitFor([&] { return released; });
    }
};

TEST_F(DragWithinTest, AMoveThatJoinsALinePastTheBoundIsTakenBackWhole) {
    // The end of a long line, and the start of the next below it: the selection is moved onto that end.
    const QString first(9000, u'x');
    const QString second = QString(1500, u'y') + QString(100, u'z');
    const struct {
        const char* name;
        int moved;  // characters of the second line, from its start
        std::optional<QString> refusal;
    } cases[] = {
        {"within the bound", 900, std::nullopt},
        {"past it", 1100, "Could not drop: it has a line longer than 10000 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window9* w = Window9::ImplicitInstance();
        w->resize(900, 700);
        ASSERT_TRUE(testsupport::BringToFront(w));
        w->mEF->setPlainText(first + "\n" + second);
        // An edit taken back, for Redo to bring back.
        QTextCursor edit(w->mEF->document());
        edit.movePosition(QTextCursor::End);
        edit.insertText("r");
        w->mEF->document()->undo();
        const int lineStart = static_cast<int>(first.size()) + 1;
        QTextCursor selection(w->mEF->document());
        selection.setPosition(lineStart + c.moved);
        selection.setPosition(lineStart, QTextCursor::KeepAnchor);
        w->mEF->setTextCursor(selection);
        w->mEF->ensureCursorVisible();

        ASSERT_TRUE(drag(w, lineStart + 10, lineStart - 1));
        if (c.refusal) {
            EXPECT_TRUE(w->mEF->toPlainText() == first + "\n" + second) << "the text moved";
            EXPECT_EQ(w->mEF->textCursor().selectionStart(), lineStart);
            EXPECT_EQ(w->mEF->textCursor().selectionEnd(), lineStart + c.moved);
            EXPECT_TRUE(WaitFor([&] { return !dialogs->messages.isEmpty(); }));
            EXPECT_EQ(dialogs->messages, QStringList{*c.refusal});
            w->mEF->document()->redo();
            EXPECT_TRUE(w->mEF->toPlainText() == first + "\n" + second + "r") << "Redo lost its step";
        } else {
            // Dropped at the end of the first line, or just before its last letter.
            const QString firstLine = w->mEF->document()->firstBlock().text();
            EXPECT_EQ(firstLine.size(), first.size() + c.moved);
            EXPECT_EQ(firstLine.count(u'y'), c.moved);
            EXPECT_TRUE(w->mEF->document()->lastBlock().text() == second.sliced(c.moved));
            EXPECT_EQ(dialogs->messages, QStringList());
        }
        dialogs->messages.clear();
        w->mEF->clear();
        w->close();
    }
}

// A display server of the test's own, on the first free display.
std::optional<pid_t> StartXvfb() {
    int pipe[2];
    if (::pipe(pipe) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipe[0]);
        const std::string fd = std::to_string(pipe[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        return std::nullopt;
    }
    // Xvfb writes its display number once it takes connections.
    std::string display;
    pollfd ready{pipe[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 20000) > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') display += c;
    ::close(pipe[0]);
    if (display.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return pid;
}

}  // namespace

// LeakSanitizer's own hook, read where the test is built with it: the xcb platform talks to the session bus
// through libdbus, which keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    std::optional<pid_t> xvfb;
    if (!listing) xvfb = StartXvfb();
    gDisplay = xvfb.has_value();
    qputenv("QT_QPA_PLATFORM", gDisplay ? "xcb" : "offscreen");
    const testsupport::PrivateRuntimeDir runtimeDir;
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    if (xvfb) {
        kill(*xvfb, SIGTERM);
        waitpid(*xvfb, nullptr, 0);
    }
    return result;
}
