// Where a script's lines break: the one list of line-break characters held against the editor itself, and
// the count of lines and blocks that holds files and pastes to the editor's bounds.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>
#include <ostream>

#include "motion/script.hpp"
#include "motion/script_bounds.hpp"
#include "motion/script_file.hpp"

static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace motion {

// A count that fails a comparison shows every member.
void PrintTo(const LineCount& c, std::ostream* out) {
    *out << "{lines " << c.lines << ", blocks " << c.blocks << ", longest " << c.longest << ", first "
         << c.first << ", last " << c.last << ", bytes " << c.bytes << "}";
}

}  // namespace motion

namespace {

using motion::CountLines;
using motion::LineBreak;
using motion::LineCount;

TEST(LineBreakAt, IsWhereTheEditorBreaksALine) {
    QPlainTextEdit editor;
    const struct {
        char16_t c;
        LineBreak expected;
    } cases[] = {
        {u'\n', LineBreak::NewBlock},     {u'\r', LineBreak::NewBlock},     {u'\u2029', LineBreak::NewBlock},
        {u'\uFDD0', LineBreak::NewBlock}, {u'\uFDD1', LineBreak::NewBlock}, {u'\u2028', LineBreak::InBlock},
        {u'\u000B', LineBreak::None},     {u'\u000C', LineBreak::None},     {u'\u0085', LineBreak::None},
        {u'\u00A0', LineBreak::None},     {u'\t', LineBreak::None},         {u'\u200B', LineBreak::None},
        {u'\uFEFF', LineBreak::None},     {u'\uFDD2', LineBreak::None},     {u'\uFFFC', LineBreak::None},
        {u'\0', LineBreak::None},         {u'x', LineBreak::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uppercase << int(c.c));
        const QString text = u'a' + QString(QChar(c.c)) + u'b';
        editor.setPlainText(text);
        EXPECT_EQ(motion::LineBreakAt(QChar(c.c)), c.expected);
        EXPECT_EQ(editor.document()->blockCount(), c.expected == LineBreak::NewBlock ? 2 : 1);
        EXPECT_EQ(editor.toPlainText() == "a\nb", c.expected != LineBreak::None);
        const LineCount count = CountLines(text);
        EXPECT_EQ(count.lines, editor.toPlainText().count(u'\n') + 1);
        EXPECT_EQ(count.blocks, editor.document()->blockCount());
    }

    // Every UTF-16 code unit but the surrogates, each followed by a letter, in one text: the editor gives
    // back a line feed exactly where the list has a break.
    QString all;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (QChar::isSurrogate(u)) continue;
        all += QChar(static_cast<char16_t>(u));
        all += u'a';
    }
    editor.setPlainText(all);
    const QString shown = editor.toPlainText();
    ASSERT_EQ(shown.size(), all.size());
    for (qsizetype i = 0; i < all.size(); i += 2) {
        EXPECT_EQ(shown[i] == u'\n', motion::IsLineBreak(all[i]))
            << "U+" << std::hex << std::uppercase << int(all[i].unicode());
    }
    const LineCount count = CountLines(all);
    EXPECT_EQ(count.lines, shown.count(u'\n') + 1);
    EXPECT_EQ(count.blocks, editor.document()->blockCount());
    // The bytes of the text as a file of it has them, but for the line separator (three bytes, a line feed
    // in the file) and the no-break space (two, a space in the file), which count as themselves.
    EXPECT_EQ(count.bytes, shown.toUtf8().size() + 2 + 1);
}

