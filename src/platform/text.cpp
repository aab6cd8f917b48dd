/*
 * Number parsing and formatting and text splitting, written so malformed text, overflow and
 * out-of-range positions each have one defined result. Parsing walks the UTF-16 text by hand and
 * passes only ASCII characters to the conversion. Positions are counted from 1, with 0 meaning
 * absent.
 */
#include "platform/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace platform {

namespace {

// Only these four count as blank; any other white space stops the skipping in Val and the trimming
// in Trim.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// NaN becomes 0 and an infinity the largest finite double of its sign.
double clampFinite(double value) {
    if (std::isnan(value)) return 0.0;
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return value;
}

}  // namespace

double Val(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i])) ++i;

    // Both prefix characters are needed: a lone "&" falls to the decimal path and gives 0; "&HFF"
    // gives 255.
    if (i + 1 < n && text[i] == u'&' && (text[i + 1] == u'h' || text[i + 1] == u'H')) {
        // Hexadecimal: accumulate in a double so any number of digits stays defined.
        double value = 0.0;
        for (i += 2; i < n; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) break;
            // Past 2^53 the value rounds, and after enough digits it reaches infinity, which
            // clampFinite turns into the largest double.
            value = value * 16.0 + d;
        }
        return clampFinite(value);
    }

    // Decimal: collect the longest prefix of the form [sign] digits [. digits] [e [sign] digits] in ASCII
    // and convert it with from_chars: correctly rounded, and deaf to the C locale, which Qt sets from the
    // environment (under a decimal-comma locale strtod would stop at the point).
    std::string number;
    // Only a minus is copied, and only one sign is skipped: "+-5" stops the scan with no digit and
    // gives 0.
    if (i < n && text[i] == u'-') number += '-';
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool anyDigit = false;
    bool fraction = false;
    qint64 integerDigits = 0;  // from the first non-zero one
    qint64 fractionZeros = 0;  // before the first non-zero digit, when the integer part is zero
    bool nonZero = false;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'.' && !fraction) {
            fraction = true;
        } else if (u >= u'0' && u <= u'9') {
            anyDigit = true;
            nonZero = nonZero || u != u'0';
            // For "00123.4" integerDigits is 3; for "0.0012" it stays 0 and fractionZeros is 2,
            // the zeros before the 1.
            if (!fraction && nonZero) ++integerDigits;
            if (fraction && !nonZero) ++fractionZeros;
        } else {
            break;
        }
        number += static_cast<char>(u);
    }
    if (!anyDigit) return 0.0;
    // Decimal exponent of the leading digit: tells an overflow from an underflow.
    qint64 magnitude = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);
    // An "e" without exponent digits ("2e", "2e+") is left out of the number, which then reads as
    // 2.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponentText = "e";
        bool negative = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            negative = text[j] == u'-';
            exponentText += static_cast<char>(text[j++].unicode());
        }
        qint64 exponent = 0;
        bool expDigit = false;
        while (j < n && text[j].unicode() >= u'0' && text[j].unicode() <= u'9') {
            exponentText += static_cast<char>(text[j].unicode());
            // The cap keeps exponent * 10 from overflowing however many digits follow; an exponent
            // that large is out of range either way, and the full digits still go to from_chars.
            exponent = std::min<qint64>(exponent * 10 + (text[j++].unicode() - u'0'), 1'000'000'000);
            expDigit = true;
        }
        if (expDigit) {
            number += exponentText;
            magnitude += negative ? -exponent : exponent;
        }
    }
    double value = 0.0;
    // On out_of_range the sign of the magnitude decides: "1e-400" gives 0, "-1e-400" gives -0.0,
    // "1e400" gives the largest double. number holds a digit here, so front() exists.
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec ==
        std::errc::result_out_of_range) {
        const bool negative = number.front() == '-';
        if (magnitude < 0) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return clampFinite(value);
}

qint32 ToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Saturating before the cast keeps it defined: 2147483647.5 gives the maximum, -2147483648.9
    // the minimum.
    if (value >= 2147483647.0) return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0) return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);  // in range: cuts the fraction toward zero
}

