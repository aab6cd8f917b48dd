// Parses motion scripts of 1 000, 10 000 and 100 000 lines and prints the time per line, which stays
// about the same when the parse is linear in the script's length.
// Run by hand: build/test/bench/script_bench [rounds]

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "motion/script.hpp"
#include "pose/pose_rows.hpp"

namespace {

// Torque lines and poses of all 24 servos by turns, as the pose panel writes them.
QString script(int lineCount) {
    pose::PoseRows rows;
    QString text;
    for (int i = 0; i < lineCount; ++i) {
        for (int k = 0; k < 24; ++k) rows[k] = {(i + k) % 5 != 0, (i * 7 + k * 13) % 301};
        text += i % 4 == 0 ? pose::TorqueLine(rows, i % 8 == 0) : pose::PoseLine(rows, "300");
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("%8s %12s %12s\n", "lines", "best ms", "us per line");
    for (int lineCount : {1000, 10000, 100000}) {
        const QString text = script(lineCount);
        qint64 best = -1;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            const motion::ParsedScript parsed = motion::ParseScript(text);
            const qint64 elapsed = clock.nsecsElapsed();
            if (parsed.entries.size() != lineCount || parsed.badLine) {
                std::fprintf(stderr, "%d lines: %lld queued\n", lineCount,
                             static_cast<long long>(parsed.entries.size()));
                return 1;
            }
            if (best < 0 || elapsed < best) best = elapsed;
        }
        std::printf("%8d %12.2f %12.3f\n", lineCount, best / 1e6, best / 1e3 / lineCount);
    }
    return 0;
}
