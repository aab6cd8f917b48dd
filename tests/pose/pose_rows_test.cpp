// The pose panel's rows as data: the angles and ticks the long packets take, the script lines written
// from them, and the pose read back from a Move line.

#include "pose/pose_rows.hpp"

#include <gtest/gtest.h>

#include <QStringList>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "support/script_lines.hpp"

// Gives gtest a readable form for QString values in failure messages: the text in double quotes.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using pose::PoseRows;

// The ends of the 32-bit range, for rows and fields far outside any slider range.
constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();

// Shorthand for the support helper; the cases pass no time when the line is to end without its
// move-time field.
QString line(const char* name, const QStringList& fields, const char* time = nullptr) {
    return testsupport::CommandLine(name, fields, time);
}

// Ticks rows 0 and 2 at 160 and 140, which are +10 and -10 from the centre of 150, and sets an
// unticked row's value so the cases show that it is still written as x.
PoseRows rowsOneAndThree() {
    PoseRows rows;
    rows[0] = {true, 160};
    rows[2] = {true, 140};
    rows[5].value = 20;  // unticked: its slider does not matter
    return rows;
}

PoseRows allAt(qint32 value) {
    PoseRows rows;
    for (pose::PoseRow& row : rows) row = {true, value};
    return rows;
}

TEST(PoseLines, WrittenFromTheRows) {
    struct Case {
        const char* name;
        QString written;
        QString expected;
    };
    // Twenty-four "0," fields: a Move line follows them with its time, and a TorqueOFF line drops
    // the final comma.
    const QString zeros = QString("0,").repeated(24);
    // In these cases a ticked row writes its angle in a Move line and 1 or 0 in a Torque line, and
    // an unticked row writes x; an empty move time leaves the comma before ")", and the time text
    // is copied as it stands.
    const Case cases[] = {
        {"on", pose::TorqueLine(rowsOneAndThree(), true),
         "TorqueON(1,x,1,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x)\n"},
        {"off", pose::TorqueLine(rowsOneAndThree(), false),
         "TorqueOFF(0,x,0,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x)\n"},
        {"pose", pose::PoseLine(rowsOneAndThree(), "300"),
         "Move(10,x,-10,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,300)\n"},
        {"on, nothing ticked", pose::TorqueLine({}, true), line("TorqueON", {}) + "\n"},
        {"pose, nothing ticked", pose::PoseLine({}, "300"), line("Move", {}, "300") + "\n"},
        {"off, all at the centre", pose::TorqueLine(allAt(150), false),
         "TorqueOFF(" + zeros.chopped(1) + ")\n"},
        {"pose, all at the centre", pose::PoseLine(allAt(150), "300"), "Move(" + zeros + "300)\n"},
        {"pose, all at the ends", pose::PoseLine(allAt(0), ""),
         "Move(" + QString("-150,").repeated(24) + ")\n"},
        {"the move time as typed", pose::PoseLine({}, " 1,2)"), line("Move", {}, " 1,2)") + "\n"},
        {"a slider beyond every range", pose::PoseLine(allAt(kMin), "0"),
         "Move(" + QString("-2147483648,").repeated(24) + "0)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(PoseLines, AnglesAndTicksOfTheRowsForTheLongPackets) {
    // The angle is the slider value minus 150, so 160 gives 10 and 140 gives -10; the unticked row
    // stays at the default.
    const controller::ServoAngles angles = pose::RowAngles(rowsOneAndThree());
    controller::ServoAngles expected;
    expected[0] = 10;
    expected[2] = -10;
    EXPECT_EQ(angles, expected);
    EXPECT_EQ(pose::TickedRows(rowsOneAndThree()), controller::ServoSet().set(0).set(2));
    // A row at kMin gives kMin as its angle, not a value wrapped past the bottom of the range.
    EXPECT_EQ(pose::RowAngles(allAt(kMin))[23], kMin);
}

struct ApplyCase {
    const char* name;
    QString selection;
    // nullopt means ReadPoseLine must find no pose in the selection.
    std::optional<std::vector<std::pair<int, qint32>>> ticked;  // row and slider value; the others unticked
};

TEST(PoseLines, ReadBackForPoseApply) {
    const QString pose = line("Move", {"10", "x", "-10"}, "300");
    const std::vector<std::pair<int, qint32>> oneThree = {{0, 160}, {2, 140}};
    // Reading adds 150 back to each field, so "10" gives 160; 12.5 gives 162 and -12.5 gives 137;
    // 1e300 stops at kMax; QChar(0x2029), the separator of selected lines, ends the first line.
    const ApplyCase cases[] = {
        {"one pose line", pose, oneThree},
        {"as written, with its line ending", pose::PoseLine(rowsOneAndThree(), "300"), oneThree},
        {"the first of two selected lines", pose + QChar(0x2029) + line("Move", {"50"}, "300"), oneThree},
        {"in the middle of other text", "TorqueON(1)\n" + pose + " note", oneThree},
        {"no move time: 24 fields", line("Move", {"10", "x", "-10"}), std::nullopt},
        {"no Move(", "TorqueON(1,x,1)", std::nullopt},
        {"lower case", "move(" + pose.sliced(5), std::nullopt},
        {"empty", "", std::nullopt},
        {"no closing parenthesis", pose.chopped(1), oneThree},
        {"cut short by the next Move(",
         line("Move", {"10"}).chopped(1) + "Move(1," + QString("x,").repeated(24) + "1)", std::nullopt},
        {"fields after the 25th are ignored", line("Move", {"10", "x", "-10"}, "300,7,8"), oneThree},
        {"X, blank x, empty and 0 tick", line("Move", {"X", " x", "", "0", "x "}, "300"),
         std::vector<std::pair<int, qint32>>{{0, 150}, {1, 150}, {2, 150}, {3, 150}, {4, 150}}},
        {"not bounded to the slider", line("Move", {"1000", "-1000", "12.5", "-12.5"}, "300"),
         std::vector<std::pair<int, qint32>>{{0, 1150}, {1, -850}, {2, 162}, {3, 137}}},
        {"held at the ends of 32 bits", line("Move", {"1e300", "-1e300"}, "300"),
         std::vector<std::pair<int, qint32>>{{0, kMax}, {1, kMin}}},
    };
    for (const ApplyCase& c : cases) {
        const std::optional<pose::PoseApply> applied = pose::ReadPoseLine(c.selection);
        // ASSERT stops the test on a mismatch, so a value is compared only when both sides have
        // one.
        ASSERT_EQ(applied.has_value(), c.ticked.has_value()) << c.name;
        if (!applied) continue;
        pose::PoseApply expected;
        // Rows absent from the list stay empty, which stands for unticked.
        for (const auto& [row, value] : *c.ticked) expected[row] = value;
        EXPECT_EQ(*applied, expected) << c.name;
    }
}

TEST(PoseLines, APoseWrittenAndAppliedGivesTheSameRows) {
    PoseRows rows;
    // Every third row, from row 1, is unticked; i * 13 runs from 0 to 299, which is inside the
    // slider range, so writing and reading should give the same values.
    for (int i = 0; i < 24; ++i) rows[i] = {i % 3 != 1, i * 13 % 301};
    const std::optional<pose::PoseApply> applied = pose::ReadPoseLine(pose::PoseLine(rows, "450"));
    ASSERT_TRUE(applied);
    for (int i = 0; i < 24; ++i) {
        // An unticked row must come back empty, and a ticked row must come back with its own
        // value.
        EXPECT_EQ((*applied)[i].has_value(), rows[i].ticked) << i;
        if (rows[i].ticked) {
            EXPECT_EQ((*applied)[i], rows[i].value) << i;
        }
    }
}

}  // namespace
