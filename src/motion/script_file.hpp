#pragma once

// Motion scripts on disk: UTF-8 text, read whole, and written so that a file is replaced whole or not at
// all. Failures come back as a message that names the file, ready to show the user.

#include <QString>
#include <QStringView>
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

// A text's lines as the editor breaks them (motion::LineBreakAt). What it lays out as one piece is a block:
// a line separator joins two lines in one, which is what `longest` measures.
struct LineCount {
    qsizetype lines = 1;
    qsizetype blocks = 1;
    qsizetype longest = 0;
    // The lengths of the first and the last block, which a text joined before or after lengthens.
    qsizetype first = 0;
    qsizetype last = 0;
    bool operator==(const LineCount&) const = default;
};
LineCount CountLines(QStringView text);
// The count of two texts one after the other, each taken in by the editor on its own: a carriage return
// that ends the first and a line feed that begins the second are two breaks.
LineCount Joined(const LineCount& before, const LineCount& after);
// Why the editor cannot take a text of that count, as "it has more than 100000 lines" (a file, a paste);
// nullopt when it is within kMaxScriptLineLength and kMaxScriptLines.
std::optional<QString> BeyondBounds(const LineCount& count);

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

// Why a save did not happen, ready to show the user.
struct SaveFailure {
    // "Could not save “name”: reason." with the system's reason ("File too large", "No space left on
    // device") where it gave one.
    QString message;
    // The file may now hold less than it did: it was written in place, and its old bytes did not all go
    // back. The message then says so.
    bool fileDamaged = false;
    bool operator==(const SaveFailure&) const = default;
};

// Saves the text in UTF-8, led by a byte order mark when asked, and returns only once the bytes are on the
// disk. A file is replaced whole by a new one given its owner, group and mode. Where it cannot be (the folder
// refuses the new file or the rename, the owner, group or mode would not hold, the file has other hard links)
// it is written over in place: its old bytes are read whole first and put back should the write fail, and
// where they cannot be kept so, nothing is written. A symbolic link stays a link: its file takes the text.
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
