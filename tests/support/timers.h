#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>

// True when none of the object's timers runs. A model keeps its debounce in a timer of its own,
// so this says that no request it would send later is waiting to go: a test checks it instead of
// waiting out the pause to see that nothing was sent.
inline bool hasNoRunningTimer(const QObject &object)
{
    const QList<QTimer *> timers = object.findChildren<QTimer *>();
    return std::none_of(timers.cbegin(), timers.cend(), [](const QTimer *timer) { return timer->isActive(); });
}
