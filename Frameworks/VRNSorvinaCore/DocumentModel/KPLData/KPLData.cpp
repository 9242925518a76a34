/*
 * Finds the owners of a data object that are representations and passes change messages on to its
 * owners. The representation class sits in one process-wide atomic pointer, which has to be set
 * before a lookup with a null class can find anything.
 */
#include "KPLData.h"

#include <atomic>

PLATFORM_DEFINE_CLASS(KPLData, [](platform::Class &c) { c.setVersion(1); })

namespace {
std::atomic<const platform::Class *> representationClassEntry{nullptr};
} // namespace

void KPLData::setRepresentationClass(const platform::Class *cls)
{
    representationClassEntry.store(cls);
}

const platform::Class *KPLData::representationClass()
{
    return representationClassEntry.load();
}

KPLObjectList KPLData::superRepresentationsOfKind(const platform::Class *cls) const
{
    if (!cls)
        cls = representationClass();
    // Reached when no representation class has been set yet: the result is an empty list, as
    // ownersOfKind needs a class to refer to.
    if (!cls)
        return {};
    return ownersOfKind(*cls);
}

KPLObjectPtr KPLData::singleSuperRepresentationOfKind(const platform::Class *cls) const
{
    const KPLObjectList found = superRepresentationsOfKind(cls);
    return found.size() == 1 ? found.first() : nullptr;
}

void KPLData::informOwnersAboutChange()
{
    propagate([this](KPLObjectChangePropagation &receiver) { receiver.kplDataDidChange(this); });
}
