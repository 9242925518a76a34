/*
 * Supplies the fallback class side of the abstract plug-in base, which refuses registration and
 * yields no instance until a concrete class registers its own.
 */
#include "VRNPlugInProtocol.h"

#include "Runtime/Log.h"

namespace {

// The defaults a subclass is meant to override.
class AbstractPlugInClassSide : public VRNPlugInClassProtocol
{
public:
    // A false answer makes the plug-in list drop the class before any record is made.
    bool initializePlugIn(const std::shared_ptr<platform::Bundle> &) override { return false; }
    platform::ObjectPtr sharedPlugInInstance() override
    {
        platform::log(
            QStringLiteral("VRNAbstractPlugIn: sharedPlugInInstance: unrecognized selector"));
        // The plug-in list treats null as a failed allocation.
        return nullptr;
    }
    void deallocSharedPlugInInstance() override
    {
        platform::log(QStringLiteral(
            "VRNAbstractPlugIn: deallocSharedPlugInInstance: unrecognized selector"));
    }
    quint64 flags() const override { return 0; }
};

} // namespace

PLATFORM_DEFINE_CLASS(VRNAbstractPlugIn, [](platform::Class &c) {
    c.setClassSide<VRNPlugInClassProtocol>(std::make_shared<AbstractPlugInClassSide>());
})
