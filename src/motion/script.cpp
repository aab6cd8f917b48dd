#include "motion/script.hpp"

#include <algorithm>
#include <cmath>

#include "platform/text.hpp"

namespace motion {

namespace {

using platform::ToInt32;
using platform::Val;

constexpr qint32 kTorquePeriod = 10;

bool leftOut(QStringView field) { return field == u"x"; }

qsizetype indexOfAny(QStringView text, char16_t a, char16_t b) {
    const auto at = std::find_if(text.begin(), text.end(), [&](QChar c) { return c == a || c == b; });
    return at - text.begin();
}

}  // namespace

QString NormalizeLineEndings(const QString& text) {
    QString normal(text.size(), Qt::Uninitialized);
    QChar* out = normal.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        *out++ = IsLineBreak(c) ? QChar(kLineEnding) : c;
    }
    normal.truncate(out - normal.constData());
    return normal;
}

LineBreak LineBreakAt(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\u2029':  // paragraph separator
        case u'\uFDD0':  // beginning and end of a frame
        case u'\uFDD1':
            return LineBreak::NewBlock;
        case u'\u2028':  // line separator
            return LineBreak::InBlock;
        default:
            return LineBreak::None;
    }
}

ScriptLine CutLine(QStringView line) {
    ScriptLine cut;
    const qsizetype open = line.indexOf(u'(');
    if (open < 0) {
        cut.command = line;
        return cut;
    }
    cut.command = line.first(open);
    const QStringView rest = line.sliced(open + 1);
    // No reader looks past the last field of a command, so the split stops there, however many commas
    // follow.
    const QList<QStringView> fields =
        platform::Fields(rest.first(indexOfAny(rest, u'(', u')')), u',', kLineFields);
    std::copy(fields.begin(), fields.end(), cut.fields.begin());
    return cut;
}

PreviousAngles StartAngles() {
    PreviousAngles angles;
    angles.fill(0.0);
    return angles;
}

qint32 CalcPeriod(const ScriptLine& line, PreviousAngles& previous) {
    const qint32 moveTime = ToInt32(Val(line.fields[controller::kLongServos]));
    qint64 change = 0;
    for (int k = 0; k < controller::kLongServos; ++k) {
        std::optional<double> angle;
        if (!leftOut(line.fields[k])) angle = Val(line.fields[k]);
        // Both values are finite, but their difference may not be: ToInt32 holds it at the top.
        if (angle && previous[k])
            change = std::max<qint64>(change, ToInt32(std::fabs(*angle - *previous[k])));
        previous[k] = angle;
    }
    // 8/3 ms a degree is the fastest the servos follow; a shorter time gets that plus 1 ms.
    if (3 * static_cast<qint64>(moveTime) < 8 * change)
        return ToInt32(static_cast<double>(8 * change + 3) / 3.0);
    return moveTime;
}

QByteArray TorquePacket(const ScriptLine& line, quint8 mode) {
    controller::ServoSet servos;
    for (int k = 0; k < controller::kLongServos; ++k) servos[k] = !leftOut(line.fields[k]);
    return controller::LongTorquePacket(servos, mode);
}

QByteArray MovePacket(const ScriptLine& line, qint32 period) {
    controller::ServoAngles angles;
    for (int k = 0; k < controller::kLongServos; ++k) {
        if (!leftOut(line.fields[k])) angles[k] = ToInt32(Val(line.fields[k]));
    }
    return controller::LongMovePacket(angles, controller::GoalTime(period));
}

ParsedScript ParseScript(QStringView text) {
    ParsedScript script;
    PreviousAngles previous = StartAngles();
    // An empty text has no line; a text that ends with a line ending has an empty last one.
    if (text.isEmpty()) return script;
    qsizetype number = 0;
    for (const QStringView line : text.tokenize(QChar(kLineEnding))) {
        ++number;
        if (line.isEmpty()) continue;
        const ScriptLine cut = CutLine(line);
        QueueEntry entry{number, line.size(), cut.command.toString(), {}, kTorquePeriod};
        if (cut.command == u"TorqueON") {
            entry.packet = TorquePacket(cut, 1);
        } else if (cut.command == u"TorqueOFF") {
            entry.packet = TorquePacket(cut, 0);
        } else if (cut.command == u"Move") {
            entry.period = CalcPeriod(cut, previous);
            entry.packet = MovePacket(cut, entry.period);
        } else {
            script.badLine = number;
            break;
        }
        script.entries.append(std::move(entry));
    }
    return script;
}

}  // namespace motion
