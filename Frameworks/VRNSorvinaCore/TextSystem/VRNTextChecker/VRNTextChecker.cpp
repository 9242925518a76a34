#include "VRNTextChecker.h"

namespace {

class HeadlessChecker : public VRNTextChecker
{
public:
    bool isWordCorrect(const QString &, const QString &, qint64) override { return true; }
    QStringList guessesForWord(const QString &, const QString &) override { return {}; }
};

std::shared_ptr<VRNTextChecker> &installedChecker()
{
    static std::shared_ptr<VRNTextChecker> checker;
    return checker;
}

} // namespace

std::shared_ptr<VRNTextChecker> VRNTextChecker::current()
{
    static const auto headless = std::make_shared<HeadlessChecker>();
    const auto &installed = installedChecker();
    return installed ? installed : headless;
}

std::shared_ptr<VRNTextChecker> VRNTextChecker::install(std::shared_ptr<VRNTextChecker> checker)
{
    std::swap(installedChecker(), checker);
    return checker;
}
