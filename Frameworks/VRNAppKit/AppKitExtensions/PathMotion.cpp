/*
 * Moves an object along a path by asking it, step after step, to go to the point for the elapsed
 * time. Each step schedules the next only after it succeeds, so steps never queue up, and
 * invalidation cancels the pending one.
 */
#include "AppKitExtensions/PathMotion.h"

#include "AppKitExtensions/BezierPathMeasurement.h"
#include "Runtime/Exception.h"

#include <chrono>
#include <cmath>

using platform::BezierPath;
using platform::Point;

namespace VRNAppKit {

std::shared_ptr<PathMotion> PathMotion::moveObject(const BezierPath &path,
                                                   std::shared_ptr<PathMovedObject> object,
                                                   double speed, bool loop,
                                                   const QVariant &userInfo)
{
    PLATFORM_ASSERT(object != nullptr, QStringLiteral("can't move a nil object"));
    if (!(speed > 0) || path.elementCount() < 2)
        return nullptr;
    double slope = 0;
    const Point start = pointOnPathAtLength(path, 0, &slope);
    if (!object->moveObjectTo(start, 0, slope, userInfo))
        return nullptr;
    // The motion must be owned by a shared_ptr before scheduleNextStep, which calls
    // shared_from_this.
    std::shared_ptr<PathMotion> motion(new PathMotion);
    motion->m_path = path;
    motion->m_speed = speed;
    motion->m_userInfo = userInfo;
    motion->m_target = std::move(object);
    motion->m_pathLength = length(path);
    motion->m_loop = loop;
    motion->m_startTime = currentTime();
    motion->scheduleNextStep();
    return motion;
}

double PathMotion::currentTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void PathMotion::invalidate()
{
    m_valid = false;
    m_pending.cancel();
    m_pending = {};
}

void PathMotion::scheduleNextStep()
{
    // The pending step holds the motion, as a run loop holds its timer.
    m_pending = platform::RunLoop::current().performAfterDelay(
        [self = shared_from_this()] {
            // If the object invalidates the motion during its move yet answers true, one more step
            // is scheduled; this check makes it do nothing.
            if (self->m_valid && self->motionCallback(currentTime()))
                self->scheduleNextStep();
        },
        kStepInterval, {platform::EventTrackingRunLoopMode, platform::DefaultRunLoopMode});
}

bool PathMotion::motionCallback(double now)
{
    if (!m_valid)
        return false;
    // Travel depends on the time passed, not on the number of steps, so a late step catches up. At
    // speed 60 over a length of 100, 2 seconds give 120: a loop is at 20, other motions finish at
    // 100.
    const double travelled = m_speed * (now - m_startTime);
    const double total = m_pathLength;
    bool finished = !m_loop && travelled > total;
    double position = finished ? total : travelled;
    if (m_loop) {
        // Taken in single precision; a path of no length stays at its start.
        position = total > 0 ? std::fmod(float(travelled), float(total)) : 0;
        finished = false;
    }
    double slope = 0;
    const Point point = pointOnPathAtLength(m_path, position, &slope);
    const bool goOn = m_target->moveObjectTo(point, position, slope, m_userInfo);
    // The check follows the move, so the object has received the end position before the motion
    // stops.
    if (!goOn || finished) {
        invalidate();
        return false;
    }
    return true;
}

} // namespace VRNAppKit
