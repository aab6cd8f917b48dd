/*
 * Checks the text and number helpers against tables of inputs and expected results. Val reads only
 * a leading number, decimal or &h hexadecimal, saturating at the largest finite double instead of
 * giving an infinity. It is also run under a C locale whose decimal separator is a comma;
 * CommaLocale builds such a locale with localedef when none is installed and puts the previous
 * locale and LOCPATH back when it goes out of scope. The field, search and ByteAt helpers count
 * positions from one and return empty text or 0 outside their range.
 */
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

// Readable failure messages; internal linkage so other test files may print QString their own way.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace platform;

// Limits used as expected results for saturation, infinities and NaN.
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Leading blanks are skipped and reading stops at the first character that cannot extend the
// number, so "12abc" gives 12 and "1 2" gives 1; text with no number gives 0. Overflow saturates
// to kMax and underflow gives 0; "0." with 400 zeros and a 1 is 1e-401, and an exponent of 500
// lifts it to 1e99.
TEST(Val, ReadsTheLeadingNumber) {
    struct Case {
        QString text;
        double value;
    };
    const Case cases[] = {
        {"115200 ", 115200},
        {"", 0},
        {"9600", 9600},
        {" 7", 7},
        {"\t 7", 7},
        {"-3", -3},
        {"+5", 5},
        {"00012", 12},
        {"12abc", 12},
        {"1 2", 1},
        {"1,5", 1},
        {"1.5", 1.5},
        {"-.5", -0.5},
        {".5", 0.5},
        {"5.", 5},
        {"0.1", 0.1},
        {"1e3", 1000},
        {"2E-2", 0.02},
        {"1e", 1},  // an exponent without digits is not part of the number
        {"1e+", 1},
        {"9007199254740993", 9007199254740992.0},  // correctly rounded
        {"abc", 0},
        {".", 0},
        {"-", 0},
        {"e5", 0},
        {"0x10", 0},
        {QStringLiteral("\uFF11\uFF12"), 0},  // full-width digits are not digits here
        {"&hFF", 255},
        {"&HFF", 255},
        {"&hff", 255},
        {"  &h10", 16},
        {"&h1G", 1},
        {"&hFFFFFFFF", 4294967295.0},
        {"&h", 0},
        {"&hG", 0},
        {"&h-1", 0},
        {"& h10", 0},
        {"&", 0},
        {"1e999", kMax},
        {"-1e999", -kMax},
        {"1" + QString(400, u'0'), kMax},
        {"&h" + QString(300, u'F'), kMax},
        {"1e-999", 0},
        {"0." + QString(400, u'0') + "1", 0},
        {"0." + QString(400, u'0') + "1e500", 1e99},
        {"1e99999999999999999999", kMax},
    };
    for (const Case& c : cases) {
        const double value = Val(c.text);
        // Each result must be finite even for inputs far beyond the double range; labels are cut
        // to 40 characters so the long inputs stay readable.
        EXPECT_TRUE(std::isfinite(value)) << c.text.left(40).toStdString();
        EXPECT_DOUBLE_EQ(value, c.value) << c.text.left(40).toStdString();
    }
}

// Switches LC_NUMERIC to a locale whose decimal separator is a comma, building one with localedef into a
// private folder when none is installed (CI machines have only C), and restores everything on exit.
class CommaLocale {
public:
    // The current LC_NUMERIC name and LOCPATH are saved before anything changes. The installed
    // locale is tried first; otherwise de_DE is compiled into the temporary folder and LOCPATH
    // points there. Each failed step returns early and leaves the object inactive.
    CommaLocale() : mSaved(std::setlocale(LC_NUMERIC, nullptr)), mSavedLocPath(qgetenv("LOCPATH")) {
        if (use()) return;
        if (!mDir.isValid()) return;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {"-i", "de_DE", "-f", "UTF-8", mDir.filePath(QStringLiteral("de_DE.UTF-8"))});
        // A localedef that does not finish within 60000 ms leaves the locale inactive, so the test
        // that uses it is skipped.
        if (!localedef.waitForFinished(60000)) return;
        qputenv("LOCPATH", mDir.path().toLocal8Bit());
        use();
    }
    // A null saved value means LOCPATH was not set, so it is removed rather than set to an empty
    // string.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, mSaved.c_str());
        if (mSavedLocPath.isNull()) {
            qunsetenv("LOCPATH");
        } else {
            qputenv("LOCPATH", mSavedLocPath);
        }
    }
    bool active() const { return mActive; }

