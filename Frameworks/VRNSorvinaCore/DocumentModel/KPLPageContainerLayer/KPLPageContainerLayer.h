#pragma once

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include <QVarLengthArray>

#include <functional>

class KPLPageContainer;
class KPLPageContainerLayer;
using KPLPageContainerLayerPtr = std::shared_ptr<KPLPageContainerLayer>;

extern const QString KPLPageContainerLayerLinkLayer; // "KPLPageContainerLayerLinkLayer"

// What a layer container tells its owners when its document layer changes.
class KPLPageContainerLayerChangeReceiver
{
public:
    virtual ~KPLPageContainerLayerChangeReceiver() = default;
    virtual void kplPageContainerLayerLayerChanged(KPLObject * /*container*/,
                                                   const platform::ObjectPtr & /*old*/,
                                                   const platform::ObjectPtr & /*layer*/)
    {
    }
};

// The items of one layer on one spread: a content whose sub-representations
// are, back to front, the master elements (the master spread's items shown
// behind the page's own) and the layer's own items: frames and shapes of a
// document layer, the guides of the guide layer, the pages of the page
// layer. Its content type is one of the three layer types; a document
// layer's container links its KPLLayer under KPLPageContainerLayerLinkLayer.
//
// It passes the announcements of its pages and of its layer on to its
// owners (its representation). Archived by the content's coding; copied
// with spec 5 it copies itself as "type only" (spec 2).
class KPLPageContainerLayer : public KPLContent,
                              public KPLPageChangeReceiver,
                              public KPLLayerChangeReceiver
{
    PLATFORM_OBJECT(KPLPageContainerLayer, KPLContent)

    KPLPageContainerLayer() = default;

    // Applies the master elements when a page layer container is given.
    static KPLPageContainerLayerPtr
    containerLayerWithBounds(const platform::Rect &bounds, const std::shared_ptr<KPLLayer> &layer,
                             const std::shared_ptr<KPLContentType> &type,
                             const KPLPageContainerLayerPtr &pageLayerContainer,
                             const KPLObjectPtr &documentModel);

    std::shared_ptr<KPLLayer> layer() const;
    // Announces kplPageContainerLayerLayerChanged; the same layer does nothing.
    void setLayer(const std::shared_ptr<KPLLayer> &layer);

    // ---- Master elements
    // Makes the master element of a page: the frame that shows the master
    // spread's container of this layer on the page. Installed by the master
    // frames; without it no master element is made.
    using MasterElementFactory = std::function<KPLRepresentationPtr(
        const KPLPageContainerLayerPtr &masterLayer,
        const std::shared_ptr<KPLPageContainer> &masterContainer,
        const KPLPageRepresentationPtr &page, const KPLPageContainerLayerPtr &pageLayerContainer,
        const KPLObjectPtr &documentModel)>;
    static void setMasterElementFactory(MasterElementFactory factory);
    // Tells whether an existing master element is exactly what the factory
    // would make for these arguments; such elements are kept as they are.
    using MasterElementMatcher = std::function<bool(
        const KPLRepresentation &element, const KPLPageContainerLayerPtr &masterLayer,
        const std::shared_ptr<KPLPageContainer> &masterContainer,
        const KPLPageRepresentationPtr &page, const KPLObjectPtr &documentModel)>;
    static void setMasterElementMatcher(MasterElementMatcher matcher);
    // Brings an existing element made for the same page, master layer and
    // document to what the factory would make now (the page's new outline
    // and place, after a change of its format), in place; false when it
    // cannot, and the element is then made again.
    using MasterElementAdapter = std::function<bool(
        KPLRepresentation &element, const KPLPageContainerLayerPtr &masterLayer,
        const std::shared_ptr<KPLPageContainer> &masterContainer,
        const KPLPageRepresentationPtr &page, const KPLObjectPtr &documentModel)>;
    static void setMasterElementAdapter(MasterElementAdapter adapter);
    // Hands an existing element that shows another page of the same master
    // layer and document, and stands exactly where the factory would put one
    // for this page (same side of a spread, same format), over to this page:
    // only the page it shows changes. False, and nothing changed, otherwise.
    // masterSinglePages is the number of single pages of the master the
    // layer belongs to, counted once for the pages of a spread that share
    // their master rather than for every element handed over; pageBounds are
    // the page's path bounds, taken once for all the layers of its spread.
    using MasterElementHandOver =
        std::function<bool(KPLRepresentation &element, const KPLPageContainerLayerPtr &masterLayer,
                           qint64 masterSinglePages, const KPLPageRepresentationPtr &page,
                           const platform::Rect &pageBounds, const KPLObjectPtr &documentModel)>;
    static void setMasterElementHandOver(MasterElementHandOver handOver);
    // The class of the master elements (registered by the master frames).
    static const platform::Class *masterElementClass();
    // Removes the master elements, then puts one at the very back for each
    // page of the page layer container that has a master spread. Elements
    // that are still right (same pages, same masters, same places) stay.
    void applyMasterElementsForPageLayerContainer(const KPLPageContainerLayer &pageLayerContainer,
                                                  const KPLObjectPtr &documentModel);
    // A page of a page layer container that shows a master spread, with
    // the master, the number of the master's single pages and the page's
    // path bounds.
    struct MasterPage
    {
        KPLPageRepresentationPtr page;
        std::shared_ptr<KPLPageContainer> master;
        qint64 masterSinglePages = 0;
        platform::Rect pageBounds;
    };
    using MasterPages = QVarLengthArray<MasterPage, 4>;
    // The pages of the container that show a master spread, in its order.
    static MasterPages masterPagesOf(const KPLPageContainerLayer &pageLayerContainer);
    // As applyMasterElementsForPageLayerContainer, for the pages read from
    // the page layer container by masterPagesOf: a spread reads its pages
    // and their masters once for all its layers.
    void applyMasterElementsForMasterPages(const MasterPages &pages,
                                           const KPLPageContainerLayer &pageLayerContainer,
                                           const KPLObjectPtr &documentModel);
    void removeMasterElements();

    // ---- Copying and merging
    // Copies of the items whose centre lies in one of the rectangles. Without
    // layout flag 1 every item is copied whole (spec 3); with it only shapes,
    // frames getting a new empty content (spec 5), groups whole, master
    // elements never. Pipes between copied frames are carried over.
    QList<KPLRepresentationPtr>
    getCopyOfSubRepresentationsInRects(const QList<platform::Rect> &rects, quint64 layoutFlags);
    // Moves every item of the other container here, in order, behind this
    // container's own shapes.
    void mergeWithPageContainerLayer(KPLPageContainerLayer &other);
    // The container that holds the object, or null; more than one throws
    // "document structure error".
    static KPLPageContainerLayerPtr pageContainerLayerOfObject(const KPLObject &object);

    QString recursiveDescription() const;

    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 2 : spec; }

    // ---- Relays to the owners
    void kplPageRepresentationMasterContainerChanged(KPLObject *page,
                                                     const platform::ObjectPtr &old,
                                                     const platform::ObjectPtr &master) override;
    void kplPageRepresentationMasterLayerInserted(KPLObject *page, KPLObject *layerRepresentation,
                                                  qint64 index) override;
    void kplPageRepresentationMasterLayerRemoved(KPLObject *page,
                                                 KPLObject *layerRepresentation) override;
    void kplPageRepresentationBorderShapeChanged(KPLObject *page, const platform::ObjectPtr &old,
                                                 const platform::ObjectPtr &shape) override;
    void kplPageRepresentationColumnsShapeChanged(KPLObject *page) override;
    void kplLayerFlagChanged(KPLObject *layer, quint64 mask, bool oldState, bool newState) override;
    void kplLayerColorLabelChanged(KPLObject *layer, quint64 from, quint64 to) override;
    void kplLayerBlendModeChanged(KPLObject *layer, platform::BlendMode from,
                                  platform::BlendMode to) override;

    // Sends a message to the owners, controller owners and delegates that
    // implement the interface R.
    template <typename R> void relay(const std::function<void(R &)> &send)
    {
        propagate([&](KPLObjectChangePropagation &receiver) {
            if (auto *r = dynamic_cast<R *>(&receiver))
                send(*r);
        });
    }

private:
    // A page that shows a master spread, and the master's container of this
    // layer.
    struct WantedMasterElement
    {
        const MasterPage *page = nullptr;
        KPLPageContainerLayerPtr masterLayer;
    };
    using WantedMasterElements = QVarLengthArray<WantedMasterElement, 4>;
    // Makes again, in their places, the master elements that are no longer
    // right; false (nothing changed) when they are not where a remake would
    // put them.
    bool renewMasterElementsInPlace(const WantedMasterElements &wanted,
                                    const KPLPageContainerLayerPtr &pageLayer,
                                    const KPLObjectPtr &documentModel);
};
