/*
 * Checks how packets for the servo bus are built and checked: the checksum written into the last
 * byte, the test of a reply's checksum, the reading of typed servo IDs, and the builders for
 * setting, torque, position, free-form, return-request and long multi-servo packets, with the
 * baud-code and goal-time conversions they take. Each builder returns an optional packet, where no
 * value means refused. The helpers pass a built packet through WithCheckSum and print it as
 * upper-case hex, or as "refused", so every table compares two strings and a failure shows both
 * wires next to the case name.
 */
#include "controller/packet.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/text.hpp"

namespace {

using controller::WithCheckSum;

// QByteArray::fromHex skips characters that are not hex digits, so the blanks that group fields in
// the expected wires below change nothing.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The bytes a builder's packet puts on the wire, as upper-case hex, or "refused" when it built none.
std::string wireOf(const std::optional<QByteArray>& packet) {
    // Only the packet after WithCheckSum is compared, so the last byte is judged as it is sent,
    // not as the builder left it.
    return packet ? WithCheckSum(*packet).toHex().toUpper().toStdString() : "refused";
}

// A table entry goes through fromHex and back so its blanks vanish and it takes the same
// upper-case form as wireOf; nullptr becomes "refused" on both sides.
std::string expected(const char* wireHex) {
    return wireHex ? hex(wireHex).toHex().toUpper().toStdString() : "refused";
}

// Entry 0 is a slot the builders skip, as the torque cases show, followed by count IDs in 1 to
// 200; for count 255 the last entry is 255 % 200 + 1 = 56.
QList<qint32> idList(qsizetype count) {
    QList<qint32> ids{0};
    for (qsizetype i = 1; i <= count; ++i) ids.append(static_cast<qint32>(i % 200 + 1));
    return ids;
}

// The last byte is overwritten with the XOR of every byte from the third one up to the byte before
// it; for FAAF010500000100 that is 01^05^00^00^01 = 05. A three-byte packet XORs no bytes and gets
// 00.
TEST(WithCheckSum, ReplacesThePlaceholderWithTheXorFromIdToLastDataByte) {
    struct Case {
        const char* packet;
        const char* wire;
    };
    const Case cases[] = {
        {"FAAF01001E0201C201DF", "FAAF01001E0201C201DF"},  // already right: unchanged
        {"FAAF01050000017E", "FAAF010500000105"},          // placeholder value never shows
        {"FAAF010500000100", "FAAF010500000105"},
        {"FAAF0000240202010102019A", "FAAF00002402020101020127"},
        {"FAAF05", "FAAF00"},  // the ID byte itself is the placeholder
        {"FAAF", "FAAF00"},    // too short for a placeholder: nothing dropped, 00 added
        {"FA", "FA00"},
        {"", "00"},
    };
    // The packet text is streamed with a failure so the failing case can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(WithCheckSum(hex(c.packet)), hex(c.wire)) << c.packet;
    }
}

