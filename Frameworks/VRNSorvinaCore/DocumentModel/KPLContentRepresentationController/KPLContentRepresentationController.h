#pragma once

#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"

class KPLContentRepresentation;
class KPLContentType;
class KPLContentTypeHandler;

// The controller of a content representation: keeps its view in step with
// the content (redisplay, views of the content's inserted and removed
// sub-representations after the representation's own), answers the
// selection and content-editing questions through the content type handler,
// and gives the views of piped representations their shared state.
class KPLContentRepresentationController : public KPLRepresentationController,
                                           public KPLSubobjectObserver
{
    PLATFORM_OBJECT(KPLContentRepresentationController, KPLRepresentationController)

    KPLContentRepresentationController() = default;
    // Stops observing what it still observes.
    ~KPLContentRepresentationController() override;

    QString viewClassName() const override;
    std::shared_ptr<KPLContentRepresentation> contentRepresentation() const;
    std::shared_ptr<KPLContentType> contentType() const;
    KPLContentTypeHandler *contentTypeHandler() const;

    // The inherited transfer; then a view that should have shared data gets
    // a new sharing for the representation's pipe.
    void transferValuesToView() override;
    // With a handler: whether it allows editing the representation.
    bool isSelectable() const override;
    bool allowOpenForContentEditing() const override;
    // Never for a protected representation.
    bool shouldOpenForContentEditing() const override;

    void observableWasAdded(KPLObject *subObject) override;
    void observableWillBeRemoved(KPLObject *subObject) override;
    // Not while views only to be drawn are made; a removal only while it
    // observes something.
    bool takesObservableAdded() const override;
    bool takesObservableRemoved() const override { return !m_observed.empty(); }
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    // A view leaving its document view drops its shared state.
    void viewDocumentViewChangedTo(KPXAbstractView *view,
                                   KPLDocumentViewRoot *documentView) override;

    // ---- What the content representation relays
    void kplContentRepresentationContentChanged(KPLObject *representation,
                                                KPLObject *content) override;
    void kplContentRepresentationContentChangedInRect(KPLObject *representation, KPLObject *content,
                                                      const platform::Rect &rect) override;
    void kplContentRepresentationContentDidChangeBounds(KPLObject *representation,
                                                        KPLObject *content,
                                                        const platform::Rect &oldBounds,
                                                        const platform::Rect &newBounds) override;
    void kplContentRepresentationContentDidInsertSubRepresentation(KPLObject *representation,
                                                                   KPLObject *content,
                                                                   KPLObject *subRepresentation,
                                                                   qint64 index) override;
    void kplContentRepresentationContentDidRemoveSubRepresentation(
        KPLObject *representation, KPLObject *content, KPLObject *subRepresentation) override;

private:
    std::vector<std::weak_ptr<platform::Object>> m_observed;
    // The redisplay of a content or bounds change.
    bool redisplayAfterContentChange();
};
