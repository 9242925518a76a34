/*
 * Tests an outline against a rectangle, segment by segment. A segment that enters the rectangle
 * ends the test at once; one that passes on its left hands the y range it spans to recordYStart;
 * those above, below or to the right are ignored. The find functions answer null both when the
 * outline enters the rectangle and when a platform exception is raised, and otherwise the object
 * holding the collected ranges.
 */
#include "AppKit/Area/VRNCrossings.h"

#include "AppKit/Area/VRNEvenOddCrossings.h"
#include "AppKit/Area/VRNNonZeroCrossings.h"
#include "AppKit/Area/VRNPathIteratorProtocol.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>

VRNCrossings::VRNCrossings(double xlo, double ylo, double xhi, double yhi)
    : m_xlo(xlo), m_ylo(ylo), m_xhi(xhi), m_yhi(yhi)
{
    m_yRanges.reserve(10);
}

VRNCrossings::~VRNCrossings() = default;

std::unique_ptr<VRNCrossings> VRNCrossings::findCrossingsForCurves(const VRNCurveList &curves,
                                                                   double xlo, double ylo,
                                                                   double xhi, double yhi)
{
    // The pieces carry no winding rule. Even-odd counting suits the boundary of a normalised area,
    // which does not overlap itself.
    std::unique_ptr<VRNCrossings> cross = std::make_unique<VRNEvenOddCrossings>(xlo, ylo, xhi, yhi);
    try {
        for (const VRNCurvePtr &curve : curves) {
            if (curve->accumulateCrossings(*cross))
                return nullptr;
        }
    } catch (const platform::Exception &exception) {
        platform::log(QStringLiteral("Testing an outline against a rectangle failed: %1")
                          .arg(exception.reason()));
        return nullptr;
    }
    return cross;
}

std::unique_ptr<VRNCrossings>
VRNCrossings::findCrossingsForPathIterator(VRNPathIteratorProtocol &iterator, double xlo,
                                           double ylo, double xhi, double yhi)
{
    std::unique_ptr<VRNCrossings> cross;
    if (iterator.windingRule() == VRNWindingRuleEvenOdd)
        cross = std::make_unique<VRNEvenOddCrossings>(xlo, ylo, xhi, yhi);
    else
        cross = std::make_unique<VRNNonZeroCrossings>(xlo, ylo, xhi, yhi);
    double coords[6];
    // movx and movy hold the start of the current subpath, curx and cury the pen position.
    double movx = 0, movy = 0, curx = 0, cury = 0;
    try {
        for (;;) {
            const qint64 kind = iterator.nextWithCooBuffer(coords);
            if (kind == VRNPathSegmentEnd)
                break;
            switch (kind) {
            case VRNPathSegmentMoveTo:
                // An open subpath is closed before the next begins. A horizontal closing line is
                // left out, as it spans no y range.
                if (movy != cury && cross->accumulateLine(curx, cury, movx, movy))
                    return nullptr;
                movx = curx = coords[0];
                movy = cury = coords[1];
                break;
            case VRNPathSegmentLineTo:
                if (cross->accumulateLine(curx, cury, coords[0], coords[1]))
                    return nullptr;
                curx = coords[0];
                cury = coords[1];
                break;
            case VRNPathSegmentCurveTo:
                if (cross->accumulateCubic(curx, cury, coords))
                    return nullptr;
                curx = coords[4];
                cury = coords[5];
                break;
            case VRNPathSegmentClose:
                if (movy != cury && cross->accumulateLine(curx, cury, movx, movy))
                    return nullptr;
                curx = movx;
                cury = movy;
                break;
            default:
                break;
            }
        }
        // The last subpath may still be open here.
        if (movy != cury && cross->accumulateLine(curx, cury, movx, movy))
            return nullptr;
    } catch (const platform::Exception &exception) {
        platform::log(QStringLiteral("Testing an outline against a rectangle failed: %1")
                          .arg(exception.reason()));
        return nullptr;
    }
    return cross;
}

void VRNCrossings::recordYStart(double, double, qint64) {}

bool VRNCrossings::coversYStart(double, double) const
{
    return false;
}

