// Test main shared by every test executable: one QApplication on the offscreen platform, and a message
// handler that fails the running test on any warning, so a write to a closed port, a bad connect or a
// qWarning of our own can never pass unseen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#include "support/runtime_dir.hpp"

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
    const testsupport::PrivateRuntimeDir runtimeDir;
    ::testing::InitGoogleTest(&argc, argv);
    qInstallMessageHandler(failOnWarning);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
