#include "motion/script_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "motion/script_file_in_place.hpp"
#include "support/acting_as.hpp"
#include "support/file_size_limit.hpp"
#include "support/permissions_held.hpp"
#include "support/temp_folder.hpp"
#include "support/tmpfs_mount.hpp"

static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace motion;

// Extended attributes by name, the access control list among them.
using Attributes = std::map<QByteArray, QByteArray>;

// Of the file itself, a link not followed.
Attributes AttributesOf(const QByteArray& path) {
    // The largest list and value the system keeps.
    constexpr qsizetype kMax = 65536;
    QByteArray names(kMax, Qt::Uninitialized);
    const ssize_t size = llistxattr(path.constData(), names.data(), size_t(names.size()));
    if (size < 0) return {{"(unlisted)", QByteArray::number(errno)}};
    Attributes attributes;
    for (const QByteArray& name : names.left(size).split('\0')) {
        if (name.isEmpty()) continue;
        QByteArray value(kMax, Qt::Uninitialized);
        const ssize_t n = lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        attributes[name] = n < 0 ? "(unread)" : value.left(n);
    }
    return attributes;
}

// An access control list as the system keeps it in system.posix_acl_access or system.posix_acl_default:
// version 2, then each entry's tag, permissions and id, little-endian, sorted by tag and id.
struct AclEntry {
    quint16 tag;
    quint16 permissions;
    quint32 id = 0xFFFFFFFF;  // none: of the owner, the owning group, the mask or the others
};
constexpr quint16 kOwnerEntry = 0x01, kUserEntry = 0x02, kOwningGroupEntry = 0x04, kMaskEntry = 0x10,
                  kOthersEntry = 0x20;

QByteArray Acl(std::initializer_list<AclEntry> entries) {
    QByteArray acl;
    const auto put = [&acl](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += char(value >> (8 * i));
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return acl;
}

// User 1001 may read and write besides the owner, the group only read; the mask, and so the mode's group
// bits, rw-.
const QByteArray kSharedAcl = Acl(
    {{kOwnerEntry, 6}, {kUserEntry, 6, 1001}, {kOwningGroupEntry, 4}, {kMaskEntry, 6}, {kOthersEntry, 0}});

// A file as a save is to leave it: its bytes, and what it is besides them.
struct FileState {
    QByteArray bytes;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // with the type of file
    ino_t inode = 0;
    nlink_t links = 0;
    Attributes attributes{};
    bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& state, std::ostream* out) {
    *out << state.bytes.size() << " bytes (SHA-1 "
         << QCryptographicHash::hash(state.bytes, QCryptographicHash::Sha1).toHex().toStdString()
         << "), owner " << state.owner << ", group " << state.group << ", mode " << std::oct << state.mode
         << std::dec << ", inode " << state.inode << ", " << state.links << " link(s)";
    for (const auto& [name, value] : state.attributes) {
        *out << ", " << name.toStdString() << "=" << value.toHex().toStdString();
    }
}

// Capabilities root goes without while the object lives, as a user other than root does.
class Without {
public:
    explicit Without(const std::vector<int>& capabilities) {
        for (const int capability : capabilities) {
            mHeld.push_back(std::make_unique<testsupport::PermissionsHeld>(capability));
        }
    }

private:
    std::vector<std::unique_ptr<testsupport::PermissionsHeld>> mHeld;
};

// Owners other than the test's own.
constexpr uid_t kFolderOwner = 4242;
constexpr uid_t kOtherUser = 4243;
constexpr gid_t kOtherGroup = 4244;

// Text whose every line differs, so that bytes put back in the wrong place show.
QByteArray Numbered(qsizetype size, const char* word) {
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line) bytes += word + QByteArray::number(line) + ")\n";
    return bytes.left(size);
}