private:
    bool use() {
        // Active only if the locale loads and its decimal point really is a comma, so a locale
        // that loads but uses a point does not count.
        mActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
        return mActive;
    }
    // A copy of the name returned by setlocale, because later setlocale calls may overwrite the
    // string it points to.
    std::string mSaved;
    QByteArray mSavedLocPath;
    // The folder localedef writes into; it is removed when the object is destroyed.
    QTemporaryDir mDir;
    bool mActive = false;
};

// Qt sets the C library's locale from the environment; a decimal-comma user must still get 1.5.
TEST(Val, ReadsThePointUnderACommaLocale) {
    // The results are kept outside the block, so they are checked after the locale has been
    // restored.
    double point = 0;
    double comma = 0;
    {
        const CommaLocale locale;
        // Skipped rather than failed, since a machine without localedef or the de_DE sources
        // cannot build the locale.
        if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale could be made";
        point = Val(u"1.5");
        // Under the comma locale the comma still ends the number, giving 1.
        comma = Val(u"1,5");
    }
    EXPECT_EQ(point, 1.5);
    EXPECT_EQ(comma, 1.0);
}

// Values are cut toward zero, so -1.9 gives -1 and 2147483646.9 gives 2147483646. Anything at or
// beyond the qint32 range, infinities included, clamps to the nearest limit, and NaN gives 0.
TEST(ToInt32, CutsTowardZeroAndSaturates) {
    constexpr qint32 kMaxInt = std::numeric_limits<qint32>::max();
    constexpr qint32 kMinInt = std::numeric_limits<qint32>::min();
    struct Case {
        double value;
        qint32 result;
    };
    const Case cases[] = {
        {0, 0},
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {115200, 115200},
        {2147483646.9, 2147483646},
        {2147483647.0, kMaxInt},
        {2147483648.0, kMaxInt},
        {1e300, kMaxInt},
        {kInf, kMaxInt},
        {-2147483648.0, kMinInt},
        {-2147483648.9, kMinInt},
        {-2147483649.0, kMinInt},
        {-1e300, kMinInt},
        {-kInf, kMinInt},
        {kNaN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ToInt32(c.value), c.result) << c.value;
}

// Negative values are taken in two's complement: 1400 is 5 * 256 + 120, so -1400 leaves 256 - 120
// = 136 = 0x88; 300 leaves 300 - 256 = 44.
TEST(LowByte, TwosComplementLowEightBits) {
    struct Case {
        qint64 value;
        int byte;
    };
    const Case cases[] = {
        {0, 0},
        {255, 255},
        {256, 0},
        {300, 44},
        {-1, 255},
        {-256, 0},
        {-1400, 0x88},
        {std::numeric_limits<qint64>::min(), 0},
        {std::numeric_limits<qint64>::max(), 255},
    };
    for (const Case& c : cases) EXPECT_EQ(LowByte(c.value), c.byte) << c.value;
}

TEST(Str, IntegersAsPlainDigits) {
    EXPECT_EQ(Str(0), "0");
    EXPECT_EQ(Str(7), "7");
    EXPECT_EQ(Str(-3), "-3");
    EXPECT_EQ(Str(-140), "-140");
    // The qint64 minimum prints in full, with no overflow from negating it.
    EXPECT_EQ(Str(std::numeric_limits<qint64>::min()), "-9223372036854775808");
    EXPECT_EQ(Str(std::numeric_limits<qint32>::max()), "2147483647");
}

// Values are rounded to 15 significant digits and then written without an exponent or trailing
// zeros, so 0.1 + 0.2 gives "0.3", 1/3 gives fifteen threes and 123456789012345678 gives
// 123456789012346 followed by three zeros. Negative zero prints as "0", and NaN and the infinities
// as NAN, INF and -INF.
TEST(Str, FloatingValuesAsPlainDecimalsOfAtMost15Digits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {90.0, "90"},
        {-1.5, "-1.5"},
        {7.45, "7.45"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 - 0.9, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {99.99999999999999, "100"},
        {123456.789, "123456.789"},
        {0.000123, "0.000123"},
        {1e-5, "0.00001"},
        {1e20, "100000000000000000000"},
        {-1e20, "-100000000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {1e15 + 0.25, "1000000000000000"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1e-20, "-0.00000000000000000001"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.value), c.text) << c.text;

    // Even the extremes stay in plain notation: the largest double is 15 digits and 294 zeros, 309
    // digits in all, and the smallest subnormal, about 4.94e-324, has 323 zeros after the point
    // before its first digit.
    const QString largest = Str(kMax);
    EXPECT_EQ(largest, "179769313486232" + QString(294, u'0'));
    const QString smallest = Str(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(smallest, "0." + QString(323, u'0') + "494065645841247");
}

// Hex writes upper-case digits with no leading zeros and no prefix.
TEST(Hex, UpperCaseWithoutPadding) {
    EXPECT_EQ(Hex(0), "0");
    EXPECT_EQ(Hex(5), "5");
    EXPECT_EQ(Hex(16), "10");
    EXPECT_EQ(Hex(255), "FF");
    EXPECT_EQ(Hex(0xABC), "ABC");
    EXPECT_EQ(Hex(0xFFFFFFFFu), "FFFFFFFF");
}

// CountFields must match the number of fields NthField gives: one more than the separators found,
// or none for empty text. Separators are found left to right without overlap, so "aaa" by "aa" is
// "" then "a". An empty separator leaves the text as a single field, and a tab does not match a
// space.
TEST(Fields, CountAndNthAgree) {
    struct Case {
        QString text;
        QString separator;
        QStringList fields;
    };
    const Case cases[] = {
        {"1 2 3", " ", {"1", "2", "3"}},
        {"1  2", " ", {"1", "", "2"}},
        {" 5", " ", {"", "5"}},
        {"1 2 ", " ", {"1", "2", ""}},
        {" ", " ", {"", ""}},
        {"7", " ", {"7"}},
        {"", " ", {}},
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a--b--c", "--", {"a", "b", "c"}},
        {"aaa", "aa", {"", "a"}},  // separators do not overlap
        {"aaaa", "aa", {"", "", ""}},
        {"abc", "", {"abc"}},
        {"1\t2", " ", {"1\t2"}},
    };
    for (const Case& c : cases) {
        const std::string label = '"' + c.text.toStdString() + "\" by \"" + c.separator.toStdString() + '"';
        ASSERT_EQ(CountFields(c.text, c.separator), c.fields.size()) << label;
        for (int n = 1; n <= c.fields.size(); ++n)
            EXPECT_EQ(NthField(c.text, c.separator, n), c.fields[n - 1]) << label << " field " << n;
        // Positions past the last field, zero and negative positions all give empty text.
        EXPECT_EQ(NthField(c.text, c.separator, c.fields.size() + 1), "") << label;
        EXPECT_EQ(NthField(c.text, c.separator, 0), "") << label;
        EXPECT_EQ(NthField(c.text, c.separator, -1), "") << label;
        // Fields takes a single character as its separator, so only the one-character cases are
        // run through it; with a limit it yields at most that many fields, and a limit of 0 yields
        // none.
        if (c.separator.size() == 1) {
            QStringList all;
            for (QStringView field : Fields(c.text, c.separator[0])) all.append(field.toString());
            EXPECT_EQ(all, c.fields) << label;
            // The first few alone, each up to its separator.
            for (qsizetype most : {0, 1, 2}) {
                QStringList first;
                for (QStringView field : Fields(c.text, c.separator[0], most)) first.append(field.toString());
                EXPECT_EQ(first, c.fields.first(std::min(most, c.fields.size())))
                    << label << " first " << most;
            }
        }
    }
}

// Only blanks such as space, tab, CR and LF are removed from the ends; inner runs and a leading
// no-break space stay.
TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
    struct Case {
        QString text;
        QString trimmed;
    };
    const Case cases[] = {
        {"  a b  ", "a b"},
        {"\t\r\na\n", "a"},
        {"a", "a"},
        {"", ""},
        {"   ", ""},
        {"a  b", "a  b"},
        {QStringLiteral("\u00A0a"), QStringLiteral("\u00A0a")},  // a no-break space is not a blank
    };
    for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.trimmed) << c.text.toStdString();
}

// The scan continues after each replacement and never rereads the text it put in, so four spaces
// become two and three spaces become two. An empty or absent pattern leaves the text as it is, and
// matching is case-sensitive.
TEST(ReplaceAll, LeftToRightWithoutRescanning) {
    struct Case {
        QString text, from, to, result;
    };
    const Case cases[] = {
        {"a  b", "  ", " ", "a b"},   {"a    b", "  ", " ", "a  b"},
        {"a   b", "  ", " ", "a  b"}, {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},      {"abc", "d", "x", "abc"},
        {"ABC", "b", "x", "ABC"},     {"", "a", "b", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result) << c.text.toStdString();
}

// The first match is reported, counted from 1; no match, an empty pattern or a pattern longer than
// the text gives 0, and case must match exactly.
TEST(InStr, PositionFromOneExactCase) {
    struct Case {
        QString text, find;
        int position;
    };
    const Case cases[] = {
        {"abc", "b", 2}, {"abcabc", "c", 3}, {"1 2", " ", 2},  {"abc", "B", 0},
        {"abc", "", 0},  {"", "a", 0},       {"ab", "abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(InStr(c.text, c.find), c.position) << c.text.toStdString();
}

// Positions are counted in bytes from 1, and the bytes must be adjacent: "FD00DF" does not contain
// FD followed by DF, so it gives 0.
TEST(InStrB, PositionFromOneOfBytes) {
    struct Case {
        const char* bytes;
        const char* find;
        qsizetype position;
    };
    const Case cases[] = {
        {"00FDDF01", "FDDF", 2}, {"FDDF", "FDDF", 1}, {"FD00DF", "FDDF", 0},
        {"0102", "", 0},         {"", "FD", 0},       {"4161", "61", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InStrB(QByteArray::fromHex(c.bytes), QByteArray::fromHex(c.find)), c.position) << c.bytes;
    }
}

// Floor rounds toward minus infinity, so -0.1 gives -1, while NaN and the infinities pass through
// unchanged.
TEST(Floor, LargestWholeNumberNotAbove) {
    EXPECT_EQ(Floor(-1.5), -2);
    EXPECT_EQ(Floor(90.5), 90);
    EXPECT_EQ(Floor(90.0), 90);
    EXPECT_EQ(Floor(-0.1), -1);
    EXPECT_EQ(Floor(0.9999), 0);
    EXPECT_TRUE(std::isnan(Floor(kNaN)));
    EXPECT_EQ(Floor(kInf), kInf);
    EXPECT_EQ(Floor(-kInf), -kInf);
}

// Bytes are returned as unsigned values, 0xFD rather than a negative char; index 0, negative
// indexes, indexes past the end and an empty array all give 0.
TEST(ByteAt, CountedFromOneZeroOutside) {
    const QByteArray bytes = QByteArray::fromHex("FDDF01");
    EXPECT_EQ(ByteAt(bytes, 1), 0xFD);
    EXPECT_EQ(ByteAt(bytes, 2), 0xDF);
    EXPECT_EQ(ByteAt(bytes, 3), 0x01);
    EXPECT_EQ(ByteAt(bytes, 4), 0);
    EXPECT_EQ(ByteAt(bytes, 0), 0);
    EXPECT_EQ(ByteAt(bytes, -1), 0);
    EXPECT_EQ(ByteAt(QByteArray(), 1), 0);
}

}  // namespace
