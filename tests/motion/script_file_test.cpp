#include "motion/script_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "support/file_size_limit.hpp"
#include "support/permissions_held.hpp"
#include "support/temp_folder.hpp"

static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace motion;

class ScriptFileTest : public ::testing::Test, protected testsupport::TempFolder {};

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

    const std::optional<QString> noFolder = Message(WriteScriptFile(Path("missing/run.txt"), "x"));
    ASSERT_TRUE(noFolder);
    EXPECT_TRUE(noFolder->startsWith("Could not save “run.txt”: ")) << noFolder->toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_EQ(Files(), QStringList());  // no temporary file left behind
}

TEST_F(ScriptFileTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    // Larger than the limit, and so is the first: small enough to sit in a file buffer until the commit.
    for (const qsizetype size : {100000, 12000}) {
        SCOPED_TRACE(size);
        Put("walk.txt", "M,1,90,500\n");
        std::optional<QString> error;
        {
            testsupport::FileSizeLimit limit(4096);
            error = Message(WriteScriptFile(Path("walk.txt"), QString(size, u'x')));
        }
        // The system's reason, which Qt does not keep for a write it cut short.
        EXPECT_EQ(error, "Could not save “walk.txt”: File too large.");
        EXPECT_EQ(Bytes("walk.txt"), "M,1,90,500\n");
        EXPECT_EQ(Files(), QStringList{"walk.txt"});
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

// Two folders that keep a file from being replaced whole: a read-only one refuses the temporary file, and a
// sticky one (such as /tmp) lets only the owner of the file, or of the folder, replace it, however open the
// file itself is to writes.
TEST_F(ScriptFileTest, AFileThatCannotBeReplacedWholeIsWrittenInPlace) {
    const QString edit = QString("TorqueON(x)\n").repeated(1000);
    const QByteArray small = "M,1,90,500\n";
    // Larger than the file size limit of the failing writes, so that it cannot go back whole either.
    const QByteArray large = QByteArray("M,1,90,500\n").repeated(1000);
    constexpr rlim_t kLimit = 4096;
    // Owners other than the test's own.
    constexpr uid_t kFolderOwner = 4242;
    constexpr uid_t kFileOwner = 4243;
    const struct {
        const char* name;
        bool sticky;
        int capability;  // held back, as a user other than root is
        std::function<void()> lock, unlock;
    } folders[] = {
        {"a read-only folder", false, CAP_DAC_OVERRIDE,
         [this] { ASSERT_TRUE(QFile::setPermissions(Path("folder"), QFile::ReadOwner | QFile::ExeOwner)); },
         [this] {
             ASSERT_TRUE(QFile::setPermissions(Path("folder"),
                                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
         }},
        {"a sticky folder, the file another user's", true, CAP_FOWNER,
         [this] {
             const QByteArray folder = Path("folder").toLocal8Bit();
             const QByteArray file = Path("folder/walk.txt").toLocal8Bit();
             ASSERT_EQ(chmod(folder.constData(), S_ISVTX | 0777), 0);
             ASSERT_EQ(chown(folder.constData(), kFolderOwner, kFolderOwner), 0);
             if (QFileInfo::exists(Path("folder/walk.txt"))) {
                 ASSERT_EQ(chmod(file.constData(), 0666), 0);
                 ASSERT_EQ(chown(file.constData(), kFileOwner, kFileOwner), 0);
             }
         },
         [] {}},
    };
    const struct {
        const char* name;
        std::optional<QByteArray> old;  // nullopt: no file yet
        bool fails;                     // the write fails half-way
        // The read-only folder has the file written in place from the start; in the sticky one a write
        // that fails does so in the temporary file, before the file is touched.
        std::optional<QString> readOnlyError, stickyError;
    } cases[] = {
        {"a writable file", small, false, std::nullopt, std::nullopt},
        {"no file yet", std::nullopt, false, "Could not save “walk.txt”: Permission denied.", std::nullopt},
        {"a write that fails", small, true, "Could not save “walk.txt”: File too large.",
         "Could not save “walk.txt”: File too large."},
        {"a write that fails, and the old bytes too", large, true,
         "Could not save “walk.txt”: File too large. The file on disk may now be incomplete; "
         "the text is still in the editor.",
         "Could not save “walk.txt”: File too large."},
    };
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
    for (const auto& folder : folders) {
        MakeFolder("folder");
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << folder.name << ", " << c.name);
            const QString path = Path("folder/walk.txt");
            QFile::remove(path);
            if (c.old) Put("folder/walk.txt", *c.old);
            folder.lock();
            std::optional<QString> error;
            {
                testsupport::PermissionsHeld held(folder.capability);
                // Neither folder lets a new file take the place of the old, root or not: the read-only one
                // makes none, the sticky one lets none replace another user's file.
                QFile probe(Path("folder/probe"));
                ASSERT_EQ(probe.open(QIODevice::WriteOnly), folder.sticky);
                probe.close();
                if (folder.sticky) {
                    if (c.old) {
                        EXPECT_NE(std::rename(Path("folder/probe").toLocal8Bit().constData(),
                                              path.toLocal8Bit().constData()),
                                  0);
                    }
                    ASSERT_TRUE(QFile::remove(Path("folder/probe")));
                }
                std::optional<testsupport::FileSizeLimit> limit;
                if (c.fails) limit.emplace(kLimit);
                error = Message(WriteScriptFile(path, edit, true));
            }
            folder.unlock();
            const std::optional<QString> expected = folder.sticky ? c.stickyError : c.readOnlyError;
            EXPECT_EQ(error, expected);
            const bool saved = !expected;
            EXPECT_EQ(QDir(Path("folder")).entryList(QDir::Files),
                      c.old || saved ? QStringList{"walk.txt"} : QStringList{});
            if (saved) {
                EXPECT_EQ(Bytes("folder/walk.txt"), "\xEF\xBB\xBF" + edit.toUtf8());
            } else if (c.old) {
                // Whole, or as much of it as the message says may be left.
                EXPECT_EQ(Bytes("folder/walk.txt"),
                          expected->contains("incomplete") ? c.old->left(kLimit) : *c.old);
            }
            // Written over, not replaced: the file keeps its owner.
            if (c.old) {
                EXPECT_EQ(QFileInfo(path).ownerId(), folder.sticky ? kFileOwner : 0u);
            }
        }
        ASSERT_TRUE(QDir(Path("folder")).removeRecursively());
    }
}

}  // namespace