class ScriptFileTest : public ::testing::Test, protected testsupport::TempFolder {
protected:
    QByteArray Native(const QString& name) const { return QFile::encodeName(Path(name)); }
    // Of the name itself, a link not followed; the bytes only of a regular file, which reading cannot block.
    FileState State(const QString& name) const {
        struct stat status {};
        if (lstat(Native(name).constData(), &status) != 0) return {"(missing)"};
        return {S_ISREG(status.st_mode) ? Bytes(name) : QByteArray(),
                status.st_uid,
                status.st_gid,
                status.st_mode,
                status.st_ino,
                status.st_nlink,
                AttributesOf(Native(name))};
    }
    void Rename(const QString& from, const QString& to) const {
        ASSERT_EQ(rename(Native(from).constData(), Native(to).constData()), 0);
    }
    // Everything in the folder, hidden files (such as a temporary file left behind) included.
    QStringList Entries(const QString& folder = ".") const {
        return QDir(Path(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// The message of a failed save; nullopt when saved.
std::optional<QString> Message(const std::optional<SaveFailure>& failure) {
    if (!failure) return std::nullopt;
    return failure->message;
}

TEST_F(ScriptFileTest, WrittenTextReadsBackUnchanged) {
    const QString names[] = {"walk.txt", "walk 1.txt", "歩行 ü.txt", "no suffix"};
    const QString texts[] = {
        "",
        "M,1,90,500\n",
        "a\r\nb\r\rc",
        QStringLiteral("日本語\u00A0\u2028\n"),
        QString("nul") + QChar(0) + "inside",
    };
    for (const bool mark : {false, true}) {
        for (const QString& name : names) {
            for (const QString& text : texts) {
                SCOPED_TRACE(testing::Message() << name.toStdString() << (mark ? ", with a mark" : ""));
                ASSERT_EQ(Message(WriteScriptFile(Path(name), text, mark)), std::nullopt);
                EXPECT_EQ(Bytes(name), (mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8());
                const ScriptRead read = ReadScriptFile(Path(name));
                EXPECT_TRUE(read.ok) << read.error.toStdString();
                EXPECT_EQ(read.text, text);
                EXPECT_EQ(read.byteOrderMark, mark);
                EXPECT_EQ(read.error, "");
            }
        }
    }
}

TEST_F(ScriptFileTest, AByteOrderMarkIsNoPartOfTheText) {
    const struct {
        QByteArray bytes;
        QString text;
        bool mark;
    } cases[] = {
        {"\xEF\xBB\xBFTorqueON(1)\n", "TorqueON(1)\n", true},
        {"\xEF\xBB\xBF", "", true},
        // Only the first is a mark; a second is a character of the text.
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", QStringLiteral("\uFEFFx"), true},
        {"x\xEF\xBB\xBF", QStringLiteral("x\uFEFF"), false},
    };
    for (const auto& c : cases) {
        Put("marked.txt", c.bytes);
        const ScriptRead read = ReadScriptFile(Path("marked.txt"));
        EXPECT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.byteOrderMark, c.mark);
        ASSERT_EQ(Message(WriteScriptFile(Path("again.txt"), read.text, read.byteOrderMark)), std::nullopt);
        EXPECT_EQ(Bytes("again.txt"), c.bytes);
    }
}

TEST_F(ScriptFileTest, ReadsLargeFilesWholeUpToTheLimit) {
    // Long lines, so that the line count stays well inside its bound.
    const QByteArray line = QByteArray("M,1,90,500,").repeated(100) + "\n";
    Put("big.txt", line.repeated(10 * 1024 * 1024 / line.size()));
    const ScriptRead big = ReadScriptFile(Path("big.txt"));
    ASSERT_TRUE(big.ok) << big.error.toStdString();
    EXPECT_EQ(big.text.size(), 10 * 1024 * 1024 / line.size() * line.size());
    EXPECT_TRUE(big.text.endsWith("M,1,90,500,\n"));

    QFile huge(Path("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(kMaxScriptFileBytes + 1));  // sparse: costs no disk
    huge.close();
    const ScriptRead refused = ReadScriptFile(Path("huge.txt"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "Could not open “huge.txt”: it is larger than 64 MB.");
    EXPECT_EQ(refused.text, "");

    // Lines at the length limit, whichever line break ends them: a paragraph separator and the frame marks
    // (U+FDD0, U+FDD1) end a block of the editor as a line feed does.
    const QByteArray longest(kMaxScriptLineLength, 'x');
    Put("long lines.txt", longest + "\r\n" + longest + "\r" + longest + "\n" + longest + "\xE2\x80\xA9" +
                              longest + "\xEF\xB7\x90" + longest + "\xEF\xB7\x91" + longest);
    const ScriptRead longLines = ReadScriptFile(Path("long lines.txt"));
    EXPECT_TRUE(longLines.ok) << longLines.error.toStdString();
    EXPECT_EQ(longLines.text.size(), 7 * kMaxScriptLineLength + 7);

    // As many lines as the editor is given, whichever break ends them: a carriage return and line feed is
    // one break, a line or paragraph separator one more.
    const struct {
        QByteArray unit;
        int breaks;
    } units[] = {{"\n", 1},
                 {"\r\n", 1},
                 {"\r", 1},
                 {"TorqueON(x)\n", 1},
                 {"\xE2\x80\xA8\n", 2},
                 {"x\xE2\x80\xA9\r\n", 2},
                 {"\xEF\xB7\x90", 1},
                 {"\xEF\xB7\x91\r\n", 2}};
    for (const auto& u : units) {
        Put("many lines.txt", u.unit.repeated((kMaxScriptLines - 1) / u.breaks) +
                                  QByteArray((kMaxScriptLines - 1) % u.breaks, '\n') + "last");
        const ScriptRead many = ReadScriptFile(Path("many lines.txt"));
        EXPECT_TRUE(many.ok) << u.unit.toStdString() << ": " << many.error.toStdString();
    }
}

TEST_F(ScriptFileTest, RefusesWhatIsNoScriptTextWithAMessageNamingIt) {
    MakeFolder("folder.txt");
    ASSERT_EQ(mkfifo(Path("pipe.txt").toLocal8Bit().constData(), 0600), 0);
    const struct {
        QString name;
        QByteArray bytes;  // written first unless empty
        QString error;
    } cases[] = {
        {"gone 歩行.txt", "", "Could not open “gone 歩行.txt”: the file does not exist."},
        {"folder.txt", "", "Could not open “folder.txt”: it is a folder."},
        {"pipe.txt", "", "Could not open “pipe.txt”: it is not a regular file."},
        {"sjis.txt", "M,1,90 \x95\xE0\x8D\x73", "Could not open “sjis.txt”: it is not UTF-8 text."},
        {"overlong.txt", "a\xC0\x80", "Could not open “overlong.txt”: it is not UTF-8 text."},
        {"surrogate.txt", "\xED\xA0\x80", "Could not open “surrogate.txt”: it is not UTF-8 text."},
        {"beyond.txt", "\xF4\x90\x80\x80", "Could not open “beyond.txt”: it is not UTF-8 text."},
        {"cut.txt", "ok \xE6\xAD", "Could not open “cut.txt”: it is not UTF-8 text."},
        {"%1 %2.txt", "\xFF", "Could not open “%1 %2.txt”: it is not UTF-8 text."},
        {"one line.txt", "M\n" + QByteArray(kMaxScriptLineLength + 1, 'x') + "\n",
         "Could not open “one line.txt”: it has a line longer than 10000 characters."},
        {"line feeds.txt", QByteArray(kMaxScriptLines, '\n'),
         "Could not open “line feeds.txt”: it has more than 100000 lines."},
        {"separators.txt", QByteArray("\xE2\x80\xA8\n").repeated(kMaxScriptLines / 2),
         "Could not open “separators.txt”: it has more than 100000 lines."},
        {"frame marks.txt", QByteArray("\xEF\xB7\x90\xEF\xB7\x91").repeated(kMaxScriptLines / 2),
         "Could not open “frame marks.txt”: it has more than 100000 lines."},
        // Lines joined by line separators are one block, which the editor lays out whole.
        {"joined lines.txt", (QByteArray(5000, 'x') + "\xE2\x80\xA8").repeated(2) + "x",
         "Could not open “joined lines.txt”: it has a line longer than 10000 characters."},
    };
    for (const auto& c : cases) {
        if (!c.bytes.isEmpty()) Put(c.name, c.bytes);
        const ScriptRead read = ReadScriptFile(Path(c.name));
        EXPECT_FALSE(read.ok) << c.name.toStdString();
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.text, "");
    }
    // Empty is a valid script.
    Put("empty.txt", "");
    const ScriptRead empty = ReadScriptFile(Path("empty.txt"));
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.text, "");
}

TEST_F(ScriptFileTest, AFailedSaveNamesTheFileAndCreatesNothing) {
    MakeFolder("walk.txt");
    EXPECT_EQ(Message(WriteScriptFile(Path("walk.txt"), "x")),
              "Could not save “walk.txt”: a folder of that name is in the way.");
    EXPECT_TRUE(QFileInfo(Path("walk.txt")).isDir());

    EXPECT_EQ(Message(WriteScriptFile(Path("missing/run.txt"), "x")),
              "Could not save “run.txt”: No such file or directory.");
    EXPECT_EQ(Entries(), QStringList{"walk.txt"});  // no temporary file left behind
    EXPECT_TRUE(QDir(Path("walk.txt")).isEmpty());
}

TEST_F(ScriptFileTest, WhatIsNoRegularFileIsRefusedUnopened) {
    ASSERT_EQ(mkfifo(Native("pipe.txt").constData(), 0600), 0);
    ASSERT_EQ(symlink("pipe.txt", Native("link to pipe.txt").constData()), 0);
    QStringList names = {"pipe.txt", "link to pipe.txt"};
    // Where the test may make a device: the numbers of /dev/null.
    if (mknod(Native("null.txt").constData(), S_IFCHR | 0600, makedev(1, 3)) == 0) names.append("null.txt");
    const QStringList entries = Entries();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const FileState before = State(name);
        // Opened to be written, the pipe would hold the save here until a reader came.
        EXPECT_EQ(Message(WriteScriptFile(Path(name), "x")),
                  "Could not save “" + name + "”: it is not a regular file.");
        EXPECT_EQ(State(name), before);
    }
    EXPECT_EQ(State("pipe.txt").mode & S_IFMT, S_IFIFO);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(ScriptFileTest, SavesUnderNamesAsLongAsTheSystemTakes) {
    // Three bytes each in UTF-8: 82 of them and ".txt" are 250 bytes, more than the system's 255 with a
    // suffix of seven for a temporary name.
    const auto name = [](char16_t c, qsizetype count, const char* end) {
        return QString(count, QChar(c)) + QString::fromUtf8(end);
    };
    const struct {
        QString name;
        qsizetype bytes;
        std::optional<QByteArray> old;
        std::optional<QString> error;
    } cases[] = {
        {name(u'歩', 82, ".txt"), 250, std::nullopt, std::nullopt},
        {name(u'走', 82, ".txt"), 250, "M,1,90,500\n", std::nullopt},
        {name(u'歩', 83, "ab.txt"), 255, "M,1,90,500\n", std::nullopt},
        {name(u'走', 84, ".txt"), 256, std::nullopt, "File name too long"},
    };
    QStringList saved;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(c.name.toUtf8().size(), c.bytes);
        if (c.old) Put(c.name, *c.old);
        const std::optional<QString> error = Message(WriteScriptFile(Path(c.name), "TorqueON(x)\n"));
        if (c.error) {
            EXPECT_EQ(error, "Could not save “" + c.name + "”: " + *c.error + ".");
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(Bytes(c.name), "TorqueON(x)\n");
            saved.append(c.name);
        }
    }
    saved.sort();
    EXPECT_EQ(Entries(), saved);
}

TEST_F(ScriptFileTest, ASymbolicLinkStaysALinkAndItsFileTakesTheText) {
    MakeFolder("scripts");
    Put("scripts/walk.txt", "M,1,90,500\n");
    const QByteArray absolute = Native("scripts/walk.txt");
    const struct {
        const char* link;
        QByteArray to;
        const char* file;  // where the text goes
    } cases[] = {
        {"relative.txt", "scripts/walk.txt", "scripts/walk.txt"},
        {"absolute.txt", absolute, "scripts/walk.txt"},
        {"to a link.txt", "relative.txt", "scripts/walk.txt"},
        // Nothing there yet: the file is made where the link leads.
        {"dangling.txt", "scripts/run.txt", "scripts/run.txt"},
        {"scripts/up.txt", "../top.txt", "top.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(symlink(c.to.constData(), Native(c.link).constData()), 0) << c.link;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QString text = QStringLiteral("saved through %1\n").arg(c.link);
        EXPECT_EQ(Message(WriteScriptFile(Path(c.link), text)), std::nullopt);
        char to[PATH_MAX];
        const ssize_t size = readlink(Native(c.link).constData(), to, sizeof to);
        EXPECT_EQ(QByteArray(to, std::max<ssize_t>(size, 0)), c.to);
        EXPECT_EQ(Bytes(c.file), text.toUtf8());
    }
    EXPECT_EQ(Entries(), (QStringList{"absolute.txt", "dangling.txt", "relative.txt", "scripts",
                                      "to a link.txt", "top.txt"}));
    EXPECT_EQ(Entries("scripts"), (QStringList{"run.txt", "up.txt", "walk.txt"}));
}

// In a sticky folder that others may write, a link leads a save on only where it is the saving user's or the
// folder owner's: anyone else's may have been left there to turn root's save onto a file of root's, whether
// it stands for the file or for a folder on the way to it, in the name saved or in where a link leads.
TEST_F(ScriptFileTest, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give links to other users";
    constexpr mode_t kShared = S_ISVTX | 0777;
    const uid_t self = geteuid();
    const QByteArray privateFolder = Native("private");
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t linkOwner;
        QByteArray to;      // where "shared/link" leads
        const char* own;    // where "own", a link of the saving user's outside the shared folder, leads
        const char* saved;  // the name saved
        const char* file;   // in "private", which only root may enter: where the text goes when followed
        bool followed;
    } cases[] = {
        {"another user's link", kShared, kOtherUser, "../private/secret.txt", nullptr, "shared/link",
         "secret.txt", false},
        {"another user's dangling link", kShared, kOtherUser, "../private/new.txt", nullptr, "shared/link",
         "new.txt", false},
        {"the second link of a chain", kShared, kOtherUser, "../private/secret.txt", "shared/link", "own",
         "secret.txt", false},
        {"the folder owner's link", kShared, kFolderOwner, "../private/secret.txt", nullptr, "shared/link",
         "secret.txt", true},
        {"the saving user's link", kShared, self, "../private/secret.txt", nullptr, "shared/link",
         "secret.txt", true},
        {"a folder without the sticky bit", 0777, kOtherUser, "../private/secret.txt", nullptr, "shared/link",
         "secret.txt", true},
        {"a sticky folder others may not write", S_ISVTX | 0775, kOtherUser, "../private/secret.txt", nullptr,
         "shared/link", "secret.txt", true},
        // A folder on the way: the user moved his folder away and left a link of his in its place.
        {"another user's link for a folder", kShared, kOtherUser, "../private", nullptr,
         "shared/link/secret.txt", "secret.txt", false},
        {"another user's link for a folder, no file yet", kShared, kOtherUser, "../private", nullptr,
         "shared/link/new.txt", "new.txt", false},
        {"another user's link for a folder, full name", kShared, kOtherUser, privateFolder, nullptr,
         "shared/link/secret.txt", "secret.txt", false},
        // ".." after a link is the folder above where it leads: the link is passed through, not dropped.
        {"another user's link for a folder, then ..", kShared, kOtherUser, "../private/inner", nullptr,
         "shared/link/../secret.txt", "secret.txt", false},
        {"another user's link in where a link leads", kShared, kOtherUser, "../private",
         "shared/link/secret.txt", "own", "secret.txt", false},
        {"the folder owner's link for a folder", kShared, kFolderOwner, "../private", nullptr,
         "shared/link/secret.txt", "secret.txt", true},
        {"the folder owner's link for a folder, no file yet", kShared, kFolderOwner, "../private", nullptr,
         "shared/link/new.txt", "new.txt", true},
        {"the folder owner's link for a folder, then ..", kShared, kFolderOwner, "../private/inner", nullptr,
         "shared/link/../secret.txt", "secret.txt", true},
        {"the saving user's link for a folder, full name", kShared, self, privateFolder, nullptr,
         "shared/link/secret.txt", "secret.txt", true},
        {"the saving user's link in where a link leads", kShared, self, "../private",
         "shared/link/secret.txt", "own", "secret.txt", true},
        {"a link for a folder, no sticky bit", 0777, kOtherUser, "../private", nullptr,
         "shared/link/secret.txt", "secret.txt", true},
        {"a link for a folder, a sticky folder others may not write", S_ISVTX | 0775, kOtherUser,
         "../private", nullptr, "shared/link/secret.txt", "secret.txt", true},
    };
    const QByteArray secret = Numbered(2000, "M,1,90,");
    const QString text = QStringLiteral("TorqueON(1)\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder("private");
        ASSERT_EQ(chmod(privateFolder.constData(), 0700), 0);
        MakeFolder("private/inner");
        Put("private/secret.txt", secret);
        ASSERT_EQ(chmod(Native("private/secret.txt").constData(), 0600), 0);
        MakeFolder("shared");
        ASSERT_EQ(chown(Native("shared").constData(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod(Native("shared").constData(), c.folderMode), 0);
        ASSERT_EQ(symlink(c.to.constData(), Native("shared/link").constData()), 0);
        ASSERT_EQ(lchown(Native("shared/link").constData(), c.linkOwner, c.linkOwner), 0);
        if (c.own) {
            ASSERT_EQ(symlink(c.own, Native("own").constData()), 0);
        }
        const FileState before = State("private/secret.txt");
        const FileState link = State("shared/link");
        const QStringList entries = Entries("private");

        const std::optional<QString> error = Message(WriteScriptFile(Path(c.saved), text));
        EXPECT_EQ(State("shared/link"), link);
        EXPECT_EQ(Entries("shared"), QStringList{"link"});
        if (c.followed) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(Bytes("private/" + QString(c.file)), text.toUtf8());
        } else {
            EXPECT_EQ(error,
                      "Could not save “" + ScriptFileName(c.saved) +
                          "”: it leads through another user's link in a folder that others may write.");
            EXPECT_EQ(State("private/secret.txt"), before);
            EXPECT_EQ(Entries("private"), entries);
        }
        EXPECT_EQ(Entries("private/inner"), QStringList());
        ASSERT_TRUE(QDir(Path("private")).removeRecursively());
        ASSERT_TRUE(QDir(Path("shared")).removeRecursively());
        QFile::remove(Path("own"));
    }
}

// A file of another user and group, saved by root or by that user: replaced by a file given the same
// owner, group, mode, access control list and attributes, or, where a new file cannot have them all or
// would be parted from the file's other name, written in place.
TEST_F(ScriptFileTest, ASavedFileKeepsItsOwnerGroupModeAndLinks) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
    const Attributes shared = {{"system.posix_acl_access", kSharedAcl}, {"user.note", "walk, slow"}};
    // Where no security module decides, only CAP_SYS_ADMIN sets a security attribute, the file's owner no
    // more than others.
    Attributes guarded = shared;
    guarded.emplace("security.note", "kept by root");
    // Lets the program bind to low ports (CAP_NET_BIND_SERVICE); a change of owner or a write takes it away.
    const QByteArray capability(
        "\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    const struct {
        const char* name;
        mode_t mode;
        Attributes attributes;
        QByteArray folderDefaultAcl;  // none when empty
        bool secondLink;
        std::vector<int> heldBack;
        bool byOwner;  // saved by the file's owner and group instead of root
        bool inPlace;
    } cases[] = {
        {"replaced", 0640, {}, "", false, {}, false, false},
        {"replaced, setgid", 02640, {}, "", false, {}, false, false},
        {"a second link", 0640, {}, "", true, {}, false, true},
        {"a second link, setgid", 02640, {}, "", true, {}, false, true},
        // Without CAP_CHOWN no file is given to another owner.
        {"the owner not to be given", 02640, {}, "", false, {CAP_CHOWN}, false, true},
        // Without CAP_FSETID a caller outside the file's group cannot set its setgid bit.
        {"the setgid bit not to be given", 02640, {}, "", false, {CAP_FSETID}, false, true},
        {"no setgid bit to give", 0640, {}, "", false, {CAP_FSETID}, false, false},
        // The mode's group bits are the list's mask.
        {"an access control list and an attribute", 0660, shared, "", false, {}, false, false},
        {"an access control list, setgid, saved by the owner", 02660, shared, "", false, {}, true, false},
        {"an attribute the owner may not set", 0660, guarded, "", false, {}, true, true},
        {"a file capability", 0750, {{"security.capability", capability}}, "", false, {}, false, false},
        // The new file would take an access control list of its own from the folder's default one.
        {"a folder's default access control list", 0640, {}, kSharedAcl, false, {}, false, false},
    };
    // So that the file's owner reaches the folder.
    ASSERT_EQ(chmod(Native(".").constData(), 0711), 0);
    const QString text = QString::fromUtf8(Numbered(3000, "TorqueON("));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder("folder");
        // Where the file's owner may make the new file.
        if (c.byOwner) {
            ASSERT_EQ(chown(Native("folder").constData(), kOtherUser, kOtherGroup), 0);
        }
        for (const char* name : {"folder/walk.txt", "folder/probe.txt"}) {
            Put(name, Numbered(5000, "M,1,90,"));
            ASSERT_EQ(chown(Native(name).constData(), kOtherUser, kOtherGroup), 0);
            for (const auto& [attribute, value] : c.attributes) {
                ASSERT_EQ(setxattr(Native(name).constData(), attribute.constData(), value.constData(),
                                   size_t(value.size()), 0),
                          0)
                    << attribute.toStdString();
            }
            ASSERT_EQ(chmod(Native(name).constData(), c.mode), 0);
        }
        if (!c.folderDefaultAcl.isEmpty()) {
            ASSERT_EQ(setxattr(Native("folder").constData(), "system.posix_acl_default",
                               c.folderDefaultAcl.constData(), size_t(c.folderDefaultAcl.size()), 0),
                      0);
        }
        if (c.secondLink) {
            ASSERT_EQ(link(Native("folder/walk.txt").constData(), Native("folder/also.txt").constData()), 0);
        }
        const FileState before = State("folder/walk.txt");
        ASSERT_EQ(before.mode, S_IFREG | c.mode);
        ASSERT_EQ(before.attributes, c.attributes);
        const QStringList entries = Entries("folder");
        mode_t writtenMode = 0;  // of a file written in place by this caller
        std::optional<QString> error;
        {
            const Without without(c.heldBack);
            std::optional<testsupport::ActingAs> owner;
            if (c.byOwner) owner.emplace(kOtherUser, kOtherGroup);
            // Linux of today clears the setgid bit at any write by a caller outside the group without
            // CAP_FSETID (older kernels kept it where the group may not run the file): no save keeps it then.
            QFile probe(Path("folder/probe.txt"));
            ASSERT_TRUE(probe.open(QIODevice::ReadWrite));
            ASSERT_EQ(probe.write("x"), 1);
            probe.close();
            writtenMode = State("folder/probe.txt").mode;
            error = Message(WriteScriptFile(Path("folder/walk.txt"), text));
        }
        EXPECT_EQ(error, std::nullopt);
        FileState expected = before;
        expected.bytes = text.toUtf8();
        if (c.inPlace) expected.mode = writtenMode;
        const FileState after = State("folder/walk.txt");
        if (!c.inPlace) {
            EXPECT_NE(after.inode, before.inode);
            expected.inode = after.inode;
        }
        EXPECT_EQ(after, expected);
        if (c.secondLink) {
            EXPECT_EQ(State("folder/also.txt"), expected);
        }
        EXPECT_EQ(Entries("folder"), entries);
        ASSERT_TRUE(QDir(Path("folder")).removeRecursively());
    }
}

// The file saved is the one the save found, written in place or replaced: where its name has since been
// given to a link or to another file, nothing is written, lest the save land on a file its user could not
// otherwise write; and where its folder has been given to a link, the save stays in the folder it found.
TEST_F(ScriptFileTest, AFileSavedIsTheOneTheSaveFound) {
    const QString saved = Path("folder/walk.txt");
    const struct {
        const char* name;
        // Once the save has its folder open and the file's status, as after resolving "folder/walk.txt".
        std::function<std::optional<SaveFailure>(int folder, const struct stat& found,
                                                 const QByteArray& text)>
            save;
        bool inPlace;
    } routes[] = {
        {"written in place",
         [saved](int folder, const struct stat& found, const QByteArray& text) {
             return WriteInPlace(saved, folder, "walk.txt", found, text);
         },
         true},
        {"replaced",
         [saved](int folder, const struct stat& found, const QByteArray& text) {
             return SaveFound(saved, folder, "walk.txt", &found, text);
         },
         false},
    };
    const auto symlink = [this](const char* to, const QString& name) {
        ASSERT_EQ(::symlink(to, Native(name).constData()), 0);
    };
    const QString swapped =
        "Could not save “walk.txt”: it was replaced by another file while it was being saved.";
    const struct {
        const char* name;
        std::function<void()> swap;  // done once the save has found the file
        std::optional<QString> error;
        QString written = "folder/walk.txt";  // where the text goes when saved
    } cases[] = {
        {"still the same file", [] {}, std::nullopt},
        {"now a link to another file",
         [&] {
             Rename("folder/walk.txt", "folder/moved.txt");
             symlink("other.txt", "folder/walk.txt");
         },
         swapped},
        // Not opened through a link even to the file itself.
        {"now a link to the same file",
         [&] {
             Rename("folder/walk.txt", "folder/moved.txt");
             symlink("moved.txt", "folder/walk.txt");
         },
         swapped},
        {"now another file",
         [&] {
             Rename("folder/walk.txt", "folder/moved.txt");
             Rename("folder/other.txt", "folder/walk.txt");
         },
         swapped},
        // As another user may do in a sticky folder that others may write, leading a save by name to a
        // folder of root's.
        {"its folder now a link to another",
         [&] {
             Rename("folder", "moved");
             symlink("elsewhere", "folder");
         },
         std::nullopt, "moved/walk.txt"},
    };
    // Each name in the test's folder and in the folders in it (not through a link), with its state.
    const auto everything = [this] {
        std::map<QString, FileState> states;
        for (const QString& entry : Entries()) {
            states[entry] = State(entry);
            if (!S_ISDIR(states[entry].mode)) continue;
            for (const QString& inner : Entries(entry)) {
                states[entry + "/" + inner] = State(entry + "/" + inner);
            }
        }
        return states;
    };
    const QByteArray text = Numbered(300, "TorqueON(");
    for (const auto& route : routes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << route.name << ", " << c.name);
            MakeFolder("folder");
            MakeFolder("elsewhere");
            Put("folder/walk.txt", Numbered(200, "M,1,90,"));
            Put("folder/other.txt", Numbered(200, "M,2,45,"));
            Put("elsewhere/walk.txt", Numbered(200, "M,3,30,"));
            const int folder = open(Native("folder").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            struct stat found {};
            ASSERT_EQ(lstat(Native("folder/walk.txt").constData(), &found), 0);
            ASSERT_NO_FATAL_FAILURE(c.swap());
            std::map<QString, FileState> expected = everything();

            EXPECT_EQ(Message(route.save(folder, found, text)), c.error);
            close(folder);
            if (!c.error) {
                FileState& written = expected[c.written];
                written.bytes = text;
                if (!route.inPlace) {
                    EXPECT_NE(State(c.written).inode, written.inode);
                    written.inode = State(c.written).inode;
                }
            }
            EXPECT_EQ(everything(), expected);
            for (const QString& entry : Entries()) {
                ASSERT_TRUE(QFile::remove(Path(entry)) || QDir(Path(entry)).removeRecursively());
            }
        }
    }
}

// A temporary file given to the old file's owner goes back to its maker through its descriptor, never by
// name: in a sticky folder that owner may rename it and put any file under its name by then, even a link to
// a third user's file, which would become the maker's.
TEST_F(ScriptFileTest, ATemporaryFileIsTakenBackThroughItsDescriptor) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
    constexpr uid_t kThirdUser = 4245;
    const struct {
        const char* name;
        std::function<void()> meddle;  // what the file's new owner may do before it is taken back
        QStringList left;              // in the folder afterwards
    } cases[] = {
        {"left as it was", [] {}, {"third.txt"}},
        {"renamed", [&] { Rename("shared/.save-test", "shared/kept"); }, {"kept", "third.txt"}},
        {"renamed, a third user's file linked under its name",
         [&] {
             Rename("shared/.save-test", "shared/kept");
             ASSERT_EQ(link(Native("shared/third.txt").constData(), Native("shared/.save-test").constData()),
                       0);
         },
         {"kept", "third.txt"}},
    };
    const Owner maker{geteuid(), getegid()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder("shared");
        ASSERT_EQ(chown(Native("shared").constData(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod(Native("shared").constData(), S_ISVTX | 0777), 0);
        Put("shared/third.txt", "M,1,90,500\n");
        ASSERT_EQ(chown(Native("shared/third.txt").constData(), kThirdUser, kThirdUser), 0);
        const FileState third = State("shared/third.txt");
        const int folder = open(Native("shared").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int temp = openat(folder, ".save-test", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(temp, 0);
        ASSERT_EQ(fchown(temp, kOtherUser, kOtherGroup), 0);
        ASSERT_NO_FATAL_FAILURE(c.meddle());

        RemoveTemporary(folder, ".save-test", temp, maker);
        struct stat own {};
        ASSERT_EQ(fstat(temp, &own), 0);
        EXPECT_EQ(own.st_uid, maker.user);
        EXPECT_EQ(own.st_gid, maker.group);
        EXPECT_EQ(State("shared/third.txt"), third);
        EXPECT_EQ(Entries("shared"), c.left);
        close(temp);
        close(folder);
        ASSERT_TRUE(QDir(Path("shared")).removeRecursively());
    }
}

// Written in place, the file ends where the text does, whatever another program added to it after its
// copy was taken.
TEST_F(ScriptFileTest, AFileWrittenInPlaceEndsWithTheText) {
    const QByteArray old = Numbered(100, "M,1,90,");
    const QByteArray added = Numbered(500, "M,7,10,");
    const struct {
        const char* name;
        qsizetype size;
    } cases[] = {
        {"longer than the copy, shorter than the file", 300},
        {"as long as the copy", 100},
        {"shorter than the copy", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("walk.txt", old);
        QFile saved(Path("walk.txt"));
        ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
        QFile other(Path("walk.txt"));
        ASSERT_TRUE(other.open(QIODevice::Append));
        ASSERT_EQ(other.write(added), added.size());
        other.close();
        const QByteArray text = Numbered(c.size, "TorqueON(");
        EXPECT_EQ(Message(WriteOver(Path("walk.txt"), saved.handle(), old, text)), std::nullopt);
        saved.close();
        EXPECT_EQ(Bytes("walk.txt"), text);
    }
}

// Folders that take no new file are written in place, and so only where the file's old bytes can be read
// whole first, to put back should the write fail.
TEST_F(ScriptFileTest, AFileWhoseOldBytesCannotBeKeptIsNotWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hold back its capabilities";
    const struct {
        const char* name;
        std::function<void()> put;
        // CAP_DAC_OVERRIDE would let root make a file in the read-only folder; CAP_DAC_READ_SEARCH read any.
        std::vector<int> heldBack;
        std::optional<QString> error;
    } cases[] = {
        {"a file that can be kept",
         [this] { Put("folder/walk.txt", "M,1,90,500\n"); },
         {CAP_DAC_OVERRIDE},
         std::nullopt},
        {"a file to be written but not read",
         [this] {
             Put("folder/walk.txt", "M,1,90,500\n");
             ASSERT_EQ(chmod(Native("folder/walk.txt").constData(), 0200), 0);
         },
         {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH},
         "Could not save “walk.txt”: Permission denied."},
        {"a file larger than 64 MB",
         [this] {
             QFile file(Path("folder/walk.txt"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(kMaxScriptFileBytes + 1));  // sparse: costs no disk
         },
         {CAP_DAC_OVERRIDE},
         "Could not save “walk.txt”: it is larger than 64 MB, too large to keep a copy of while it is "
         "written in place."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder("folder");
        ASSERT_NO_FATAL_FAILURE(c.put());
        ASSERT_EQ(chmod(Native("folder").constData(), 0500), 0);
        const FileState before = State("folder/walk.txt");
        std::optional<QString> error;
        {
            const Without without(c.heldBack);
            error = Message(WriteScriptFile(Path("folder/walk.txt"), "TorqueON(x)\n"));
        }
        EXPECT_EQ(error, c.error);
        FileState expected = before;
        if (!c.error) expected.bytes = "TorqueON(x)\n";
        EXPECT_EQ(State("folder/walk.txt"), expected);
        EXPECT_EQ(Entries("folder"), QStringList{"walk.txt"});
        ASSERT_TRUE(QDir(Path("folder")).removeRecursively());
    }
}

// The ways a save reaches "folder/walk.txt": replaced, or written in place where the folder or the file
// keeps it from being replaced. Needs root, to give files to other users.
class ScriptFileRouteTest : public ScriptFileTest {
protected:
    struct Route {
        const char* name;
        // Done once the file, if there is one, is in the folder.
        std::function<void()> lock;
        // What root goes without for the save, as a user other than root does.
        std::vector<int> heldBack;
        bool inPlace;
        // Of a save where there is no file yet; nullopt when it saves.
        std::optional<QString> newFileError;
    };

    static inline const QString kFile = "folder/walk.txt";

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
        MakeFolder("folder");
    }

    std::vector<Route> Routes() const {
        const QByteArray folder = Native("folder");
        const QByteArray file = Native(kFile);
        // A sticky folder, such as /tmp, lets only the owner of a file, or of the folder, replace it.
        const auto sticky = [folder, file](mode_t mode) {
            return [folder, file, mode] {
                ASSERT_EQ(chmod(folder.constData(), S_ISVTX | 0777), 0);
                ASSERT_EQ(chown(folder.constData(), kFolderOwner, kFolderOwner), 0);
                if (access(file.constData(), F_OK) != 0) return;
                ASSERT_EQ(chown(file.constData(), kOtherUser, kOtherGroup), 0);
                ASSERT_EQ(chmod(file.constData(), mode), 0);
            };
        };
        return {
            {"replaced", [] {}, {}, false, std::nullopt},
            {"in place: a read-only folder",
             [folder] { ASSERT_EQ(chmod(folder.constData(), 0500), 0); },
             {CAP_DAC_OVERRIDE},
             true,
             "Could not save “walk.txt”: Permission denied."},
            // Once given to the file's owner, a new file can have its mode set no more (that takes
            // CAP_FOWNER).
            {"in place: a sticky folder, another user's file open to all",
             sticky(0666),
             {CAP_FOWNER},
             true,
             std::nullopt},
            // A new file has the private mode from the start, so it gets as far as the rename, which is
            // refused.
            {"in place: a sticky folder, another user's private file",
             sticky(0600),
             {CAP_FOWNER},
             true,
             std::nullopt},
            {"in place: a second hard link",
             [folder, file] {
                 if (access(file.constData(), F_OK) == 0) {
                     ASSERT_EQ(link(file.constData(), (folder + "/also.txt").constData()), 0);
                 }
             },
             {},
             true,
             std::nullopt},
        };
    }

    // The folder emptied (not made anew: it may be a file system of its own), `old` put in, the route's
    // lock applied.
    void Prepare(const Route& route, const std::optional<QByteArray>& old) const {
        ASSERT_EQ(chown(Native("folder").constData(), getuid(), getgid()), 0);
        ASSERT_EQ(chmod(Native("folder").constData(), 0700), 0);
        for (const QString& entry : Entries("folder")) ASSERT_TRUE(QFile::remove(Path("folder/" + entry)));
        if (old) Put(kFile, *old);
        route.lock();
    }

    // With the route's capabilities held back and the file size limit, if any, for the save alone.
    std::optional<QString> Save(const Route& route, const QString& text,
                                std::optional<rlim_t> limit = std::nullopt) const {
        const Without without(route.heldBack);
        std::optional<testsupport::FileSizeLimit> fileSize;
        if (limit) fileSize.emplace(*limit);
        return Message(WriteScriptFile(Path(kFile), text));
    }
};

TEST_F(ScriptFileRouteTest, EachWaySavesTheTextAndKeepsTheFileAsItWas) {
    const QByteArray old = Numbered(20000, "M,1,90,");
    for (const Route& route : Routes()) {
        SCOPED_TRACE(route.name);
        for (const QByteArray& text : {Numbered(30000, "TorqueON("), Numbered(100, "TorqueON(")}) {
            SCOPED_TRACE(text.size());
            ASSERT_NO_FATAL_FAILURE(Prepare(route, old));
            const FileState before = State(kFile);
            const QStringList entries = Entries("folder");
            EXPECT_EQ(Save(route, QString::fromUtf8(text)), std::nullopt);
            FileState expected = before;
            expected.bytes = text;
            const FileState after = State(kFile);
            if (!route.inPlace) {
                EXPECT_NE(after.inode, before.inode);
                expected.inode = after.inode;
            }
            EXPECT_EQ(after, expected);
            EXPECT_EQ(Entries("folder"), entries);
        }

        SCOPED_TRACE("no file yet");
        ASSERT_NO_FATAL_FAILURE(Prepare(route, std::nullopt));
        EXPECT_EQ(Save(route, "TorqueON(x)\n"), route.newFileError);
        if (route.newFileError) {
            EXPECT_EQ(Entries("folder"), QStringList());
        } else {
            EXPECT_EQ(Entries("folder"), QStringList{"walk.txt"});
            const FileState made = State(kFile);
            EXPECT_EQ(made.bytes, "TorqueON(x)\n");
            // The mode of any new file, which the process's umask decides.
            Put("new.txt", "");
            EXPECT_EQ(made.mode, State("new.txt").mode);
        }
    }
}

TEST_F(ScriptFileRouteTest, AWriteCutShortByTheFileSizeLimitLeavesTheFileWhole) {
    constexpr rlim_t kLimit = 4096;
    const QByteArray old = Numbered(20000, "M,1,90,");
    const struct {
        const char* name;
        QByteArray old;
        QByteArray text;
    } cases[] = {
        {"a longer text", old, Numbered(30000, "TorqueON(")},
        {"a shorter text", old, Numbered(10000, "TorqueON(")},
        {"the same text", old, old},
        {"a file within the limit", "M,1,90,500\n", Numbered(100000, "TorqueON(")},
    };
    for (const Route& route : Routes()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << route.name << ", " << c.name);
            ASSERT_NO_FATAL_FAILURE(Prepare(route, c.old));
            const FileState before = State(kFile);
            const QStringList entries = Entries("folder");
            EXPECT_EQ(Save(route, QString::fromUtf8(c.text), kLimit),
                      "Could not save “walk.txt”: File too large.");
            EXPECT_EQ(State(kFile), before);
            EXPECT_EQ(Entries("folder"), entries);
        }
    }
}

TEST_F(ScriptFileRouteTest, AWriteThatRunsOutOfSpaceLeavesTheFileWhole) {
    const qsizetype page = sysconf(_SC_PAGESIZE);
    // The old file takes five pages of eight, and the text needs more than the three left, or, written over
    // the old file, more than all eight.
    const testsupport::TmpfsMount disk(Path("folder"), 8 * page);
    if (!disk.Mounted()) GTEST_SKIP() << "needs leave to mount a tmpfs";
    const QByteArray old = Numbered(5 * page - 100, "M,1,90,");
    const QString text = QString::fromUtf8(Numbered(9 * page, "TorqueON("));
    for (const Route& route : Routes()) {
        SCOPED_TRACE(route.name);
        ASSERT_NO_FATAL_FAILURE(Prepare(route, old));
        const FileState before = State(kFile);
        const QStringList entries = Entries("folder");
        EXPECT_EQ(Save(route, text), "Could not save “walk.txt”: No space left on device.");
        EXPECT_EQ(State(kFile), before);
        EXPECT_EQ(Entries("folder"), entries);
    }
}

// Death tests: the signal's disposition and the limit are changed in the child process alone.
using ScriptFileDeathTest = ScriptFileTest;

// A write past the limit ends a program that does not ignore the signal, in the middle of the file.
[[noreturn]] void WritePastTheFileSizeLimit(const QString& path, bool ignoreSignal) {
    std::signal(SIGXFSZ, SIG_DFL);
    if (ignoreSignal) IgnoreFileSizeSignal();
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::optional<QString> error = Message(WriteScriptFile(path, QString(100000, u'x')));
    std::fprintf(stderr, "%s\n", error.value_or("saved").toUtf8().constData());
    std::_Exit(error ? 0 : 1);
}

TEST_F(ScriptFileDeathTest, AWritePastTheFileSizeLimitFailsWithItsReasonInsteadOfEndingTheProgram) {
    const struct {
        const char* name;
        bool ignored;
        std::function<bool(int)> ends;
        const char* output;
    } cases[] = {
        {"as the program has it", true, testing::ExitedWithCode(0), "Could not save .*: File too large\\."},
        {"as by default", false, testing::KilledBySignal(SIGXFSZ), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("walk.txt", "M,1,90,500\n");
        EXPECT_EXIT(WritePastTheFileSizeLimit(Path("walk.txt"), c.ignored), c.ends, c.output);
        EXPECT_EQ(Bytes("walk.txt"), "M,1,90,500\n");
    }
}

}  // namespace
