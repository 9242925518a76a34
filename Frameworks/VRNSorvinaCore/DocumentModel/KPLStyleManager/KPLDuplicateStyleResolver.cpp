#include "KPLDuplicateStyleResolver.h"

#include "Runtime/Log.h"

#include <QString>

#include <mutex>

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
};

std::mutex resolverMutex;
std::shared_ptr<KPLDuplicateStyleResolver> installedResolver;

} // namespace

std::shared_ptr<KPLDuplicateStyleResolver> KPLDuplicateStyleResolver::current()
{
    static const auto headless = std::make_shared<HeadlessResolver>();
    std::lock_guard lock(resolverMutex);
    return installedResolver ? installedResolver : headless;
}

std::shared_ptr<KPLDuplicateStyleResolver>
KPLDuplicateStyleResolver::install(std::shared_ptr<KPLDuplicateStyleResolver> resolver)
{
    std::lock_guard lock(resolverMutex);
    std::swap(installedResolver, resolver);
    return resolver;
}
