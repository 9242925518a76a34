/*
 * Adds elements to a path one at a time so that a line, curve or close never lands on an empty
 * path, and reads an element's first point. appendElement hands closes on to closePathOrLog, so a
 * refused close is logged in the same words on either route.
 */
#include "AppKitExtensions/BezierPathElements.h"

#include "Runtime/Log.h"

using platform::BezierPath;
using platform::PathElement;
using platform::Point;

namespace VRNAppKit {

Point firstPointOfElement(const BezierPath &path, int index)
{
    if (path.elementAt(index) == PathElement::ClosePath)
        return path.endPointOfElement(index);
    return path.points()[path.pointIndexOfElement(index)];
}

void closePathOrLog(BezierPath &path, const char *operation)
{
    if (!path.closePath())
        platform::log(
            QStringLiteral("%1 Cannot close an empty path.").arg(QLatin1String(operation)));
}

void appendElement(BezierPath &path, PathElement kind, const Point *points, const char *operation)
{
    switch (kind) {
    case PathElement::MoveTo:
        path.moveTo(points[0]);
        break;
    case PathElement::LineTo:
        if (path.isEmpty())
            path.moveTo(points[0]);
        else
            path.lineTo(points[0]);
        break;
    case PathElement::CurveTo:
        // The buffer holds a curve's control points first and its end point at index 2, while
        // curveTo takes the end point first.
        if (path.isEmpty())
            path.moveTo(points[2]);
        else
            path.curveTo(points[2], points[0], points[1]);
        break;
    case PathElement::ClosePath:
        closePathOrLog(path, operation);
        break;
    }
}

} // namespace VRNAppKit
