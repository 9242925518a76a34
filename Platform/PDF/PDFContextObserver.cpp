/*
 * Holds the process's one observer behind a mutex and gives each new context the observer's
 * attachment, or the plain destination when there is no observer or its attachment has no
 * consumer.
 */
#include "PDFContextObserver.h"

#include "PDF/PDFDataConsumer.h"

#include <mutex>

namespace platform {

namespace {
std::mutex observerLock;
std::shared_ptr<PDFContextObserver> &installedObserver()
{
    static std::shared_ptr<PDFContextObserver> observer;
    return observer;
}
} // namespace

void PDFContextObserver::install(std::shared_ptr<PDFContextObserver> observer)
{
    std::lock_guard lock(observerLock);
    installedObserver() = std::move(observer);
}

std::shared_ptr<PDFContextObserver> PDFContextObserver::installed()
{
    std::lock_guard lock(observerLock);
    return installedObserver();
}

PDFContextObserver::Attachment
PDFContextObserver::attachTo(std::shared_ptr<PDFDataConsumer> destination)
{
    // installed() copies the pointer and drops the lock, so attach() runs unlocked and the
    // observer outlives a concurrent install().
    if (auto observer = installed()) {
        Attachment attachment = observer->attach(destination);
        if (attachment.consumer)
            return attachment;
    }
    return {std::move(destination), {}};
}

} // namespace platform
