#pragma once

#include "Geometry/Rect.h"

#include <functional>

class KPLContent;

// While one lives on the thread, the model is read and not edited on it (a
// view tree built for many pages, a page drawn for output): the union of a
// content's sub-representations' extents (a layer's, a group's) is worked out
// once and kept until the last scope of the thread ends, rather than at every
// view of every page that asks for it. Outside a scope nothing is kept, so an
// edit is always seen by the next scope.
class KPLSteadyModelScope
{
public:
    KPLSteadyModelScope();
    ~KPLSteadyModelScope();
    KPLSteadyModelScope(const KPLSteadyModelScope &) = delete;
    KPLSteadyModelScope &operator=(const KPLSteadyModelScope &) = delete;

    static bool isActive();
    // The kept union of the content's sub-representations' extents, worked
    // out by compute when not kept yet; compute alone outside a scope.
    static platform::Rect unionOfExtents(const KPLContent *content,
                                         const std::function<platform::Rect()> &compute);
};
