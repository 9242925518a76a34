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

} // namespace platform
