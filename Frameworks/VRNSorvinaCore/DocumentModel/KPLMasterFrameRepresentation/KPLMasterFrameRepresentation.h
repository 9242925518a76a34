#pragma once

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

class KPLMasterFrameRepresentation;
class KPLPageContainer;
class KPLPageContainerLayer;
class KPLPageRepresentation;
using KPLMasterFrameRepresentationPtr = std::shared_ptr<KPLMasterFrameRepresentation>;

// The attribute that holds the layout page a master frame is shown on.
extern const QString KPLMasterFrameRepPageRepAttributeName; // "KPLMasterFrameRepPageRep"

// A master frame shows the master spread's container of one layer on a
// layout page: a frame of the page's size and placement, standing behind
// every other item of the page's spread layer, whose content is that
// container. Each layer container of a spread holds one per page that has
// a master spread; the spread layer makes them (this class installs the
// factory it uses).
//
// A master frame takes no frame style, is never selected and is never
// searched into: searches for sub-representations find nothing inside it.
// Archived as a frame (class version 1); the page is an attribute.
class KPLMasterFrameRepresentation : public KPLFrameRepresentation
{
    PLATFORM_OBJECT(KPLMasterFrameRepresentation, KPLFrameRepresentation)

    KPLMasterFrameRepresentation() = default;

    // The master frame of the layout page for the master layer container.
    // A master spread of other than exactly one single page is shifted by
    // minus the page's x so that its left page lines up with left pages and
    // its right page with right ones. The page layer container is not used.
    static KPLMasterFrameRepresentationPtr masterFrameRepresentationForMasterLayer(
        const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
        const std::shared_ptr<KPLPageContainer> &masterContainer,
        const std::shared_ptr<KPLPageRepresentation> &page,
        const std::shared_ptr<KPLPageContainerLayer> &pageLayerContainer,
        const KPLObjectPtr &documentModel);

    // Whether the frame is still exactly what masterFrameRepresentationForMasterLayer
    // would make for these arguments.
    bool isMadeForMasterLayer(const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
                              const std::shared_ptr<KPLPageContainer> &masterContainer,
                              const std::shared_ptr<KPLPageRepresentation> &page,
                              const KPLObjectPtr &documentModel) const;
    // Made for this page, master layer and document, the frame takes the
    // page's outline and place and the master's shift, so that it is what
    // masterFrameRepresentationForMasterLayer would make; false (and nothing
    // changed) when it was made for other arguments or its outline is not a
    // plain rectangle of its own.
    bool adaptToPage(const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
                     const std::shared_ptr<KPLPageContainer> &masterContainer,
                     const std::shared_ptr<KPLPageRepresentation> &page,
                     const KPLObjectPtr &documentModel);

    // Made for another page of this master layer and document, the frame
    // is already what masterFrameRepresentationForMasterLayer would make for
    // this page but for the page it shows (it stands at this page's place,
    // with its outline and the master's shift): it shows this page from now
    // on. False, and nothing changed, otherwise. Re-pairing spreads hands
    // each spread's frames over to the pages that come to their sides.
    // masterSinglePages is the master's number of single pages (as
    // numberOfPagesOfType counts them), which decides its shift: the
    // renewal of a spread's frames counts them once for the pages that share
    // a master.
    bool handOverToPage(const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
                        qint64 masterSinglePages,
                        const std::shared_ptr<KPLPageRepresentation> &page,
                        const KPLObjectPtr &documentModel);
    // The same, with the page's path bounds taken already (the renewal
    // takes them once for all the layers of a spread).
    bool handOverToPage(const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
                        qint64 masterSinglePages,
                        const std::shared_ptr<KPLPageRepresentation> &page,
                        const platform::Rect &pageBounds, const KPLObjectPtr &documentModel);

    bool supportsFrameStyling() const override { return false; }
    QString controllerClassName() const override;

    std::shared_ptr<KPLPageRepresentation> pageRepresentation() const;
    // Stores only a different page.
    void setPageRepresentation(const std::shared_ptr<KPLPageRepresentation> &page);

    // Nothing is ever found inside a master frame.
    QList<KPLRepresentationPtr>
    subRepresentationsOfClass(const platform::Class *cls, const platform::Rect &rect = {},
                              quint64 searchFlags = 0,
                              unsigned intersectionMode = 0) const override;
    QList<KPLRepresentationPtr> subRepresentationsWithRepresentedDataType(
        const KPLObjectType *type, const platform::Rect &rect = {}, quint64 searchFlags = 0,
        unsigned intersectionMode = 0) const override;

private:
    // Stores the page under the attribute and keeps it at hand.
    void storePageRepresentation(const std::shared_ptr<KPLPageRepresentation> &page);

    // The page last stored, with the attribute dictionary as it stood then,
    // shared with the object's own: a dictionary whose data is shared makes
    // new data at its next change, so the page kept is the attribute's while
    // the object's dictionary still shares this data. Set only by this
    // class's own writes, on the editing thread; readers only compare.
    QVariantMap m_storedAttributes;
    std::shared_ptr<KPLPageRepresentation> m_storedPage;
};
