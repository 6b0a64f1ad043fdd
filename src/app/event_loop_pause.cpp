/*
 * Runs a nested event loop until a single-shot timer quits it, while a 100 ms tick compares a
 * deadline with the last number told. A zero or negative wait returns at once.
 */
#include "event_loop_pause.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace survey {

EventLoopPause::EventLoopPause(std::function<void(std::chrono::seconds left)> countdown)
    : countdown_(std::move(countdown)) {}

void EventLoopPause::wait(std::chrono::milliseconds duration) {
    if (duration.count() <= 0)
        return;
    const QDeadlineTimer deadline(duration, Qt::PreciseTimer);
    std::optional<std::chrono::seconds> told;
    auto tell = [&] {
        const std::chrono::milliseconds remaining(std::max<qint64>(deadline.remainingTime(), 0));
        // Rounded up: 2500 ms left is told as 3, and 2 follows once 2000 ms or less remain. `told`
        // stops the other ticks of that second from repeating it.
        const auto left = std::chrono::ceil<std::chrono::seconds>(remaining);
        if (countdown_ && left.count() > 0 && left != told) {
            told = left;
            countdown_(left);
        }
    };
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, tell);
    tell();
    end.start(duration);
    tick.start(100);
    loop.exec();
}

} // namespace survey