// The last byte must equal the XOR of the bytes from the third one up to the byte before it; for
// FDDF0505 the XOR of the lone 05 is 05, so it passes.
TEST(IsCheckSumOK, AcceptsOnlyAStringWhoseLastByteIsTheXorFromTheThirdByte) {
    struct Case {
        const char* bytes;
        bool ok;
    };
    const Case cases[] = {
        {"FDDF00", true},  // XOR of no bytes is 00
        {"FDDF01", false},
        {"FDDF", false},
        {"FD", false},
        {"", false},
        {"0000", false},  // fewer than three bytes never pass
        {"FDDF01001E0201C201DF", true},
        {"FDDF01001E0201C201DE", false},
        {"FDDF0505", true},
        // Two correct replies joined: the second header's FD^DF (22) spoils the sum.
        {"FDDF01001E0201C201DFFDDF01001E0201C201DF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controller::IsCheckSumOK(hex(c.bytes)), c.ok) << c.bytes;
    }
}

// 01^09 = 08, and the eighteen 0x11 bytes cancel out in pairs, so 08 is the correct Sum for this
// reply.
TEST(IsCheckSumOK, AnyChangedByteFromTheIdOnFails) {
    const QByteArray reply = hex("FDDF0109") + QByteArray(18, '\x11') + hex("08");
    ASSERT_TRUE(controller::IsCheckSumOK(reply));
    // Every byte from the ID through the Sum is altered; the two header bytes lie outside the XOR
    // and are left alone.
    for (qsizetype i = 2; i < reply.size(); ++i) {
        for (quint8 flip : {0x01, 0x80, 0xFF}) {
            QByteArray changed = reply;
            // Any single-byte change alters the XOR or the Sum alone, so each of the three masks
            // must make the check fail.
            changed[i] = static_cast<char>(static_cast<quint8>(changed[i]) ^ flip);
            // The byte is printed counting from 1.
            EXPECT_FALSE(controller::IsCheckSumOK(changed)) << "byte " << i + 1 << " ^ " << int(flip);
        }
    }
}

// The far end of a pseudo-terminal, read without the event loop: what the port layer has really sent.
TEST(ParseServoIds, OneIdOrAListAsTyped) {
    // Text without a blank gives a single sid and no list; text with a blank gives sid 0 and a
    // list that opens with the skipped 0 slot.
    struct Case {
        const char* text;
        qint32 sid;
        std::optional<QList<qint32>> ids;
    };
    // One field reads as a number cut toward zero and capped at the qint32 maximum, and anything
    // below 1 becomes 1. In a list, each blank ends a field, and empty or non-numeric fields
    // become 0.
    const Case cases[] = {
        {"7", 7, std::nullopt},
        {"12", 12, std::nullopt},
        {"", 1, std::nullopt},
        {"0", 1, std::nullopt},
        {"-3", 1, std::nullopt},
        {"a", 1, std::nullopt},
        {"300", 300, std::nullopt},  // kept: the builders refuse it
        {"2.9", 2, std::nullopt},
        {"99999999999", std::numeric_limits<qint32>::max(), std::nullopt},
        {"1\t2", 1, std::nullopt},  // only the blank separates IDs
        {"1 2 3", 0, QList<qint32>{0, 1, 2, 3}},
        {"1  2", 0, QList<qint32>{0, 1, 0, 2}},
        {"1 2 ", 0, QList<qint32>{0, 1, 2, 0}},
        {" 5", 0, QList<qint32>{0, 0, 5}},
        {" ", 0, QList<qint32>{0, 0, 0}},
        {"x 2", 0, QList<qint32>{0, 0, 2}},
        // Never cut to 8 bits: 256 must not become 0, nor 300 servo 44.
        {"256 1", 0, QList<qint32>{0, 256, 1}},
        {"300 1", 0, QList<qint32>{0, 300, 1}},
        {"-1 2", 0, QList<qint32>{0, -1, 2}},
    };
    for (const Case& c : cases) {
        // The text goes in as UTF-8 so the tab case reaches the parser unchanged.
        const controller::ServoSelection s = controller::ParseServoIds(QString::fromUtf8(c.text));
        EXPECT_EQ(s.sid, c.sid) << '"' << c.text << '"';
        EXPECT_EQ(s.ids, c.ids) << '"' << c.text << '"';
    }
}

// 200000 fields of "12 " form 600000 characters of text; the list gets one entry per field, plus
// the leading 0 and the empty field after the last blank.
TEST(ParseServoIds, ALongPastedListIsReadInOnePass) {
    QString text;
    for (int i = 0; i < 200000; ++i) text += QStringLiteral("12 ");
    const controller::ServoSelection s = controller::ParseServoIds(text);
    ASSERT_TRUE(s.ids);
    ASSERT_EQ(s.ids->size(), 200002);  // index 0, 200000 IDs, the empty field after the last blank
    EXPECT_EQ(s.ids->at(200000), 12);
    EXPECT_EQ(s.ids->last(), 0);
}

using Build = std::function<std::optional<QByteArray>()>;
// The builder is wrapped in a lambda, so each packet is built only inside the loop that checks it.
struct BuildCase {
    const char* name;
    Build build;
    const char* wire;  // nullptr: refused
};

// wireOf adds the Sum, so every case compares the complete wire.
void expectWires(const std::vector<BuildCase>& cases) {
    for (const BuildCase& c : cases) {
        EXPECT_EQ(wireOf(c.build()), expected(c.wire)) << c.name;
    }
}

// Short form: FA AF, ID, flag, address, length, count, data, Sum. For restart 1 the Sum is
// 01^20^FF^00^00 = DE, and for restart 255 the two FF bytes cancel, leaving 20.
TEST(SettingPackets, ShortPacketsToOneServo) {
    using namespace controller;
    expectWires({
        {"restart 1", [] { return RestartPacket(1); }, "FAAF0120FF0000DE"},
        {"restart 5", [] { return RestartPacket(5); }, "FAAF0520FF0000DA"},
        {"restart 255", [] { return RestartPacket(255); }, "FAAFFF20FF000020"},
        {"initialization 1", [] { return InitializePacket(1); }, "FAAF0110FFFF0011"},
        {"write ROM 1", [] { return WriteRomPacket(1); }, "FAAF0140FF0000BE"},
        {"ID 1 to 2", [] { return ChangeIdPacket(1, 2); }, "FAAF01000401010207"},
        {"ID 2 to 2", [] { return ChangeIdPacket(2, 2); }, "FAAF02000401010204"},
        {"ID 1 to 127", [] { return ChangeIdPacket(1, 127); }, "FAAF0100040101 7F 7A"},
        {"direction forward", [] { return ChangeDirPacket(1, 0); }, "FAAF01000501010004"},
        {"direction reverse", [] { return ChangeDirPacket(1, 1); }, "FAAF01000501010105"},
        {"baud 115200", [] { return ChangeBaudPacket(1, 7); }, "FAAF01000601010700"},
        {"baud 9600", [] { return ChangeBaudPacket(1, 0); }, "FAAF01000601010007"},
    });
}

// An out-of-range value is refused as a whole, never cut to its low byte, so 256 can never reach
// the wire as servo 0.
TEST(SettingPackets, RefuseAnIdOrDataByteOutsideZeroTo255) {
    using namespace controller;
    expectWires({
        {"restart 256", [] { return RestartPacket(256); }, nullptr},
        {"restart 300", [] { return RestartPacket(300); }, nullptr},
        {"restart -1", [] { return RestartPacket(-1); }, nullptr},
        {"initialization 300", [] { return InitializePacket(300); }, nullptr},
        {"write ROM -1", [] { return WriteRomPacket(-1); }, nullptr},
        {"ID of servo 300", [] { return ChangeIdPacket(300, 2); }, nullptr},
        {"new ID 256", [] { return ChangeIdPacket(1, 256); }, nullptr},
        {"new ID -1", [] { return ChangeIdPacket(1, -1); }, nullptr},
        {"direction 256", [] { return ChangeDirPacket(1, 256); }, nullptr},
        {"direction -1", [] { return ChangeDirPacket(1, -1); }, nullptr},
        {"baud of servo 256", [] { return ChangeBaudPacket(256, 7); }, nullptr},
    });
}

// Only the ten exact rates map to 1 through 9 or to 0. Any other value, including 9601, a
// fraction, a negative and NaN, also gives 0, the same code as 9600.
TEST(ServoBaudCode, ExactRatesOnly) {
    struct Case {
        double rate;
        int code;
    };
    const Case cases[] = {
        {9600, 0},     {14400, 1},  {19200, 2},  {28800, 3},
        {38400, 4},    {57600, 5},  {76800, 6},  {115200, 7},
        {153600, 8},   {230400, 9}, {0, 0},      {9601, 0},
        {115200.5, 0}, {-9600, 0},  {460800, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(controller::ServoBaudCode(c.rate), c.code) << c.rate;
    EXPECT_EQ(controller::ServoBaudCode(platform::Val(u"115200 ")), 7);  // the popup row's trailing blank
}

// A sid above 0 gives the short form to that servo, and the list is ignored. Sid 0 gives the long
// form with ID 00 and one block for each list entry after slot 0. The position argument is a
// slider value from 0 to 280, held inside that range, and it is sent as (value - 140) tenths of a
// degree in little-endian: 240 gives 1000 = E8 03, and 40 gives -1000 = 18 FC.
TEST(TorqueAndPosition, ShortFormToOneServoLongFormToTheList) {
    using namespace controller;
    // Holds only the skipped slot, so a long packet built from it has Count 00 and no blocks.
    const QList<qint32> none{0};
    const QList<qint32> oneTwoThree{0, 1, 2, 3};
    expectWires({
        {"torque on 1", [&] { return TorquePacket(1, none, 1); }, "FAAF01002401010124"},
        {"torque off 1", [&] { return TorquePacket(1, none, 0); }, "FAAF01002401010025"},
        {"sid above 0 ignores the list", [&] { return TorquePacket(7, oneTwoThree, 1); },
         "FAAF07002401010122"},
        {"torque on 1 2 3", [&] { return TorquePacket(0, oneTwoThree, 1); }, "FAAF0000240203010102010301 24"},
        {"torque on no ID", [&] { return TorquePacket(0, none, 1); }, "FAAF000024020026"},
        {"torque on empty list", [] { return TorquePacket(0, {}, 1); }, "FAAF000024020026"},
        {"torque ID 0 is a block",
         [] {
             // Only the first 0 is skipped; the second becomes a block for ID 00, so Count is 02
             // with blocks 00 01 and 05 01.
             return TorquePacket(0, {0, 0, 5}, 1);
         },
         "FAAF00002402020001050121"},
        {"position 140 no ID", [&] { return PositionPacket(0, none, 140); }, "FAAF00001E03001D"},
        {"position 100", [&] { return PositionPacket(1, none, 240); }, "FAAF01001E0201E803F7"},
        {"position -100", [&] { return PositionPacket(1, none, 40); }, "FAAF01001E020118FCF8"},
        {"position 0", [&] { return PositionPacket(1, none, 140); }, "FAAF01001E020100001C"},
        {"position -140", [&] { return PositionPacket(1, none, 0); }, "FAAF01001E020188FA6E"},
        {"position 140", [&] { return PositionPacket(1, none, 280); }, "FAAF01001E0201780561"},
        {"position -1", [&] { return PositionPacket(1, none, 139); }, "FAAF01001E0201F6FF15"},
        {"position below the slider", [&] { return PositionPacket(1, none, -5); }, "FAAF01001E020188FA6E"},
        {"position above the slider",
         [&] { return PositionPacket(1, none, std::numeric_limits<qint32>::max()); }, "FAAF01001E0201780561"},
        {"position 100 to 1 2",
         [] {
             // Each long position block is three bytes long, the ID and then E8 03, which is why
             // the Length byte reads 03.
             return PositionPacket(0, {0, 1, 2}, 240);
         },
         "FAAF00001E030201E80302E8031C"},
    });
}

// idList(255) gives 255 blocks, one byte under the Count byte's limit; its first entries are 1 %
// 200 + 1 = 2 and 3.
TEST(TorqueAndPosition, LongPacketHoldsUpTo255Ids) {
    const std::optional<QByteArray> packet = controller::TorquePacket(0, idList(255), 1);
    ASSERT_TRUE(packet);
    // Seven header bytes, 255 two-byte blocks and the Sum placeholder make 518.
    ASSERT_EQ(packet->size(), 7 + 255 * 2 + 1);
    EXPECT_EQ(static_cast<quint8>(packet->at(6)), 0xFF);
    EXPECT_EQ(packet->mid(7, 4), hex("0201 0301"));
    EXPECT_EQ(static_cast<quint8>(packet->at(7 + 254 * 2)), 56);  // ID of the last block: 255 % 200 + 1
}

// Every case must be refused by both builders: a sid or listed ID outside 0 to 255, or 256 IDs or
// more, which no Count byte can hold.
TEST(TorqueAndPosition, RefuseIdsOutsideZeroTo255AndMoreThan255Ids) {
    struct Case {
        const char* name;
        qint32 sid;
        QList<qint32> ids;
    };
    const Case cases[] = {
        {"to 256", 256, {0}},
        {"to 300", 300, {0}},
        {"negative sid: a long packet whose ID byte cannot hold it", -1, {0, 1}},
        {"256 listed", 0, {0, 256}},
        {"300 listed", 0, {0, 1, 300}},
        {"-1 listed", 0, {0, -1, 2}},
        {"256 IDs", 0, idList(256)},
        {"257 IDs", 0, idList(257)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wireOf(controller::TorquePacket(c.sid, c.ids, 1)), "refused") << "torque " << c.name;
        EXPECT_EQ(wireOf(controller::PositionPacket(c.sid, c.ids, 140)), "refused") << "position " << c.name;
    }
    EXPECT_EQ(wireOf(controller::TorquePacket(1, {0}, 256)), "refused") << "torque mode 256";
}

struct FreeCase {
    const char* text;
    qint32 sid;
    const char* wire;  // nullptr: refused
};

// The free text is read as UTF-8 so the tab, CR and LF cases arrive as typed.
void expectFreePackets(const std::vector<FreeCase>& cases) {
    for (const FreeCase& c : cases) {
        EXPECT_EQ(wireOf(controller::FreePacket(QString::fromUtf8(c.text), c.sid)), expected(c.wire))
            << '"' << c.text << "\" with servo " << c.sid;
    }
}

// A short position packet that already carries its correct Sum, DF.
constexpr const char* kInitialText = "FA AF 01 00 1E 02 01 C2 01 DF";

// Blanks separate fields, and any run of them counts as one. Each field's leading hex digits give
// a byte, and a field with no leading hex digit gives 0. A nonzero third byte is replaced by sid,
// while ID 00 is kept even for sid 300. The last field is then overwritten by the Sum. For "1G AF
// 3X 4" with sid 9: 01 AF 03 04 becomes 01 AF 09 04, and the Sum of 09 alone is 09.
TEST(FreePacket, HexFieldsWithTheWindowsServoId) {
    expectFreePackets({
        {kInitialText, 1, "FAAF01001E0201C201DF"},
        {kInitialText, 7, "FAAF07001E0201C201D9"},
        {kInitialText, 255, "FAAFFF001E0201C20121"},
        {"FA AF 01 00 1E 02 01 C2 01 00", 1, "FAAF01001E0201C201DF"},  // typed Sum ignored
        {"   FA  AF 01    00 1E 02 01 C2   01 DF   ", 1, "FAAF01001E0201C201DF"},
        {"\t FA AF 01 00 1E 02 01 C2 01 DF\r\n", 1, "FAAF01001E0201C201DF"},
        {"fa af 01 00 1e 02 01 c2 01 df", 1, "FAAF01001E0201C201DF"},
        {"FA AF 00 00 24 02 02 01 01 02 01 00", 7, "FAAF00002402020101020127"},  // long packet keeps ID 00
        {"FA AF 00 00 24 02 02 01 01 02 01 00", 300, "FAAF00002402020101020127"},
        {"FA", 1, "FA00"},
        {"FA AF", 300, "FAAF00"},
        {"", 1, "00"},
        {"    ", 1, "00"},
        {"ZZ AF 01 00 00", 1, "00AF010001"},                 // letters give 0
        {"1G AF 3X 4", 9, "01AF0909"},                       // hex digits up to the first other character
        {"0FA 000AF 01", 2, "FAAF00"},                       // leading zeros
        {"FA AF -1 20 FF 00 00 00", 5, "FAAF0020FF0000DF"},  // a sign is no hex digit: ID 00 kept
        {"FA\tAF 01 20", 1, "FA0100"},                       // a tab does not separate
    });
}

// A field's value is refused when it is larger than FF, even in the position the Sum or sid will
// overwrite. Sid outside 0 to 255 is refused when it would replace a nonzero ID.
TEST(FreePacket, RefusesAFieldAboveFFOrAnIdThatFitsNoByte) {
    const std::string huge = "FA AF " + std::string(400, 'F');
    expectFreePackets({
        {"FA AF 01 100 1E 02 01 C2 01 DF", 1, nullptr},
        {"FA AF 01 20 FF 00 00 100", 1, nullptr},  // even as the placeholder
        {"FA AF 100 20 FF 00 00 00", 1, nullptr},  // even as the ID that sid replaces
        {huge.c_str(), 1, nullptr},
        {kInitialText, 256, nullptr},
        {kInitialText, 300, nullptr},
        {kInitialText, -1, nullptr},
    });
}

// 330000 fields plus FA AF 01 make 330003 bytes, and the ID 01 becomes 9. The gap case is compared
// without WithCheckSum, which shows FreePacket itself adds no Sum byte.
TEST(FreePacket, AMegabyteOfTextIsReadInOnePass) {
    QString manyFields = QStringLiteral("FA AF 01");
    for (int i = 0; i < 330000; ++i) manyFields += QStringLiteral(" 05");
    const QString longGap = QStringLiteral("FA") + QString(1 << 20, u' ') + QStringLiteral("AF");

    const std::optional<QByteArray> many = controller::FreePacket(manyFields, 9);
    const std::optional<QByteArray> gap = controller::FreePacket(longGap, 9);

    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 330003);
    EXPECT_EQ(many->first(4), hex("FAAF0905"));
    EXPECT_EQ(gap, hex("FAAF"));
}

// Rows 0 to 4 map to flags 03 to 0B in steps of 2, and any other row gives 0. The request is FA
// AF, ID, flag, 00 00 01 and the Sum; for servo 24 with flag 0B: 18^0B^01 = 12.
TEST(ReturnRequest, FlagOfEachRowAndTheRequestPacket) {
    const qint32 flags[] = {0x03, 0x05, 0x07, 0x09, 0x0B};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(controller::ReturnFlagForRow(row), flags[row]) << row;
    for (int row : {-1, 5, 100}) EXPECT_EQ(controller::ReturnFlagForRow(row), 0) << row;

    using controller::ReturnRequestPacket;
    expectWires({
        {"RAM 30-59 of 1", [] { return ReturnRequestPacket(1, 0x05); }, "FAAF010500000105"},
        {"ROM 0-29 of 1", [] { return ReturnRequestPacket(1, 0x03); }, "FAAF010300000103"},
        {"RAM 42-59 of 1", [] { return ReturnRequestPacket(1, 0x09); }, "FAAF010900000109"},
        {"RAM 30-41 of 24", [] { return ReturnRequestPacket(24, 0x0B); }, "FAAF180B00000112"},
        {"servo 256", [] { return ReturnRequestPacket(256, 0x05); }, nullptr},
        {"servo 300", [] { return ReturnRequestPacket(300, 0x05); }, nullptr},
        {"servo -1", [] { return ReturnRequestPacket(-1, 0x05); }, nullptr},
    });
}

// Servos 1 and 3 at 10 and -10 degrees, as the pose panel and a script line give them.
controller::ServoAngles oneAndThree() {
    // Index i holds servo ID i + 1.
    controller::ServoAngles angles;
    angles[0] = 10;
    angles[2] = -10;
    return angles;
}

// id counts from 1, and only this servo gets an angle.
controller::ServoAngles onlyServo(int id, qint32 degrees) {
    controller::ServoAngles angles;
    angles[id - 1] = degrees;
    return angles;
}

// The long move is FA AF 00 00 1E 05, Count, then one 5-byte block per servo given an angle, in
// ascending ID: the ID, the angle in tenths of a degree, and the goal time, both in little-endian.
// 10 degrees becomes 100 = 64 00, and -10 degrees becomes 9C FF. Tenths beyond the int16 range are
// held at 7F FF or 80 00.
TEST(LongPackets, MoveAndTorqueForTheChosenServosInAscendingId) {
    using namespace controller;
    // GoalTime counts tens of milliseconds, so 300 ms becomes 30 = 1E 00.
    const quint16 time300 = GoalTime(platform::Val(u"300"));
    // Set positions 0 and 2 come out on the wire as IDs 01 and 03.
    const ServoSet oneThree = ServoSet().set(0).set(2);
    constexpr qint32 kMin = std::numeric_limits<qint32>::min();
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    expectWires({
        {"move 1 and 3", [&] { return LongMovePacket(oneAndThree(), time300); },
         "FAAF00001E05 02 01 6400 1E00 03 9CFF 1E00 1C"},
        {"torque on 1 and 3", [&] { return LongTorquePacket(oneThree, 1); }, "FAAF0000240202 0101 0301 26"},
        {"torque off 1 and 3", [&] { return LongTorquePacket(oneThree, 0); }, "FAAF0000240202 0100 0300 26"},
        {"move nobody", [&] { return LongMovePacket({}, time300); }, "FAAF00001E05 00 1B"},
        {"torque nobody", [] { return LongTorquePacket({}, 1); }, "FAAF0000240200 26"},
        {"move only 24", [&] { return LongMovePacket(onlyServo(24, 0), time300); },
         "FAAF00001E05 01 18 0000 1E00 1C"},
        {"torque only 24", [] { return LongTorquePacket(ServoSet().set(23), 1); }, "FAAF0000240201 1801 3E"},
        {"slider at 0", [&] { return LongMovePacket(onlyServo(1, -150), time300); },
         "FAAF00001E0501 01 24FA 1E00 DB"},
        {"slider at 300", [&] { return LongMovePacket(onlyServo(1, 150), time300); },
         "FAAF00001E0501 01 DC05 1E00 DC"},
        {"3276 degrees still fit", [&] { return LongMovePacket(onlyServo(1, 3276), time300); },
         "FAAF00001E0501 01 F87F 1E00 82"},
        {"-3276 degrees still fit", [&] { return LongMovePacket(onlyServo(1, -3276), time300); },
         "FAAF00001E0501 01 0880 1E00 8D"},
        // Held at the end of the range: wrapping would send the servo the other way.
        {"3277 degrees held", [&] { return LongMovePacket(onlyServo(1, 3277), time300); },
         "FAAF00001E0501 01 FF7F 1E00 85"},
        {"-3277 degrees held", [&] { return LongMovePacket(onlyServo(1, -3277), time300); },
         "FAAF00001E0501 01 0080 1E00 85"},
        {"largest angle", [&] { return LongMovePacket(onlyServo(1, kMax), time300); },
         "FAAF00001E0501 01 FF7F 1E00 85"},
        {"smallest angle", [&] { return LongMovePacket(onlyServo(1, kMin), time300); },
         "FAAF00001E0501 01 0080 1E00 85"},
    });
}

TEST(LongPackets, AllTwentyFourServos) {
    controller::ServoAngles angles;
    // Angles run from -115 to 115 degrees, all inside the int16 range of tenths.
    for (int i = 0; i < controller::kLongServos; ++i) angles[i] = 10 * i - 115;
    const QByteArray move = controller::LongMovePacket(angles, 0x1234);
    const QByteArray torque = controller::LongTorquePacket(controller::ServoSet().set(), 1);
    // 7 + 24 × 5 + 1 = 128 and 7 + 24 × 2 + 1 = 56: every servo has a block and each packet ends
    // in one Sum byte.
    ASSERT_EQ(move.size(), 128);
    ASSERT_EQ(torque.size(), 56);
    EXPECT_EQ(move.first(7), hex("FAAF00001E0518"));
    EXPECT_EQ(torque.first(7), hex("FAAF0000240218"));
    for (int k = 0; k < 24; ++k) {
        // Degrees times ten, taken as a signed 16-bit value and then as its raw bits, so negative
        // angles show in two's complement.
        const auto position = static_cast<quint16>(static_cast<qint16>((10 * k - 115) * 10));
        QByteArray block(1, static_cast<char>(k + 1));
        block.append(static_cast<char>(position & 0xFF))
            .append(static_cast<char>(position >> 8))
            .append(hex("3412"));
        EXPECT_EQ(move.mid(7 + 5 * k, 5), block) << "move block " << k;
        EXPECT_EQ(torque.mid(7 + 2 * k, 2), QByteArray(1, static_cast<char>(k + 1)) + '\x01')
            << "torque block " << k;
    }
    // The checker accepts what WithCheckSum writes for both long packets.
    EXPECT_TRUE(controller::IsCheckSumOK(WithCheckSum(move)));
    EXPECT_TRUE(controller::IsCheckSumOK(WithCheckSum(torque)));
}

// Milliseconds are divided by 10 and floored. Results above 65535 are held at FFFF. Negative
// results keep the low 16 bits of the floor: -5 gives floor(-0.5) = -1 = FFFF, and -11 gives -2 =
// FFFE.
TEST(LongPackets, GoalTimeFromMilliseconds) {
    struct Case {
        const char* text;
        quint16 units;
    };
    const Case cases[] = {
        {"300", 30},
        {"0", 0},
        {"9", 0},
        {"305", 30},
        {"", 0},
        {"12.9", 1},
        {"655350", 65535},
        // Too long for 16 bits: the slowest move, never the low bits (00 00 would be the fastest).
        {"655360", 0xFFFF},
        {"99999999999", 0xFFFF},
        {"1e300", 0xFFFF},
        // Negative: the low 16 bits of the floor.
        {"-5", 0xFFFF},
        {"-10", 0xFFFF},
        {"-11", 0xFFFE},
        {"-1e300", 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controller::GoalTime(platform::Val(QString::fromUtf8(c.text))), c.units)
            << '"' << c.text << '"';
    }
    // NaN gives 0, and positive infinity is held at the slowest time.
    EXPECT_EQ(controller::GoalTime(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(controller::GoalTime(std::numeric_limits<double>::infinity()), 0xFFFF);
}

}  // namespace
