// Objects that an ending process does not take apart.
//
// Freeing a large object graph (a document of thousands of shapes and the
// view tree that shows it) piece by piece costs as much as building it, and
// the system takes all of a process's memory back at once when it exits. A
// program about to end may hand such a graph to keepUntilExit instead of
// letting it go: it is never destroyed, so its destructors never run. Only
// hand over what holds nothing to flush or save (a document's own data and
// caches, views): files, autosave and logs are closed the usual way.
// Leak-checking builds (AddressSanitizer) free everything, so their leak
// check still sees every object go.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_FREES_EVERYTHING_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PLATFORM_FREES_EVERYTHING_AT_EXIT 1
#endif
#endif
#ifndef PLATFORM_FREES_EVERYTHING_AT_EXIT
#define PLATFORM_FREES_EVERYTHING_AT_EXIT 0
#endif

namespace platform {

// Whether objects handed to keepUntilExit are freed after all.
inline constexpr bool freesEverythingAtExit = PLATFORM_FREES_EVERYTHING_AT_EXIT;

// The objects kept: reachable to the end, so memory checkers count them as
// still in use rather than lost.
inline std::vector<std::shared_ptr<const void>> &objectsKeptUntilExit()
{
    static auto *kept = new std::vector<std::shared_ptr<const void>>;
    return *kept;
}

// Keeps object alive until the process exits (frees it now in leak-checking
// builds). Main thread only.
template <typename T> void keepUntilExit(std::shared_ptr<T> object)
{
    if (!object)
        return;
    if constexpr (freesEverythingAtExit)
        object.reset();
    else
        objectsKeptUntilExit().push_back(std::move(object));
}

} // namespace platform