quint8 LowByte(qint64 value) { return static_cast<quint8>(static_cast<quint64>(value) & 0xFFu); }

QString Str(qint64 value) { return QString::number(value); }

QString Str(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0) return QStringLiteral("0");  // also -0.0
    // Round to 15 significant digits in scientific form ("-1.23456789012346e+17"), then write those digits
    // out with the point where the exponent puts it.
    const QString scientific = QString::number(value, 'e', 14);
    const qsizetype e = scientific.indexOf(u'e');
    // For 0.05 the exponent is -2, so point is -1 and the text is "0.", one zero, then "5".
    const qsizetype point = scientific.sliced(e + 1).toInt() + 1;  // digits before the decimal point
    const bool negative = value < 0;
    QString digits = scientific.first(e).sliced(negative ? 1 : 0);
    digits.remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    QString text;
    if (point <= 0) {
        text = QStringLiteral("0.") + QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        text = digits + QString(point - digits.size(), u'0');
    } else {
        text = digits.first(point) + u'.' + digits.sliced(point);
    }
    return negative ? u'-' + text : text;
}

QString Hex(quint32 value) { return QString::number(value, 16).toUpper(); }

int CountFields(QStringView text, QStringView separator) {
    if (text.isEmpty()) return 0;
    if (separator.isEmpty()) return 1;
    // Separators do not overlap, as in NthField: "aaa" split by "aa" has two fields.
    qsizetype count = 1;
    // Each search resumes after the whole separator, and the count stops at the int maximum so the
    // result fits.
    for (qsizetype at = text.indexOf(separator); at >= 0;
         at = text.indexOf(separator, at + separator.size())) {
        if (++count == std::numeric_limits<int>::max()) break;
    }
    return static_cast<int>(count);
}

QString NthField(QStringView text, QStringView separator, int n) {
    if (n < 1 || text.isEmpty()) return QString();
    if (separator.isEmpty()) return n == 1 ? text.toString() : QString();
    qsizetype start = 0;
    // Skips n - 1 separators; running out means field n does not exist. For "a,b" and n = 2, start
    // lands on "b" and mid takes the rest.
    for (int field = 1; field < n; ++field) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0) return QString();
        start = next + separator.size();
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start).toString();
}

QList<QStringView> Fields(QStringView text, QChar separator, qsizetype most) {
    if (text.isEmpty()) return {};
    // split keeps empty parts, so ",a," gives three fields, as CountFields counts them.
    if (most < 0) return text.split(separator);
    QList<QStringView> fields;
    // most at 0 gives no field; Fields("a,b,c", ',', 2) stops after "a" and "b" without searching
    // further.
    for (qsizetype start = 0; fields.size() < most;) {
        const qsizetype end = text.indexOf(separator, start);
        fields.append(text.sliced(start, (end < 0 ? text.size() : end) - start));
        if (end < 0) break;
        start = end + 1;
    }
    return fields;
}

QString Trim(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin).toString();
}

QString ReplaceAll(const QString& text, QStringView from, QStringView to) {
    if (from.isEmpty()) return text;
    QString result = text;
    result.replace(from.toString(), to.toString(), Qt::CaseSensitive);
    return result;
}

int InStr(QStringView text, QStringView find) {
    // An index beyond the int range saturates at the int maximum; InStrB below returns qsizetype
    // and needs no clamp.
    if (find.isEmpty()) return 0;
    const qsizetype at = text.indexOf(find, 0, Qt::CaseSensitive);
    return at < 0 ? 0 : static_cast<int>(std::min<qsizetype>(at + 1, std::numeric_limits<int>::max()));
}

qsizetype InStrB(const QByteArray& bytes, const QByteArray& find) {
    if (find.isEmpty()) return 0;
    const qsizetype at = bytes.indexOf(find);
    return at < 0 ? 0 : at + 1;
}

double Floor(double value) { return std::floor(value); }

quint8 ByteAt(const QByteArray& bytes, qsizetype position) {
    if (position < 1 || position > bytes.size()) return 0;
    return static_cast<quint8>(bytes[position - 1]);
}

}  // namespace platform
