#pragma once

// Received buffers of the port's full size that make the reply scan work hardest, for its test and its
// benchmark.

#include <QByteArray>
#include <QList>

namespace testsupport {

struct WorstBuffer {
    const char* name;
    QByteArray bytes;
    qsizetype replies;  // how many replies one scan takes from it; -1 where it is not worked out
};

QList<WorstBuffer> WorstReceivedBuffers();

}  // namespace testsupport
