#pragma once

// The Packet Maker's command table: ready-made servo commands that fill the packet fields, expanded
// into one long packet when several IDs are given.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace maker {

inline constexpr int kCommandRowCount = 63;

// Row text "label,Flag,Address,Length,Count,Data" (hex without prefix, Data bytes separated by spaces),
// or "-" for a separator; empty for a row outside the table. The whole row is the popup row's tag.
QString CommandRowText(int row);
// What the popup shows for a row: its first comma field ("-" for a separator).
QString CommandLabel(int row);
// Separators only group the rows; they cannot be chosen.
bool IsCommandSeparator(int row);

// The packet fields a command sets; the ID field is never touched.
struct CommandFields {
    QString flag;
    QString address;
    QString length;
    QString count;
    QString data;
    bool operator==(const CommandFields&) const = default;
};

// The fields that command `row` gives for the IDs in `idText`; nothing for a separator or a row outside
// the table, so that no field changes. With two or more IDs a command that writes data becomes one long
// packet: one block per ID (the ID followed by the row's data), Length one more than the row's, Count the
// number of IDs. Everything is computed from the row itself, so applying a row again, after the IDs were
// edited or not, never builds on the previous result.
std::optional<CommandFields> UpdateCmd(int row, QStringView idText);

// The units help beside the converter: twelve lines, the two columns of a line separated by a tab. The
// window shows the first four and keeps all of them as its help tag.
QStringList UnitsHelpLines();

}  // namespace maker
