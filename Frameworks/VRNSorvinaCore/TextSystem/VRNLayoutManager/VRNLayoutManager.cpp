#include "VRNLayoutManager.h"

#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include <QCoreApplication>
#include <QThread>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNLayoutManager, [](Class &c) { c.setVersion(2); })

void VRNLayoutManager::init()
{
    Super::init();
    setTypesetter(std::make_shared<VRNATSTypesetter>());
    setHyphenationFactor(0.9f);
    const QCoreApplication *application = QCoreApplication::instance();
    setBackgroundLayoutEnabled(application && QThread::currentThread() == application->thread());
}

void VRNLayoutManager::insertTextContainer(const TextContainerPtr &container, qint64 index)
{
    if (!std::dynamic_pointer_cast<VRNTextContainer>(container)) {
        VRN_REPORT_ERROR(container, &staticClass(),
                         QStringLiteral("text container to insert into layout manager is not of "
                                        "class VRNTextContainer"));
        return;
    }
    Super::insertTextContainer(container, index);
}

void VRNLayoutManager::removeTextContainerAtIndex(qint64 index)
{
    const auto &containers = textContainers();
    if (index < 0 || index >= qint64(containers.size()))
        return;
    if (!std::dynamic_pointer_cast<VRNTextContainer>(containers[std::size_t(index)])) {
        VRN_REPORT_ERROR(containers[std::size_t(index)], &staticClass(),
                         QStringLiteral("text container to remove from layout manager is not of "
                                        "class VRNTextContainer"));
        return;
    }
    Super::removeTextContainerAtIndex(index);
}

unsigned VRNLayoutManager::layoutOptions() const
{
    return Super::layoutOptions() & ~3u;
}
