#include "motion/script_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <map>
#include <utility>
#include <vector>

#include "motion/script_file_in_place.hpp"

namespace motion {

namespace {

QString OpenError(const QString& path, const QString& reason) {
    return QStringLiteral("Could not open “%1”: %2.").arg(ScriptFileName(path), reason);
}

SaveFailure SaveError(const QString& path, const QString& reason, bool damaged = false) {
    QString message = QStringLiteral("Could not save “%1”: %2.").arg(ScriptFileName(path), reason);
    if (damaged)
        message +=
            QStringLiteral(" The file on disk may now be incomplete; the text is still in the editor.");
    return {message, damaged};
}

ScriptRead Refused(const QString& path, const QString& reason) {
    return {false, {}, false, OpenError(path, reason)};
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

QString SystemReason(int error) { return qt_error_string(error); }

// The name led to another file by the time the file was opened to be written.
QString Swapped() { return QStringLiteral("it was replaced by another file while it was being saved"); }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An open file, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    Descriptor(Descriptor&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(mFd, other.mFd);
        return *this;
    }
    ~Descriptor() {
        if (mFd >= 0) close(mFd);
    }

    int Fd() const { return mFd; }
    bool IsOpen() const { return mFd >= 0; }

private:
    int mFd;
};

// How far a write got: the bytes the system took, and why it stopped (0 when it took them all).
struct Progress {
    qsizetype written = 0;
    int error = 0;
};

// Writes from the start of the file. A write the system cuts short (a full disk, the file size limit) is
// carried on, so that the failure comes with the system's own reason.
Progress WriteFromStart(int fd, const char* data, qsizetype size) {
    Progress progress;
    while (progress.written < size) {
        const ssize_t n =
            pwrite(fd, data + progress.written, size_t(size - progress.written), off_t(progress.written));
        if (n > 0) {
            progress.written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that takes nothing and gives no reason would be tried for ever.
            progress.error = n < 0 ? errno : EIO;
            break;
        }
    }
    return progress;
}

// Fills `bytes` from the start of the file; nullopt when every byte came back.
std::optional<QString> ReadWhole(int fd, QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n > 0) {
            done += n;
        } else if (n == 0) {
            return QStringLiteral("it grew shorter while it was read");
        } else if (errno != EINTR) {
            return SystemReason(errno);
        }
    }
    return std::nullopt;
}

// close() can report a flush that failed (network file systems do), yet frees the descriptor even then: a
// duplicate is closed to learn that while the file stays open for a put-back.
int CloseChecked(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    return close(copy) == 0 ? 0 : errno;
}

// After a write in place failed, the old bytes go back over what was written and the file gets its old
// length again. Nothing beyond that is written: the file size limit or the full disk that stopped the
// write would refuse it, and the file would be left with less than it had.
[[nodiscard]] bool PutBack(int fd, const QByteArray& old, qsizetype written) {
    struct stat now {};
    if (fstat(fd, &now) != 0) return false;
    // Cut to a shorter text, the file has lost its tail as well.
    const qsizetype end = now.st_size < old.size() ? old.size() : std::min(written, old.size());
    if (WriteFromStart(fd, old.constData(), end).error != 0) return false;
    if (now.st_size > old.size() && ftruncate(fd, off_t(old.size())) != 0) return false;
    return fsync(fd) == 0;
}

}  // namespace

// Writes over the file's own bytes, for a file that cannot be replaced whole.
std::optional<SaveFailure> WriteInPlace(const QString& path, int folder, const QByteArray& name,
                                        const struct stat& expected, const QByteArray& bytes) {
    // Not truncated, so the old bytes stay until the new ones are written; not created, since a sticky
    // folder refuses even root a create-open of a file another user owns there (fs.protected_regular),
    // though it lets the file itself be written. Not through a link either: the name may have been made one
    // since it was resolved, to lead the write to a file its user could not write.
    Descriptor file(openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file.IsOpen()) return SaveError(path, errno == ELOOP ? Swapped() : SystemReason(errno));
    struct stat old {};
    if (fstat(file.Fd(), &old) != 0) return SaveError(path, SystemReason(errno));
    if (!SameFile(old, expected)) return SaveError(path, Swapped());
    if (!S_ISREG(old.st_mode)) return SaveError(path, QStringLiteral("it is not a regular file"));
    if (old.st_size > kMaxScriptFileBytes) {
        return SaveError(path,
                         QStringLiteral("it is larger than %1 MB, too large to keep a copy of while it is "
                                        "written in place")
                             .arg(kMaxScriptFileBytes / (1024 * 1024)));
    }
    QByteArray oldBytes(qsizetype(old.st_size), Qt::Uninitialized);
    if (const std::optional<QString> reason = ReadWhole(file.Fd(), oldBytes)) {
        return SaveError(
            path,
            QStringLiteral("its bytes could not be read to keep a copy while it is written in place (%1)")
                .arg(*reason));
    }
    return WriteOver(path, file.Fd(), oldBytes, bytes);
}

