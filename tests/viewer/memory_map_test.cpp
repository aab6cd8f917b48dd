// The memory-map decoder: which labels each return flag writes, every text form and unit, and what a
// reply too short for a field leaves alone.

#include "viewer/memory_map.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/text.hpp"
#include "support/virtual_servo_bus.hpp"

namespace {

using viewer::DecodeReply;
using viewer::LabelArray;
using viewer::LabelText;
using viewer::ReadBackAngle;

// A servo memory map with a distinct, non-zero byte at every address no label shows, so a field read
// from the wrong position shows up as a wrong text.
std::array<quint8, 60> makeMemory() {
    std::array<quint8, 60> memory{};
    for (std::size_t a = 0; a < memory.size(); ++a) memory[a] = static_cast<quint8>(0xA0 + a);
    auto set = [&](int address, std::initializer_list<int> bytes) {
        for (int b : bytes) memory[static_cast<std::size_t>(address++)] = static_cast<quint8>(b);
    };
    set(0, {0x01, 0x03});    // model
    set(2, {5});             // firmware
    set(4, {1, 2, 7, 255});  // ID, reverse, baud code, return delay
    set(8, {0x46, 0x05});    // CW limit 1350
    set(10, {0xBA, 0xFA});   // CCW limit -1350
    set(14, {0x4B, 0x00});   // temperature limit 75
    set(22, {255, 250, 5, 15, 2, 3});
    set(28, {0xD2, 0x04});  // punch 1234
    set(30, {0x84, 0x03});  // goal position 900
    set(32, {0x1E, 0x00});  // goal time 30
    set(35, {100, 2});      // max torque, torque mode
    set(42, {0xF1, 0xFF});  // present position -15
    set(44, {0xFA, 0x00});  // present time 250
    set(46, {0xC4, 0xFF});  // speed -60
    set(48, {0x5E, 0x01});  // current 350
    set(50, {0x28, 0x00});  // temperature 40
    set(52, {0xE9, 0x02});  // volts 745
    return memory;
}

struct Shown {
    int address;
    int width;
    LabelText label;
};

// Every label the map above gives, in the order a whole-block decode writes them.
const std::vector<Shown> kShown = {
    {0, 2, {LabelArray::ROM, 0, "31"}},
    {2, 1, {LabelArray::ROM, 1, "5"}},
    {4, 1, {LabelArray::ROM, 2, "1"}},
    {5, 1, {LabelArray::ROM, 3, "Reverse"}},
    {6, 1, {LabelArray::ROM, 4, "115200bps"}},
    {7, 1, {LabelArray::ROM, 5, QString::fromUtf8("12850µs")}},
    {8, 2, {LabelArray::ROM, 6, "135"}},
    {10, 2, {LabelArray::ROM, 7, "-135"}},
    {14, 2, {LabelArray::ROM, 8, "75C"}},
    {22, 1, {LabelArray::ROM, 9, "255"}},
    {23, 1, {LabelArray::ROM, 10, "2.5sec"}},
    {24, 1, {LabelArray::ROM, 11, "0.5deg"}},
    {25, 1, {LabelArray::ROM, 12, "1.5deg"}},
    {26, 1, {LabelArray::ROM, 13, "2deg"}},
    {27, 1, {LabelArray::ROM, 14, "3deg"}},
    {28, 2, {LabelArray::ROM, 15, "12.34%"}},
    {30, 2, {LabelArray::RAM30, 0, "90deg"}},
    {32, 2, {LabelArray::RAM30, 1, "300ms"}},
    {35, 1, {LabelArray::RAM30, 2, "100%"}},
    {36, 1, {LabelArray::RAM30, 3, "Break"}},
    {42, 2, {LabelArray::RAM42, 0, "-1.5deg"}},
    {44, 2, {LabelArray::RAM42, 1, "2500ms"}},
    {46, 2, {LabelArray::RAM42, 2, "-60deg/sec"}},
    {48, 2, {LabelArray::RAM42, 3, "350mA"}},
    {50, 2, {LabelArray::RAM42, 4, "40C"}},
    {52, 2, {LabelArray::RAM42, 5, "7.45V"}},
};

// A reply of servo 7 to a flag-5 request.
QByteArray reply(quint8 address, const QByteArray& data) {
    return testsupport::ReplyPacket(7, 5, address, data);
}

// The reply to a block request: memory from `first` on, `count` bytes (fewer when truncated).
QByteArray blockReply(int first, int count) {
    static const std::array<quint8, 60> memory = makeMemory();
    QByteArray data;
    for (int a = first; a < first + count; ++a)
        data.append(static_cast<char>(memory[static_cast<std::size_t>(a)]));
    return reply(static_cast<quint8>(first), data);
}

QList<LabelText> shownBetween(int first, int last) {
    QList<LabelText> labels;
    for (const Shown& s : kShown) {
        if (s.address >= first && s.address + s.width - 1 <= last) labels.append(s.label);
    }
    return labels;
}

std::string describe(const QList<LabelText>& labels) {
    std::string text;
    for (const LabelText& l : labels) {
        text += "[" + std::to_string(static_cast<int>(l.array)) + "," + std::to_string(l.index) + "] " +
                l.text.toStdString() + "\n";
    }
    return text;
}

TEST(DecodeReply, EachReturnFlagWritesItsBlockInOrder) {
    struct Case {
        qint32 flag;
        int first;
        int last;
        std::size_t labels;
    };
    const Case cases[] = {
        {3, 0, 29, 16},                    // every ROM label
        {5, 30, 59, 10},                   // RAM30 then RAM42; ROM untouched
        {7, 20, 29, 7},                    // ROM 9 to 15 only
        {9, 42, 59, 6},  {11, 30, 41, 4},  // the block holds 30 to 41, only RAM30 is written
    };
    for (const Case& c : cases) {
        // The reply's own Address byte is not consulted: a reply always answers the pending request.
        QByteArray packet = blockReply(c.first, c.last - c.first + 1);
        packet[4] = '\x33';
        const QList<LabelText> decoded = DecodeReply(c.flag, packet, 0x33);
        const QList<LabelText> expected = shownBetween(c.first, c.last);
        EXPECT_EQ(std::size_t(expected.size()), c.labels) << "flag " << c.flag;
        EXPECT_EQ(decoded, expected) << "flag " << c.flag << "\n" << describe(decoded);
    }
}

TEST(DecodeReply, WithoutABlockFlagDecodesTheOneFieldAtTheAddress) {
    for (qint32 flag : {0, 1, 15, 0x60, -3}) {
        for (const Shown& s : kShown) {
            const QByteArray packet = blockReply(s.address, s.width);
            EXPECT_EQ(DecodeReply(flag, packet, s.address), QList<LabelText>{s.label})
                << "flag " << flag << " address " << s.address;
        }
    }
}

TEST(DecodeReply, AnAddressThatBeginsNoFieldChangesNothing) {
    for (int address : {1, 3, 9, 12, 16, 21, 31, 34, 37, 41, 43, 53, 54, 59}) {
        const QByteArray packet = blockReply(address, 60 - address);
        EXPECT_TRUE(DecodeReply(0, packet, address).isEmpty()) << address;
    }
    for (qint32 address : {-1, 60, 255, 256 + 30, 2147483647}) {
        EXPECT_TRUE(DecodeReply(0, blockReply(0, 30), address).isEmpty()) << address;
    }
}

// Each form and value text, one field at a time.
TEST(DecodeReply, FieldTexts) {
    struct Case {
        int address;
        const char* dataHex;
        LabelArray array;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {0, "0103", LabelArray::ROM, 0, "31"},  // higher address first, no leading zeros
        {0, "0AFF", LabelArray::ROM, 0, "FFA"},
        {0, "0000", LabelArray::ROM, 0, "00"},
        {5, "00", LabelArray::ROM, 3, "Forward"},
        {5, "02", LabelArray::ROM, 3, "Reverse"},
        {6, "00", LabelArray::ROM, 4, "9600bps"},
        {6, "07", LabelArray::ROM, 4, "115200bps"},
        {6, "0A", LabelArray::ROM, 4, ""},
        {7, "00", LabelArray::ROM, 5, "100µs"},
        {7, "FF", LabelArray::ROM, 5, "12850µs"},
        {8, "8403", LabelArray::ROM, 6, "90"},  // angle limits carry no unit
        {10, "F1FF", LabelArray::ROM, 7, "-1.5"},
        {14, "FFFF", LabelArray::ROM, 8, "-1C"},
        {22, "FF", LabelArray::ROM, 9, "255"},  // a byte is never read as signed
        {23, "FA", LabelArray::ROM, 10, "2.5sec"},
        {23, "07", LabelArray::ROM, 10, "0.07sec"},
        {24, "FF", LabelArray::ROM, 11, "25.5deg"},
        {28, "0080", LabelArray::ROM, 15, "-327.68%"},
        {30, "8403", LabelArray::RAM30, 0, "90deg"},
        {30, "0000", LabelArray::RAM30, 0, "0deg"},
        {32, "1E00", LabelArray::RAM30, 1, "300ms"},
        {32, "0080", LabelArray::RAM30, 1, "-327680ms"},
        {32, "FF7F", LabelArray::RAM30, 1, "327670ms"},
        {36, "00", LabelArray::RAM30, 3, "OFF"},
        {36, "01", LabelArray::RAM30, 3, "ON"},
        {36, "02", LabelArray::RAM30, 3, "Break"},
        {36, "03", LabelArray::RAM30, 3, ""},
        {42, "F1FF", LabelArray::RAM42, 0, "-1.5deg"},
        {46, "FF7F", LabelArray::RAM42, 2, "32767deg/sec"},
        {52, "E902", LabelArray::RAM42, 5, "7.45V"},
        {52, "FA00", LabelArray::RAM42, 5, "2.5V"},
    };
    for (const Case& c : cases) {
        const QByteArray packet = reply(static_cast<quint8>(c.address), QByteArray::fromHex(c.dataHex));
        const LabelText expected{c.array, c.index, QString::fromUtf8(c.text)};
        EXPECT_EQ(DecodeReply(0, packet, c.address), QList<LabelText>{expected})
            << c.address << " " << c.dataHex << "\n"
            << describe(DecodeReply(0, packet, c.address));
    }
}

TEST(DecodeReply, AFieldNotWhollyInTheDataIsLeftOut) {
    // Every length of a ROM reply cut short: the Sum byte takes the place of the first missing address
    // and must never be read as data.
    for (int count = 0; count <= 30; ++count) {
        const QByteArray packet = blockReply(0, count);
        EXPECT_EQ(DecodeReply(3, packet, 0), shownBetween(0, count - 1)) << count << " data bytes";
    }
    for (int count = 0; count <= 12; ++count) {
        EXPECT_EQ(DecodeReply(9, blockReply(42, count), 42), shownBetween(42, 42 + count - 1)) << count;
    }
}

TEST(DecodeReply, ShortPacketsGiveNothing) {
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray::fromHex("FDDF00"),
        QByteArray::fromHex("FDDF07051E0201"),    // header only
        QByteArray::fromHex("FDDF07051E020184"),  // the one byte after the header is the Sum
        reply(30, QByteArray::fromHex("84")),     // one byte at a word address: high byte would be the Sum
        reply(0, QByteArray::fromHex("01")),      // half a model number
    };
    for (const QByteArray& packet : cases) {
        for (qint32 flag : {0, 3, 5, 9, 11}) {
            EXPECT_TRUE(DecodeReply(flag, packet, platform::ByteAt(packet, 5)).isEmpty())
                << packet.toHex().toStdString() << " flag " << flag;
        }
    }
}

