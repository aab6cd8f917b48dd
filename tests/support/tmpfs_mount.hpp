#pragma once

// A disk that fills up: a tmpfs of a few pages mounted on a folder for the life of the object, so that a
// write runs out of space where the test wants it to. Mounting needs root (CAP_SYS_ADMIN); Mounted() says
// whether it worked, for the test to skip otherwise.

#include <sys/mount.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

class TmpfsMount {
public:
    // tmpfs counts whole pages: `bytes` is rounded up to them.
    TmpfsMount(const QString& folder, qint64 bytes) : mFolder(QFile::encodeName(folder)) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mMounted =
            mount("tmpfs", mFolder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~TmpfsMount() {
        // Detached where something still holds it, so that it never outlives the test's folder.
        if (mMounted && umount(mFolder.constData()) != 0) umount2(mFolder.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mMounted; }

private:
    QByteArray mFolder;
    bool mMounted = false;
};

}  // namespace testsupport
