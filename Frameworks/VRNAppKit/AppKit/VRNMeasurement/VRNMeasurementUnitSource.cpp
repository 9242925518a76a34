#include "VRNMeasurementUnitSource.h"

#include <mutex>

namespace {

class HeadlessUnits final : public VRNMeasurementUnitSource
{
public:
    VRNUnitType measurementUnitTypeForAppUnitType(qint64) const override
    {
        return VRNUnitPointType;
    }
};

std::mutex sourceMutex;
std::shared_ptr<const VRNMeasurementUnitSource> installedSource;

} // namespace

std::shared_ptr<const VRNMeasurementUnitSource> VRNMeasurementUnitSource::current()
{
    static const auto headless = std::make_shared<const HeadlessUnits>();
    std::lock_guard lock(sourceMutex);
    return installedSource ? installedSource : headless;
}

std::shared_ptr<const VRNMeasurementUnitSource>
VRNMeasurementUnitSource::install(std::shared_ptr<const VRNMeasurementUnitSource> source)
{
    std::lock_guard lock(sourceMutex);
    std::swap(installedSource, source);
    return source;
}

VRNUnitType VRNMeasurementUnitSource::unitForAppUnitType(qint64 appUnitType)
{
    return current()->measurementUnitTypeForAppUnitType(appUnitType);
}