TEST(ReadBackAngle, PresentPositionRoundedDown) {
    struct Case {
        QByteArray packet;
        std::optional<qint32> angle;
    };
    const Case cases[] = {
        {blockReply(42, 18), -2},  // -1.5 rounds down to -2
        {reply(42, QByteArray::fromHex("8403")), 90},
        {reply(42, QByteArray::fromHex("8903")), 90},  // 90.5
        {reply(42, QByteArray::fromHex("FFFF")), -1},  // -0.1
        {reply(42, QByteArray::fromHex("0000")), 0},
        {reply(42, QByteArray::fromHex("0080")), -3277},
        {reply(42, QByteArray::fromHex("FF7F")), 3276},
        {reply(42, QByteArray::fromHex("84")), std::nullopt},  // the second byte would be the Sum
        {QByteArray::fromHex("FDDF07"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBackAngle(c.packet), c.angle) << c.packet.toHex().toStdString();
    }
}

TEST(ValueTexts, WholeIntegerTables) {
    const char* const rates[] = {"9600bps",  "14400bps", "19200bps",  "28800bps",  "38400bps",
                                 "57600bps", "76800bps", "115200bps", "153600bps", "230400bps"};
    for (int code = 0; code < 10; ++code) EXPECT_EQ(viewer::BaudRateText(code), rates[code]);
    // The whole integer is tested, so a value above a byte is not read as its low byte.
    for (qint32 code : {-1, 10, 255, 256 + 7}) EXPECT_EQ(viewer::BaudRateText(code), "") << code;

    EXPECT_EQ(viewer::TorqueModeText(0), "OFF");
    EXPECT_EQ(viewer::TorqueModeText(1), "ON");
    EXPECT_EQ(viewer::TorqueModeText(2), "Break");
    for (qint32 v : {-1, 3, 256, 258}) EXPECT_EQ(viewer::TorqueModeText(v), "") << v;

    EXPECT_EQ(viewer::ReverseText(0), "Forward");
    for (qint32 v : {1, 2, -1, 256}) EXPECT_EQ(viewer::ReverseText(v), "Reverse") << v;

    EXPECT_EQ(viewer::ReturnDelayText(0), QString::fromUtf8("100µs"));
    EXPECT_EQ(viewer::ReturnDelayText(1), QString::fromUtf8("150µs"));
    EXPECT_EQ(viewer::ReturnDelayText(255), QString::fromUtf8("12850µs"));
    EXPECT_EQ(viewer::ReturnDelayText(2147483647), QString::fromUtf8("107374182450µs"));  // no overflow
}

TEST(ValueTexts, BytesToInt16IsTwosComplement) {
    struct Case {
        quint8 low;
        quint8 high;
        qint16 value;
    };
    const Case cases[] = {
        {0x00, 0x00, 0},     {0x84, 0x03, 900},    {0xF1, 0xFF, -15},
        {0xFF, 0x7F, 32767}, {0x00, 0x80, -32768}, {0xFF, 0xFF, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(viewer::BytesToInt16(c.low, c.high), c.value) << c.value;
}

}  // namespace
