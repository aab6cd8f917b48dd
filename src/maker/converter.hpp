#pragma once

// The Packet Maker's number converter: a decimal number as the little-endian bytes a packet carries.

#include <QString>
#include <QStringView>

namespace maker {

// Bytes in hex without leading zeros ("E8 3 0 0"), least significant first, separated by single spaces.
struct ConvertedNumber {
    QString sint32;  // all four bytes
    QString sint16;  // the two low bytes: the number is cut, not limited to the 16-bit range
    QString sint8;   // the low byte
    bool operator==(const ConvertedNumber&) const = default;
};

// Any text converts: it reads as the number it begins with (0 when none), made whole and held within
// the 32-bit range by the project's one integer conversion.
ConvertedNumber ConvertDecimal(QStringView text);

}  // namespace maker
