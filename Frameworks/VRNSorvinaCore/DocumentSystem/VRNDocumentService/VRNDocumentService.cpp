/*
 * Ties a service to one document: initWithDocument subscribes to the document's notification
 * centre, and invalidate, also run by the destructor, unsubscribes and drops the weak link.
 */
#include "VRNDocumentService.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNDocumentService, [](platform::Class &) {})

VRNDocumentService::~VRNDocumentService()
{
    // During destruction this reaches only this class's invalidate, not a subclass override. It is
    // needed because the observer block captures a raw this.
    invalidate();
}

bool VRNDocumentService::initWithDocument(const std::shared_ptr<VRNDocument> &document,
                                          platform::Error *)
{
    PLATFORM_PARAMETER_ASSERT(document != nullptr);
    // Setting up again first drops the earlier registration, so one change is not counted twice.
    invalidate();
    m_document = document;
    if (const auto center = document->notificationCenter()) {
        // Every model change (any name) of this document's model.
        center->addObserver(
            QString(), nullptr,
            [this](const platform::NotificationPtr &notification) {
                ++m_observedChanges;
                modelDidChange(notification);
            },
            this);
        m_observing = true;
    }
    return true;
}

void VRNDocumentService::invalidate()
{
    if (m_observing) {
        if (const auto document = m_document.lock())
            if (const auto center = document->notificationCenter())
                center->removeObserver(this);
        m_observing = false;
    }
    m_document.reset();
}
