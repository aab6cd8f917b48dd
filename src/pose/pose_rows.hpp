#pragma once

// The pose panel's rows as data: their angles and ticks for the long packets, the script lines the motion
// editor takes from them, and the pose it reads back from a Move line. Plain text in, plain data out.

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "controller/packet.hpp"

namespace pose {

// A row's slider runs from 0 to twice this; its angle in degrees is the slider value minus this.
inline constexpr qint32 kSliderCentre = 150;

// A row of the pose panel, for servo ID row + 1: its tick and its slider value.
struct PoseRow {
    bool ticked = false;
    qint32 value = kSliderCentre;
};
using PoseRows = std::array<PoseRow, controller::kLongServos>;

// The angles of the ticked rows, and the ticked rows, as the long packets take them.
controller::ServoAngles RowAngles(const PoseRows& rows);
controller::ServoSet TickedRows(const PoseRows& rows);

// "TorqueON(" with "1" for a ticked row, or "TorqueOFF(" with "0", "x" for the others, ")" and a line
// feed: 24 fields.
QString TorqueLine(const PoseRows& rows, bool on);
// "Move(" with the angle of each ticked row and "x" for the others, then the move time as typed, ")" and a
// line feed: 25 fields while the move time holds no "," or ")".
QString PoseLine(const PoseRows& rows, const QString& moveTime);

// What "Pose (apply)" does to rows 0 to 23: tick the row and set its slider to the value, or (nothing)
// untick it and leave its slider alone. The value is not bounded here; the slider holds it in its range.
using PoseApply = std::array<std::optional<qint32>, controller::kLongServos>;
// From a selected text, the first "Move(" line: its arguments up to the next "Move(" and the first ")".
// With fewer than 25 fields, or no "Move(", there is nothing to apply. Fields 1 to 24 go to the rows; field
// 25, the move time, and any field after it are ignored.
std::optional<PoseApply> ReadPoseLine(QStringView selection);

}  // namespace pose
