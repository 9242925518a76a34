#pragma once

#include "AppKitExtensions/PathPlacementProtocols.h"
#include "Foundation/RunLoop.h"
#include "Geometry/BezierPath.h"

#include <QVariant>

#include <memory>

namespace VRNAppKit {

// An object moving along a path at a constant speed, stepped 30 times a second
// by the current thread's run loop in the default and event-tracking modes (so
// it goes on while the mouse is held down). The run loop holds the motion
// while it runs; the motion holds the path, the moved object and the user
// info. It ends when the object answers false, when a motion that does not
// loop reaches the end of the path (the object is then exactly at the end),
// or when invalidate() is called.
class PathMotion : public std::enable_shared_from_this<PathMotion>
{
public:
    // The seconds between steps.
    static constexpr double kStepInterval = 1.0 / 30;

    // Moves the object to the start of the path (position 0) and, unless it
    // answers false there, starts the motion and gives it. A null object is
    // an assertion failure; a speed of 0 or less or a path of fewer than two
    // elements starts nothing (null).
    static std::shared_ptr<PathMotion> moveObject(const platform::BezierPath &path,
                                                  std::shared_ptr<PathMovedObject> object,
                                                  double speed, bool loop,
                                                  const QVariant &userInfo);

    const platform::BezierPath &path() const { return m_path; }
    double speed() const { return m_speed; }
    const QVariant &userInfo() const { return m_userInfo; }
    const std::shared_ptr<PathMovedObject> &target() const { return m_target; }
    // The path's length when the motion started.
    double pathLength() const { return m_pathLength; }
    bool loops() const { return m_loop; }
    // Seconds on a steady clock.
    double startTime() const { return m_startTime; }

    bool isValid() const { return m_valid; }
    // Ends the motion; no further step runs.
    void invalidate();

    // One step for the time now (seconds on the clock of startTime): the
    // object goes to the arc length speed * elapsed time (modulo the length
    // when looping, the length itself once a motion that does not loop has
    // passed it). Gives whether the motion goes on.
    bool motionCallback(double now);

    // The clock of startTime.
    static double currentTime();

private:
    PathMotion() = default;
    void scheduleNextStep();

    platform::BezierPath m_path;
    double m_speed = 0;
    QVariant m_userInfo;
    std::shared_ptr<PathMovedObject> m_target;
    double m_pathLength = 0;
    bool m_loop = false;
    double m_startTime = 0;
    bool m_valid = true;
    platform::PerformToken m_pending;
};

} // namespace VRNAppKit
