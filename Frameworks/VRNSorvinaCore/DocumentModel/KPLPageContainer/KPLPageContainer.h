#pragma once

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

class KPLContentFlowRegistry;
class KPLHelplineShapeRepresentation;
class KPLLayer;
class KPLPageContainer;
class KPLPageFormat;
using KPLPageContainerPtr = std::shared_ptr<KPLPageContainer>;

extern const QString KPLPageContainerLinkPageLayer;           // "_pageLayer"
extern const QString KPLPageContainerLinkGuideLayer;          // "_guideLayer"
extern const QString KPLPageContainerLinkContentFlowRegistry; // "_cflowRegistry"
extern const QString KPLPageContainerDidChangeNotificationName;
// Raised for a spread whose layers are not as they must be.
extern const QString KPLPageStructureErrorException;      // "Page structure error."
extern const QString KPLContainerLayerStructureException; // "Container layer structure error"
extern const QString KPLDocumentStructureException;       // "document structure error"

// What a spread tells its owners about its guides (the spread
// representation passes them on to the page sequence and the spread
// controllers).
class KPLPageContainerChangeReceiver
{
public:
    virtual ~KPLPageContainerChangeReceiver() = default;
    virtual void kplPageContainerDidInsertHelplineShapeRepresentation(KPLObject * /*spread*/,
                                                                      KPLObject * /*guide*/,
                                                                      qint64 /*index*/)
    {
    }
    virtual void kplPageContainerWillRemoveHelplineShapeRepresentation(KPLObject * /*spread*/,
                                                                       KPLObject * /*guide*/)
    {
    }
    virtual void kplPageContainerDidRemoveHelplineShapeRepresentation(KPLObject * /*spread*/,
                                                                      KPLObject * /*guide*/)
    {
    }
    virtual void kplPageContainerHelplineShapeRepresentationEdited(KPLObject * /*spread*/,
                                                                   KPLObject * /*guide*/)
    {
    }
};

// One spread of a page sequence: the pages shown side by side with
// everything on them. It holds its items in layer containers: the page
// layer (its pages) and the guide layer (its guides) under named links, and
// one container per document layer as its sub-representations, in the
// layer manager's order. Pages are placed around the spine x = 0 by their
// transform prefixes: a left page covers -w..0, a right page 0..w, a single
// page is centred. Every spread links its own text-wrap registry.
//
// Archived under "excludeFromPageFlow", "_name" and "_colorLabelType" after
// the content's keys (class version 1); the prefix is neither archived nor
// copied. Main thread only.
class KPLPageContainer : public KPLContent
{
    PLATFORM_OBJECT(KPLPageContainer, KPLContent)

    KPLPageContainer() = default;

