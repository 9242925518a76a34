/*
 * Converts between viewport pixels and content coordinates of a Qt item view, using the scroll bar
 * values as the offset. Rows and the visible area both go through contentRectOf, so their
 * rectangles can be compared directly, as scrollContentOf does to find the smallest vertical
 * scroll.
 */
#pragma once

// Geometry of the Qt item views under tables and outlines.

#include "Geometry/Rect.h"

#include <QAbstractItemView>
#include <QModelIndex>
#include <QScrollBar>

#include <cmath>

namespace platform {

// Content rectangles of item views: viewport pixels plus the scroll offsets
// (the views scroll per pixel).
inline Rect contentRectOf(QAbstractItemView *view, const QRect &inViewport)
{
    return Rect(inViewport.x() + view->horizontalScrollBar()->value(),
                inViewport.y() + view->verticalScrollBar()->value(), inViewport.width(),
                inViewport.height());
}

inline Rect visibleContentOf(QAbstractItemView *view)
{
    return contentRectOf(view, view->viewport()->rect());
}

inline void scrollContentOf(QAbstractItemView *view, const Rect &rect)
{
    const Rect visible = visibleContentOf(view);
    // With 100 to 300 visible, a target from 290 to 320 gives 320 - 200 = 120. A target above the
    // visible part, or taller than it, is aligned at its start.
    auto axis = [](double vMin, double vExtent, double tMin, double tExtent) {
        if (tMin < vMin || tExtent > vExtent)
            return tMin;
        if (tMin + tExtent > vMin + vExtent)
            return tMin + tExtent - vExtent;
        return vMin;
    };
    view->verticalScrollBar()->setValue(
        int(std::lround(axis(visible.minY(), visible.height(), rect.minY(), rect.height()))));
}

inline Rect rowRectOf(QAbstractItemView *view, const QModelIndex &first, const QModelIndex &last)
{
    if (!first.isValid())
        return {};
    const QRect a = view->visualRect(first);
    const QRect b = last.isValid() ? view->visualRect(last) : a;
    // QRect's bottom is the last pixel inside, hence the + 1: rows at 0 to 19 and 20 to 39 give a
    // height of 40.
    const QRect united(0, a.top(), view->viewport()->width(), b.bottom() - a.top() + 1);
    return contentRectOf(view, united);
}

} // namespace platform
