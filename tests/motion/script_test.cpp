/*
 * Tests for the motion script parser. NormalizeLineEndings turns other line breaks into line
 * feeds, CutLine splits one line into a command and fields, and ParseScript turns a whole script
 * into queue entries. Each entry carries a 1-based line number, a length, a command, a period and
 * a packet. ParseScript expects text that is already normalised: a stray carriage return makes a
 * line bad. Expected packets are written as spaced hex and compared with the checksummed packet in
 * unspaced upper-case hex.
 */
#include "motion/script.hpp"

#include <gtest/gtest.h>

#include <QStringList>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/script_lines.hpp"

// Gives gtest a quoted, readable form of QString values for its failure messages.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using motion::ParseScript;

// The period is held at this value when an angle or move time is beyond every range, as the last
// table in PeriodOfAMoveLine checks.
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

using testsupport::CommandLine;

// A null time builds the line with no move time, which ParseScript treats like 0 ms.
QString line(const char* name, const QStringList& fields, const char* time = nullptr) {
    return CommandLine(name, fields, time);
}

// Joins with line feeds and adds none after the last line, so a trailing ending has to be added by
// hand, as in "a last line ending".
QString lines(const QStringList& texts) { return texts.join(u'\n'); }

// Adds the checksum before encoding, so the expected wire strings include the final checksum byte.
std::string wireOf(const QByteArray& packet) {
    return controller::WithCheckSum(packet).toHex().toUpper().toStdString();
}

// Hex with blanks where they help the reader, as wireOf writes it.
std::string hex(const char* spaced) { return QByteArray::fromHex(spaced).toHex().toUpper().toStdString(); }

// Both shared lines leave servo 2 out with an x, so only servos 1 and 3 appear in their packets.
const QString kTorqueOnOneThree = line("TorqueON", {"1", "x", "1"});
const QString kMoveOneThree = line("Move", {"10", "x", "-10"}, "300");

