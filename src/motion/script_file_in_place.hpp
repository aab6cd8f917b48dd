#pragma once

// The steps of a save that writes a file in place, for WriteScriptFile and for the tests that reach them
// directly: what they guard against (a name swapped for another file, a file that grows while it is
// written) happens between two system calls, where no test can reach through WriteScriptFile.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "motion/save_failure.hpp"

namespace motion {

// Writes over the file at `target`, which must be the file `expected` is the status of: opened without
// following a link, and refused, with nothing written, where the name now leads elsewhere. Its old bytes
// are read whole first, to put back should the write fail; where they cannot be, nothing is written.
// `path` is the name the user gave, for the message.
[[nodiscard]] std::optional<SaveFailure> WriteInPlace(const QString& path, const QByteArray& target,
                                                      const struct stat& expected, const QByteArray& bytes);

// Writes `bytes` over the open file `fd` from its start and cuts it to their length, whatever its length
// is by then, then syncs it. On failure `old`, the copy of its bytes taken before, goes back over what was
// written. `fd` stays open.
[[nodiscard]] std::optional<SaveFailure> WriteOver(const QString& path, int fd, const QByteArray& old,
                                                   const QByteArray& bytes);

}  // namespace motion