TEST(CountLines, CountsTheEditorsLinesAndBlocks) {
    const struct {
        QString text;
        LineCount count;
    } cases[] = {
        {"", {1, 1, 0, 0, 0, 0}},
        {"abc", {1, 1, 3, 3, 3, 3}},
        {"ab\ncde\n", {3, 3, 3, 2, 0, 7}},
        // A carriage return and line feed is one break, and one byte as the line feed the editor makes of it.
        {"a\r\nbc", {2, 2, 2, 1, 2, 4}},
        {"a\r\rb", {3, 3, 1, 1, 1, 4}},
        {"a\n\rb", {3, 3, 1, 1, 1, 4}},
        {"\r\n\r\n", {3, 3, 0, 0, 0, 2}},
        // A line separator breaks a line inside its block: the block is laid out whole, separator included.
        {QStringLiteral("ab\u2028cd"), {2, 1, 5, 5, 5, 7}},
        {QStringLiteral("ab\u2029cde\uFDD0\uFDD1f"), {4, 4, 3, 2, 1, 9}},
        {QStringLiteral("x\u000By\u0085z\u000C"), {1, 1, 6, 6, 6, 7}},
        // UTF-8 takes one to four bytes a character; a lone surrogate goes out as a replacement character.
        {QStringLiteral("\u00E9\u6B69\U0001F600"), {1, 1, 4, 4, 4, 9}},
        {QString(QChar(0xD800)) + u'x' + QChar(0xDC00), {1, 1, 3, 3, 3, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(CountLines(c.text), c.count) << c.text.toStdString();
}

TEST(CountLines, JoinedCountsAreTheCountOfTheTextsInARow) {
    const QString texts[] = {
        "",
        "abc",
        "ab\ncde",
        "\n",
        "x\r\ny",
        "xy\r",
        "\nz",
        QStringLiteral("ab\u2028cd"),
        QStringLiteral("\u2029"),
        QStringLiteral("p\uFDD0q\u2028"),
    };
    for (const QString& before : texts) {
        for (const QString& after : texts) {
            SCOPED_TRACE(testing::Message() << (before + "|" + after).toStdString());
            const LineCount joined = motion::Joined(CountLines(before), CountLines(after));
            // Taken in on its own, a carriage return that ends a text is a break of its own.
            if (before.endsWith(u'\r') && after.startsWith(u'\n')) {
                EXPECT_EQ(joined, CountLines(before + u'\n' + after));
            } else {
                EXPECT_EQ(joined, CountLines(before + after));
            }
        }
    }

    // So the editor has it too.
    QPlainTextEdit editor;
    editor.setPlainText("xy\r");
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText("\nz");
    EXPECT_EQ(editor.document()->blockCount(),
              motion::Joined(CountLines(QString("xy\r")), CountLines(QString("\nz"))).blocks);
}

TEST(BeyondBounds, GivesTheReasonAFileOrAPasteIsRefused) {
    using motion::kMaxScriptLineLength;
    using motion::kMaxScriptLines;
    // Room is left for the byte order mark a document may be saved with.
    constexpr qsizetype kMaxBytes = 64 * 1024 * 1024 - 3;
    const QString tooLarge = "it is larger than 64 MB";
    const QString tooLong = "it has a line longer than 10000 characters";
    const QString tooMany = "it has more than 100000 lines";
    const struct {
        qsizetype lines;
        qsizetype longest;
        qsizetype bytes;
        std::optional<QString> reason;
    } cases[] = {
        {1, 0, 0, std::nullopt},
        {kMaxScriptLines, kMaxScriptLineLength, kMaxBytes, std::nullopt},
        {kMaxScriptLines + 1, 0, 0, tooMany},
        {1, kMaxScriptLineLength + 1, 0, tooLong},
        {kMaxScriptLines + 1, kMaxScriptLineLength + 1, 0, tooLong},
        {1, 0, kMaxBytes + 1, tooLarge},
        {kMaxScriptLines + 1, kMaxScriptLineLength + 1, kMaxBytes + 1, tooLarge},
    };
    for (const auto& c : cases) {
        LineCount count;
        count.lines = c.lines;
        count.blocks = c.lines;
        count.longest = c.longest;
        count.bytes = c.bytes;
        EXPECT_EQ(motion::BeyondBounds(count), c.reason)
            << c.lines << " lines, " << c.longest << ", " << c.bytes;
    }
}

}  // namespace
