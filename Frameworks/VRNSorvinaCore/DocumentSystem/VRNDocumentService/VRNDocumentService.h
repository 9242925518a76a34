#pragma once

#include "Foundation/Notification.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

class VRNDocument;

// A per-document service that follows the document's model changes (the
// media manager, the content pipe manager). The document makes it while it
// bootstraps and invalidates it when it goes.
//
// Holds its document weakly (the document owns the service); observes the
// document's model-change centre from initWithDocument until invalidate.
class VRNDocumentService : public platform::Object
{
    PLATFORM_OBJECT(VRNDocumentService, platform::Object)

    VRNDocumentService() = default;
    ~VRNDocumentService() override;

    // Keeps the document and starts observing its model changes; false with
    // the error when the service cannot be set up.
    virtual bool initWithDocument(const std::shared_ptr<VRNDocument> &document,
                                  platform::Error *error);
    // Stops observing and forgets the document.
    virtual void invalidate();

    std::shared_ptr<VRNDocument> document() const { return m_document.lock(); }
    bool isValid() const { return m_observing; }
    // Model changes heard since the service was set up.
    qint64 observedModelChanges() const { return m_observedChanges; }

protected:
    // One model-change notification of the document.
    virtual void modelDidChange(const platform::NotificationPtr &) {}

private:
    std::weak_ptr<VRNDocument> m_document;
    bool m_observing = false;
    qint64 m_observedChanges = 0;
};
