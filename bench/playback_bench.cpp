// Measures the motion editor's playback over a pseudo-terminal against the virtual servo bus:
//  1. a 200-line script: how far each packet's arrival on the bus lies from its scheduled time, the
//     previous packet's arrival plus the previous line's period (the bus stamps arrivals in whole ms), and
//     what that is made of: the step's own time and how late Timer2 wakes up;
//  2. "Start" on a 10 000-line script: normalising, writing back, parsing and queuing.
// Run by hand: build/test/bench/playback_bench [lines]

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "motion/window9.hpp"
#include "platform/text.hpp"
#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"

namespace {

template <class T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every tenth line switches torque on for all 24 servos (10 ms); the others move all 24 by 3 degrees, back
// and forth, in 20 to 35 ms, which the minimum-period rule leaves as written.
QString playbackScript(int lines) {
    QStringList script;
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 0) {
            script.append("TorqueON(" + QStringList(24, "1").join(',') + ")");
        } else {
            const QString angle = i % 2 ? "3" : "0";
            script.append("Move(" + QStringList(24, angle).join(',') + "," + platform::Str(20 + 5 * (i % 4)) +
                          ")");
        }
    }
    return script.join('\n');
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int lines = argc > 1 ? std::max(3, atoi(argv[1])) : 200;

    // Made first and dropped last: no port of the program outlives its far end.
    testsupport::VirtualServoBus bus;
    const testsupport::TestApp test = testsupport::NewTestApp();
    for (int id = 1; id <= 24; ++id) bus.AddServo(static_cast<quint8>(id));
    if (!testsupport::ConnectToBus(*test.catalog, bus)) {
        std::fprintf(stderr, "could not connect to the virtual bus\n");
        return 1;
    }

    // 1. Playback timing.
    Window9* editor = Window9::ImplicitInstance();
    editor->mEF->setPlainText(playbackScript(lines));
    bus.ClearLog();
    editor->StartPB_Action();
    std::vector<qint32> periods;
    for (const motion::QueueEntry& entry : editor->mQueue) periods.push_back(entry.period);
    if (periods.size() != static_cast<size_t>(lines)) {
        std::fprintf(stderr, "queued %zu of %d lines\n", periods.size(), lines);
        return 1;
    }
    // Timer2's action, timed around the window's own handler.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> stepEnds;
    std::vector<double> stepMs;
    QObject::disconnect(editor->Timer2, &QTimer::timeout, editor, &Window9::Timer2_Action);
    QObject::connect(editor->Timer2, &QTimer::timeout, [&] {
        const qint64 begin = clock.nsecsElapsed();
        editor->Timer2_Action();
        stepEnds.push_back(clock.nsecsElapsed());
        stepMs.push_back((stepEnds.back() - begin) / 1e6);
    });
    qint64 planned = 1300;
    for (size_t i = 0; i + 1 < periods.size(); ++i) planned += periods[i];
    const bool done =
        testsupport::WaitFor([&] { return bus.Log().size() >= lines && !editor->Timer2->isActive(); },
                             static_cast<int>(planned) + 10000);
    const QList<testsupport::VirtualServoBus::Packet> log = bus.Log();
    if (!done || log.size() != lines) {
        std::fprintf(stderr, "%lld of %d packets arrived\n", static_cast<long long>(log.size()), lines);
        return 1;
    }
    std::vector<qint64> late;
    std::vector<qint64> off;
    for (int i = 1; i < lines; ++i) {
        const qint64 deviation = log[i].msecs - (log[i - 1].msecs + periods[i - 1]);
        late.push_back(deviation);
        off.push_back(std::abs(deviation));
    }
    std::printf("playback of %d lines over the pty (whole ms as the bus stamps them):\n", lines);
    std::printf("  arrival - scheduled: min %lld, median %lld, max %lld ms\n",
                static_cast<long long>(*std::min_element(late.begin(), late.end())),
                static_cast<long long>(median(late)),
                static_cast<long long>(*std::max_element(late.begin(), late.end())));
    std::printf("  |arrival - scheduled|: median %lld ms (goal 1), max %lld ms (goal 3)\n",
                static_cast<long long>(median(off)),
                static_cast<long long>(*std::max_element(off.begin(), off.end())));
    // From one step's end, where it armed Timer2, to the next step's end, less the period: the wake-up's
    // lateness plus the next step's own time.
    std::vector<double> wake;
    for (size_t i = 1; i < static_cast<size_t>(lines); ++i) {
        wake.push_back((stepEnds[i] - stepEnds[i - 1]) / 1e6 - periods[i - 1]);
    }
    std::printf("  one step (highlight and send): median %.3f ms, max %.3f ms\n", median(stepMs),
                *std::max_element(stepMs.begin(), stepMs.end()));
    std::printf("  step end to step end less the period: median %.3f ms, max %.3f ms\n", median(wake),
                *std::max_element(wake.begin(), wake.end()));
    std::printf("  whole playback: %lld ms from the first packet to the last, %lld planned\n",
                static_cast<long long>(log.last().msecs - log.first().msecs),
                static_cast<long long>(planned - 1300));

    // 2. "Start" on a long script. The start delay is stopped each time, so nothing plays.
    constexpr int kLongScript = 10000;
    editor->mEF->setPlainText(playbackScript(kLongScript));
    std::vector<double> startMs;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        editor->StartPB_Action();
        startMs.push_back(timer.nsecsElapsed() / 1e6);
        editor->Timer1->stop();
        if (editor->mQueue.size() != kLongScript) {
            std::fprintf(stderr, "queued %lld of %d lines\n", static_cast<long long>(editor->mQueue.size()),
                         kLongScript);
            return 1;
        }
    }
    std::printf("\"Start\" on %d lines: median %.1f ms, max %.1f ms over 5 rounds\n", kLongScript,
                median(startMs), *std::max_element(startMs.begin(), startMs.end()));
    return 0;
}
