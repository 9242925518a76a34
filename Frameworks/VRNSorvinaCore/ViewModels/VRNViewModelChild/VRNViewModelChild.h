#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "Runtime/Object.h"

class VRNViewModel;

// A child view model of a view model: the view model of the object that one
// of the parent's model links refers to (a style's colour, a fill's style).
// The parent owns it, under a property named after the link with
// "ViewModel" appended.
//
// Reading it never builds it: when the cached child is missing or wraps
// another object than the link refers to now, a rebuild is queued for a
// later turn of the main run loop and the cached child (null at first) is
// given. The rebuild announces the property as changed, so observers get the
// child one turn later. While a rebuild is queued, reads give the cached
// child and queue nothing. A child is kept while it wraps the very object
// (identity) the link refers to.
class VRNViewModelChild
{
public:
    using Link = std::function<platform::ObjectPtr()>;
    using Make = std::function<std::shared_ptr<VRNViewModel>(const platform::ObjectPtr &model)>;

    // The child for the parent's property key (the parent: a view model, or
    // any object that offers view models). The queued rebuild keeps the
    // parent alive until it has run.
    std::shared_ptr<VRNViewModel> get(const platform::Object &parent, const QString &key,
                                      const Link &link, const Make &make) const;
    std::shared_ptr<VRNViewModel> cached() const { return m_child; }
    // Gives the child at once (an owner that makes a child with itself).
    void prime(const std::shared_ptr<VRNViewModel> &child) { m_child = child; }
    bool isRebuildScheduled() const { return m_scheduled; }

private:
    mutable std::shared_ptr<VRNViewModel> m_child;
    mutable bool m_scheduled = false;
};
