#pragma once

// The bounds of a motion script: how large, how many lines and how long a line the editor takes. A file
// beyond them is not opened, and no edit takes the editor's text beyond them, so that every script the
// program saves opens again.

#include <QString>
#include <QStringView>
#include <optional>

namespace motion {

// A script is a few hundred lines; a file this large is refused rather than loaded into the editor.
inline constexpr qint64 kMaxScriptFileBytes = 64 * 1024 * 1024;
// The editor holds no more text than a file takes, with room left for the byte order mark a document may
// be saved with. A paste of a large log would otherwise hold gigabytes once "Start" reads it.
inline constexpr qint64 kMaxScriptTextBytes = kMaxScriptFileBytes - 3;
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
    // The bytes of UTF-8 the text takes, each break between blocks one, as a line feed does in a file. A
    // line separator, or a no-break space, which a file of the editor's text has as a line feed or a
    // space, counts as itself: never fewer bytes than the file will have.
    qsizetype bytes = 0;
    bool operator==(const LineCount&) const = default;
};
LineCount CountLines(QStringView text);
// The count of two texts one after the other, each taken in by the editor on its own: a carriage return
// that ends the first and a line feed that begins the second are two breaks. (The halves of a character
// split between them count as more bytes than the character.)
LineCount Joined(const LineCount& before, const LineCount& after);
// Why the editor cannot take a text of that count, as "it has more than 100000 lines" (a file, a paste,
// an edit); nullopt when it is within kMaxScriptTextBytes, kMaxScriptLineLength and kMaxScriptLines.
std::optional<QString> BeyondBounds(const LineCount& count);

}  // namespace motion
