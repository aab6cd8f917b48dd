/*
 * Turns the pose panel's rows into the angle and tick sets the long packets take. It also writes
 * them as TorqueON/TorqueOFF and Move script lines, and parses a Move line back into slider
 * values. PoseLine builds on RowAngles, so a line carries the same angles a packet would.
 * ReadPoseLine undoes the offset by adding kSliderCentre back. No state is kept between calls.
 */
#include "pose/pose_rows.hpp"

#include <algorithm>
#include <limits>

#include "platform/text.hpp"

namespace pose {

namespace {

using platform::ToInt32;
using platform::Val;

// The field of a servo a line leaves alone.
constexpr QStringView kLeftOut = u"x";
// A Move line's fields: one per servo, then the move time.
constexpr qsizetype kPoseLineFields = controller::kLongServos + 1;

// Clamps to the qint32 range, so subtracting 150 from a slider value near the bottom of qint32
// cannot wrap.
qint32 saturated(qint64 value) {
    return static_cast<qint32>(
        std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

}  // namespace

controller::ServoAngles RowAngles(const PoseRows& rows) {
    controller::ServoAngles angles;
    for (int i = 0; i < controller::kLongServos; ++i) {
        // Slider 200 gives angle 50 and slider 0 gives -150; an unticked row gets no angle.
        if (rows[i].ticked) angles[i] = saturated(static_cast<qint64>(rows[i].value) - kSliderCentre);
    }
    return angles;
}

controller::ServoSet TickedRows(const PoseRows& rows) {
    controller::ServoSet ticked;
    for (int i = 0; i < controller::kLongServos; ++i) ticked[i] = rows[i].ticked;
    return ticked;
}

QString TorqueLine(const PoseRows& rows, bool on) {
    QString line = on ? QStringLiteral("TorqueON(") : QStringLiteral("TorqueOFF(");
    for (int i = 0; i < controller::kLongServos; ++i) {
        if (i > 0) line += u',';
        line += rows[i].ticked ? (on ? u'1' : u'0') : u'x';
    }
    return line + u')' + u'\n';
}

QString PoseLine(const PoseRows& rows, const QString& moveTime) {
    QString line = QStringLiteral("Move(");
    const controller::ServoAngles angles = RowAngles(rows);
    for (const std::optional<qint32>& angle : angles) {
        line += angle ? platform::Str(*angle) : kLeftOut.toString();
        line += u',';
    }
    return line + moveTime + u')' + u'\n';
}

std::optional<PoseApply> ReadPoseLine(QStringView selection) {
    static constexpr QStringView kMove = u"Move(";
    // The arguments are cut first at a second "Move(" and then at the first ")"; with neither,
    // they run to the end of the selection.
    const qsizetype at = selection.indexOf(kMove);
    if (at < 0) return std::nullopt;
    QStringView args = selection.sliced(at + kMove.size());
    const qsizetype next = args.indexOf(kMove);
    if (next >= 0) args = args.first(next);
    const qsizetype close = args.indexOf(u')');
    if (close >= 0) args = args.first(close);

    const QList<QStringView> fields = platform::Fields(args, u',', kPoseLineFields);
    if (fields.size() < kPoseLineFields) return std::nullopt;
    PoseApply rows;
    for (int i = 0; i < controller::kLongServos; ++i) {
        // An "x" field leaves the row empty; any other field gets the centre added back, so "-20"
        // becomes slider value 130.
        if (fields[i] != kLeftOut) rows[i] = ToInt32(Val(fields[i]) + kSliderCentre);
    }
    return rows;
}

}  // namespace pose
