#pragma once

// Text and number functions that packet building and decoding rely on. Each has one behaviour for every
// input, including malformed text and out-of-range values, so no caller meets undefined behaviour.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace platform {

// The number the text begins with. Leading blanks are skipped; an optional sign, digits, a decimal point
// and an exponent are read; "&h" (or "&H") reads hexadecimal digits instead. Whatever follows the number
// is ignored. No leading number, or "&h" without a hexadecimal digit, gives 0. The result is always finite:
// a number too large for a double is clamped to the largest finite value of its sign.
double Val(QStringView text);

// Double to signed 32-bit integer: the fraction is cut toward zero, values beyond the range saturate at
// its ends, NaN gives 0.
qint32 ToInt32(double value);

// The low 8 bits of an integer, two's complement for negatives.
quint8 LowByte(qint64 value);

// Decimal text of an integer: digits, "-" before negatives, no blank, plus sign or leading zero.
QString Str(qint64 value);
inline QString Str(int value) { return Str(static_cast<qint64>(value)); }
// Plain decimal text of a floating value: no exponent, no trailing zeros, no decimal point for whole
// values (90.0 gives "90", -1.5 gives "-1.5", 7.45 gives "7.45"); at most 15 significant digits.
QString Str(double value);

// Upper-case hexadecimal digits without prefix or leading zeros (0 gives "0").
QString Hex(quint32 value);

// Fields between separators, numbered from 1. A non-empty text with k separators has k + 1 fields,
// empty ones included; an empty text has no field. An empty separator leaves the text as one field.
int CountFields(QStringView text, QStringView separator);
// Field n of the text; empty for n below 1 or past the last field.
QString NthField(QStringView text, QStringView separator, int n);
// Every field of the text at a one-character separator, in one pass, counted as CountFields counts them:
// an empty text has none. The views point into `text`. With `most` at 0 or above, only the first `most`
// fields, each up to its separator; the rest of the text is not looked at.
QList<QStringView> Fields(QStringView text, QChar separator, qsizetype most = -1);

// Leading and trailing white space (blank, tab, carriage return, line feed) removed.
QString Trim(QStringView text);
// Every occurrence of `from` replaced by `to`, left to right; an empty `from` changes nothing.
QString ReplaceAll(const QString& text, QStringView from, QStringView to);
// Position, counted from 1, of the first occurrence of `find` (exact comparison); 0 when absent or
// when `find` is empty.
int InStr(QStringView text, QStringView find);
qsizetype InStrB(const QByteArray& bytes, const QByteArray& find);

// The largest whole number not above the value; NaN and infinities come back unchanged.
double Floor(double value);

// The byte at a position counted from 1; 0 for a position before the first or past the last byte.
quint8 ByteAt(const QByteArray& bytes, qsizetype position);

}  // namespace platform
