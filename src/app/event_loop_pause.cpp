#include "event_loop_pause.h"

#include <QEventLoop>
#include <QTimer>

namespace survey {

void EventLoopPause::wait(std::chrono::milliseconds duration) {
    if (duration.count() <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace survey
