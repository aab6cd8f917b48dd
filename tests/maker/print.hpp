/*
 * Gives googletest readable failure messages: a QString prints in quotes, a CommandFields as its
 * five named fields, and a ConvertedNumber as its three texts from widest to narrowest.
 */
#pragma once

// Readable failure messages for the maker's texts and field sets.

#include <QString>
#include <ostream>

#include "maker/command_table.hpp"
#include "maker/converter.hpp"

// Global, beside QString, so googletest's argument-type lookup of PrintTo finds it; the text goes
// out through toStdString.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace maker {

inline void PrintTo(const CommandFields& f, std::ostream* out) {
    *out << "{Flag " << f.flag.toStdString() << ", Address " << f.address.toStdString() << ", Length "
         << f.length.toStdString() << ", Count " << f.count.toStdString() << ", Data \""
         << f.data.toStdString() << "\"}";
}

inline void PrintTo(const ConvertedNumber& n, std::ostream* out) {
    *out << "{\"" << n.sint32.toStdString() << "\", \"" << n.sint16.toStdString() << "\", \""
         << n.sint8.toStdString() << "\"}";
}

}  // namespace maker