    // ---- Construction
    // One page, or two under double pages (the first a left page unless
    // firstPageType says right (2) for a single page). Wrong counts or types
    // are recorded with the error tracker and throw KPLOBJInvalArgException.
    static KPLPageContainerPtr
    pageContainerWithPageCount(quint64 pageCount, const std::shared_ptr<KPLPageFormat> &format,
                               bool doublePages, quint64 firstPageType,
                               const KPLPageContainerPtr &master, bool excludeFromPageFlow,
                               const KPLObjectPtr &documentModel, const KPLPageBorderInsets &insets,
                               quint64 columnCount, double columnBarWidth);
    // Left pages from the spine outwards, then right pages; excluded from
    // the page flow.
    static KPLPageContainerPtr pageContainerWithLeftPageCount(
        quint64 leftCount, quint64 rightCount, const std::shared_ptr<KPLPageFormat> &format,
        const KPLPageContainerPtr &master, const KPLObjectPtr &documentModel,
        const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth);
    // A row of pages centred on the spine; excluded from the page flow.
    static KPLPageContainerPtr pageContainerWithSinglePageCount(
        quint64 count, const std::shared_ptr<KPLPageFormat> &format,
        const KPLPageContainerPtr &master, const KPLObjectPtr &documentModel,
        const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth);
    // A spread of the pages taken (cut) or copied out of the other spread,
    // with the items standing on them. It links a text-wrap registry of its
    // own and registers the frames it received.
    static KPLPageContainerPtr
    pageContainerWithPageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                         KPLPageContainer &source, bool cut, quint64 layoutFlags);
    KPLPageContainerPtr pageContainerForPageRepresentation(const KPLPageRepresentationPtr &page,
                                                           bool cut, quint64 layoutFlags);
    // The pages whose global index is at least the index, cut out into a new
    // spread (which may have no pages).
    KPLPageContainerPtr splitAtGlobalPageIndex(qint64 index);
    // The pages after the page, cut out; null when it is the last or not
    // one of this spread's pages.
    KPLPageContainerPtr splitAfterPageRepresentation(const KPLPageRepresentation *page);
    // New containers of every layer for the pages and the items on them:
    // the document layer representations, and the page and guide layer
    // representations through the out values.
    QList<KPLPageContainerLayerRepresentationPtr>
    createLayersForPageRepresentations(const QList<KPLPageRepresentationPtr> &pages, bool cut,
                                       quint64 layoutFlags,
                                       KPLPageContainerLayerRepresentationPtr *pageLayer,
                                       KPLPageContainerLayerRepresentationPtr *guideLayer);

    QString defaultModelChangeNotificationName() const override;
    // The views of the page layer and the guide layer, then those of the
    // document layers: the spread view's subviews come in this order.
    void createAndAddSubviewsForSuperview(KPXAbstractView *superview, const platform::Rect &rect,
                                          const platform::ObjectPtr &documentView) override;

    // ---- Fields
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix) { m_prefix = prefix; }
    quint64 colorLabelType() const { return m_colorLabelType; }
    void setColorLabelType(quint64 type);
    platform::Color labelColor() const;
    bool excludeFromPageFlow() const { return m_excludeFromPageFlow; }
    void setExcludeFromPageFlow(bool exclude) { m_excludeFromPageFlow = exclude; }

    // ---- Links
    // The layer representations and the text-wrap registry call it as they
    // become sub-objects of the spread (linked or listed) or leave it: the
    // spread looks its named links up again.
    void linkedObjectsChanged() { m_linkShortcuts.valid = false; }
    // The same for an owner that may be a spread. An owner on its way out
    // answers as the base class it is down to, never as a spread.
    static void linkedObjectsChangedOf(KPLObject *owner);
    KPLPageContainerLayerRepresentationPtr pageLayerRepresentation() const;
    // An untyped container throws KPLPageStructureErrorException.
    void setPageLayerRepresentation(const KPLPageContainerLayerRepresentationPtr &representation);
    KPLPageContainerLayerRepresentationPtr guideLayerRepresentation() const;
    void setGuideLayerRepresentation(const KPLPageContainerLayerRepresentationPtr &representation);
    KPLPageContainerLayerPtr pageLayerContainer() const;
    KPLPageContainerLayerPtr guideLayerContainer() const;
    std::shared_ptr<KPLContentFlowRegistry> contentFlowRegistry() const;
    void setContentFlowRegistry(const std::shared_ptr<KPLContentFlowRegistry> &registry);

    // ---- Pages
    QList<KPLPageRepresentationPtr> pageRepresentations() const;
    qint64 numberOfPageRepresentations() const;
    KPLPageRepresentationPtr firstPageRepresentation() const;
    KPLPageRepresentationPtr lastPageRepresentation() const;
    qint64 numberOfPagesOfType(KPLPageType type) const;
    // The first page whose placed bounds contain the point (a page contains
    // its left edge, not its right edge).
    KPLPageRepresentationPtr pageRepresentationAtPoint(const platform::Point &point) const;
    // Unset indexes left out.
    platform::IndexSet globalPageIndexes() const;

    // ---- Layers
    QList<KPLPageContainerLayerRepresentationPtr>
    containerLayerRepresentationsOfDocumentLayers() const;
    // The document layers' containers, then the guide layer's.
    QList<KPLPageContainerLayerRepresentationPtr> containerLayerRepresentations() const;
    KPLPageContainerLayerRepresentationPtr
    containerLayerRepresentationForLayerIndex(qint64 i) const;
    // With a layer: its container (more than one throws
    // KPLContainerLayerStructureException). Without: the guide or page layer
    // for those types, else null.
    KPLPageContainerLayerRepresentationPtr
    containerLayerRepresentationForLayer(const std::shared_ptr<KPLLayer> &layer,
                                         const std::shared_ptr<KPLContentType> &type) const;
    void insertContainerLayerRepresentation(const KPLPageContainerLayerRepresentationPtr &r,
                                            qint64 index);
    void addContainerLayerRepresentation(const KPLPageContainerLayerRepresentationPtr &r);
    void removeContainerLayerRepresentationByLayerIndex(qint64 index);
    void replaceContainerLayerRepresentationOfLayerAtIndex(
        qint64 index, const KPLPageContainerLayerRepresentationPtr &representation);

    // ---- Bounds
    // Made symmetric about the spine; every container takes them.
    void setBounds(const platform::Rect &bounds) override;
    void setLayerBoundsTo(const platform::Rect &bounds);
    // From the union of the pages.
    void updateContainerBounds();

    // ---- Guides
    void addHelplineShapeRepresentation(const std::shared_ptr<KPLHelplineShapeRepresentation> &g);
    void removeHelplineShapeRepresentation(const KPLHelplineShapeRepresentation *guide);
    QList<std::shared_ptr<KPLHelplineShapeRepresentation>> helplineShapeRepresentations() const;

    // ---- Text wrap: frames entering and leaving the spread (and the frames
    // nested in them) are registered with the spread's registry.
    void frameRepresentationAdded(const std::shared_ptr<KPLShapeRepresentation> &frame);
    void frameRepresentationRemoved(const KPLShapeRepresentation *frame);
    void frameRepresentationWillChangeContentRepresentation(const KPLShapeRepresentation *frame)
    {
        frameRepresentationRemoved(frame);
    }
    void frameRepresentationHasChangedContentRepresentation(
        const std::shared_ptr<KPLShapeRepresentation> &frame)
    {
        frameRepresentationAdded(frame);
    }

    // ---- Moving pages
    // Moves the page's origin to the point, with the items standing on it
    // but the master elements, which the renewal of the master elements
    // hands over or fits. Without updateMasters the caller updates the master elements once it
    // has placed all the pages of the spread.
    void shiftPageRepresentation(const KPLPageRepresentationPtr &page, const platform::Point &point,
                                 bool updateMasters = true);
    // The other spread's pages and items move here; bounds are not updated.
    void mergeWithPageContainer(KPLPageContainer &other);
    void updateMasterElements();
    // Moves one page with the items standing on it from the other spread to
    // the point of this spread, layer by layer, without an intermediate
    // spread. The page is the first of the spread after this one: it joins
    // behind this spread's pages (their order, not their numbers, says so:
    // the numbers may be owed while pages are re-paired). The other spread's
    // bounds are not updated. Without updateMasterElements the caller renews
    // both spreads' master elements. The master elements stay in the other
    // spread (for its renewal to hand them over), and leave with it when it
    // empties; its last page takes all its other items along, those on the
    // pasteboard beside it too.
    void takePageRepresentation(const KPLPageRepresentationPtr &page, KPLPageContainer &source,
                                const platform::Point &point, bool updateMasterElements = true);

    // The spread that holds the object, or null; held through several paths
    // throws KPLDocumentStructureException.
    static KPLPageContainerPtr pageContainerOfObject(const KPLObject &object);
    // Starts loading the memory of a spread representation's objects `level`
    // links below it (the spread, its layers, their items, the pages and
    // their guides): a walk that asks this for the spreads ahead of it with
    // rising levels finds each level loaded by the step before, and reads
    // nothing that is not. Changes nothing.
    static void readAhead(const KPLObject *spread, int level);

    QString recursiveDescription() const;

    // ---- Guide change relay (the guide layer reaches the spread as owner)
    void kplContentRepresentationContentDidInsertSubRepresentation(KPLObject *representation,
                                                                   KPLObject *content,
                                                                   KPLObject *sub,
                                                                   qint64 index) override;
    void kplContentRepresentationContentWillRemoveSubRepresentation(KPLObject *representation,
                                                                    KPLObject *content,
                                                                    KPLObject *sub) override;
    void kplContentRepresentationContentDidRemoveSubRepresentation(KPLObject *representation,
                                                                   KPLObject *content,
                                                                   KPLObject *sub) override;
    void kplContentRepresentationContentSubRepresentationEdited(KPLObject *representation,
                                                                KPLObject *content,
                                                                KPLObject *sub) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec; }
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    // Steps shared by the constructors: the layer types, the page layer.
    struct LayerTypes
    {
        std::shared_ptr<KPLContentType> document, page, guide;
    };
    LayerTypes startSpread(const KPLObjectPtr &documentModel, bool excludeFromPageFlow);
    void makePage(const std::shared_ptr<KPLPageFormat> &format, double dx, bool withPrefix,
                  const KPLPageContainerPtr &master, const KPLObjectPtr &documentModel,
                  const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth);
    void finishSpread(const LayerTypes &types, const KPLObjectPtr &documentModel);
    bool isGuideLayerRepresentation(const KPLObject *representation) const;
    void relayGuideChange(KPLObject *representation, KPLObject *sub,
                          const std::function<void(KPLPageContainerChangeReceiver &)> &send);
    void registerFrame(const std::shared_ptr<KPLShapeRepresentation> &frame);

    // Typed shortcuts to the page layer, the guide layer and the registry
    // links, asked for at every page a re-pairing moves. The objects linked
    // there drop them as they are linked or let go (linkedObjectsChanged);
    // they are never kept for a spread without any of the three.
    struct LinkShortcuts
    {
        quint64 generation = 0;
        bool valid = false;
        KPLPageContainerLayerRepresentation *pageLayer = nullptr;
        KPLPageContainerLayerRepresentation *guideLayer = nullptr;
        KPLContentFlowRegistry *registry = nullptr;
    };
    const LinkShortcuts &linkShortcuts() const;
    // The containers of the document layers, then the guide layer's, without
    // making a list.
    template <typename F> void forEachContainerLayerRepresentation(F &&f) const;

    mutable LinkShortcuts m_linkShortcuts;
    bool m_excludeFromPageFlow = false;
    QString m_name;
    QString m_prefix;
    quint64 m_colorLabelType = 0;
};
