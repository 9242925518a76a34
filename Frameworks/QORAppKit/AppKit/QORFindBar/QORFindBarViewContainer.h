#pragma once

#include "Interface/View.h"

// A view that can show a find bar: the bar's controller hands it the bar's
// view before it asks the finder to show the bar.
class QORFindBarViewContainer
{
public:
    virtual ~QORFindBarViewContainer() = default;
    virtual platform::ViewPtr findBarView() const = 0;
    virtual void setFindBarView(const platform::ViewPtr &view) = 0;
};
