#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include <QList>

#include <cmath>
#include <limits>

class KPXAbstractView;

// Snapping flags of a snapping performer: bits below 0x80 other than the grid
// are the kinds of guides (page edges 2, margins 4, guides inside a page 8,
// spread guides 0x40); 0x10 the document grid; 0x80 smart guides.
inline constexpr quint64 VRNSnapToPageEdges = 0x2;
inline constexpr quint64 VRNSnapToMargins = 0x4;
inline constexpr quint64 VRNSnapToPageGuides = 0x8;
inline constexpr quint64 VRNSnapToGrid = 0x10;
inline constexpr quint64 VRNSnapToGuides = 0x40;
inline constexpr quint64 VRNSnapToSmartGuides = 0x80;
// Snap types and results: the axes to snap, the axes snapped.
inline constexpr unsigned VRNSnapX = 1;
inline constexpr unsigned VRNSnapY = 2;

// The snapping performer of a document view (its sheet view): it asks the
// snap services under a point for candidates while something is dragged.
class VRNSnapTo
{
public:
    virtual ~VRNSnapTo() = default;
    virtual quint64 snappingFlags() const = 0;
    virtual bool shouldShowSmartGuides() const { return false; }
    virtual bool centerSmartGuidesEnabled() const { return false; }
    // The handles being dragged.
    virtual QList<VRNGrabpointRepresentationPtr> itemsToSnap() const { return {}; }
};

// A view offering snap targets. Points are in the view's own coordinates and
// are moved in place; the answer is the set of axes snapped (VRNSnapX,
// VRNSnapY). The rectangle is the dragged extent where the service uses it.
class VRNSnapToService
{
public:
    virtual ~VRNSnapToService() = default;
    virtual KPXAbstractView *associatedView() = 0;
    virtual bool shouldSnap(const VRNSnapTo *performer, quint64 snappingFlags) const = 0;
    virtual unsigned findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                   const platform::Rect *rect, unsigned snapType,
                                   double padding) = 0;
};

class VRNSnapToSmartGuidesService : public VRNSnapToService
{
public:
    virtual unsigned findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                        const platform::Rect *rect, unsigned snapType,
                                        double padding) = 0;
};

// The best candidate per axis of one snap request: a candidate's coordinate
// replaces the best one of an axis it covers only when it lies strictly
// closer to the requested point, so the nearest candidate wins and, among
// equally near ones, the earliest.
class VRNSnapCandidates
{
public:
    explicit VRNSnapCandidates(const platform::Point &requested) : m_requested(requested) {}

    void weigh(const platform::Point &candidate, unsigned mask)
    {
        if (mask & VRNSnapX)
            weighAxis(candidate.x, m_requested.x, m_best.x, m_distanceX, VRNSnapX);
        if (mask & VRNSnapY)
            weighAxis(candidate.y, m_requested.y, m_best.y, m_distanceY, VRNSnapY);
    }
    // One axis with a distance of its own (a distance measured elsewhere).
    void weighX(double x, double distance)
    {
        weighDistance(x, distance, m_best.x, m_distanceX, VRNSnapX);
    }
    void weighY(double y, double distance)
    {
        weighDistance(y, distance, m_best.y, m_distanceY, VRNSnapY);
    }
    unsigned mask() const { return m_mask; }
    // The requested point with the snapped axes replaced.
    platform::Point point() const
    {
        return {(m_mask & VRNSnapX) ? m_best.x : m_requested.x,
                (m_mask & VRNSnapY) ? m_best.y : m_requested.y};
    }
    const platform::Point &requested() const { return m_requested; }

private:
    void weighAxis(double value, double requested, double &best, double &distance, unsigned bit)
    {
        weighDistance(value, std::abs(value - requested), best, distance, bit);
    }
    void weighDistance(double value, double d, double &best, double &distance, unsigned bit)
    {
        if (d < distance) {
            distance = d;
            best = value;
            m_mask |= bit;
        }
    }

    platform::Point m_requested;
    platform::Point m_best;
    double m_distanceX = std::numeric_limits<double>::max();
    double m_distanceY = std::numeric_limits<double>::max();
    unsigned m_mask = 0;
};
