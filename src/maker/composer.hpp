#pragma once

// The Packet Maker's composer: six hex field texts, as typed, to one command packet in the three forms
// the window shows or hands on. Nothing is validated; every text gives a packet.

#include <QList>
#include <QString>
#include <QStringView>

namespace maker {

// The texts of the packet fields; the defaults are what a fresh window shows.
struct PacketFields {
    QString id = QStringLiteral("1");  // one ID, or several separated by spaces for a long packet
    QString flag = QStringLiteral("0");
    QString address = QStringLiteral("0");
    QString length = QStringLiteral("1");
    QString count = QStringLiteral("1");
    QString data = QStringLiteral("0");  // bytes separated by single spaces; may be empty
};

struct ComposedPacket {
    QString sum;        // "DF", "1": no leading zero
    QString arrayText;  // "{0xFA, 0xAF, 0x01, ..., 0xDF};", for pasting into C source
    QString hexText;    // "FA AF 01 ... DF", what the Packet Controller's free-packet field takes
};

// How a field shows as a byte: two characters as typed, one character after a "0", anything else "00".
// Letters keep their case: this is the typed text, not its value.
QString HexZ(QStringView text);

// Two or more IDs make a long packet, whose ID byte is 00. The Sum is the XOR of the bytes exactly as
// they are shown, so a field shown as 00 (empty, or three characters or more) counts as 00 and the
// copied packet always carries a checksum that matches its bytes.
ComposedPacket ComposePacket(const PacketFields& fields);

}  // namespace maker
