/*
 * Takes the number's 32-bit pattern, so -1 gives FF FF FF FF. The 16- and 8-bit forms are its
 * first two and first one low-first bytes.
 */
#include "maker/converter.hpp"

#include <QStringList>

#include "platform/text.hpp"

namespace maker {

ConvertedNumber ConvertDecimal(QStringView text) {
    const auto value = static_cast<quint32>(platform::ToInt32(platform::Val(text)));
    QStringList bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(platform::Hex(platform::LowByte(value >> shift)));
    return {bytes.join(u' '), bytes.first(2).join(u' '), bytes.front()};
}

}  // namespace maker
