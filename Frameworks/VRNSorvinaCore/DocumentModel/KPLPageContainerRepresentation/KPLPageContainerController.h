#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"

class KPLPageContainerRepresentation;

// The controller of a spread in one document view: guide changes refresh
// the handles of its view, and the view of a new layer container goes in
// after the page and guide layer views.
class KPLPageContainerController : public KPLContentRepresentationController,
                                   public KPLPageContainerChangeReceiver
{
    PLATFORM_OBJECT(KPLPageContainerController, KPLContentRepresentationController)

    KPLPageContainerController() = default;

    QString viewClassName() const override;
    std::shared_ptr<KPLPageContainerRepresentation> pageContainerRepresentation() const;
    bool isCoverPageContainer() const;
    // Deselects the selected items of the view: the handles of open views,
    // the other views themselves.
    void deselectAll();

    void kplPageContainerDidInsertHelplineShapeRepresentation(KPLObject *spread, KPLObject *guide,
                                                              qint64 index) override;
    void kplPageContainerDidRemoveHelplineShapeRepresentation(KPLObject *spread,
                                                              KPLObject *guide) override;
    void kplPageContainerHelplineShapeRepresentationEdited(KPLObject *spread,
                                                           KPLObject *guide) override;
    // The page and guide layer views come first in the spread view.
    void kplContentRepresentationContentDidInsertSubRepresentation(KPLObject *representation,
                                                                   KPLObject *content,
                                                                   KPLObject *subRepresentation,
                                                                   qint64 index) override;
};
