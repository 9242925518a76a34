#pragma once

#include "Geometry/Point.h"

#include <QtGlobal>

#include <limits>

// Segment kinds answered by path iterators (the path element numbers) and the
// end of an iteration.
enum : qint64 {
    VRNPathSegmentMoveTo = 0,
    VRNPathSegmentLineTo = 1,
    VRNPathSegmentCurveTo = 2,
    VRNPathSegmentClose = 3,
};
constexpr qint64 VRNPathSegmentEnd = std::numeric_limits<qint64>::max();

// Winding rules answered by windingRule().
enum : unsigned {
    VRNWindingRuleNonZero = 0,
    VRNWindingRuleEvenOdd = 1,
};

// Reads an outline one segment at a time. Each call reads and advances; once
// the end has been answered it keeps being answered. Points per kind: move 1,
// line 1, cubic 3 (control 1, control 2, end), close 0.
class VRNPathIteratorProtocol
{
public:
    virtual ~VRNPathIteratorProtocol();

    virtual unsigned windingRule() const = 0;
    // points has room for 3 points.
    virtual qint64 nextWithPointBuffer(platform::Point *points) = 0;
    // coords has room for 6 doubles: the points as consecutive x, y pairs.
    virtual qint64 nextWithCooBuffer(double *coords) = 0;
};
