#pragma once

#include "Runtime/Object.h"

#include <QCoreApplication>

#include <memory>

namespace platform {

// The one instance of a shared controller (a panel's, a window's), made on
// first use; main thread only. It is released as Qt shuts down, while the
// widgets of its windows can still be destroyed: a controller that outlived
// the application would leave them behind, and the views it holds that are
// not on screen at that moment have no parent widget that would take them.
// Asked for after that, it is made anew.
template <typename T> const std::shared_ptr<T> &sharedInstance()
{
    static std::shared_ptr<T> shared;
    if (!shared) {
        shared = create<T>();
        if (QCoreApplication::instance())
            qAddPostRoutine([] { shared.reset(); });
    }
    return shared;
}

// A slot of the process for a shared object that is set and reset as the
// program runs (the window of the work under way), emptied as Qt shuts down
// for the same reason as sharedInstance. Tag tells apart slots of one type.
// Main thread only.
template <typename T, typename Tag = T> std::shared_ptr<T> &sharedSlot()
{
    static std::shared_ptr<T> slot;
    static const bool releasedWithQt = [] {
        if (!QCoreApplication::instance())
            return false;
        qAddPostRoutine([] { slot.reset(); });
        return true;
    }();
    (void)releasedWithQt;
    return slot;
}

} // namespace platform
