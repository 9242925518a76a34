/*
 * Keeps one process-wide slot for the resolution warning and passes current() and install() on to
 * it. The slot starts with a default that writes to the log.
 */
#include "KPLImageResolutionWarning.h"

#include "Foundation/VRNInstalledInterface/VRNInstalledInterface.h"

#include "Runtime/Log.h"

#include <QString>

namespace {

class HeadlessWarning final : public KPLImageResolutionWarning
{
public:
    void picturesWereScaledToThreshold(double threshold) override
    {
        platform::log(QStringLiteral("Placed pictures had no more than %1 pixels per inch and "
                                     "were scaled down to print at that resolution.")
                          .arg(threshold));
    }
    bool answersOnAnyThread() const override { return true; }
};

// The local static is built on the first call, so install() works even from another file's static
// initialiser, and concurrent first calls build it only once.
VRNInstalledInterface<KPLImageResolutionWarning> &slot()
{
    static VRNInstalledInterface<KPLImageResolutionWarning> slot(
        std::make_shared<HeadlessWarning>());
    return slot;
}

} // namespace

std::shared_ptr<KPLImageResolutionWarning> KPLImageResolutionWarning::current()
{
    return slot().current();
}

std::shared_ptr<KPLImageResolutionWarning>
KPLImageResolutionWarning::install(std::shared_ptr<KPLImageResolutionWarning> warning)
{
    return slot().install(std::move(warning));
}
