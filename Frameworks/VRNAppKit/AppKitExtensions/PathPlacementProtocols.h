#pragma once

// What callers of the placement operations along a path implement. Placed
// objects travel as QVariant (a path as platform::BezierPath, an object as
// platform::ObjectPtr); an invalid QVariant means nothing was placed.

#include "Geometry/BezierPath.h"

#include <QVariant>

namespace VRNAppKit {

// Makes the object placed at one position along a path.
class PathPlacementFactory
{
public:
    virtual ~PathPlacementFactory() = default;
    // point and slope (radians) at the arc length position of path.
    virtual QVariant placeObjectAtPoint(const platform::Point &point,
                                        const platform::BezierPath &path, double position,
                                        double slope, const QVariant &userInfo) = 0;
};

// Makes one link of a chain laid along a path.
class PathLinkFactory
{
public:
    virtual ~PathLinkFactory() = default;
    // linkNumber counts the links from 0.
    virtual QVariant placeLinkFromPoint(const platform::Point &from, const platform::Point &to,
                                        const platform::BezierPath &path, int linkNumber,
                                        const QVariant &userInfo) = 0;
};

// An object moved along a path step by step.
class PathMovedObject
{
public:
    virtual ~PathMovedObject() = default;
    // False ends the motion.
    virtual bool moveObjectTo(const platform::Point &point, double position, double slope,
                              const QVariant &userInfo) = 0;
};

// Scales the copies of a motif laid along a path.
class PathTaperDelegate
{
public:
    virtual ~PathTaperDelegate() = default;
    // The scale of the copy at the arc length position of a path of that length.
    virtual double taperFactorAtDistance(double position, const platform::BezierPath &path,
                                         double pathLength) = 0;
};

} // namespace VRNAppKit
