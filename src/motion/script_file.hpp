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
// The editor takes microseconds for each line it is given (16 MB of line feeds held it for most of a
// minute). bench/editor_bench: this many lines of a script show in 0.2 s, and a file of them opens in
// 0.4 s, or 0.5 s with lines of 600 characters, on a desktop of today; a slower one stays within a second.
inline constexpr qsizetype kMaxScriptLines = 100000;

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
// it is replaced and later written back changed), one with a line (up to a CR or LF) longer than
// kMaxScriptLineLength characters, and one of more than kMaxScriptLines lines (a line or paragraph
// separator, which "Start" makes a line of its own, counted as a line break).
ScriptRead ReadScriptFile(const QString& path);

// Replaces the file with the text in UTF-8, led by a byte order mark when asked. nullopt when written;
// otherwise "Could not save “name”: reason." and the file, if there was one, is left as it was. Where the
// folder refuses the temporary file that a whole replacement needs, the file is written in place, and
// its old bytes are put back should that write fail.
[[nodiscard]] std::optional<QString> WriteScriptFile(const QString& path, const QString& text,
                                                     bool byteOrderMark = false);

// The name of the file alone, as documents show it.
QString ScriptFileName(const QString& path);

}  // namespace motion
