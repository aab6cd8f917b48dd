// The command table as data, and what choosing a row does to the packet fields for one or several IDs.

#include "maker/command_table.hpp"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <limits>
#include <optional>
#include <set>

#include "maker/composer.hpp"
#include "maker/print.hpp"
#include "platform/text.hpp"

namespace {

using maker::CommandFields;
using maker::CommandRowText;
using maker::kCommandRowCount;
using maker::UpdateCmd;

// Splits a row's text on commas and takes field n, counted from 1: the label is field 1 and the
// Data is field 6.
QString column(int row, int n) { return platform::NthField(CommandRowText(row), u",", n); }

TEST(CommandTable, SixtyThreeRowsOfSixColumnsInSevenGroups) {
    // These six rows divide the table into seven groups; with the 57 commands counted below they
    // make the 63 rows.
    const std::set<int> separators = {6, 19, 30, 32, 36, 38};
    // One or two upper-case hex digits, so "0" and "1E" pass, while "01E", "1e" and an empty field
    // fail.
    const QRegularExpression byte(QStringLiteral("^[0-9A-F]{1,2}$"));
    int commands = 0;
    for (int row = 0; row < kCommandRowCount; ++row) {
        SCOPED_TRACE(row);
        const QString text = CommandRowText(row);
        if (separators.count(row)) {
            EXPECT_EQ(text, QStringLiteral("-"));
            EXPECT_EQ(maker::CommandLabel(row), QStringLiteral("-"));
            EXPECT_TRUE(maker::IsCommandSeparator(row));
            continue;
        }
        ++commands;
        EXPECT_FALSE(maker::IsCommandSeparator(row));
        // Stops this row here, so the column reads below never run on a row with the wrong number
        // of fields.
        ASSERT_EQ(platform::CountFields(text, u","), 6) << text.toStdString();
        EXPECT_FALSE(maker::CommandLabel(row).isEmpty());
        EXPECT_EQ(maker::CommandLabel(row), column(row, 1));
        // Fields 2 to 5 are Flag, Address, Length and Count, in the order PacketFields takes them.
        for (int n = 2; n <= 5; ++n) EXPECT_TRUE(byte.match(column(row, n)).hasMatch()) << text.toStdString();
        const QString data = column(row, 6);
        // Splitting an empty string would give one empty token, which the byte pattern rejects, so
        // empty Data counts as no bytes.
        const QStringList dataBytes = data.isEmpty() ? QStringList() : data.split(u' ');
        for (const QString& b : dataBytes) EXPECT_TRUE(byte.match(b).hasMatch()) << text.toStdString();
        // A write carries exactly as many data bytes as its Length says; a command without Count
        // carries none.
        const QString count = column(row, 5);
        ASSERT_TRUE(count == u"0" || count == u"1") << text.toStdString();
        // The "&h" prefix makes Val read the column as hex. For example, row 0 has Length 2 and
        // Count 1, so it carries the two data bytes "0 0".
        const int length = static_cast<int>(platform::Val(QStringLiteral("&h") + column(row, 4)));
        EXPECT_EQ(dataBytes.size(), count == u"1" ? length : 0) << text.toStdString();
    }
    EXPECT_EQ(commands, 57);
    // Rows outside the table have no text or label and are not separators, so callers can tell
    // them apart from the "-" rows.
    for (int outside : {-1, kCommandRowCount, 1000}) {
        EXPECT_TRUE(CommandRowText(outside).isEmpty());
        EXPECT_TRUE(maker::CommandLabel(outside).isEmpty());
        EXPECT_FALSE(maker::IsCommandSeparator(outside));
    }
}

TEST(CommandTable, LabelsUseFullWidthBracketsColonAndWaveDash) {
    struct Case {
        int row;
        const char16_t* label;
    };
    const Case cases[] = {
        {0, u"\u76EE\u6A19\u4F4D\u7F6E"},  // 目標位置
        {8, u"\u56DE\u8EE2\u65B9\u5411\uFF08\u6B63\uFF09"},
        {17, u"\u30B3\u30F3\u30D7\u30E9\u30A4\u30A2\u30F3\u30B9\u30B9\u30ED\u30FC\u30D7\uFF08\u9006\uFF09"},
        {35, u"ROM\u66F8\u304D\u8FBC\u307F+\u30B5\u30FC\u30DC\u3092\u518D\u8D77\u52D5"},
        {39, u"\u30EA\u30BF\u30FC\u30F3\uFF1AROM\u9818\u57DF0\u301C29"},
        {56, u"\u30EA\u30BF\u30FC\u30F3\uFF1A\u30C8\u30EB\u30AFON/OFF"},
    };
    // The last two cases hold the full-width colon U+FF1A; row 39 also holds the wave dash U+301C.
    for (const Case& c : cases) EXPECT_EQ(maker::CommandLabel(c.row), QString::fromUtf16(c.label)) << c.row;
    // Their look-alikes appear nowhere: half-width brackets and colon, the full-width tilde.
    for (int row = 0; row < kCommandRowCount; ++row) {
        const QString label = maker::CommandLabel(row);
        // U+FF5E is the full-width tilde, which can be confused with the wave dash that row 39
        // uses.
        for (QChar lookAlike : {QChar(u'('), QChar(u')'), QChar(u':'), QChar(u'~'), QChar(u'\uFF5E')}) {
            EXPECT_FALSE(label.contains(lookAlike)) << row;
        }
    }
}

TEST(UpdateCmd, FillsTheFieldsAndExpandsALongPacketPerId) {
    struct Case {
        const char* ids;
        int row;
        CommandFields fields;
        const char* hexText;
    };
    // Traced for "1 2" and row 3: the row as it stands is Length 1, Count 1, Data "1". Each ID
    // gets a block made of its ID byte followed by the row's data, so Length goes up to 2, Count
    // becomes 2 and Data becomes "1 1 2 1". The last byte is the XOR of everything after FA AF;
    // for the first case, 01^00^1E^02^01^00^00 gives 1C.
    const Case cases[] = {
        {"1", 0, {"0", "1E", "2", "1", "0 0"}, "FA AF 01 00 1E 02 01 00 00 1C"},
        {"1 2", 3, {"0", "24", "2", "2", "1 1 2 1"}, "FA AF 00 00 24 02 02 01 01 02 01 27"},
        {"1 2",
         1,
         {"0", "1E", "5", "2", "1 0 0 0 0 2 0 0 0 0"},
         "FA AF 00 00 1E 05 02 01 00 00 00 00 02 00 00 00 00 1A"},
        {"1 2 3 4 5 6 7 8 9 A",
         3,
         {"0", "24", "2", "A", "1 1 2 1 3 1 4 1 5 1 6 1 7 1 8 1 9 1 A 1"},
         "FA AF 00 00 24 02 0A 01 01 02 01 03 01 04 01 05 01 06 01 07 01 08 01 09 01 0A 01 27"},
        // Commands without Count are never expanded; the list of IDs only makes the ID byte 00.
        {"1 2", 33, {"40", "FF", "0", "0", ""}, "FA AF 00 40 FF 00 00 BF"},
        {"1", 37, {"10", "FF", "FF", "0", ""}, "FA AF 01 10 FF FF 00 11"},
        {"1 2", 44, {"F", "0", "2", "0", ""}, "FA AF 00 0F 00 02 00 0D"},
        // No ID is not a list: the row as it stands.
        {"", 3, {"0", "24", "1", "1", "1"}, "FA AF 00 00 24 01 01 01 25"},
        // Empty IDs keep their block, as a 00 byte, wherever they stand.
        {"1 ", 3, {"0", "24", "2", "2", "1 1  1"}, "FA AF 00 00 24 02 02 01 01 00 01 25"},
        {" 2", 3, {"0", "24", "2", "2", " 1 2 1"}, "FA AF 00 00 24 02 02 00 01 02 01 26"},
        {"1  2", 3, {"0", "24", "2", "3", "1 1  1 2 1"}, "FA AF 00 00 24 02 03 01 01 00 01 02 01 27"},
        // A request without data: one ID byte per block and nothing in between.
        {"1 2", 39, {"3", "0", "1", "2", "1 2"}, "FA AF 00 03 00 01 02 01 02 03"},
        // One-byte settings carry one data byte.
        {"1", 12, {"0", "16", "1", "1", "0"}, "FA AF 01 00 16 01 01 00 17"},
        {"1 2", 12, {"0", "16", "2", "2", "1 0 2 0"}, "FA AF 00 00 16 02 02 01 00 02 00 15"},
    };
    for (const Case& c : cases) {
        const QString ids = QString::fromLatin1(c.ids);
        SCOPED_TRACE(std::string(c.ids) + " row " + std::to_string(c.row));
        // UpdateCmd sees only the row and the IDs. The typed IDs then go into ComposePacket
        // together with the returned fields, the same way the window would combine them.
        const std::optional<CommandFields> fields = UpdateCmd(c.row, ids);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(*fields, c.fields);
        const maker::PacketFields packet{ids,           fields->flag, fields->address, fields->length,
                                         fields->count, fields->data};
        EXPECT_EQ(maker::ComposePacket(packet).hexText, QString::fromLatin1(c.hexText));
    }
}

TEST(UpdateCmd, SeparatorsAndRowsOutsideTheTableChangeNothing) {
    // Separator rows and out-of-range rows, down to the lowest int, give no fields, whether there
    // is one ID or several.
    for (int row : {6, 19, 30, 32, 36, 38, -1, kCommandRowCount, 1000, std::numeric_limits<int>::min()}) {
        EXPECT_FALSE(UpdateCmd(row, u"1").has_value()) << row;
        EXPECT_FALSE(UpdateCmd(row, u"1 2").has_value()) << row;
    }
}

// "Update" after the IDs were edited, or pressed again, applies the row afresh: the Length grows by one
// only once and the blocks come from the row, not from the previous expansion.
TEST(UpdateCmd, ApplyingTheRowAgainStartsFromTheRow) {
    struct Step {
        const char* ids;
        CommandFields fields;
    };
    const Step steps[] = {
        {"1 2", {"0", "24", "2", "2", "1 1 2 1"}},
        {"1 2", {"0", "24", "2", "2", "1 1 2 1"}},
        {"1 2 3", {"0", "24", "2", "3", "1 1 2 1 3 1"}},
        {"1", {"0", "24", "1", "1", "1"}},
    };
    // The window keeps its fields from one step to the next. Each step still gets the same fields
    // as a first application would, so nothing from the earlier expansion carries over.
    maker::PacketFields window;
    for (const Step& step : steps) {
        window.id = QString::fromLatin1(step.ids);
        // For one ID the row comes back unchanged, with Length 1, so the growth in Length is
        // worked out from the row and not from the fields already shown.
        const std::optional<CommandFields> fields = UpdateCmd(3, window.id);
        ASSERT_TRUE(fields.has_value());
        window.flag = fields->flag;
        window.address = fields->address;
        window.length = fields->length;
        window.count = fields->count;
        window.data = fields->data;
        EXPECT_EQ(CommandFields({window.flag, window.address, window.length, window.count, window.data}),
                  step.fields)
            << step.ids;
    }
}

TEST(UnitsHelp, TwelveLinesOfTwoColumnsAndThePunchRangeInHex) {
    const QStringList lines = maker::UnitsHelpLines();
    ASSERT_EQ(lines.size(), 12);
    for (qsizetype i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].count(u'\t'), i == 10 ? 0 : 1) << i;
    EXPECT_EQ(lines[0], QString::fromUtf16(u"\u89D2\u5EA6(0.1)\t\u4F8B34.5\u5EA6=>345"));
    // 100 % in steps of 0.01 % is 10000, 0x2710.
    EXPECT_EQ(lines[7], QString::fromUtf16(u"\u30D1\u30F3\u30C1(0.01%)\t0\u304B\u3089100%(0x2710) "
                                           u"\u521D\u671F\u5024=0x514(13%)"));
    // One unit is 10 ms, so one byte (up to 255) reaches 2.55 s, and the default 0xC8, which is
    // 200, gives 2 s.
    EXPECT_EQ(lines[4], QString::fromUtf16(u"\u6E96\u5099\u6642\u9593(10ms)\t0\u304B\u30892.55\u79D2 "
                                           u"\u521D\u671F\u5024=0xC8(\uFF12\u79D2\uFF09"));
}

}  // namespace
