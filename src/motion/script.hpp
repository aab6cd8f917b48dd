#pragma once

// Motion scripts: one command per line, TorqueON(...), TorqueOFF(...) or Move(...), each read into a queue
// entry with its long packet and the wait after it. Plain text in, plain data out: the motion editor does
// the rest.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "controller/packet.hpp"

namespace motion {

// Scripts are split into lines at a line feed; every other line break the editor knows is turned into it
// first, a carriage return followed by a line feed into one.
inline constexpr char16_t kLineEnding = u'\n';
QString NormalizeLineEndings(const QString& text);

// The characters at which the editor breaks a line, each given back as a line feed: line feed, carriage
// return, the paragraph separator and the two frame marks start a new block, which the editor lays out on
// its own; the line separator breaks the line inside its block.
enum class LineBreak { None, InBlock, NewBlock };
LineBreak LineBreakAt(QChar c);
inline bool IsLineBreak(QChar c) { return LineBreakAt(c) != LineBreak::None; }

// The fields a command reads: 1 to 24 for the servo IDs, 25 for the move time of a Move line.
inline constexpr int kLineFields = controller::kLongServos + 1;

// A line cut as the parser reads it, with no trimming anywhere. The command is the text before the first
// "(", or the whole line without one. The argument text runs from there to the next "(" or ")", or to the
// end; anything after is ignored. Its fields are separated by ","; fields[k - 1] is field k, and a field
// the line does not have is empty. The views point into the line's text.
struct ScriptLine {
    QStringView command;
    std::array<QStringView, kLineFields> fields;
};
ScriptLine CutLine(QStringView line);

// The previous Move line's fields 1 to 24 as the period rule compares them: nothing for an "x", else the
// field's value. Each parse starts from 0 degrees for every servo.
using PreviousAngles = std::array<std::optional<double>, controller::kLongServos>;
PreviousAngles StartAngles();

// The period in ms of a Move line: its move time (field 25), raised to at least 8/3 ms per degree of the
// largest change of a servo against the previous Move line (a servo that is "x" in either line does not
// count). `previous` then holds this line's fields. Products are taken in 64 bits and the result is held
// within the 32-bit range.
qint32 CalcPeriod(const ScriptLine& line, PreviousAngles& previous);

// The long packets of a line, under construction: every servo whose field is not "x" exactly is included.
QByteArray TorquePacket(const ScriptLine& line, quint8 mode);
// The goal time is the period's.
QByteArray MovePacket(const ScriptLine& line, qint32 period);

struct QueueEntry {
    qsizetype line = 0;    // counted from 1, empty lines included
    qsizetype length = 0;  // in characters, without the line ending
    QString command;
    QByteArray packet;  // under construction
    qint32 period = 0;  // ms to wait after the packet has been sent
};

struct ParsedScript {
    // The lines with a command, in text order. When a bad line stopped the parse, the lines before it.
    QList<QueueEntry> entries;
    // The first line whose command is none of "TorqueON", "TorqueOFF" and "Move" (exact comparison): it has
    // no packet or period and so is not queued, and nothing after it is read.
    std::optional<qsizetype> badLine;
};
// The text is split at kLineEnding as it stands: normalise it first. Takes time linear in its length.
ParsedScript ParseScript(QStringView text);

}  // namespace motion
