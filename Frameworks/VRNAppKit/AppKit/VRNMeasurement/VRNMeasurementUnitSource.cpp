/*
 * Answers unit lookups from one process-wide slot, which starts out with a default that gives
 * points for every type and can be handed another source through install().
 */
#include "VRNMeasurementUnitSource.h"

#include "Foundation/VRNInstalledInterface/VRNInstalledInterface.h"

namespace {

class HeadlessUnits final : public VRNMeasurementUnitSource
{
public:
    VRNUnitType measurementUnitTypeForAppUnitType(qint64) const override
    {
        return VRNUnitPointType;
    }
    bool answersOnAnyThread() const override { return true; }
};

VRNInstalledInterface<const VRNMeasurementUnitSource> &slot()
{
    // A function-local static is made on first use, so even another static's initializer may ask
    // for a unit.
    static VRNInstalledInterface<const VRNMeasurementUnitSource> slot(
        std::make_shared<const HeadlessUnits>());
    return slot;
}

} // namespace

std::shared_ptr<const VRNMeasurementUnitSource> VRNMeasurementUnitSource::current()
{
    return slot().current();
}

std::shared_ptr<const VRNMeasurementUnitSource>
VRNMeasurementUnitSource::install(std::shared_ptr<const VRNMeasurementUnitSource> source)
{
    return slot().install(std::move(source));
}

VRNUnitType VRNMeasurementUnitSource::unitForAppUnitType(qint64 appUnitType)
{
    return current()->measurementUnitTypeForAppUnitType(appUnitType);
}
