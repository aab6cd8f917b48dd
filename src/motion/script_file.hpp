#pragma once

// Motion scripts on disk: UTF-8 text, read whole, and written so that a file is replaced whole or not at
// all. Failures come back as a message that names the file, ready to show the user.

#include <QString>
#include <optional>

namespace motion {

// A script is a few hundred lines; anything this large is refused rather than loaded into the editor.
inline constexpr qint64 kMaxScriptFileBytes = 64 * 1024 * 1024;
// A script line is a command of a few hundred characters at most. The editor lays a line out whole, in a
// time that grows with the square of its length where it has no space to wrap at: a file of one line of
// megabytes would freeze the window, so a longer line is refused.
inline constexpr qsizetype kMaxScriptLineLength = 10000;

struct ScriptRead {
    bool ok = false;
    // The whole file (a leading byte order mark kept, so that writing the text back restores it).
    QString text;
    // When not ok: "Could not open “name”: reason."
    QString error;
};

// Reads a script file. Refused, with nothing read: a missing file, a folder or anything else that is not a
// regular file, a file larger than kMaxScriptFileBytes, a file that is not valid UTF-8 (so that no byte of
// it is replaced and later written back changed), and one with a line (up to a CR or LF) longer than
// kMaxScriptLineLength characters.
ScriptRead ReadScriptFile(const QString& path);

// Replaces the file with the text in UTF-8. nullopt when written; otherwise "Could not save “name”: reason."
// and the file, if there was one, is left as it was.
[[nodiscard]] std::optional<QString> WriteScriptFile(const QString& path, const QString& text);

// The name of the file alone, as documents show it.
QString ScriptFileName(const QString& path);

}  // namespace motion
