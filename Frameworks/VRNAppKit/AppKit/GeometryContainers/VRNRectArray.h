#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"

#include <QList>

// A list of rectangles that merges overlapping ones as they are added. An
// array of cell rectangles (integerRectArray) holds table cells: origin the
// first cell, size the number of cells.
//
// Merging takes each rectangle in turn as A and compares it once with every
// later rectangle B (with A as it is at that moment); an intersecting B is
// united into A and removed after the pass. Rectangles that only share an
// edge do not intersect.
class VRNRectArray : public platform::Object
{
    PLATFORM_OBJECT(VRNRectArray, platform::Object)

    VRNRectArray() = default;
    static std::shared_ptr<VRNRectArray> rectArray();
    static std::shared_ptr<VRNRectArray> integerRectArray();

    void addRect(const platform::Rect &rect);
    // Inserts before the index (0..count), then merges.
    void insertRectAtIndex(const platform::Rect &rect, qsizetype index);
    // Removes the first rectangle exactly equal to the given one, if any.
    void removeRect(const platform::Rect &rect);
    // No merging. Callers pass indexes inside the list.
    void replaceRectAtIndex(qsizetype index, const platform::Rect &rect);
    qsizetype count() const { return m_rects.size(); }
    platform::Rect rectAtIndex(qsizetype index) const { return m_rects.at(index); }
    // The first exactly equal rectangle, or Range::NotFound.
    qint64 indexOfRect(const platform::Rect &rect) const;
    // The first rectangle with minX <= x < maxX and minY <= y < maxY, or
    // Range::NotFound.
    qint64 indexOfRectAtPoint(const platform::Point &point) const;
    // Enlarges the rectangle to reach the point (for cells, the point's cell);
    // no merging.
    void extendRectAtIndexToPoint(qsizetype index, const platform::Point &point);
    const QList<platform::Rect> &rects() const { return m_rects; }
    bool isIntegerRect() const { return m_isIntegerRect; }
    void mergeRects();

private:
    QList<platform::Rect> m_rects;
    bool m_isIntegerRect = false;
};
