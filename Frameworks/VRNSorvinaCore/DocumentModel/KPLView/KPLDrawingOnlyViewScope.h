#pragma once

#include <QtGlobal>

// Views made only to be drawn: a document view whose host neither shows its
// views to the user nor lets them be edited there (export, printing,
// thumbnails) has no use for grab points, the handles the user selects,
// moves and resizes by, nor for the grab point controllers and cursors
// behind them. While a scope lives on a thread, the views made or re-made
// there make no grab points, and a document view made there sets up no grab
// point controllers, and their controllers observe nothing by key and value
// (neither their object's edit brackets nor its sub-objects): those serve
// the handles, inspectors and the redisplay of a window. Everything else
// about the views is as always: their controllers follow the model's edits
// (they hear them as their object's controllers), they draw and measure the
// same.
// Views made outside every scope make their grab points whatever was made
// before them. Scopes nest.
class KPLDrawingOnlyViewScope
{
public:
    KPLDrawingOnlyViewScope();
    ~KPLDrawingOnlyViewScope();
    KPLDrawingOnlyViewScope(const KPLDrawingOnlyViewScope &) = delete;
    KPLDrawingOnlyViewScope &operator=(const KPLDrawingOnlyViewScope &) = delete;

    // Whether a scope lives on the calling thread.
    static bool isActive();
    // A number of its own for each outermost scope of any thread (0 outside
    // every scope): what is kept for the span of one outermost scope is
    // tagged with it.
    static quint64 epoch();
};
