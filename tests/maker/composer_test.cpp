// The composer: the byte texts as typed, the Sum over the bytes as shown, and the two packet texts
// built from the same bytes.

#include "maker/composer.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "controller/packet.hpp"
#include "maker/print.hpp"

namespace {

using maker::ComposePacket;
using maker::HexZ;
using maker::PacketFields;

PacketFields fields(const char* id, const char* flag, const char* address, const char* length,
                    const char* count, const char* data) {
    return {QString::fromUtf8(id),     QString::fromUtf8(flag),  QString::fromUtf8(address),
            QString::fromUtf8(length), QString::fromUtf8(count), QString::fromUtf8(data)};
}

// The bytes of a hex packet text whose every field is two hex digits.
QByteArray bytesOf(const QString& hexText) { return QByteArray::fromHex(hexText.toLatin1()); }

TEST(HexZ, ShowsTwoCharactersAsTypedAndPadsOneWithAZero) {
    struct Case {
        const char16_t* text;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"", u"00"},
        {u"1", u"01"},
        {u"a", u"0a"},  // case kept as typed
        {u"C2", u"C2"},
        {u"1e", u"1e"},
        {u"001", u"00"},
        {u"1FF", u"00"},
        {u"100", u"00"},
        {u"x", u"0x"},
        {u"1G", u"1G"},                   // not a number: shown all the same
        {u"\U0001F600", u"0\U0001F600"},  // one character in two UTF-16 units
        {u"\U0001F600\U0001F600", u"\U0001F600\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexZ(QString::fromUtf16(c.text)), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ComposePacket, SumIsTheXorOfTheShownBytesFromIdToLastDataByte) {
    struct Case {
        PacketFields fields;
        const char* sum;
        const char* hexText;
    };
    const Case cases[] = {
        // What a fresh window's fields give: one Sum digit, but two in the packet texts.
        {PacketFields{}, "1", "FA AF 01 00 00 01 01 00 01"},
        // The Packet Controller's initial free packet.
        {fields("1", "0", "1E", "2", "1", "C2 01"), "DF", "FA AF 01 00 1E 02 01 C2 01 DF"},
        // Torque on for servos 1 and 2 as one long packet.
        {fields("1 2", "0", "24", "2", "2", "1 1 2 1"), "27", "FA AF 00 00 24 02 02 01 01 02 01 27"},
        // ROM write: no data at all, the Count byte is followed by the Sum.
        {fields("1", "40", "FF", "0", "0", ""), "BE", "FA AF 01 40 FF 00 00 BE"},
        {fields("1", "0", "1E", "2", "1", ""), "1C", "FA AF 01 00 1E 02 01 1C"},
        {fields("1", "0", "0", "1", "0", ""), "0", "FA AF 01 00 00 01 00 00"},
        // No ID, or a trailing space that makes it a list of two: the ID byte is 00 and adds nothing.
        {fields("", "0", "24", "1", "1", "1"), "25", "FA AF 00 00 24 01 01 01 25"},
        {fields("1 ", "0", "24", "1", "1", "1"), "25", "FA AF 00 00 24 01 01 01 25"},
        {fields("01", "0", "24", "1", "1", "1"), "24", "FA AF 01 00 24 01 01 01 24"},
        // Three characters or more show as 00 and count as 00, whatever their value.
        {fields("001", "0", "24", "1", "1", "1"), "25", "FA AF 00 00 24 01 01 01 25"},
        {fields("1FF", "0", "24", "1", "1", "1"), "25", "FA AF 00 00 24 01 01 01 25"},
        {fields("1", "0", "1E", "100", "1", "C2 01"), "DD", "FA AF 01 00 1E 00 01 C2 01 DD"},
        {fields("1", "0", "1E", "2", "1", "C2 301"), "DE", "FA AF 01 00 1E 02 01 C2 00 DE"},
        // Every space in the data separates: an empty field is a 00 byte.
        {fields("1", "0", "1E", "2", "1", "C2  01"), "DF", "FA AF 01 00 1E 02 01 C2 00 01 DF"},
        {fields("1", "0", "1E", "2", "1", " C2 01 "), "DF", "FA AF 01 00 1E 02 01 00 C2 01 00 DF"},
        // Lower case is kept in the byte texts; the Sum is written in upper case.
        {fields("1", "0", "1e", "2", "1", "c2 01"), "DF", "FA AF 01 00 1e 02 01 c2 01 DF"},
    };
    for (const Case& c : cases) {
        const maker::ComposedPacket packet = ComposePacket(c.fields);
        const std::string where = (c.fields.id + u'|' + c.fields.data).toStdString();
        EXPECT_EQ(packet.sum, QString::fromLatin1(c.sum)) << where;
        EXPECT_EQ(packet.hexText, QString::fromLatin1(c.hexText)) << where;
        EXPECT_TRUE(controller::IsCheckSumOK(bytesOf(packet.hexText))) << where;
    }
}

TEST(ComposePacket, ArrayTextCarriesTheSameBytesAsCSource) {
    struct Case {
        PacketFields fields;
        const char* arrayText;
    };
    const Case cases[] = {
        {PacketFields{}, "{0xFA, 0xAF, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01};"},
        {fields("1", "0", "1E", "2", "1", "C2 01"),
         "{0xFA, 0xAF, 0x01, 0x00, 0x1E, 0x02, 0x01, 0xC2, 0x01, 0xDF};"},
        {fields("1 2", "0", "24", "2", "2", "1 1 2 1"),
         "{0xFA, 0xAF, 0x00, 0x00, 0x24, 0x02, 0x02, 0x01, 0x01, 0x02, 0x01, 0x27};"},
        {fields("1", "40", "FF", "0", "0", ""), "{0xFA, 0xAF, 0x01, 0x40, 0xFF, 0x00, 0x00, 0xBE};"},
        {fields("1", "0", "1e", "2", "1", "c2 01"),
         "{0xFA, 0xAF, 0x01, 0x00, 0x1e, 0x02, 0x01, 0xc2, 0x01, 0xDF};"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposePacket(c.fields).arrayText, QString::fromLatin1(c.arrayText)) << c.arrayText;
    }
}

// Typed characters that belong to the array text's own syntax stay one byte each in the hex text, so no
// later byte moves to another position.
TEST(ComposePacket, TypedSyntaxCharactersStayInTheirOwnByte) {
    struct Case {
        PacketFields fields;
        const char* sum;
        const char* arrayText;
        const char* hexText;
    };
    const Case cases[] = {
        {fields("1", "x", "0", "1", "1", "0"), "1", "{0xFA, 0xAF, 0x01, 0x0x, 0x00, 0x01, 0x01, 0x00, 0x01};",
         "FA AF 01 0x 00 01 01 00 01"},
        {fields("1", "1,", "0", "1", "1", "{"), "0",
         "{0xFA, 0xAF, 0x01, 0x1,, 0x00, 0x01, 0x01, 0x0{, 0x00};", "FA AF 01 1, 00 01 01 0{ 00"},
        {fields("}", "0x", "0", "1", "1", ";"), "0",
         "{0xFA, 0xAF, 0x0}, 0x0x, 0x00, 0x01, 0x01, 0x0;, 0x00};", "FA AF 0} 0x 00 01 01 0; 00"},
    };
    for (const Case& c : cases) {
        const maker::ComposedPacket packet = ComposePacket(c.fields);
        EXPECT_EQ(packet.sum, QString::fromLatin1(c.sum)) << c.hexText;
        EXPECT_EQ(packet.arrayText, QString::fromLatin1(c.arrayText)) << c.hexText;
        EXPECT_EQ(packet.hexText, QString::fromLatin1(c.hexText)) << c.hexText;
    }
}

TEST(ComposePacket, LongListsOfIdsAndDataComposeWhole) {
    constexpr int kBytes = 100001;
    PacketFields many = fields("1", "0", "1E", "2", "1", "");
    many.data = QStringList(kBytes, QStringLiteral("A5")).join(u' ');
    many.id = QStringList(kBytes, QStringLiteral("7")).join(u' ');
    const maker::ComposedPacket packet = ComposePacket(many);
    const QByteArray bytes = bytesOf(packet.hexText);
    ASSERT_EQ(bytes.size(), 2 + 5 + kBytes + 1);
    EXPECT_EQ(quint8(bytes[2]), 0x00);            // long packet: no ID byte of its own
    EXPECT_EQ(packet.sum, QStringLiteral("B8"));  // 1E ^ 02 ^ 01 ^ A5 (an odd number of A5)
    EXPECT_TRUE(controller::IsCheckSumOK(bytes));
}

}  // namespace
