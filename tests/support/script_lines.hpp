#pragma once

// Script lines as tests write them.

#include <QString>
#include <QStringList>

namespace testsupport {

// "name(" with the given fields, "x" for the rest of the 24 servos, the move time when given, and ")".
inline QString CommandLine(const char* name, const QStringList& fields, const char* time = nullptr) {
    QStringList all = fields;
    while (all.size() < 24) all.append("x");
    if (time) all.append(time);
    return QString::fromUtf8(name) + u'(' + all.join(u',') + u')';
}

}  // namespace testsupport
