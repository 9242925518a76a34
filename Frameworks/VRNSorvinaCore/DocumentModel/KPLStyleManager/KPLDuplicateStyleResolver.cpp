/*
 * Holds one duplicate-style resolver for the whole program in a static slot that current() reads
 * and install() swaps, starting from a headless resolver that logs and declines the listed style.
 */
#include "KPLDuplicateStyleResolver.h"

#include "Foundation/VRNInstalledInterface/VRNInstalledInterface.h"

#include "Runtime/Log.h"

#include <QString>

namespace {

class HeadlessResolver final : public KPLDuplicateStyleResolver
{
public:
    bool chooseExistingStyle(bool) override
    {
        platform::log(QStringLiteral("A style with the same values is listed already; no one "
                                     "to ask, the listed style is not taken instead."));
        return false;
    }
    bool answersOnAnyThread() const override { return true; }
};

VRNInstalledInterface<KPLDuplicateStyleResolver> &slot()
{
    // Built on the first call, so the slot is ready even when another static initializer asks for
    // the resolver.
    static VRNInstalledInterface<KPLDuplicateStyleResolver> slot(
        std::make_shared<HeadlessResolver>());
    return slot;
}

} // namespace

std::shared_ptr<KPLDuplicateStyleResolver> KPLDuplicateStyleResolver::current()
{
    return slot().current();
}

std::shared_ptr<KPLDuplicateStyleResolver>
KPLDuplicateStyleResolver::install(std::shared_ptr<KPLDuplicateStyleResolver> resolver)
{
    return slot().install(std::move(resolver));
}
