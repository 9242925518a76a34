#pragma once

// Placing things along a path (objects at regular arc-length intervals, a
// chain of straight links, copies of a motif) and cutting a path with
// horizontal lines to find where a line of text can run inside a shape.
// Arc lengths are measured with the default maximum error.
//
// Results that may be "nothing" are optional: none stands for an operation
// that had nothing to work on (an interval or link length of 0 or less, a path
// of fewer than two elements), which callers tell apart from an empty result.
// A run of more than a million placements is taken for a mistake and gives
// none as well.

#include "AppKitExtensions/PathPlacementProtocols.h"
#include "Geometry/BezierPath.h"

#include <optional>
#include <vector>

namespace VRNAppKit {

// Calls the factory at the arc lengths 0, interval, 2 interval ... up to and
// including the path's length, and gives what it placed, in order. A null
// factory raises InvalidArgumentException.
std::optional<std::vector<QVariant>> placeObjectsOnPathAtInterval(const platform::BezierPath &path,
                                                                  double interval,
                                                                  PathPlacementFactory *factory,
                                                                  const QVariant &userInfo);
// One path of every placed object that is a path; none when nothing was
// placed.
std::optional<platform::BezierPath>
bezierPathWithObjectsOnPathAtInterval(const platform::BezierPath &path, double interval,
                                      PathPlacementFactory *factory, const QVariant &userInfo);

// Copies of the motif laid along the path every interval from the arc length
// phase on, each turned to the path's direction (and by pi more for every
// second copy with alternate) and scaled by the delegate's taper factor when
// there is a delegate. Empty when the phase lies beyond the path's end.
std::optional<platform::BezierPath>
bezierPathWithPath(const platform::BezierPath &path, const platform::BezierPath &motif,
                   double interval, double phase, bool alternate, PathTaperDelegate *taperDelegate);
std::optional<platform::BezierPath> bezierPathWithPath(const platform::BezierPath &path,
                                                       const platform::BezierPath &motif,
                                                       double interval);

// A chain of straight links of alternating lengths (even-numbered links
// evenLength, odd-numbered ones oddLength) from the path's first point. Each
// link is exactly its length and points at the path point one link length
// further along the arc; its end need not lie on the path. Links stop before
// the arc length would pass the path's end. A null factory raises
// InvalidArgumentException.
std::optional<std::vector<QVariant>>
placeLinksOnPathWithEvenLinkLength(const platform::BezierPath &path, double evenLength,
                                   double oddLength, PathLinkFactory *factory,
                                   const QVariant &userInfo);
std::optional<std::vector<QVariant>>
placeLinksOnPathWithLinkLength(const platform::BezierPath &path, double length,
                               PathLinkFactory *factory, const QVariant &userInfo);

// Where the horizontal line at y crosses the path, flattened with flatness 5,
// sorted by x; an odd last crossing is dropped. A vertex on the line counts
// once for each segment that meets there. Empty for an empty path, a y
// outside the bounds or a y that is not finite.
std::vector<platform::Point>
intersectingPointsWithHorizontalLineAtY(const platform::BezierPath &path, double y);

// Sorts points by x: -1, 0 or 1.
int SortPointsHorizontally(const platform::Point &a, const platform::Point &b);

// The rectangles of lines of the given height that lie inside the shape
// (their corners inset by 1 inside the path), band by band from the bottom of
// the bounds. A band whose lower or upper scan line misses the shape gives
// none. A line height that is not greater than 0 is an assertion failure.
std::vector<platform::Rect> lineFragmentRectsForFixedLineheight(const platform::BezierPath &path,
                                                                double lineHeight);

// The first run inside the shape at or right of the proposed rectangle's x,
// at the height that the datum offset picks (-0.5 and below: the bottom; from
// there up to 0.5: proportionally up to the top); its height is the
// proposed one. The remaining rectangle, when asked for, is the proposed one
// moved to start where the run ends. With no such run both are the zero
// rectangle.
platform::Rect lineFragmentRectForProposedRect(const platform::BezierPath &path,
                                               const platform::Rect &proposed,
                                               platform::Rect *remaining, double datumOffset = 0);

} // namespace VRNAppKit
