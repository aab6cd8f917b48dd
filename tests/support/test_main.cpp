// Test main shared by every test executable: one QApplication on the offscreen platform, and a message
// handler that fails the running test on any warning, so a write to a closed port, a bad connect or a
// qWarning of our own can never pass unseen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdio>
#include <cstdlib>

namespace {

// Notices the offscreen platform plugin prints about features it lacks; nothing of ours.
constexpr const char* kAllowed[] = {
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support raise()",
    "This plugin does not support grabbing the keyboard",
    "QFont::setPointSizeF: Point size <= 0",
    "Cannot create platform OpenGL context",
};

void failOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray text = message.toLocal8Bit();
    if (type == QtDebugMsg || type == QtInfoMsg) {
        std::fprintf(stderr, "%s\n", text.constData());
        return;
    }
    for (const char* allowed : kAllowed) {
        if (message.contains(QLatin1String(allowed))) return;
    }
    std::fprintf(stderr, "Qt warning: %s\n", text.constData());
    if (type == QtFatalMsg) std::abort();
    ADD_FAILURE() << "Qt warning: " << text.constData();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // CI and root shells often have no runtime directory; give Qt a private one rather than a warning.
    QByteArray runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        char dir[] = "/tmp/servo-tests-XXXXXX";
        if (mkdtemp(dir)) {
            runtimeDir = dir;
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    qInstallMessageHandler(failOnWarning);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int result = RUN_ALL_TESTS();
    // CTest runs every test in a process of its own: leave no folder behind per process.
    if (!runtimeDir.isEmpty()) QDir(QString::fromLocal8Bit(runtimeDir)).removeRecursively();
    return result;
}
