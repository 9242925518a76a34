#pragma once

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"

class KPLPageContainerRepresentation;
class KPLPageLayoutManager;
using KPLPageContainerRepresentationPtr = std::shared_ptr<KPLPageContainerRepresentation>;

// An entry of a page sequence: the content representation of one spread.
// It gives the spread its place in the tree (its owner is the page
// sequence) and passes the spread's guide changes on to the sequence and the
// spread controllers. It draws nothing itself. No keys of its own.
class KPLPageContainerRepresentation : public KPLContentRepresentation,
                                       public KPLPageContainerChangeReceiver
{
    PLATFORM_OBJECT(KPLPageContainerRepresentation, KPLContentRepresentation)

    KPLPageContainerRepresentation() = default;

    static KPLPageContainerRepresentationPtr
    pageContainerRepresentationForContainer(const KPLPageContainerPtr &container);

    QString controllerClassName() const override;

    KPLPageContainerPtr pageContainer() const;
    void setPageContainer(const KPLPageContainerPtr &container) { setContent(container); }
    // The page sequence that lists it, or null.
    std::shared_ptr<KPLPageLayoutManager> pageLayoutManager() const;
    // Whether that sequence is the model's cover sequence.
    bool isCoverPageContainer() const;

    void drawContentsRect(const platform::Rect &, quint64, int, KPXAbstractView *) override {}

    // The spread's guide insertions, removals and edits go on to the owners,
    // controller owners and delegates (the will-remove message does not).
    void kplPageContainerDidInsertHelplineShapeRepresentation(KPLObject *spread, KPLObject *guide,
                                                              qint64 index) override;
    void kplPageContainerDidRemoveHelplineShapeRepresentation(KPLObject *spread,
                                                              KPLObject *guide) override;
    void kplPageContainerHelplineShapeRepresentationEdited(KPLObject *spread,
                                                           KPLObject *guide) override;

    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }

private:
    void relay(const std::function<void(KPLPageContainerChangeReceiver &)> &send);
};