std::optional<SaveFailure> WriteOver(const QString& path, int fd, const QByteArray& old,
                                     const QByteArray& bytes) {
    const Progress progress = WriteFromStart(fd, bytes.constData(), bytes.size());
    int error = progress.error;
    // Cut to the text whatever the copy's length: another program may have added to the file since, and
    // its bytes would stay after the text.
    struct stat now {};
    if (error == 0 && fstat(fd, &now) != 0) error = errno;
    if (error == 0 && now.st_size > bytes.size() && ftruncate(fd, off_t(bytes.size())) != 0) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (error == 0) error = CloseChecked(fd);
    if (error == 0) return std::nullopt;
    return SaveError(path, SystemReason(error), !PutBack(fd, old, progress.written));
}

void RemoveTemporary(int folder, const QByteArray& name, int fd, const std::optional<Owner>& creator) {
    // Not by name: the name may lead to another file by now, which would become the creator's.
    if (creator && fchown(fd, creator->user, creator->group) != 0) {
        // Still the other owner's: removed all the same where the folder lets it be.
    }
    unlinkat(folder, name.constData(), 0);
}

namespace {

// A file's extended attributes by name, its access control list (system.posix_acl_access) among them.
using Attributes = std::map<QByteArray, QByteArray>;

// Reads a list or a value whose size is asked first, and asked again should it grow before it is read.
// nullopt, with errno set, where it cannot be read.
template <typename Read>
std::optional<QByteArray> ReadSized(Read read) {
    constexpr int kTries = 8;
    for (int i = 0; i < kTries; ++i) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return std::nullopt;
        // A read of 0 bytes would be taken for the question again.
        if (size == 0) return QByteArray();
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        const ssize_t n = read(bytes.data(), size_t(size));
        if (n >= 0) return bytes.left(n);
        if (errno != ERANGE) return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

// nullopt where they cannot all be read; none where the file system keeps none.
template <typename List, typename Get>
std::optional<Attributes> ReadAttributes(List list, Get get) {
    const std::optional<QByteArray> names = ReadSized(list);
    // EOPNOTSUPP is ENOTSUP on Linux.
    if (!names) return errno == EOPNOTSUPP ? std::optional(Attributes()) : std::nullopt;
    Attributes attributes;
    for (const QByteArray& name : names->split('\0')) {
        if (name.isEmpty()) continue;
        std::optional<QByteArray> value =
            ReadSized([&](char* data, size_t size) { return get(name.constData(), data, size); });
        if (!value) return std::nullopt;
        attributes.emplace(name, std::move(*value));
    }
    return attributes;
}

// Of the file a path-only descriptor holds. The system reads no attribute through such a descriptor, but
// does through its entry in /proc, which leads to that very file whatever has become of its name since.
std::optional<Attributes> AttributesOfPathOnly(int fd) {
    const QByteArray entry = "/proc/self/fd/" + QByteArray::number(fd);
    return ReadAttributes([&](char* list, size_t size) { return listxattr(entry.constData(), list, size); },
                          [&](const char* name, char* value, size_t size) {
                              return getxattr(entry.constData(), name, value, size);
                          });
}

std::optional<Attributes> AttributesOf(int fd) {
    return ReadAttributes(
        [fd](char* list, size_t size) { return flistxattr(fd, list, size); },
        [fd](const char* name, char* value, size_t size) { return fgetxattr(fd, name, value, size); });
}

// A new file beside the target, in the open folder `folder`, removed unless it has taken the target's place.
// Its name is short rather than made from the target's: a name of 250 bytes leaves no room for a suffix. It
// stays open until it is renamed or removed, so as to be taken back through its descriptor.
class TempFile {
public:
    explicit TempFile(int folder) : mFolder(folder) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { Remove(); }

    // 0, or why the folder refused it.
    int Create(mode_t mode) {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        constexpr int kTries = 100;
        for (int i = 0; i < kTries; ++i) {
            QByteArray name = ".save-";
            for (int j = 0; j < 8; ++j) {
                name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
            }
            const int fd =
                openat(mFolder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0) {
                mFile = Descriptor(fd);
                mName = std::move(name);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    // Gives it the old file's owner, group, attributes and mode, and reads them all back: the system drops
    // the setgid bit without a word for a caller outside the group that lacks CAP_FSETID, and a file system
    // may refuse an attribute. False where they do not all hold. Nothing is written to it afterwards: a
    // write clears security.capability, and the setgid bit for such a caller.
    bool TakeOver(const struct stat& old, const Attributes& attributes) {
        struct stat now {};
        if (fstat(Fd(), &now) != 0) return false;
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            if (fchown(Fd(), old.st_uid, old.st_gid) != 0) return false;
            mCreator = Owner{now.st_uid, now.st_gid};
        }
        // After the owner, whose change clears security.capability.
        if (!TakeAttributes(attributes)) return false;
        // Last: a change of owner or of the access control list may clear the setgid bit, and the mode's
        // group bits are the list's mask.
        const mode_t mode = old.st_mode & 07777;
        if (fstat(Fd(), &now) != 0) return false;
        if ((now.st_mode & 07777) != mode && (fchmod(Fd(), mode) != 0 || fstat(Fd(), &now) != 0))
            return false;
        return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == mode &&
               AttributesOf(Fd()) == attributes;
    }

    int Fd() const { return mFile.Fd(); }
    const QByteArray& Name() const { return mName; }
    void Remove() {
        if (mName.isEmpty()) return;
        RemoveTemporary(mFolder, std::exchange(mName, {}), Fd(), mCreator);
    }
    // It is the target now: nothing is left to remove.
    void Renamed() { mName.clear(); }

private:
    bool TakeAttributes(const Attributes& old) {
        const std::optional<Attributes> own = AttributesOf(Fd());
        if (!own) return false;
        for (const auto& [name, value] : *own) {
            // Such as an access control list taken from the folder's default one.
            if (old.count(name) == 0 && fremovexattr(Fd(), name.constData()) != 0) return false;
        }
        for (const auto& [name, value] : old) {
            const auto given = own->find(name);
            // One the system gave it already, a security label, may be one the caller may not set.
            if (given != own->end() && given->second == value) continue;
            if (fsetxattr(Fd(), name.constData(), value.constData(), size_t(value.size()), 0) != 0)
                return false;
        }
        return true;
    }

    const int mFolder;
    Descriptor mFile;
    QByteArray mName;
    // Who made it, once it is given to the old file's owner or group.
    std::optional<Owner> mCreator;
};

// A rename is on the disk only once its folder is.
int SyncFolder(int folder) {
    const Descriptor dir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder its user may write in but not read cannot be opened to be synced: nothing more can be done.
    if (!dir.IsOpen()) return errno == EACCES ? 0 : errno;
    // Some file systems cannot sync a folder at all.
    if (fsync(dir.Fd()) != 0 && errno != EINVAL) return errno;
    return 0;
}

Descriptor OpenPathOnly(int folder, const char* name) {
    return Descriptor(openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Writes the text to a new file beside the target and renames that over it, so that the target is
// replaced whole or not at all. `old` is the status of the file being replaced, if there is one; where that
// file would not be kept as it was (owner, group, mode, extended attributes), or where the folder refuses the
// new file or the rename, it is written in place instead.
std::optional<SaveFailure> Replace(const QString& path, int folder, const QByteArray& name,
                                   const struct stat* old, const QByteArray& bytes) {
    const auto inPlace = [&] { return WriteInPlace(path, folder, name, *old, bytes); };
    std::optional<Attributes> attributes;
    if (old) {
        // Opened as a path only, which takes no permission, as reading attributes by name takes none; and
        // checked to be the file the save found, whose attributes the new file is to carry.
        const Descriptor file = OpenPathOnly(folder, name.constData());
        struct stat now {};
        if (!file.IsOpen() || fstat(file.Fd(), &now) != 0) return SaveError(path, SystemReason(errno));
        if (!SameFile(now, *old)) return SaveError(path, Swapped());
        attributes = AttributesOfPathOnly(file.Fd());
        // What cannot be read cannot be carried over; written in place, the file keeps it.
        if (!attributes) return inPlace();
    }
    TempFile temp(folder);
    // For an old file, private until it has that file's owner and mode; a new one gets the usual mode.
    if (const int error = temp.Create(old ? 0600 : 0666)) {
        if (old && (error == EACCES || error == EPERM || error == EROFS)) return inPlace();
        return SaveError(path, SystemReason(error));
    }
    if (const int error = WriteFromStart(temp.Fd(), bytes.constData(), bytes.size()).error) {
        return SaveError(path, SystemReason(error));
    }
    if (old && !temp.TakeOver(*old, *attributes)) {
        temp.Remove();
        return inPlace();
    }
    if (fsync(temp.Fd()) != 0) return SaveError(path, SystemReason(errno));
    // Checked on a duplicate: the file stays open, to be taken back through its descriptor should the
    // rename be refused. Nothing is written to it after, so its last close has nothing more to tell.
    if (const int error = CloseChecked(temp.Fd())) return SaveError(path, SystemReason(error));
    if (renameat(folder, temp.Name().constData(), folder, name.constData()) != 0) {
        const int error = errno;
        temp.Remove();
        // A sticky folder such as /tmp lets only the owner of a file, or of the folder, replace it, however
        // open the file is to writes.
        if (old && (error == EACCES || error == EPERM)) return inPlace();
        return SaveError(path, SystemReason(error));
    }
    temp.Renamed();
    if (const int error = SyncFolder(folder)) return SaveError(path, SystemReason(error));
    return std::nullopt;
}

}  // namespace

std::optional<SaveFailure> SaveFound(const QString& path, int folder, const QByteArray& name,
                                     const struct stat* old, const QByteArray& bytes) {
    // A new file in its place would part it from its other names.
    if (old && old->st_nlink > 1) return WriteInPlace(path, folder, name, *old, bytes);
    return Replace(path, folder, name, old, bytes);
}

namespace {

// In a sticky folder that others may write, such as /tmp, anyone may leave a link under a name another user
// will save to, or will pass through on the way, leading to a file or folder of that user's. The system
// follows such a link only for its owner or the folder's (fs.protected_symlinks, and only as the last part
// of a path); the links we follow ourselves are held to the same rule, wherever they stand and whatever the
// machine's setting.
bool MayFollow(const struct stat& link, const struct stat& folder) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) != kShared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Where a save goes: the file a symbolic link leads to, there or not yet, so that the link stays a link.
struct Target {
    // The folder the name is in, held open as the walk to it found it.
    Descriptor folder;
    QByteArray name;
    // Of the file, where there is one.
    std::optional<struct stat> status;
    // Why there is nowhere to save; 0 where the folder is there, the file there or not yet.
    int error = 0;
    // It leads through a link that is not followed (MayFollow).
    bool strangersLink = false;
};

// Puts the parts of `path` on the stack of those still to walk, the first on top. A path that ends in a
// slash names a folder: its "." comes last, as the system wants one there.
void PushParts(std::vector<QByteArray>& parts, const QByteArray& path) {
    if (path.endsWith('/')) parts.emplace_back(".");
    const QList<QByteArray> split = path.split('/');
    for (auto part = split.crbegin(); part != split.crend(); ++part) {
        if (!part->isEmpty()) parts.push_back(*part);
    }
}

// Walks the path a part at a time as the system would, each part opened from the folder before it without
// following a link, so that every link on the way, in the folders as in the last part, in the link's own
// path as in the user's, meets MayFollow; and so that the folder reached, held open, stays the one the
// walk checked, whatever link is put in place of a folder on the way afterwards. ".." after a link is the
// folder above where the link leads.
Target Resolve(const QByteArray& path) {
    // As many links as the system follows in one path before it gives up with ELOOP.
    constexpr int kMaxLinks = 40;
    Target target;
    const auto failed = [&target](int error) {
        target.error = error;
        return std::move(target);
    };
    if (path.isEmpty()) return failed(ENOENT);
    Descriptor folder = OpenPathOnly(AT_FDCWD, path.startsWith('/') ? "/" : ".");
    if (!folder.IsOpen()) return failed(errno);
    // Never empty here: a path or a link ends in a part, or in a slash that puts one there.
    std::vector<QByteArray> parts;
    PushParts(parts, path);
    for (int links = 0;;) {
        QByteArray part = std::move(parts.back());
        parts.pop_back();
        Descriptor next = OpenPathOnly(folder.Fd(), part.constData());
        struct stat status {};
        if (!next.IsOpen() || fstat(next.Fd(), &status) != 0) {
            // Nothing there yet, in a folder that is: the save makes it.
            if (errno != ENOENT || !parts.empty()) return failed(errno);
            target.folder = std::move(folder);
            target.name = std::move(part);
            return target;
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat where {};
            if (fstat(folder.Fd(), &where) != 0) return failed(errno);
            if (!MayFollow(status, where)) {
                target.strangersLink = true;
                return target;
            }
            if (++links > kMaxLinks) return failed(ELOOP);
            char to[PATH_MAX];
            const ssize_t n = readlinkat(next.Fd(), "", to, sizeof to);
            if (n < 0) return failed(errno);
            // The system follows an empty link nowhere.
            if (n == 0) return failed(ENOENT);
            if (n == ssize_t(sizeof to)) return failed(ENAMETOOLONG);
            if (to[0] == '/' && !(folder = OpenPathOnly(AT_FDCWD, "/")).IsOpen()) return failed(errno);
            PushParts(parts, QByteArray(to, n));
        } else if (parts.empty()) {
            target.folder = std::move(folder);
            target.name = std::move(part);
            target.status = status;
            return target;
        } else if (!S_ISDIR(status.st_mode)) {
            return failed(ENOTDIR);
        } else {
            folder = std::move(next);
        }
    }
}

}  // namespace

QString ScriptFileName(const QString& path) { return QFileInfo(path).fileName(); }

ScriptRead ReadScriptFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return Refused(path, QStringLiteral("the file does not exist"));
    if (info.isDir()) return Refused(path, QStringLiteral("it is a folder"));
    // A pipe or a device could block the read or never end.
    if (!info.isFile()) return Refused(path, QStringLiteral("it is not a regular file"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Refused(path, file.errorString());
    // Read in pieces until the end rather than trusting size(): some files claim 0 and still hold text. One
    // byte past the limit tells a file at the limit from a larger one.
    constexpr qint64 kPiece = 1024 * 1024;
    QByteArray bytes;
    while (bytes.size() <= kMaxScriptFileBytes) {
        const QByteArray piece = file.read(qMin(kPiece, kMaxScriptFileBytes + 1 - bytes.size()));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) return Refused(path, file.errorString());
    if (bytes.size() > kMaxScriptFileBytes) {
        return Refused(path,
                       QStringLiteral("it is larger than %1 MB").arg(kMaxScriptFileBytes / (1024 * 1024)));
    }

    // Stateless: a sequence cut off at the end of the file counts as invalid instead of being held back.
    // The decoder drops a leading byte order mark: it is no character of the script.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return Refused(path, QStringLiteral("it is not UTF-8 text"));
    if (const std::optional<QString> reason = BeyondBounds(CountLines(text))) return Refused(path, *reason);
    return {true, std::move(text), bytes.startsWith(kByteOrderMark), {}};
}

std::optional<SaveFailure> WriteScriptFile(const QString& path, const QString& text, bool byteOrderMark) {
    const Target target = Resolve(QFile::encodeName(path));
    if (target.strangersLink) {
        return SaveError(
            path, QStringLiteral("it leads through another user's link in a folder that others may write"));
    }
    if (target.error != 0) return SaveError(path, SystemReason(target.error));
    const std::optional<struct stat>& old = target.status;
    if (old && S_ISDIR(old->st_mode)) {
        return SaveError(path, QStringLiteral("a folder of that name is in the way"));
    }
    // Not even opened: opening a pipe waits for a reader.
    if (old && !S_ISREG(old->st_mode)) return SaveError(path, QStringLiteral("it is not a regular file"));
    const QByteArray bytes = (byteOrderMark ? QByteArray(kByteOrderMark) : QByteArray()) + text.toUtf8();
    return SaveFound(path, target.folder.Fd(), target.name, old ? &*old : nullptr, bytes);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace motion
