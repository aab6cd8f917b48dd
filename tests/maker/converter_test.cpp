// The number converter: the low bytes of the 32-bit value, least significant first, without padding.

#include "maker/converter.hpp"

#include <gtest/gtest.h>

#include "maker/print.hpp"

namespace {

TEST(ConvertDecimal, GivesTheLittleEndianBytesOfTheWholeNumber) {
    struct Case {
        const char* text;
        maker::ConvertedNumber bytes;
    };
    const Case cases[] = {
        {"345", {"59 1 0 0", "59 1", "59"}},
        {"1000", {"E8 3 0 0", "E8 3", "E8"}},  // beyond 8 bits: the low byte, not a limit
        {"-1", {"FF FF FF FF", "FF FF", "FF"}},
        {"-129", {"7F FF FF FF", "7F FF", "7F"}},
        {"65536", {"0 0 1 0", "0 0", "0"}},
        {"", {"0 0 0 0", "0 0", "0"}},
        {"abc", {"0 0 0 0", "0 0", "0"}},
        {" 12 degrees", {"C 0 0 0", "C 0", "C"}},
        // Fractions are cut toward zero.
        {"34.5", {"22 0 0 0", "22 0", "22"}},
        {"-34.9", {"DE FF FF FF", "DE FF", "DE"}},
        // Beyond the 32-bit range the value stops at its ends.
        {"2147483648", {"FF FF FF 7F", "FF FF", "FF"}},
        {"1e300", {"FF FF FF 7F", "FF FF", "FF"}},
        {"-3000000000", {"0 0 0 80", "0 0", "0"}},
        {"&hFF", {"FF 0 0 0", "FF 0", "FF"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maker::ConvertDecimal(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
}

}  // namespace
