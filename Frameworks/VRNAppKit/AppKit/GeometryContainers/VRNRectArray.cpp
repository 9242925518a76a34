/*
 * Keeps a list of rectangles and runs mergeRects after every add or insert. Merging can remove
 * entries, so an index taken earlier may then name another rectangle or none. Replacing and
 * extending work in place, and overlaps they cause stay until the next merge.
 */
#include "VRNRectArray.h"

#include "Categories/GeometryExtensions.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNRectArray, [](platform::Class &) {})

std::shared_ptr<VRNRectArray> VRNRectArray::rectArray()
{
    return platform::create<VRNRectArray>();
}

std::shared_ptr<VRNRectArray> VRNRectArray::integerRectArray()
{
    auto array = platform::create<VRNRectArray>();
    array->m_isIntegerRect = true;
    return array;
}

void VRNRectArray::addRect(const platform::Rect &rect)
{
    m_rects.append(rect);
    mergeRects();
}

void VRNRectArray::insertRectAtIndex(const platform::Rect &rect, qsizetype index)
{
    // An index of -3 inserts at the front, and one beyond the count appends.
    m_rects.insert(std::clamp<qsizetype>(index, 0, m_rects.size()), rect);
    mergeRects();
}

void VRNRectArray::removeRect(const platform::Rect &rect)
{
    const qsizetype index = m_rects.indexOf(rect);
    if (index >= 0)
        m_rects.removeAt(index);
}

void VRNRectArray::replaceRectAtIndex(qsizetype index, const platform::Rect &rect)
{
    if (index >= 0 && index < m_rects.size())
        m_rects[index] = rect;
}

qint64 VRNRectArray::indexOfRect(const platform::Rect &rect) const
{
    const qsizetype index = m_rects.indexOf(rect);
    return index >= 0 ? index : platform::Range::NotFound;
}

qint64 VRNRectArray::indexOfRectAtPoint(const platform::Point &point) const
{
    // Where rectangles overlap, the earlier one in the list wins.
    for (qsizetype i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].containsPoint(point))
            return i;
    return platform::Range::NotFound;
}

void VRNRectArray::extendRectAtIndexToPoint(qsizetype index, const platform::Point &point)
{
    if (index < 0 || index >= m_rects.size())
        return;
    const platform::Point target = m_isIntegerRect ? point + platform::Point(1, 1) : point;
    m_rects[index] = QORExtendRectByPoint(m_rects[index], target);
}

void VRNRectArray::mergeRects()
{
    if (m_rects.size() < 2)
        return;
    // One pass may leave an overlap. In the same rows, x spans 0-2, 5-7 and 1-6 become 0-6 and
    // 5-7, because the second was compared before the first grew; another call unites them.
    for (qsizetype a = 0; a < m_rects.size(); ++a) {
        QList<qsizetype> marked;
        for (qsizetype b = a + 1; b < m_rects.size(); ++b) {
            if (m_rects[a].intersects(m_rects[b])) {
                m_rects[a] = m_rects[a].united(m_rects[b]);
                marked.append(b);
            }
        }
        // Removes from the back so that the remaining marked indexes stay valid: with 1 and 3
        // marked, removing 1 first would move 3 to 2.
        for (qsizetype i = marked.size() - 1; i >= 0; --i)
            m_rects.removeAt(marked[i]);
    }
}
