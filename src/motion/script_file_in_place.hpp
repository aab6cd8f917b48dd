#pragma once

// The steps of a save that tests reach directly, for WriteScriptFile and for those tests: what they guard
// against (a name or a folder swapped for another file or a link, a file that grows while it is written,
// another file put under a temporary file's name) happens between two system calls, where no test can reach
// through WriteScriptFile.

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "motion/save_failure.hpp"

namespace motion {

// Saves `bytes` to the file `name` in the open folder `folder`, both as the save resolved them, `old` the
// status the file had then, null where there was none yet: replaced by a new file, or written in place
// (WriteInPlace) where it cannot be. Every step works from the folder held open, so that no link put in
// place of a folder on the way since can lead the save to another; and refused, with nothing written, where
// the name has come to lead to a file other than `old`'s.
[[nodiscard]] std::optional<SaveFailure> SaveFound(const QString& path, int folder, const QByteArray& name,
                                                   const struct stat* old, const QByteArray& bytes);

// Writes over the file `name` in the open folder `folder`, which must be the file `expected` is the status
// of: opened without following a link, and refused, with nothing written, where the name now leads
// elsewhere. Its old bytes are read whole first, to put back should the write fail; where they cannot be,
// nothing is written. `path` is the name the user gave, for the message.
[[nodiscard]] std::optional<SaveFailure> WriteInPlace(const QString& path, int folder, const QByteArray& name,
                                                      const struct stat& expected, const QByteArray& bytes);

// Writes `bytes` over the open file `fd` from its start and cuts it to their length, whatever its length
// is by then, then syncs it. On failure `old`, the copy of its bytes taken before, goes back over what was
// written. `fd` stays open.
[[nodiscard]] std::optional<SaveFailure> WriteOver(const QString& path, int fd, const QByteArray& old,
                                                   const QByteArray& bytes);

// Who made a file.
struct Owner {
    uid_t user;
    gid_t group;
};

// Removes the temporary file `fd`, named `name` in the open folder `folder`. Where it was given to another
// owner, it goes back to `creator` first, through its descriptor: in a sticky folder that owner may since
// have put any file under its name, a link to a third user's file too, and only a file's owner may remove it
// there (root too without CAP_FOWNER). `fd` stays open.
void RemoveTemporary(int folder, const QByteArray& name, int fd, const std::optional<Owner>& creator);

}  // namespace motion
