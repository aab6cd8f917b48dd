#pragma once

// CI and root shells often have no runtime directory; Qt is given a private one rather than printing a
// warning. CTest runs every test in a process of its own: the folder goes with the process's object.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdlib>

namespace testsupport {

class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
        char dir[] = "/tmp/servo-tests-XXXXXX";
        if (!mkdtemp(dir)) return;
        mDir = dir;
        qputenv("XDG_RUNTIME_DIR", mDir);
    }
    ~PrivateRuntimeDir() {
        if (!mDir.isEmpty()) QDir(QString::fromLocal8Bit(mDir)).removeRecursively();
    }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

private:
    QByteArray mDir;
};

}  // namespace testsupport
