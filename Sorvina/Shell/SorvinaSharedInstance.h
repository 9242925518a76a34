#pragma once

#include "Runtime/Object.h"

#include <QCoreApplication>

#include <memory>

// The one instance of an application window controller, made on first use
// (main thread only). It is released as Qt shuts down, while the widgets of
// its windows can still be destroyed; asked for after that, it is made anew.
template <typename T> std::shared_ptr<T> sorvinaSharedInstance()
{
    static std::shared_ptr<T> shared;
    if (!shared) {
        shared = platform::create<T>();
        if (QCoreApplication::instance())
            qAddPostRoutine([] { shared.reset(); });
    }
    return shared;
}
