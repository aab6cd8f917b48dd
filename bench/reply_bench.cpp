// Measures, over a pseudo-terminal at 115200 bit/s against the virtual servo bus:
//  1. the time from pressing "Request" to the decoded value in the Return window (the reply timer alone
//     accounts for 10 ms of it);
//  2. the same while a flood of noise keeps the line busy;
//  3. "Read Pose" over 24 servos, against 24 x (10 ms + request and reply time on the line), checking that
//     every slider took its servo's position;
//  4. one scan of the worst 64 KiB the port can hold.
// Run by hand: build/test/bench/reply_bench [rounds]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>

#include "controller/reception.hpp"
#include "controller/window2.hpp"
#include "platform/serialport.hpp"
#include "platform/text.hpp"
#include "pose/window8.hpp"
#include "support/test_app.hpp"
#include "support/virtual_servo_bus.hpp"
#include "support/worst_buffers.hpp"
#include "viewer/window3.hpp"

namespace {

constexpr int kBaud = 115200;

double lineMs(int bytes) { return bytes * 10 * 1000.0 / kBaud; }

// Runs an action as a timer's expiry is delivered, before the timer's own handlers.
class TimerWatch : public QObject {
public:
    TimerWatch(QTimer* timer, std::function<void()> action) : mAction(std::move(action)) {
        timer->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) mAction();
        return false;
    }

private:
    std::function<void()> mAction;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 200;

    // Made first and dropped last: no port of the program outlives its far end.
    testsupport::VirtualServoBus bus;
    const testsupport::TestApp test = testsupport::NewTestApp();
    for (int id = 1; id <= 24; ++id) bus.AddServo(static_cast<quint8>(id));
    test.catalog->ports = {{"virtual", bus.PortPath()}};

    Window2* controller = Window2::ImplicitInstance();
    controller->BaudPM->setCurrentIndex(6);
    if (!testsupport::ConnectedController()) {
        std::fprintf(stderr, "could not connect to the virtual bus\n");
        return 1;
    }

