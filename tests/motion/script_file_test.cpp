#include "motion/script_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ostream>

#include "support/file_size_limit.hpp"
#include "support/permissions_held.hpp"
#include "support/temp_folder.hpp"

static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace motion;

class ScriptFileTest : public ::testing::Test, protected testsupport::TempFolder {};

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
                ASSERT_EQ(WriteScriptFile(Path(name), text, mark), std::nullopt);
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
        ASSERT_EQ(WriteScriptFile(Path("again.txt"), read.text, read.byteOrderMark), std::nullopt);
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

    // Lines at the length limit, whichever line break ends them.
    const QByteArray longest(kMaxScriptLineLength, 'x');
    Put("long lines.txt", longest + "\r\n" + longest + "\r" + longest + "\n" + longest);
    const ScriptRead longLines = ReadScriptFile(Path("long lines.txt"));
    EXPECT_TRUE(longLines.ok) << longLines.error.toStdString();
    EXPECT_EQ(longLines.text.size(), 4 * kMaxScriptLineLength + 4);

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
                 {"x\xE2\x80\xA9\r\n", 2}};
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
    EXPECT_EQ(WriteScriptFile(Path("walk.txt"), "x"),
              "Could not save “walk.txt”: a folder of that name is in the way.");
    EXPECT_TRUE(QFileInfo(Path("walk.txt")).isDir());

    const std::optional<QString> noFolder = WriteScriptFile(Path("missing/run.txt"), "x");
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
            error = WriteScriptFile(Path("walk.txt"), QString(size, u'x'));
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->startsWith("Could not save “walk.txt”: ")) << error->toStdString();
        EXPECT_EQ(Bytes("walk.txt"), "M,1,90,500\n");
        EXPECT_EQ(Files(), QStringList{"walk.txt"});
    }
}

TEST_F(ScriptFileTest, AFolderThatRefusesTheTemporaryFileGetsTheFileWrittenInPlace) {
    const QString edit = QString("TorqueON(x)\n").repeated(1000);
    const struct {
        const char* name;
        bool exists;
        bool fails;  // the write fails half-way
        bool saved;
    } cases[] = {
        {"a writable file", true, false, true},
        {"no file yet", false, false, false},
        {"a write that fails", true, true, false},
    };
    MakeFolder("locked");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("locked/walk.txt");
        QFile::remove(path);
        if (c.exists) Put("locked/walk.txt", "M,1,90,500\n");
        ASSERT_TRUE(QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::ExeOwner));
        std::optional<QString> error;
        {
            testsupport::PermissionsHeld held;
            // The folder refuses new files, root or not.
            QFile probe(Path("locked/probe"));
            ASSERT_FALSE(probe.open(QIODevice::WriteOnly));
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.fails) limit.emplace(4096);
            error = WriteScriptFile(path, edit, true);
        }
        ASSERT_TRUE(
            QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_EQ(error == std::nullopt, c.saved) << error.value_or("").toStdString();
        if (error) {
            EXPECT_TRUE(error->startsWith("Could not save “walk.txt”: ")) << error->toStdString();
        }
        EXPECT_EQ(QDir(Path("locked")).entryList(QDir::Files),
                  c.exists ? QStringList{"walk.txt"} : QStringList{});
        if (c.exists) {
            EXPECT_EQ(Bytes("locked/walk.txt"), c.saved ? "\xEF\xBB\xBF" + edit.toUtf8() : "M,1,90,500\n");
        }
    }
}

}  // namespace