QString VRNCrossings::description() const
{
    QString text = QStringLiteral("Crossings [\n  bounds = [%1, %2]\n").arg(m_ylo).arg(m_yhi);
    // The ranges are stored as pairs of values and m_limit counts values, not pairs: two ranges
    // give a limit of 4.
    for (qint64 i = 0; i < m_limit; i += 2)
        text += QStringLiteral("  [%1, %2]").arg(m_yRanges[i]).arg(m_yRanges[i + 1]);
    text += QStringLiteral("]");
    return text;
}

std::vector<double> VRNCrossings::ranges() const
{
    // Entries from m_limit onwards are not part of the result.
    return {m_yRanges.begin(), m_yRanges.begin() + m_limit};
}

bool VRNCrossings::accumulateLine(double x0, double y0, double x1, double y1)
{
    // The ends are ordered by y and the direction is kept as a sign: the line from (3, 8) to (1,
    // 2) is handled as (1, 2) to (3, 8) with -1.
    if (y0 <= y1)
        return accumulateLine(x0, y0, x1, y1, 1);
    return accumulateLine(x1, y1, x0, y0, -1);
}

// Expects y0 <= y1. Answers true only when the line enters the rectangle.
bool VRNCrossings::accumulateLine(double x0, double y0, double x1, double y1, qint64 direction)
{
    // A line that merely touches the top or bottom limit counts as a miss.
    if (m_yhi <= y0 || m_ylo >= y1)
        return false;
    if (x0 >= m_xhi && x1 >= m_xhi)
        return false;
    // At least one end lies left of the right side here, so reaching the left side is enough to
    // hit. Handling horizontal lines now also keeps dy from being zero in the divisions below.
    if (y0 == y1)
        return x0 >= m_xlo || x1 >= m_xlo;
    double xstart, ystart, xend, yend;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // Clips the line to the rectangle's height. With x from 0 to 10 and y from 2 to 6, the line
    // from (-4, 0) to (4, 8) is cut to x = -2 and x = 2 and enters; from (-9, 0) to (-1, 8) it is
    // cut to -7 and -3, and the range 2 to 6 is recorded.
    if (y0 < m_ylo) {
        xstart = x0 + (m_ylo - y0) * dx / dy;
        ystart = m_ylo;
    } else {
        xstart = x0;
        ystart = y0;
    }
    if (m_yhi < y1) {
        xend = x0 + (m_yhi - y0) * dx / dy;
        yend = m_yhi;
    } else {
        xend = x1;
        yend = y1;
    }
    // Tested again because the clipped part can lie wholly to the right even if the full line does
    // not.
    if (xstart >= m_xhi && xend >= m_xhi)
        return false;
    // The comparison is strict, so a line running along the left side is recorded as passing on
    // the left.
    if (xstart > m_xlo || xend > m_xlo)
        return true;
    recordYStart(ystart, yend, direction);
    return false;
}

bool VRNCrossings::accumulateCubic(double x0, double y0, const double *coords)
{
    // A cubic stays within the hull of its four points, so if all of them lie beyond one side, the
    // whole curve does.
    if (y0 < m_ylo && coords[1] < m_ylo && coords[3] < m_ylo && coords[5] < m_ylo)
        return false;
    if (y0 > m_yhi && coords[1] > m_yhi && coords[3] > m_yhi && coords[5] > m_yhi)
        return false;
    if (x0 > m_xhi && coords[0] > m_xhi && coords[2] > m_xhi && coords[4] > m_xhi)
        return false;
    // A curve wholly on the left cannot enter, so only its end points matter. Going from y = 0 to
    // y = 8 past a height of 2 to 6 records 2 to 6 with direction 1.
    if (x0 < m_xlo && coords[0] < m_xlo && coords[2] < m_xlo && coords[4] < m_xlo) {
        if (y0 <= coords[5])
            recordYStart(std::max(y0, m_ylo), std::min(coords[5], m_yhi), 1);
        else
            recordYStart(std::max(coords[5], m_ylo), std::min(y0, m_yhi), -1);
        return false;
    }
    // The scratch list is emptied first because an exception during an earlier call may have left
    // pieces in it.
    m_tmpArray.clear();
    VRNCurve::insertCubic(m_tmpArray, platform::Point(x0, y0), coords);
    bool entered = false;
    for (const VRNCurvePtr &curve : m_tmpArray) {
        if (curve->accumulateCrossings(*this)) {
            entered = true;
            break;
        }
    }
    m_tmpArray.clear();
    return entered;
}