TEST(NormalizeLineEndings, EveryEndingBecomesALineFeed) {
    struct Case {
        QString text;
        QString normal;
    };
    // A lone \r and a \r\n next to each other stay two breaks, so "a\r\r\nb" gives an empty line
    // between a and b.
    const Case cases[] = {
        {"", ""},
        {"a\nb\n", "a\nb\n"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\nb\n"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"\r\n\r\n", "\n\n"},
        // Every other break the editor knows.
        {QStringLiteral("a\u2028b\u2029c\uFDD0d\uFDD1"), "a\nb\nc\nd\n"},
        {QStringLiteral("\u2029\r\n\r\u2028"), "\n\n\n\n"},
        // No break of the editor's: left as they are.
        {QStringLiteral("a\u000Bb\u000Cc\u0085d\u00A0e"), QStringLiteral("a\u000Bb\u000Cc\u0085d\u00A0e")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(motion::NormalizeLineEndings(c.text), c.normal) << c.text.toStdString();
}

TEST(CutLine, CommandAndFieldsAsThePlaybackReadsThem) {
    struct Case {
        QString line;
        QString command;
        // A field is compared as an empty string whenever the case lists fewer fields than the
        // line holds.
        QStringList fields;  // the rest are empty
    };
    // The command is everything before the first '(' with its blanks kept, and reading stops at
    // the first ')'; with no ')' the fields run to the end of the line.
    const Case cases[] = {
        {"Move(10,x,-10)", "Move", {"10", "x", "-10"}},
        {"TorqueON", "TorqueON", {}},
        {"TorqueON()", "TorqueON", {}},
        {"Move (1,2)", "Move ", {"1", "2"}},
        {" Move(1)", " Move", {"1"}},
        {"Move( 1 , x )", "Move", {" 1 ", " x "}},
        {"Move(1,2) a note, 3", "Move", {"1", "2"}},
        {"Move(1,2", "Move", {"1", "2"}},
        {"Move(1,(2,3)", "Move", {"1", ""}},
        {"Move(1)(2)", "Move", {"1"}},
        {"Move(,,)", "Move", {"", "", "", ""}},
        {"a)b(c", "a)b", {"c"}},
        {"(1)", "", {"1"}},
        // Fields past the 25th are never read.
        {"Move(" + QString("1,").repeated(30) + ")", "Move", QString("1,").repeated(25).split(u',')},
    };
    for (const Case& c : cases) {
        const motion::ScriptLine cut = motion::CutLine(c.line);
        EXPECT_EQ(cut.command.toString(), c.command) << c.line.toStdString();
        // Every field slot up to kLineFields is checked, so stray text in an unused slot also
        // fails.
        for (int k = 0; k < motion::kLineFields; ++k) {
            EXPECT_EQ(cut.fields[k].toString(), k < c.fields.size() ? c.fields[k] : QString())
                << c.line.toStdString() << " field " << k + 1;
        }
    }
}

TEST(ParseScript, TheWorkedExample) {
    const QString move90 = line("Move", {"90"}, "100");
    // The empty second line gives no entry but still counts, so the Move lines are numbered 3 and
    // 4.
    const motion::ParsedScript script = ParseScript(lines({kTorqueOnOneThree, "", kMoveOneThree, move90}));
    EXPECT_FALSE(script.badLine);
    ASSERT_EQ(script.entries.size(), 3);

    struct Expected {
        qsizetype line;
        qsizetype length;
        const char* command;
        qint32 period;
        const char* wire;
    };
    // The last period follows the comment's rule: the change is 90 - 10 = 80 degrees, 80 * 8 / 3 =
    // 213.33 is cut to 213, plus 1 gives 214, and that replaces the 100 ms asked for.
    const Expected expected[] = {
        {1, 57, "TorqueON", 10, "FAAF00002402 02 0101 0301 26"},
        {3, 60, "Move", 300, "FAAF00001E0502 01 6400 1E00 03 9CFF 1E00 1C"},
        // 80 degrees in 100 ms is too fast: raised to 8/3 ms a degree plus 1.
        {4, 58, "Move", 214, "FAAF00001E0501 01 8403 1500 89"},
    };
    for (int i = 0; i < 3; ++i) {
        const motion::QueueEntry& entry = script.entries[i];
        EXPECT_EQ(entry.line, expected[i].line) << i;
        EXPECT_EQ(entry.length, expected[i].length) << i;
        EXPECT_EQ(entry.command, expected[i].command) << i;
        EXPECT_EQ(entry.period, expected[i].period) << i;
        EXPECT_EQ(wireOf(entry.packet), hex(expected[i].wire)) << i;
    }
}

struct QueuedLine {
    qsizetype line;
    const char* wire;
};

struct QueueCase {
    const char* name;
    QString script;
    std::vector<QueuedLine> queued;
    // The default means the whole script must parse with no bad line.
    std::optional<qsizetype> badLine = std::nullopt;
};

void expectQueues(const std::vector<QueueCase>& cases) {
    for (const QueueCase& c : cases) {
        const motion::ParsedScript script = ParseScript(c.script);
        EXPECT_EQ(script.badLine, c.badLine) << c.name;
        // ASSERT returns from expectQueues itself, so a size mismatch also skips every case after
        // it.
        ASSERT_EQ(script.entries.size(), static_cast<qsizetype>(c.queued.size())) << c.name;
        for (size_t i = 0; i < c.queued.size(); ++i) {
            EXPECT_EQ(script.entries[i].line, c.queued[i].line) << c.name << ", entry " << i;
            EXPECT_EQ(wireOf(script.entries[i].packet), hex(c.queued[i].wire)) << c.name << ", entry " << i;
        }
    }
}

constexpr const char* kTorqueOnAll =
    "FAAF0000240218 0101 0201 0301 0401 0501 0601 0701 0801 0901 0A01 0B01 0C01"
    " 0D01 0E01 0F01 1001 1101 1201 1301 1401 1501 1601 1701 1801 26";
constexpr const char* kTorqueOnOneThreeWire = "FAAF00002402 02 0101 0301 26";

TEST(ParseScript, WhichServosALineIncludes) {
    // In these cases a servo is left out only by a field that is exactly a lowercase x; missing
    // fields, empty fields, digits, X and x with a blank all include it.
    expectQueues({
        {"no parentheses: every servo", "TorqueON", {{1, kTorqueOnAll}}},
        {"fields 2 to 24 missing",
         "TorqueON(1,x)",
         {{1,
           "FAAF0000240217 0101 0301 0401 0501 0601 0701 0801 0901 0A01 0B01 0C01"
           " 0D01 0E01 0F01 1001 1101 1201 1301 1401 1501 1601 1701 1801 2A"}}},
        {"a digit, an empty field, X and a blank x all include",
         line("TorqueON", {"0", "", "X", " x", "x "}),
         {{1, "FAAF00002402 05 0101 0201 0301 0401 0501 23"}}},
        {"torque off", line("TorqueOFF", {"1", "x", "1"}), {{1, "FAAF00002402 02 0100 0300 26"}}},
        {"all x: a torque packet for nobody", line("TorqueON", {}), {{1, "FAAF000024020026"}}},
        {"all x: a move packet for nobody", line("Move", {}, "100"), {{1, "FAAF00001E05001B"}}},
        {"a note after the line", kTorqueOnOneThree + " then move", {{1, kTorqueOnOneThreeWire}}},
        {"fields after the 24th are ignored",
         "TorqueON(" + QString("x,").repeated(24) + "1)",
         {{1, "FAAF000024020026"}}},
    });
}

TEST(ParseScript, LinesAndTheFirstBadCommand) {
    const QString torque = kTorqueOnOneThree;
    const char* wire = kTorqueOnOneThreeWire;
    // Parsing stops at the first line that is not an exact, case-sensitive command: its 1-based
    // number becomes badLine, earlier entries are kept, and later lines, like "Junk" after
    // "Stop(1)", are never read.
    expectQueues({
        {"empty script", "", {}},
        {"empty lines only", "\n\n\n", {}},
        {"an empty line keeps its number", lines({torque, "", torque}), {{1, wire}, {3, wire}}},
        {"a last line ending", torque + "\n", {{1, wire}}},
        {"a blank in front", lines({torque, " " + kMoveOneThree}), {{1, wire}}, 2},
        {"a blank before the parenthesis", "Move (10,x,-10)", {}, 1},
        {"lower case", "move(10)", {}, 1},
        {"upper case", "TORQUEON(1)", {}, 1},
        {"a line of blanks", lines({"", "   "}), {}, 2},
        {"a carriage return left in", "TorqueON\r", {}, 1},
        {"Stop as the third of five lines",
         lines({torque, torque, "Stop(1)", torque, "Junk"}),
         {{1, wire}, {2, wire}},
         3},
    });
}

TEST(ParseScript, LineEndingsOfOtherSystemsAfterNormalising) {
    for (const char* ending : {"\r\n", "\r"}) {
        const QString text = kTorqueOnOneThree + ending + ending + kMoveOneThree + ending;
        const motion::ParsedScript script = ParseScript(motion::NormalizeLineEndings(text));
        ASSERT_EQ(script.entries.size(), 2) << ending;
        EXPECT_EQ(script.entries[0].line, 1);
        EXPECT_EQ(script.entries[0].length, 57);
        EXPECT_EQ(script.entries[1].line, 3);
        EXPECT_EQ(script.entries[1].length, 60);
        EXPECT_EQ(script.entries[1].period, 300);
    }
}

TEST(ParseScript, PeriodOfAMoveLine) {
    struct Case {
        const char* name;
        QString script;
        qint32 period;  // of the last line
        const char* wire;
    };
    // The period is at least 8/3 ms per degree of the largest change. For example, 30 degrees
    // gives 80 + 1 = 81 and 1000 degrees gives 2666 + 1 = 2667. With no change it is still at
    // least 1, so -50 ms becomes 1. Changes are measured from the last Move line, skipping torque
    // lines. A servo left out of that line is not checked, so the 50 ms asked for stands.
    const Case cases[] = {
        {"3 degrees in 8 ms is just fast enough", line("Move", {"3"}, "8"), 8,
         "FAAF00001E0501 01 1E00 0000 05"},
        {"30 degrees in 0 ms", line("Move", {"30"}, "0"), 81, "FAAF00001E0501 01 2C01 0800 3E"},
        {"30 degrees without a move time", line("Move", {"30"}), 81, "FAAF00001E0501 01 2C01 0800 3E"},
        {"the same pose twice", lines({line("Move", {"30"}, "100"), line("Move", {"30"}, "100")}), 100,
         "FAAF00001E0501 01 2C01 0A00 3C"},
        {"a servo left out in the line before does not count",
         lines({line("Move", {"10"}, "100"), line("Move", {"x"}, "100"), line("Move", {"50"}, "50")}), 50,
         "FAAF00001E0501 01 F401 0500 EB"},
        {"torque lines in between do not count",
         lines({kMoveOneThree, kTorqueOnOneThree, line("Move", {"90"}, "100")}), 214,
         "FAAF00001E0501 01 8403 1500 89"},
        {"a negative move time", line("Move", {"0"}, "-50"), 1, "FAAF00001E0501 01 0000 0000 1B"},
        {"305 ms: goal time 30", line("Move", {"10"}, "305"), 305, "FAAF00001E0501 01 6400 1E00 61"},
        {"9 ms: goal time 0", line("Move", {"0"}, "9"), 9, "FAAF00001E0501 01 0000 0000 1B"},
        {"a fraction of a degree is cut", line("Move", {"12.5"}, "100"), 100,
         "FAAF00001E0501 01 7800 0A00 69"},
        {"1 degree: 11/3 ms cut to 3", line("Move", {"1"}, "0"), 3, "FAAF00001E0501 01 0A00 0000 11"},
        {"no servo", line("Move", {}, "100"), 100, "FAAF00001E05001B"},
        {"Move(10,20,1000)", "Move(10,20,1000)", 2667,
         "FAAF00001E0518 01 6400 0A01 02 C800 0A01 03 1027 0A01 04 0000 0A01 05 0000 0A01"
         "06 0000 0A01 07 0000 0A01 08 0000 0A01 09 0000 0A01 0A 0000 0A01 0B 0000 0A01"
         "0C 0000 0A01 0D 0000 0A01 0E 0000 0A01 0F 0000 0A01 10 0000 0A01 11 0000 0A01"
         "12 0000 0A01 13 0000 0A01 14 0000 0A01 15 0000 0A01 16 0000 0A01 17 0000 0A01"
         "18 0000 0A01 80"},
        // Numbers beyond every range: held at the ends, never wrapped.
        {"1e300 degrees", line("Move", {"1e300"}, "0"), kMax, "FAAF00001E0501 01 FF7F FFFF 9B"},
        {"-1e300 degrees", line("Move", {"-1e300"}, "0"), kMax, "FAAF00001E0501 01 0080 FFFF 9B"},
        {"4294967296 degrees", line("Move", {"4294967296"}, "0"), kMax, "FAAF00001E0501 01 FF7F FFFF 9B"},
        {"from the largest double to the smallest",
         lines({line("Move", {"1e400"}, "0"), line("Move", {"-1e400"}, "0")}), kMax,
         "FAAF00001E0501 01 0080 FFFF 9B"},
        {"a move time of 1e300", line("Move", {"0"}, "1e300"), kMax, "FAAF00001E0501 01 0000 FFFF 1B"},
        {"a move time of -1e300", line("Move", {"0"}, "-1e300"), 1, "FAAF00001E0501 01 0000 0000 1B"},
    };
    // Only the last entry is checked, because each earlier line exists just to set the angles it
    // starts from.
    for (const Case& c : cases) {
        const motion::ParsedScript script = ParseScript(c.script);
        ASSERT_FALSE(script.entries.isEmpty()) << c.name;
        EXPECT_EQ(script.entries.last().period, c.period) << c.name;
        EXPECT_EQ(wireOf(script.entries.last().packet), hex(c.wire)) << c.name;
    }
}

TEST(ParseScript, EachParseStartsFromZeroDegrees) {
    const QString text = line("Move", {"90"}, "100");
    // Parsing twice gives the same 241 (90 * 8 / 3 + 1), so no angle is carried from one
    // ParseScript call to the next.
    EXPECT_EQ(ParseScript(text).entries.last().period, 241);
    EXPECT_EQ(ParseScript(text).entries.last().period, 241);
}

TEST(ParseScript, TenThousandLines) {
    QStringList texts;
    for (int i = 0; i < 10000; ++i) texts.append(i % 2 ? kTorqueOnOneThree : line("Move", {"10"}, "300"));
    const motion::ParsedScript script = ParseScript(lines(texts));
    ASSERT_EQ(script.entries.size(), 10000);
    EXPECT_EQ(script.entries.last().line, 10000);
    EXPECT_EQ(script.entries.last().command, "TorqueON");
    EXPECT_EQ(script.entries[9998].period, 300);
}

}  // namespace
