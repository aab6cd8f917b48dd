// Reading long pasted texts: the servo ID box's list and the free packet, at two sizes, so that a reading
// that is not linear in the text shows as a time that grows faster than the size.

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

#include "controller/packet.hpp"

namespace {

template <class F>
double millisecondsOf(F work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main() {
    for (int fields : {100000, 400000}) {
        const QString ids = QStringLiteral("12 ").repeated(fields);
        const QString packet = QStringLiteral("FA AF 01") + QStringLiteral(" 05").repeated(fields);
        const QString gap = QStringLiteral("FA") + QString(fields * 3, u' ') + QStringLiteral("AF");
        std::printf("%7d fields: ID list %7.2f ms, free packet %7.2f ms, blank run %7.2f ms\n", fields,
                    millisecondsOf([&] { controller::ParseServoIds(ids); }),
                    millisecondsOf([&] { controller::FreePacket(packet, 9); }),
                    millisecondsOf([&] { controller::FreePacket(gap, 9); }));
    }
    return 0;
}
