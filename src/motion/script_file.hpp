#pragma once

// Motion scripts on disk: UTF-8 text, read whole, and written so that a file is replaced whole or not at
// all. Failures come back as a message that names the file, ready to show the user.

#include <QString>
#include <optional>

#include "motion/save_failure.hpp"
#include "motion/script_bounds.hpp"

namespace motion {

struct ScriptRead {
    bool ok = false;
    // The whole file, without the byte order mark that may lead it.
    QString text;
    // The file began with a UTF-8 byte order mark, which a write of the same document puts back.
    bool byteOrderMark = false;
    // When not ok: "Could not open “name”: reason."
    QString error;
};

// Reads a script file. Refused, with nothing read: a missing file, a folder or anything else that is not a
// regular file, a file larger than kMaxScriptFileBytes, a file that is not valid UTF-8 (so that no byte of
// it is replaced and later written back changed), and one beyond the editor's bounds (BeyondBounds).
ScriptRead ReadScriptFile(const QString& path);

// Saves the text in UTF-8, led by a byte order mark when asked, and returns only once the bytes are on the
// disk. A file is replaced whole by a new one given its owner, group, mode, access control list and other
// extended attributes. Where it cannot be (the folder refuses the new file or the rename, any of those would
// not hold, the file has other hard links) it is written over in place and cut to the text's length: its old
// bytes are read whole first and put back should the write fail, and where they cannot be kept so, nothing
// is written; nor where the name has come to lead to another file since the save began. A symbolic link
// stays a link: its file takes the text, unless the link lies in a sticky folder that others may write and
// belongs to neither the saving user nor the folder's owner, which is refused as the system refuses it.
// Anything else that is not a regular file is refused unopened. nullopt when saved; otherwise why not, and
// the file, if there was one, is left as it was unless the failure says it may be damaged, or unless the
// folder alone failed to sync after the file was replaced.
[[nodiscard]] std::optional<SaveFailure> WriteScriptFile(const QString& path, const QString& text,
                                                         bool byteOrderMark = false);

// A write beyond the process's file size limit then fails with its reason, as on a full disk, instead of
// ending the program (SIGXFSZ) half-way through a file. Process-wide: main() calls it before anything is
// written.
void IgnoreFileSizeSignal();

// The name of the file alone, as documents show it.
QString ScriptFileName(const QString& path);

}  // namespace motion