    // 1. and 2. Request to decoded label, RAM 30-59 of servo 1, a new present position each round.
    controller->ServoIdCB->setEditText("1");
    controller->RequestPM->setCurrentIndex(1);
    auto measure = [&](const char* what) -> bool {
        std::vector<double> latencies;
        for (int round = 0; round <= rounds; ++round) {
            const qint16 tenths = static_cast<qint16>(100 + round);
            bus.Servo(1)->setMemory(42, QByteArray(reinterpret_cast<const char*>(&tenths), 2));
            const QString expected = platform::Str(tenths / 10.0) + "deg";
            QElapsedTimer timer;
            timer.start();
            controller->ShortPB07_Action();
            const bool ok = testsupport::WaitFor(
                [&] {
                    auto* window = test.app->Windows().Find(Window3::kClassName);
                    return window && static_cast<Window3*>(window)->RAM42Lv[0]->text() == expected;
                },
                2000);
            if (!ok) {
                auto* window = static_cast<Window3*>(test.app->Windows().Find(Window3::kClassName));
                std::fprintf(
                    stderr,
                    "%s, round %d: no decoded reply (label \"%s\", expected \"%s\", pending flag %d, "
                    "%lld bytes held)\n",
                    what, round, window ? qPrintable(window->RAM42Lv[0]->text()) : "-", qPrintable(expected),
                    controller->mRequest, static_cast<long long>(controller->MySerial->LookAhead().size()));
                return false;
            }
            if (round > 0) latencies.push_back(timer.nsecsElapsed() / 1e6);  // round 0 creates the window
        }
        std::printf("request -> decoded label, %s (%zu rounds): median %.2f ms, p90 %.2f ms, max %.2f ms\n",
                    what, latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.9),
                    *std::max_element(latencies.begin(), latencies.end()));
        std::printf("  over the 10 ms reply timer: %+.2f ms (goal: within 2 ms)\n",
                    percentile(latencies, 0.5) - 10);
        return true;
    };
    if (!measure("quiet line")) return 1;
    std::printf("  the pty adds no line time (%.2f ms at 115200 bit/s on a real line)\n",
                lineMs(8) + lineMs(8 + 30));
    bus.StartNoiseFlood(1);
    const bool flooded = measure("noise at line rate");
    bus.StopNoiseFlood();
    if (!flooded) return 1;

    // 3. "Read Pose" over 24 servos, each at a new position every round. Each step is timed in three
    // parts: from the reply's arrival to the reply timer's expiry, the hand-over up to the next request's
    // leaving (decoding, the slider, the request), and the request's way to the servo and back.
    Window8* pose = Window8::ImplicitInstance();
    for (QCheckBox* box : pose->ServoCB) box->setChecked(true);
    QElapsedTimer clock;
    clock.start();
    qint64 arrived = 0, fired = 0, handedOver = 0;
    std::vector<double> waits, handOvers, roundTrips;
    QObject::connect(controller->MySerial, &platform::SerialPort::DataAvailable, [&] {
        arrived = clock.nsecsElapsed();
        if (handedOver > 0) roundTrips.push_back((arrived - handedOver) / 1e6);
    });
    TimerWatch watch(controller->ReturnTimer, [&] {
        fired = clock.nsecsElapsed();
        waits.push_back((fired - arrived) / 1e6);
    });
    QObject::connect(controller->ReturnTimer, &QTimer::timeout, [&] {
        handedOver = clock.nsecsElapsed();
        handOvers.push_back((handedOver - fired) / 1e6);
    });

    std::vector<double> chains;
    for (int round = 0; round < std::max(3, rounds / 10); ++round) {
        std::array<int, Window8::kRows> expected{};
        for (int id = 1; id <= Window8::kRows; ++id) {
            const int degrees = (id * 37 + round * 11) % 301 - 150;
            const qint16 tenths = static_cast<qint16>(degrees * 10 + 5);
            bus.Servo(static_cast<quint8>(id))
                ->setMemory(42, QByteArray(reinterpret_cast<const char*>(&tenths), 2));
            expected[id - 1] = degrees + 150;
        }
        handedOver = 0;
        QElapsedTimer timer;
        timer.start();
        pose->ReadAnglePB_Action();
        const bool ok = testsupport::WaitFor(
            [&] { return Window3::ImplicitInstance()->mRequestAngle.isEmpty() && controller->mRequest == 0; },
            5000);
        if (!ok) {
            std::fprintf(stderr, "read-back chain did not finish\n");
            return 1;
        }
        chains.push_back(timer.nsecsElapsed() / 1e6);
        for (int i = 0; i < Window8::kRows; ++i) {
            if (pose->ServoSL[i]->value() != expected[i]) {
                std::fprintf(stderr, "round %d: slider of ID %d at %d, the servo at %d\n", round, i + 1,
                             pose->ServoSL[i]->value(), expected[i]);
                return 1;
            }
        }
    }
    // A pseudo-terminal delivers at once, without the bytes' time on the line: compare with both.
    const double ideal = 24 * (10 + lineMs(8) + lineMs(8 + 18));
    const double idealPty = 24 * 10.0;
    const double median = percentile(chains, 0.5);
    std::printf("read-back of 24 servos (%zu rounds, every slider checked): median %.1f ms\n", chains.size(),
                median);
    std::printf("  24 x (10 ms + line time) = %.1f ms on a real line: %+.1f %% (goal: within 15 %%)\n", ideal,
                (median / ideal - 1) * 100);
    std::printf("  24 x 10 ms = %.1f ms on the pty, which has no line time: %+.1f %% (goal: within 5 %%)\n",
                idealPty, (median / idealPty - 1) * 100);
    std::printf(
        "  per step, median: reply to timer expiry %.2f ms, hand-over to next request %.2f ms, request "
        "to reply %.2f ms\n",
        percentile(waits, 0.5), percentile(handOvers, 0.5), percentile(roundTrips, 0.5));

    // 4. The worst buffers the port can hold, each taken apart by one scan.
    for (const testsupport::WorstBuffer& buffer : testsupport::WorstReceivedBuffers()) {
        constexpr int kScans = 20;
        QElapsedTimer timer;
        timer.start();
        qsizetype replies = 0;
        for (int i = 0; i < kScans; ++i) replies = controller::ScanReplies(buffer.bytes).replies.size();
        std::printf("one scan of 64 KiB, %s: %.2f ms, %lld replies\n", buffer.name,
                    timer.nsecsElapsed() / 1e6 / kScans, static_cast<long long>(replies));
    }
    return 0;
}
