#pragma once

// What the fuzz targets share: an invariant that stops the run when broken, and the input read as text
// in either encoding that a paste may bring.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzsupport {

inline void check(bool condition) {
    if (!condition) std::abort();
}

template <typename Exercise>
void forEachDecoding(const std::uint8_t* data, std::size_t size, Exercise&& exercise) {
    const auto* chars = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    exercise(QString::fromUtf8(chars, length));
    exercise(QString::fromLatin1(chars, length));
}

}  // namespace fuzzsupport
