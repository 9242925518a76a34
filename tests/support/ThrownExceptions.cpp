#include "ThrownExceptions.h"

#include "Runtime/Exception.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <typeinfo>

namespace {

std::mutex recordMutex;
std::atomic<int> watchers{0};
QStringList recorded;

// The runtime declares the type argument as void *; it is the std::type_info
// of the thrown type.
using ThrowFunction = void (*)(void *, void *, void (*)(void *));

ThrowFunction realThrow()
{
    // A sanitizer's own hook comes first where there is one.
    static const ThrowFunction next = [] {
        if (void *intercepted = dlsym(RTLD_DEFAULT, "__interceptor___cxa_throw"))
            return reinterpret_cast<ThrowFunction>(intercepted);
        return reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    }();
    return next;
}

QString describe(void *thrown, const std::type_info *type)
{
    void *object = thrown;
    // Adjusts the pointer to the base when the thrown type derives from it.
    if (typeid(platform::Exception).__do_catch(type, &object, 1))
        return QString::fromUtf8(static_cast<const platform::Exception *>(object)->what());
    return QString::fromUtf8(type->name()); // the mangled name of the type
}

} // namespace

// Every throw of the program passes here on its way to the runtime's.
extern "C" [[noreturn]] void __cxa_throw(void *thrown, void *type, void (*destructor)(void *))
{
    if (watchers.load(std::memory_order_acquire) > 0) {
        const QString text = describe(thrown, static_cast<const std::type_info *>(type));
        std::lock_guard lock(recordMutex);
        recorded << text;
    }
    realThrow()(thrown, type, destructor);
    __builtin_unreachable();
}

namespace testsupport {

ThrownExceptions::ThrownExceptions()
{
    std::lock_guard lock(recordMutex);
    recorded.clear();
    watchers.fetch_add(1, std::memory_order_release);
}

ThrownExceptions::~ThrownExceptions()
{
    watchers.fetch_sub(1, std::memory_order_release);
}

int ThrownExceptions::count() const
{
    std::lock_guard lock(recordMutex);
    return int(recorded.size());
}

QStringList ThrownExceptions::descriptions() const
{
    std::lock_guard lock(recordMutex);
    return recorded;
}

} // namespace testsupport
