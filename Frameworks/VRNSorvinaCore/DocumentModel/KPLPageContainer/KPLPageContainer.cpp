/*
 * Builds a spread and keeps its parts in step: a page layer and a guide layer reached through
 * named links, and container layers listed as sub-objects. The main factories run startSpread,
 * makePage and finishSpread in that order, since the guide and document layers take their bounds
 * from the pages already placed. Splitting, taking and merging move pages along with items
 * standing on them and update the text-wrap registries of both spreads. The accessors of the links
 * share a cache that is checked against a generation number. Changes in the guide layer are
 * relayed to receivers as guide notices.
 */
#include "KPLPageContainer.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLObject/KPLNamedLinks.h"
#include "DocumentModel/KPLObject/KPLSendByReference.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Categories/GeometryExtensions.h"
#include "Categories/ObjectCopying.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/Prefetch.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

namespace {

void setUpKPLPageContainerClass(platform::Class &c)
{
    c.setVersion(1);
    using Spread = KPLPageContainer;
    // Written through key-value coding (the set-property command), a field
    // is announced to its observers.
    const auto notifying = [&c](const QString &key, auto getter, auto setter) {
        platform::PropertyAccessor accessor;
        accessor.get = [getter](const platform::Object &object) {
            return getter(static_cast<const Spread &>(object));
        };
        accessor.set = [key, setter](platform::Object &object, const QVariant &value) {
            auto &spread = static_cast<Spread &>(object);
            spread.willChangeValueForKey(key);
            // A setter that throws still gets its didChange call before the exception goes on, so
            // the willChange above does not stay open for the observers of the key.
            try {
                setter(spread, value);
            } catch (...) {
                spread.didChangeValueForKey(key);
                throw;
            }
            spread.didChangeValueForKey(key);
        };
        c.addProperty(key, std::move(accessor));
    };
    notifying(
        QStringLiteral("name"), [](const Spread &s) { return QVariant(s.name()); },
        [](Spread &s, const QVariant &v) { s.setName(v.toString()); });
    notifying(
        QStringLiteral("excludeFromPageFlow"),
        [](const Spread &s) { return QVariant(s.excludeFromPageFlow()); },
        [](Spread &s, const QVariant &v) { s.setExcludeFromPageFlow(v.toBool()); });
    notifying(
        QStringLiteral("pageLayerRepresentation"),
        [](const Spread &s) { return platform::toVariant(s.pageLayerRepresentation()); },
        [](Spread &s, const QVariant &v) {
            s.setPageLayerRepresentation(
                platform::objectFromVariant<KPLPageContainerLayerRepresentation>(v));
        });
    notifying(
        QStringLiteral("guideLayerRepresentation"),
        [](const Spread &s) { return platform::toVariant(s.guideLayerRepresentation()); },
        [](Spread &s, const QVariant &v) {
            s.setGuideLayerRepresentation(
                platform::objectFromVariant<KPLPageContainerLayerRepresentation>(v));
        });
    // This key is added without the announcing wrapper because setColorLabelType sends the notices
    // itself, and sends none when the value stays the same. With the wrapper one change would be
    // announced twice.
    c.addProperty(QStringLiteral("colorLabelType"), &Spread::colorLabelType,
                  &Spread::setColorLabelType);
    c.addProperty(QStringLiteral("labelColor"), &Spread::labelColor);
    // The colour is worked out from the label type and has no setter, so its observers learn of a
    // change through this dependency.
    c.addKeyPathsAffecting(QStringLiteral("labelColor"), {QStringLiteral("colorLabelType")});
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLPageContainer, setUpKPLPageContainerClass)

const QString KPLPageContainerLinkPageLayer = QStringLiteral("_pageLayer");
const QString KPLPageContainerLinkGuideLayer = QStringLiteral("_guideLayer");
const QString KPLPageContainerLinkContentFlowRegistry = QStringLiteral("_cflowRegistry");
const QString KPLPageContainerDidChangeNotificationName =
    QStringLiteral("KPLPageContainerDidChangeNotification");
const QString KPLPageStructureErrorException = QStringLiteral("Page structure error.");
const QString KPLContainerLayerStructureException =
    QStringLiteral("Container layer structure error");
const QString KPLDocumentStructureException = QStringLiteral("document structure error");

namespace {

// The initialiser runs for its effects during static initialisation; the bool only gives it a
// variable to initialise. It makes the class known to the unarchiver and to KPLRepresentation
// before a document is read.
[[maybe_unused]] const bool spreadsRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLPageContainer::staticClass());
    KPLRepresentation::addPageContainerStopClass(KPLPageContainer::staticClass());
    return true;
}();

const QString excludeKey = QStringLiteral("excludeFromPageFlow");
const QString nameKey = QStringLiteral("_name");
const QString colorLabelKey = QStringLiteral("_colorLabelType");
// A square of 2 by 2 about the origin, given to a new spread until the bounds of its pages are
// known. The factories replace it in their last steps.
const platform::Rect unitBounds{-1, -1, 2, 2};

// The listed sub-representations of the type, with room for `room` more that
// the caller appends.
template <typename T>
QList<std::shared_ptr<T>> subRepresentationsOfType(const KPLObject &owner, qsizetype room = 0)
{
    QList<std::shared_ptr<T>> found;
    if (const KPLObjectList *listed = owner.downlinks()) {
        found.reserve(listed->size() + room);
        for (const KPLObjectPtr &object : *listed)
            if (auto typed = kplObjectOfClass<T>(object))
                found.append(typed);
    }
    return found;
}

[[noreturn]] void argumentError(KPLPageContainer &spread, const QString &text)
{
    // The particular text goes to the error report alone; the exception that follows carries the
    // general reason for invalid arguments.
    VRN_REPORT_ERROR(spread.selfObject(), &spread.objectClass(), text);
    platform::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
}

void requireTyped(const KPLPageContainerLayerRepresentationPtr &representation,
                  const QString &reason)
{
    // Null passes, because the setters take null to mean that the link is to be removed. A
    // representation without a layer, or with a layer that has no content type, raises with the
    // caller's reason.
    if (!representation)
        return;
    const auto container = representation->pageContainerLayer();
    if (!container || !container->contentType())
        platform::raise(KPLPageStructureErrorException, reason);
}

// The one object the non-empty paths end at (the nearest of the kind);
// several distinct ones mean the object is shared.
KPLObjectPtr nearestOnPaths(const QList<KPLStructurePath> &paths, const QString &method,
                            const KPLObject &object)
{
    KPLObjectPtr found;
    for (const KPLStructurePath &path : paths) {
        if (path.isEmpty())
            continue;
        // Paths that end at the same object agree and are accepted, so ends A, A give A. Ends A, B
        // raise, since no single nearest object can be named. With no path, or with empty ones
        // only, the result is null.
        if (found && found != path.last())
            platform::raise(KPLDocumentStructureException,
                            QStringLiteral("%1 %2 is shared within a page container!")
                                .arg(method, object.description()));
        found = path.last();
    }
    return found;
}

bool isMasterElement(const KPLRepresentation &item)
{
    // The class may not be registered, and then nothing counts as a master element.
    const platform::Class *cls = KPLPageContainerLayer::masterElementClass();
    return cls && item.isKindOf(*cls);
}

// The items of a layer container that go with a page, in the container's
// order, for `standsOn` to decide: the master elements stay with their
// spread and are left out before `standsOn` takes their bounds, the costly
// part of the test (every page of a spread may show several of them).
template <typename StandsOn>
QList<KPLRepresentationPtr> itemsGoingWithPage(const KPLPageContainerLayer &layer,
                                               StandsOn &&standsOn)
{
    QList<KPLRepresentationPtr> items;
    const KPLObjectList *listed = layer.downlinks();
    if (!listed)
        return items;
    const platform::Class *master = KPLPageContainerLayer::masterElementClass();
    for (const KPLObjectPtr &object : *listed) {
        auto *item = platform::cachedCast<KPLRepresentation>(object.get());
        if (!item || (master && item->isKindOf(*master)) || !standsOn(*item))
            continue;
        items.append(std::static_pointer_cast<KPLRepresentation>(object));
    }
    return items;
}

} // namespace

// ---- Construction

KPLPageContainer::LayerTypes KPLPageContainer::startSpread(const KPLObjectPtr &documentModel,
                                                           bool excludeFromPageFlow)
{
    // The content types come from the document model; a model that is no KPLDoc leaves them null.
    // The page type is needed at once, as setPageLayerRepresentation below refuses a layer without
    // a content type. The types are returned so that finishSpread can use the same ones for the
    // guide and document layers.
    LayerTypes types;
    if (auto model = platform::cachedPointerCast<KPLDoc>(documentModel)) {
        types.document = model->contentTypeForKey(KPLDocumentLayerContentType);
        types.page = model->contentTypeForKey(KPLPageLayerContentType);
        types.guide = model->contentTypeForKey(KPLGuideLayerContentType);
    }
    initWithBounds(unitBounds);
    m_excludeFromPageFlow = excludeFromPageFlow;
    auto pageLayer = KPLPageContainerLayer::containerLayerWithBounds(
        unitBounds, nullptr, types.page, nullptr, documentModel);
    setPageLayerRepresentation(
        KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(pageLayer, nullptr));
    return types;
}

// Places one page in the page layer, which startSpread must have made. The prefix shifts the page
// by dx, so its left edge ends at the format's own x plus dx; without a prefix the page stays
// where the format puts it. Pages are appended, so the order of the calls is the order in which
// they are listed.
void KPLPageContainer::makePage(const std::shared_ptr<KPLPageFormat> &format, double dx,
                                bool withPrefix, const KPLPageContainerPtr &master,
                                const KPLObjectPtr &documentModel,
                                const KPLPageBorderInsets &insets, quint64 columnCount,
                                double columnBarWidth)
{
    VRNTransformPrefixPtr prefix;
    if (withPrefix) {
        prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({dx, 0});
    }
    auto page = KPLPageRepresentation::pageRepresentationWithFormat(
        format, prefix, documentModel, insets, columnCount, columnBarWidth);
    page->setMasterPageContainer(master);
    pageLayerContainer()->addSubRepresentation(page);
}

void KPLPageContainer::finishSpread(const LayerTypes &types, const KPLObjectPtr &documentModel)
{
    // The pages have to be in place by now, because their union gives the bounds for the page
    // layer and for the layers created below. The guide layer and the document layers are also
    // handed the page layer itself.
    const KPLPageContainerLayerPtr pageLayer = pageLayerContainer();
    const platform::Rect u = pageLayer->unionOfSubRepresentationsBounds();
    pageLayer->setBounds(u);
    auto guideLayer = KPLPageContainerLayer::containerLayerWithBounds(u, nullptr, types.guide,
                                                                      pageLayer, documentModel);
    setGuideLayerRepresentation(
        KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(guideLayer, nullptr));
    if (auto model = platform::cachedPointerCast<KPLDoc>(documentModel)) {
        if (const auto layers = model->layerManager()) {
            // Container layers are appended in the layer manager's order, so the container layer
            // at index n belongs to the document layer at index n. A model that is no KPLDoc, or
            // that has no layer manager, leaves the spread without document layers.
            for (const KPLLayerPtr &layer : layers->layers())
                addContainerLayerRepresentation(
                    KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
                        KPLPageContainerLayer::containerLayerWithBounds(u, layer, types.document,
                                                                        pageLayer, documentModel),
                        nullptr));
        }
    }
    // The spread's bounds are symmetric about x = 0, so they can be wider than u, and setBounds
    // hands the widened rectangle to the layers too. A lone right page from 0 to 200 gives u from
    // 0 to 200 but bounds from -200 to 200.
    setBounds(u);
    setContentFlowRegistry(KPLContentFlowRegistry::registry());
}

KPLPageContainerPtr KPLPageContainer::pageContainerWithPageCount(
    quint64 pageCount, const std::shared_ptr<KPLPageFormat> &format, bool doublePages,
    quint64 firstPageType, const KPLPageContainerPtr &master, bool excludeFromPageFlow,
    const KPLObjectPtr &documentModel, const KPLPageBorderInsets &insets, quint64 columnCount,
    double columnBarWidth)
{
    PLATFORM_PARAMETER_ASSERT(pageCount != 0);
    PLATFORM_PARAMETER_ASSERT(format != nullptr);
    PLATFORM_PARAMETER_ASSERT(documentModel != nullptr);
    // Created before the remaining checks because argumentError reports against an object. Without
    // double pages exactly one page of type single is accepted; with double pages, one or two.
    auto spread = platform::create<KPLPageContainer>();
    if (!doublePages) {
        if (pageCount != 1)
            argumentError(*spread, QStringLiteral("cannot add more that one page to container in "
                                                  "single page context"));
        if (firstPageType != KPLPageTypeSingle)
            argumentError(*spread,
                          QStringLiteral("Cannot init single page with left or right page. You "
                                         "have to add a single page (firstPagePos = 0)."));
    } else if (pageCount != 1 && pageCount != 2) {
        argumentError(*spread, QStringLiteral("Cannot init double page based page container with "
                                              "more that two pages."));
    }
    const LayerTypes types = spread->startSpread(documentModel, excludeFromPageFlow);
    const platform::Rect r = format->bounds();
    const double x = r.origin.x;
    const double w = r.size.width;
    if (doublePages) {
        // A left page is shifted until its right edge stands at x = 0, another one until its left
        // edge does. For a format with x = 10 and w = 200 the left shift is -210, giving a page
        // from -200 to 0, and the right shift is -10, giving one from 0 to 200.
        const double first = firstPageType == KPLPageTypeLeft ? -(x + w) : -x;
        spread->makePage(format, first, true, master, documentModel, insets, columnCount,
                         columnBarWidth);
        if (pageCount == 2)
            spread->makePage(format, -x, true, master, documentModel, insets, columnCount,
                             columnBarWidth);
    } else {
        // A single page gets no transform prefix and keeps the format's own position, so it is not
        // aligned to x = 0 as the pages of a double spread are.
        spread->makePage(format, 0, false, master, documentModel, insets, columnCount,
                         columnBarWidth);
    }
    spread->finishSpread(types, documentModel);
    return spread;
}

KPLPageContainerPtr KPLPageContainer::pageContainerWithLeftPageCount(
    quint64 leftCount, quint64 rightCount, const std::shared_ptr<KPLPageFormat> &format,
    const KPLPageContainerPtr &master, const KPLObjectPtr &documentModel,
    const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth)
{
    auto spread = platform::create<KPLPageContainer>();
    // The flag is fixed here: spreads built from left and right counts are excluded from the page
    // flow, whereas pageContainerWithPageCount leaves the choice to its caller.
    const LayerTypes types = spread->startSpread(documentModel, true);
    const platform::Rect r = format->bounds();
    double offset = 0;
    // Left pages are made from the middle outwards. With x = 0, w = 100 and two of them the shifts
    // are -100 and -200, giving pages from -100 to 0 and then from -200 to -100. The page nearest
    // the middle is therefore listed first, and the right pages follow after the left ones.
    for (quint64 i = 0; i < leftCount; ++i, offset -= r.size.width)
        spread->makePage(format, offset - (r.origin.x + r.size.width), true, master, documentModel,
                         insets, columnCount, columnBarWidth);
    offset = 0;
    for (quint64 i = 0; i < rightCount; ++i, offset += r.size.width)
        spread->makePage(format, offset - r.origin.x, true, master, documentModel, insets,
                         columnCount, columnBarWidth);
    spread->finishSpread(types, documentModel);
    return spread;
}

KPLPageContainerPtr KPLPageContainer::pageContainerWithSinglePageCount(
    quint64 count, const std::shared_ptr<KPLPageFormat> &format, const KPLPageContainerPtr &master,
    const KPLObjectPtr &documentModel, const KPLPageBorderInsets &insets, quint64 columnCount,
    double columnBarWidth)
{
    auto spread = platform::create<KPLPageContainer>();
    const LayerTypes types = spread->startSpread(documentModel, true);
    const platform::Rect r = format->bounds();
    // The row is centred on x = 0 by starting half its width to the left. Three pages of width 100
    // start at offset -150 and stand at -150, -50 and 50, so the row ends at 150.
    double offset = -double(count) * r.size.width / 2;
    for (quint64 i = 0; i < count; ++i, offset += r.size.width)
        spread->makePage(format, offset - r.origin.x, true, master, documentModel, insets,
                         columnCount, columnBarWidth);
    spread->finishSpread(types, documentModel);
    return spread;
}

QList<KPLPageContainerLayerRepresentationPtr> KPLPageContainer::createLayersForPageRepresentations(
    const QList<KPLPageRepresentationPtr> &pages, bool cut, quint64 layoutFlags,
    KPLPageContainerLayerRepresentationPtr *pageLayerOut,
    KPLPageContainerLayerRepresentationPtr *guideLayerOut)
{
    // The rectangles are copied before any layer is touched, since cutting takes pages and items
    // out of their layers. The page layer is searched with these rectangles as well, rather than
    // filled from the `pages` list.
    QList<platform::Rect> rects;
    rects.reserve(pages.size());
    for (const auto &page : pages)
        rects.append(page->transformedBounds());

    // An empty container of the same type and layer with the items found.
    const auto newLayer = [&](const KPLPageContainerLayerPtr &source, bool copyWhole) {
        auto container = platform::cachedPointerCast<KPLPageContainerLayer>(
            QORFoundation::copyWithCopySpec(source, 5));
        container->setLayer(source->layer());
        QList<KPLRepresentationPtr> items;
        // There are three ways to fill the new layer. With `cut` the items found leave the source
        // and go over themselves. Otherwise the guide and page layers (copyWhole) get plain
        // copies, while the document layers go through getCopyOfSubRepresentationsInRects, the one
        // place where layoutFlags is used.
        if (cut) {
            items = source->subRepresentationsOfClass(nullptr, rects, 0);
            source->removeSubRepresentationsOfArray(items);
            // This runs on the spread that loses the items, so its text-wrap registry lets go of
            // their frames. The new spread has no registry yet;
            // pageContainerWithPageRepresentations registers the frames there once it has one.
            for (const KPLRepresentationPtr &item : items)
                if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(item))
                    frameRepresentationRemoved(shape.get());
        } else if (copyWhole) {
            // One list: both ends must come from the same one.
            const auto found = source->subRepresentationsOfClass(nullptr, rects, 0);
            for (const KPLObjectPtr &copy :
                 KPLObject::arrayOfCopiedObjects(KPLObjectList(found.cbegin(), found.cend()), 3))
                if (auto item = platform::cachedPointerCast<KPLRepresentation>(copy))
                    items.append(item);
        } else {
            items = source->getCopyOfSubRepresentationsInRects(rects, layoutFlags);
        }
        container->addSubRepresentationsFromArray(items);
        return container;
    };

    QList<KPLPageContainerLayerRepresentationPtr> result;
    for (const auto &representation : containerLayerRepresentationsOfDocumentLayers())
        if (const auto source = representation->pageContainerLayer())
            result.append(KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
                newLayer(source, false), nullptr));
    if (const auto guides = guideLayerContainer()) {
        auto representation = KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
            newLayer(guides, true), nullptr);
        if (guideLayerOut)
            *guideLayerOut = representation;
    }
    if (const auto pageLayer = pageLayerContainer()) {
        auto container = newLayer(pageLayer, true);
        // The copied container still has the bounds of the whole source layer, so they are worked
        // out again from the pages that came over.
        container->setBounds(container->unionOfSubRepresentationsBounds());
        if (pageLayerOut)
            *pageLayerOut = KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
                container, nullptr);
    }
    return result;
}

KPLPageContainerPtr
KPLPageContainer::pageContainerWithPageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                                       KPLPageContainer &source, bool cut,
                                                       quint64 layoutFlags)
{
    auto spread = platform::create<KPLPageContainer>();
    spread->initWithBounds(unitBounds);
    spread->m_excludeFromPageFlow = source.m_excludeFromPageFlow;
    KPLPageContainerLayerRepresentationPtr pageLayer;
    KPLPageContainerLayerRepresentationPtr guideLayer;
    const auto layers =
        source.createLayersForPageRepresentations(pages, cut, layoutFlags, &pageLayer, &guideLayer);
    // A source without a guide layer leaves this null, and setting null on a spread that has no
    // such link returns early. The same holds for the page layer below.
    spread->setGuideLayerRepresentation(guideLayer);
    spread->setPageLayerRepresentation(pageLayer);
    for (const auto &layer : layers)
        spread->addContainerLayerRepresentation(layer);
    // Set after the layers have been added, because setBounds passes the symmetric rectangle on to
    // the layers the spread holds at that moment.
    spread->setBounds(pageLayer ? pageLayer->pathBounds() : platform::Rect{});
    // Every spread has its own text-wrap registry with the frames it holds.
    spread->setContentFlowRegistry(KPLContentFlowRegistry::registry());
    // Frames are registered only now that the spread has a registry; before that,
    // frameRepresentationAdded would return without doing anything. Master elements are left out,
    // and frames nested in an item are found by the call itself.
    for (const auto &layer : layers)
        for (const auto &item : layer->pageContainerLayer()->subRepresentations())
            if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(item);
                shape && !isMasterElement(*shape))
                spread->frameRepresentationAdded(shape);
    return spread;
}

KPLPageContainerPtr
KPLPageContainer::pageContainerForPageRepresentation(const KPLPageRepresentationPtr &page, bool cut,
                                                     quint64 layoutFlags)
{
    return pageContainerWithPageRepresentations({page}, *this, cut, layoutFlags);
}

KPLPageContainerPtr KPLPageContainer::splitAtGlobalPageIndex(qint64 index)
{
    // The pages at or after the index move to the new spread together with the items found in
    // their rectangles. For a spread with the pages 4 and 5, splitting at 5 leaves page 4 here and
    // returns a spread with page 5.
    QList<KPLPageRepresentationPtr> pages;
    for (const auto &page : pageRepresentations())
        if (page->globalPageIndex() >= index)
            pages.append(page);
    return pageContainerWithPageRepresentations(pages, *this, true, 0);
}

KPLPageContainerPtr
KPLPageContainer::splitAfterPageRepresentation(const KPLPageRepresentation *page)
{
    const QList<KPLPageRepresentationPtr> pages = pageRepresentations();
    qsizetype found = -1;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages.at(i).get() == page)
            found = i;
    // A page that is not in this spread, or that stands last in the list, leaves nothing to split
    // off, and the caller gets null with this spread unchanged. Otherwise the pages listed after
    // it are moved: splitting a, b, c after b moves c.
    if (found < 0 || found == pages.size() - 1)
        return nullptr;
    return pageContainerWithPageRepresentations(pages.mid(found + 1), *this, true, 0);
}

QString KPLPageContainer::defaultModelChangeNotificationName() const
{
    return KPLPageContainerDidChangeNotificationName;
}

// ---- Fields

void KPLPageContainer::setColorLabelType(quint64 type)
{
    if (type == m_colorLabelType)
        return;
    willChangeValueForKey(QStringLiteral("colorLabelType"));
    m_colorLabelType = type;
    didChangeValueForKey(QStringLiteral("colorLabelType"));
}

platform::Color KPLPageContainer::labelColor() const
{
    return VRNColorLabelColors::getLabelColorForLabelType(qint64(m_colorLabelType));
}

// ---- Links

namespace {

// The result is a plain pointer whose object is kept alive by the link alone. It must not be used
// after the link has changed, which is why the cache holding such pointers is tied to the
// generation of the links.
template <typename T> T *linkedOfClass(const KPLObject &owner, const QString &key)
{
    const platform::ObjectPtr linked = owner.linkedObjectForKey(key);
    return linked && linked->isKindOf(T::staticClass()) ? static_cast<T *>(linked.get()) : nullptr;
}

// The shared pointer of an object held by a link.
template <typename T> std::shared_ptr<T> retained(T *object)
{
    return object ? std::static_pointer_cast<T>(object->shared_from_this()) : nullptr;
}

// The frame class, registered by its own library, asked for every frame
// that joins or leaves a spread: the class found is kept; until then it is
// looked up again.
const platform::Class *frameRepresentationClass()
{
    // Two threads may both miss and look the class up; they would store the same class, so no lock
    // is needed. The release on storing pairs with the acquire on loading.
    static std::atomic<const platform::Class *> found{nullptr};
    if (const platform::Class *cls = found.load(std::memory_order_acquire))
        return cls;
    const platform::Class *cls = platform::Class::named(QStringLiteral("KPLFrameRepresentation"));
    if (cls)
        found.store(cls, std::memory_order_release);
    return cls;
}

} // namespace

const KPLPageContainer::LinkShortcuts &KPLPageContainer::linkShortcuts() const
{
    // The generation is read before the links, so a change made during the lookup leaves the
    // stored number behind and the next call looks again. The method is const but refreshes a
    // cached member, and the reference it returns sees later refreshes, so callers take the field
    // they need at once.
    const quint64 generation = KPLNamedLinks::generation();
    if (m_linkShortcuts.valid && m_linkShortcuts.generation == generation)
        return m_linkShortcuts;
    LinkShortcuts found;
    found.generation = generation;
    found.pageLayer =
        linkedOfClass<KPLPageContainerLayerRepresentation>(*this, KPLPageContainerLinkPageLayer);
    found.guideLayer =
        linkedOfClass<KPLPageContainerLayerRepresentation>(*this, KPLPageContainerLinkGuideLayer);
    if (const platform::ObjectPtr registry =
            linkedObjectForKey(KPLPageContainerLinkContentFlowRegistry))
        found.registry = platform::cachedCast<KPLContentFlowRegistry>(registry.get());
    // A spread without any of the three links does not count as cached and looks them up at the
    // next call too. If at least one is found, a null in the other fields is remembered until the
    // generation changes.
    found.valid = found.pageLayer || found.guideLayer || found.registry;
    m_linkShortcuts = found;
    return m_linkShortcuts;
}

void KPLPageContainer::linkedObjectsChangedOf(KPLObject *owner)
{
    // An owner that is not a spread has no cached links of this kind and is passed over.
    if (auto *spread = platform::cachedCast<KPLPageContainer>(owner))
        spread->linkedObjectsChanged();
}

KPLPageContainerLayerRepresentationPtr KPLPageContainer::pageLayerRepresentation() const
{
    return retained(linkShortcuts().pageLayer);
}

void KPLPageContainer::setPageLayerRepresentation(
    const KPLPageContainerLayerRepresentationPtr &representation)
{
    // The check comes before any change, so an untyped layer raises with the old link still in
    // place. Null passes it and removes the link, and setting the present representation again
    // does nothing.
    requireTyped(representation, QStringLiteral("Page layer has to be typed."));
    if (representation == pageLayerRepresentation())
        return;
    if (representation)
        overlinkObjectForKey(KPLPageContainerLinkPageLayer, representation);
    else
        unlinkObjectForKey(KPLPageContainerLinkPageLayer);
}

KPLPageContainerLayerRepresentationPtr KPLPageContainer::guideLayerRepresentation() const
{
    return retained(linkShortcuts().guideLayer);
}

void KPLPageContainer::setGuideLayerRepresentation(
    const KPLPageContainerLayerRepresentationPtr &representation)
{
    requireTyped(representation, QStringLiteral("Guide layer has to be typed."));
    if (representation == guideLayerRepresentation())
        return;
    if (representation)
        overlinkObjectForKey(KPLPageContainerLinkGuideLayer, representation);
    else
        unlinkObjectForKey(KPLPageContainerLinkGuideLayer);
}

KPLPageContainerLayerPtr KPLPageContainer::pageLayerContainer() const
{
    // The pointer from the cache is used only within this call, so it is not turned into a shared
    // one; the caller gets a shared pointer to the layer itself.
    const auto *representation = linkShortcuts().pageLayer;
    return representation ? representation->pageContainerLayer() : nullptr;
}

KPLPageContainerLayerPtr KPLPageContainer::guideLayerContainer() const
{
    const auto *representation = linkShortcuts().guideLayer;
    return representation ? representation->pageContainerLayer() : nullptr;
}

std::shared_ptr<KPLContentFlowRegistry> KPLPageContainer::contentFlowRegistry() const
{
    return retained(linkShortcuts().registry);
}

void KPLPageContainer::setContentFlowRegistry(
    const std::shared_ptr<KPLContentFlowRegistry> &registry)
{
    // Null unlinks, but only when a registry is linked, so clearing a spread that has none does
    // not touch its links.
    if (registry)
        linkObject(registry, KPLPageContainerLinkContentFlowRegistry);
    else if (contentFlowRegistry())
        unlinkObjectForKey(KPLPageContainerLinkContentFlowRegistry);
}

// ---- Pages

QList<KPLPageRepresentationPtr> KPLPageContainer::pageRepresentations() const
{
    const auto container = pageLayerContainer();
    return container ? subRepresentationsOfType<KPLPageRepresentation>(*container)
                     : QList<KPLPageRepresentationPtr>();
}

qint64 KPLPageContainer::numberOfPageRepresentations() const
{
    // Asked for every page that passes to another spread: counted as
    // numberOfPagesOfType counts, without taking a shared count of the layer.
    const auto *representation = linkShortcuts().pageLayer;
    // The representation holds its layer as data, and the class test guards the static cast. A
    // missing link or data of another class counts as no pages and gives 0.
    const platform::Object *data = representation ? representation->data().get() : nullptr;
    const auto *container = data && data->isKindOf(KPLPageContainerLayer::staticClass())
                                ? static_cast<const KPLPageContainerLayer *>(data)
                                : nullptr;
    const KPLObjectList *listed = container ? container->downlinks() : nullptr;
    return listed ? std::count_if(listed->cbegin(), listed->cend(),
                                  [](const KPLObjectPtr &object) {
                                      return object->isKindOf(KPLPageRepresentation::staticClass());
                                  })
                  : 0;
}

KPLPageRepresentationPtr KPLPageContainer::firstPageRepresentation() const
{
    // First means first in the list, not leftmost. In a spread built with two left pages the first
    // one listed is the one next to the middle, since left pages are added outwards.
    const auto container = pageLayerContainer();
    if (const KPLObjectList *listed = container ? container->downlinks() : nullptr)
        for (const KPLObjectPtr &object : *listed)
            if (auto page = kplObjectOfClass<KPLPageRepresentation>(object))
                return page;
    return nullptr;
}

KPLPageRepresentationPtr KPLPageContainer::lastPageRepresentation() const
{
    const auto container = pageLayerContainer();
    // Walked from the back, so the search ends at the last page listed without collecting the
    // others.
    if (const KPLObjectList *listed = container ? container->downlinks() : nullptr)
        for (auto it = listed->crbegin(); it != listed->crend(); ++it)
            if (auto page = kplObjectOfClass<KPLPageRepresentation>(*it))
                return page;
    return nullptr;
}

qint64 KPLPageContainer::numberOfPagesOfType(KPLPageType type) const
{
    // Asked for every master element fitted to a page: the pages are
    // counted where they are listed, without a list of their own, and the
    // page layer is read through its link without taking a shared count.
    const auto *representation = linkShortcuts().pageLayer;
    const platform::Object *data = representation ? representation->data().get() : nullptr;
    const auto *container = data && data->isKindOf(KPLPageContainerLayer::staticClass())
                                ? static_cast<const KPLPageContainerLayer *>(data)
                                : nullptr;
    const KPLObjectList *listed = container ? container->downlinks() : nullptr;
    if (!listed)
        return 0;
    return std::count_if(listed->cbegin(), listed->cend(), [type](const KPLObjectPtr &object) {
        return object && object->isKindOf(KPLPageRepresentation::staticClass()) &&
               static_cast<const KPLPageRepresentation &>(*object).pageType() == type;
    });
}

KPLPageRepresentationPtr
KPLPageContainer::pageRepresentationAtPoint(const platform::Point &point) const
{
    for (const auto &page : pageRepresentations()) {
        const platform::Rect b = page->transformedBounds();
        // The left and top limits belong to the page and the right and bottom ones do not, so a
        // point on a shared edge has one owner. With pages from -200 to 0 and from 0 to 200, a
        // point at x = 0 lies on the second.
        if (point.x >= b.minX() && point.x < b.maxX() && point.y >= b.minY() && point.y < b.maxY())
            return page;
    }
    return nullptr;
}

platform::IndexSet KPLPageContainer::globalPageIndexes() const
{
    platform::IndexSet indexes;
    for (const auto &page : pageRepresentations())
        if (page->globalPageIndex() != platform::Range::NotFound)
            indexes.add(page->globalPageIndex());
    return indexes;
}

// ---- Layers

template <typename F> void KPLPageContainer::forEachContainerLayerRepresentation(F &&f) const
{
    // Read by index with each one held: a receiver that changes the list
    // ends the walk early or sees an entry twice, never a freed one.
    for (qsizetype i = 0;; ++i) {
        const KPLObjectList *listed = downlinks();
        if (!listed || i >= listed->size())
            break;
        const KPLObjectPtr object = listed->at(i);
        if (object->isKindOf(KPLPageContainerLayerRepresentation::staticClass()))
            f(static_cast<KPLPageContainerLayerRepresentation &>(*object));
    }
    // The guide layer is visited last and the page layer not at all. takePageRepresentation relies
    // on the first when it pairs layers, and setLayerBoundsTo treats the page layer separately
    // because of the second.
    if (auto guides = guideLayerRepresentation())
        f(*guides);
}

QList<KPLPageContainerLayerRepresentationPtr>
KPLPageContainer::containerLayerRepresentationsOfDocumentLayers() const
{
    return subRepresentationsOfType<KPLPageContainerLayerRepresentation>(*this);
}

QList<KPLPageContainerLayerRepresentationPtr>
KPLPageContainer::containerLayerRepresentations() const
{
    // The guide layer is linked apart from the listed ones: there is room for
    // it, as the list is made for every spread that is re-paired or kept.
    auto representations = subRepresentationsOfType<KPLPageContainerLayerRepresentation>(*this, 1);
    if (auto guides = guideLayerRepresentation())
        representations.append(guides);
    return representations;
}

KPLPageContainerLayerRepresentationPtr
KPLPageContainer::containerLayerRepresentationForLayerIndex(qint64 index) const
{
    // The index counts only the sub-representations of the class passed along, which is also what
    // makes the static cast valid. A null result stays null through the cast.
    return std::static_pointer_cast<KPLPageContainerLayerRepresentation>(
        subRepresentationAtIndex(index, &KPLPageContainerLayerRepresentation::staticClass()));
}

KPLPageContainerLayerRepresentationPtr KPLPageContainer::containerLayerRepresentationForLayer(
    const std::shared_ptr<KPLLayer> &layer, const std::shared_ptr<KPLContentType> &type) const
{
    // The page layer and the guide layer belong to no document layer, so without a layer they are
    // told apart by the identifier of the content type. No type, or a type of another kind, gives
    // null.
    if (!layer) {
        const QString identifier = type ? type->typeIdentifier() : QString();
        if (identifier == KPLGuideLayerContentType)
            return guideLayerRepresentation();
        if (identifier == KPLPageLayerContentType)
            return pageLayerRepresentation();
        return nullptr;
    }
    // Read where they are listed: asked for every layer of every spread whose
    // master elements are renewed.
    KPLPageContainerLayerRepresentationPtr found;
    const KPLObjectList *listed = downlinks();
    for (qsizetype i = 0; listed && i < listed->size(); ++i) {
        const KPLObjectPtr &object = listed->at(i);
        auto *representation =
            object && object->isKindOf(KPLPageContainerLayerRepresentation::staticClass())
                ? static_cast<KPLPageContainerLayerRepresentation *>(object.get())
                : nullptr;
        if (!representation || representation->layer() != layer)
            continue;
        // The walk does not stop at the first match, so that a second container layer for the same
        // document layer is noticed and raises instead of being passed over silently.
        if (found) {
            VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                             &objectClass(),
                             QStringLiteral("container layer belongs to more than a single "
                                            "document layer!"));
            platform::raise(KPLContainerLayerStructureException,
                            QStringLiteral("A container layer of container %1 belongs to more "
                                           "than one single document layer")
                                .arg(description()));
        }
        // This shared pointer takes part in the ownership of `object` while pointing at the cast
        // representation, so the cast is not done a second time.
        found = KPLPageContainerLayerRepresentationPtr(object, representation);
    }
    return found;
}

void KPLPageContainer::insertContainerLayerRepresentation(
    const KPLPageContainerLayerRepresentationPtr &representation, qint64 index)
{
    insertSubRepresentation(representation, index,
                            &KPLPageContainerLayerRepresentation::staticClass());
}

void KPLPageContainer::addContainerLayerRepresentation(
    const KPLPageContainerLayerRepresentationPtr &representation)
{
    // The number of container layers is the index just behind the last one, so this appends.
    insertContainerLayerRepresentation(
        representation,
        subRepresentationCountWithClass(&KPLPageContainerLayerRepresentation::staticClass()));
}

void KPLPageContainer::removeContainerLayerRepresentationByLayerIndex(qint64 index)
{
    removeSubRepresentationIdenticalTo(containerLayerRepresentationForLayerIndex(index).get());
}

void KPLPageContainer::replaceContainerLayerRepresentationOfLayerAtIndex(
    qint64 index, const KPLPageContainerLayerRepresentationPtr &representation)
{
    // The old layer goes first, so that the same index then names its empty place. Replacing index
    // 1 of A, B, C with X leaves A, C after the removal and A, X, C after the insertion.
    removeContainerLayerRepresentationByLayerIndex(index);
    insertContainerLayerRepresentation(representation, index);
}

// ---- Bounds

void KPLPageContainer::setBounds(const platform::Rect &r)
{
    // The larger distance of the two vertical edges from x = 0 becomes the half width. A rectangle
    // from -100 to 200 has the distances 100 and 200 and becomes one from -200 to 200; its y and
    // height stay. The comparison below uses this widened rectangle, so passing the unwidened one
    // again changes nothing.
    const double half = std::max(std::abs(r.origin.x + r.size.width), std::abs(r.origin.x));
    const platform::Rect symmetric{-half, r.origin.y, 2 * half, r.size.height};
    if (symmetric == bounds())
        return;
    setLayerBoundsTo(symmetric);
    KPLContent::setBounds(symmetric);
}

void KPLPageContainer::setLayerBoundsTo(const platform::Rect &r)
{
    // A layer's bounds are its container's own (the layer content types bring
    // no handler of their own), and setting equal bounds changes nothing: a
    // layer at the bounds already is passed over, so that re-pairing spreads
    // of one size looks up no content types of their layers.
    const auto setBounds = [&r](KPLPageContainerLayerRepresentation &representation) {
        const auto layer = representation.pageContainerLayer();
        if (!layer || layer->bounds() != r)
            representation.setBounds(r, KPLTransformMode::Keep);
    };
    // The page layer gets its bounds here because the walk over the container layers does not
    // reach it.
    if (const auto pages = pageLayerRepresentation())
        setBounds(*pages);
    forEachContainerLayerRepresentation(setBounds);
}

void KPLPageContainer::updateContainerBounds()
{
    // The layers take the plain union of the pages first, because the spread's own bounds are then
    // read from the path bounds of the page layer. setBounds widens that rectangle about x = 0.
    // Without a page layer the other layers get an empty rectangle and the spread's own bounds
    // stay as they are.
    const auto pageLayer = pageLayerContainer();
    setLayerBoundsTo(pageLayer ? pageLayer->unionOfSubRepresentationsBounds() : platform::Rect{});
    if (const auto pages = pageLayerRepresentation())
        setBounds(pages->pathBounds());
}

// ---- Guides

void KPLPageContainer::addHelplineShapeRepresentation(
    const std::shared_ptr<KPLHelplineShapeRepresentation> &guide)
{
    // A spread without a guide layer drops the guide without notice.
    if (const auto guides = guideLayerContainer())
        guides->addSubRepresentation(guide);
}

void KPLPageContainer::removeHelplineShapeRepresentation(
    const KPLHelplineShapeRepresentation *guide)
{
    if (const auto guides = guideLayerContainer())
        guides->removeSubRepresentationIdenticalTo(guide);
}

QList<std::shared_ptr<KPLHelplineShapeRepresentation>>
KPLPageContainer::helplineShapeRepresentations() const
{
    const auto guides = guideLayerContainer();
    return guides ? subRepresentationsOfType<KPLHelplineShapeRepresentation>(*guides)
                  : QList<std::shared_ptr<KPLHelplineShapeRepresentation>>();
}

// ---- Text wrap

void KPLPageContainer::registerFrame(const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto registry = contentFlowRegistry();
    if (!registry)
        return;
    // The two roles are tested separately: a frame may be one that others flow around, one whose
    // own content flows, both, or neither. A frame that has neither role now is not registered at
    // all.
    if (KPLContentFlowRegistry::flowsAround(*frame))
        registry->registerFlowAroundFrameRepresentation(frame);
    if (KPLContentFlowRegistry::hasFlowableContent(*frame))
        registry->registerFlowableContentFrameRepresentation(frame);
}

void KPLPageContainer::frameRepresentationAdded(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    // The cached link is tested first, so a spread without a registry does not search the frame
    // for nested ones.
    if (!frame || !linkShortcuts().registry)
        return;
    registerFrame(frame);
    // Frames inside this one are registered as well, since the registry is told of single frames
    // and not of what they contain. Until the frame class has been loaded only the outer frame is
    // handled.
    if (const platform::Class *frameClass = frameRepresentationClass())
        for (const KPLRepresentationPtr &nested :
             frame->subRepresentationsOfClass(frameClass, {}, 3))
            registerFrame(std::static_pointer_cast<KPLShapeRepresentation>(nested));
}

void KPLPageContainer::frameRepresentationRemoved(const KPLShapeRepresentation *frame)
{
    const auto registry = contentFlowRegistry();
    if (!frame || !registry)
        return;
    // Unlike registerFrame, this does not ask whether the frame flows or is flowed around. That
    // may have changed since it was added, and an entry left behind would name a frame that is no
    // longer in the spread.
    registry->unregisterFrameRepresentation(frame);
    if (const platform::Class *frameClass = frameRepresentationClass())
        for (const KPLRepresentationPtr &nested :
             frame->subRepresentationsOfClass(frameClass, {}, 3))
            registry->unregisterFrameRepresentation(
                static_cast<const KPLShapeRepresentation *>(nested.get()));
}

// ---- Moving pages

void KPLPageContainer::shiftPageRepresentation(const KPLPageRepresentationPtr &page,
                                               const platform::Point &point, bool updateMasters)
{
    // The rectangle is kept from before the move, as it decides which items stand on the page.
    // `point` is the new place of the page's own origin: with the origin at (-200, 0) and the
    // point (0, 0), the page and its items move by (200, 0).
    const platform::Rect before = page->transformedBounds();
    const platform::Point origin = page->transformPoint({0, 0});
    const platform::Point delta{point.x - origin.x, point.y - origin.y};
    if (delta.x != 0 || delta.y != 0) {
        KPLPlacementBatch::translateInCurrent(*page, delta);
        // The master elements stay where they stand: the renewal that
        // follows hands them over to the pages that come to their places.
        // An item goes with the page when its outline meets the page's
        // rectangle, taken into the item's placement.
        const auto meetsPage = [&](const KPLRepresentation &item) {
            // A page with empty bounds gives no area to test against, so in that case the
            // remaining items of the layer go with it.
            return before.isEmpty() || QORIntersectsRect(1, item.pathBounds(),
                                                         KPLRepresentation::rectInPlacement(
                                                             *item.transformPrefix(), before));
        };
        // The items of a layer are gathered completely before the first one is moved, so a move
        // cannot affect the choice of the others. The guide layer is walked too, and its items
        // move with the page.
        forEachContainerLayerRepresentation(
            [&](const KPLPageContainerLayerRepresentation &representation) {
                if (const auto container = representation.pageContainerLayer())
                    for (const KPLRepresentationPtr &item :
                         itemsGoingWithPage(*container, meetsPage))
                        KPLPlacementBatch::translateInCurrent(*item, delta);
            });
    }
    // Done even when the page did not move. A caller that shifts several pages can pass false and
    // renew the master elements once at the end.
    if (updateMasters)
        updateMasterElements();
}

void KPLPageContainer::takePageRepresentation(const KPLPageRepresentationPtr &page,
                                              KPLPageContainer &source,
                                              const platform::Point &point,
                                              bool updateMasterElements)
{
    // The old place of the page is read while the page still belongs to the other spread. Later
    // steps need it: `before` chooses the items that go along, and `delta` moves them by the same
    // amount as the page.
    const platform::Rect before = page->transformedBounds();
    const platform::Point origin = page->transformPoint({0, 0});
    const platform::Point delta{point.x - origin.x, point.y - origin.y};
    const bool moves = delta.x != 0 || delta.y != 0;
    const auto sourcePages = source.pageLayerContainer();
    const auto pages = pageLayerContainer();
    // If either spread lacks a page layer the call ends here, with neither spread changed.
    if (!sourcePages || !pages)
        return;
    // The last page of the other spread takes everything with it, what
    // stands beside it on the pasteboard too: an emptied spread is removed.
    const bool emptiesSource = source.numberOfPageRepresentations() == 1;
    // It joins this spread before it leaves the other: it never drops out
    // of the object tree on the way, so its guides and transforms are not
    // walked to leave the tree (and the document) and join them again.
    pages->addSubRepresentation(page);
    sourcePages->removeSubRepresentationIdenticalTo(page.get());
    if (moves)
        KPLPlacementBatch::translateInCurrent(*page, delta);
    // The items standing on the page go with it, layer by layer, behind the
    // items of this spread.
    // The layers of both spreads, paired in their order, without making
    // lists of their representations at every page that passes on.
    using Layers = QVarLengthArray<KPLPageContainerLayerPtr, 8>;
    // Both lists end with the guide layer, because the walk visits it last. Spreads with the same
    // number of document layers therefore pair layer with layer and guides with guides. Missing
    // layers are entered as null to keep the positions and are skipped in the loop.
    Layers from;
    Layers to;
    source.forEachContainerLayerRepresentation(
        [&](const KPLPageContainerLayerRepresentation &r) { from.append(r.pageContainerLayer()); });
    forEachContainerLayerRepresentation(
        [&](const KPLPageContainerLayerRepresentation &r) { to.append(r.pageContainerLayer()); });
    for (qsizetype i = 0; i < std::min(from.size(), to.size()); ++i) {
        const KPLPageContainerLayerPtr &fromLayer = from.at(i);
        const KPLPageContainerLayerPtr &toLayer = to.at(i);
        if (!fromLayer || !toLayer)
            continue;
        // An item goes with the page when the centre of its placed bounds
        // stands on the page.
        const QList<KPLRepresentationPtr> items =
            itemsGoingWithPage(*fromLayer, [&](const KPLRepresentation &item) {
                return emptiesSource ||
                       QORPointInRects(item.transformedBounds().center(),
                                       std::span<const platform::Rect>(&before, 1));
            });
        // The master elements stay with their spread, whose renewal hands
        // them over to the pages that come to their places; those of a
        // spread that empties leave with it.
        if (items.isEmpty())
            continue;
        // Like the page, the items join this layer before they leave the
        // other, just above the master elements, which stay at the very
        // back.
        qint64 back = 0;
        // Counts the master elements at the back and stops at the first other item. In a layer
        // holding M, M, A, B the count is 2, so an incoming X gives M, M, X, A, B: above the
        // master elements and behind the items already here.
        if (const KPLObjectList *listed = toLayer->downlinks()) {
            for (const KPLObjectPtr &object : *listed) {
                const auto *item = platform::cachedCast<KPLRepresentation>(object.get());
                if (!item)
                    continue;
                if (!isMasterElement(*item))
                    break;
                ++back;
            }
        }
        toLayer->insertSubRepresentationsFromArray(items, back,
                                                   &KPLShapeRepresentation::staticClass());
        fromLayer->removeSubRepresentationsOfArray(items);
        // The source lets go of the frames before they are moved or registered here, so its
        // text-wrap registry does not keep frames that now stand in another spread.
        for (const KPLRepresentationPtr &item : items)
            if (const auto *shape = platform::cachedCast<KPLShapeRepresentation>(item.get()))
                source.frameRepresentationRemoved(shape);
        if (moves) {
            for (const KPLRepresentationPtr &item : items)
                KPLPlacementBatch::translateInCurrent(*item, delta);
        }
        // Registration comes last, when the frames are in this spread's layer and at their final
        // place.
        for (const KPLRepresentationPtr &item : items)
            if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(item))
                frameRepresentationAdded(shape);
    }
    // Both spreads need the renewal, as one has lost a page and the other gained one. Callers that
    // move many pages can pass false and do it once afterwards.
    if (!updateMasterElements)
        return;
    source.updateMasterElements();
    this->updateMasterElements();
}

void KPLPageContainer::mergeWithPageContainer(KPLPageContainer &other)
{
    if (const auto otherPages = other.pageLayerContainer()) {
        if (const auto pages = pageLayerContainer()) {
            pages->mergeWithPageContainerLayer(*otherPages);
            // Merging alone does not put the pages in order of their numbers, so they are sorted
            // by global page index. Lookups such as firstPageRepresentation and
            // splitAfterPageRepresentation depend on the order of this list.
            pages->sortUsingComparator([](KPLObject *a, KPLObject *b) {
                auto *pa = platform::cachedCast<KPLPageRepresentation>(a);
                auto *pb = platform::cachedCast<KPLPageRepresentation>(b);
                return pa && pb && KPLPageRepresentation::globalPageIndexLess(pa, pb);
            });
        }
    }
    // Both lists have the guide layer at the end, and layers are paired by position up to the
    // length of the shorter list.
    const auto mine = containerLayerRepresentations();
    const auto theirs = other.containerLayerRepresentations();
    for (qsizetype i = 0; i < std::min(mine.size(), theirs.size()); ++i) {
        const auto target = mine.at(i)->pageContainerLayer();
        const auto source = theirs.at(i)->pageContainerLayer();
        if (!target || !source)
            continue;
        // The items are noted before the merge, because afterwards they stand among the items of
        // the target layer and could not be told apart. Their frames are unregistered from the
        // other spread before the merge and registered here after it, with master elements left
        // out of the second step.
        const QList<KPLRepresentationPtr> items = source->subRepresentations();
        for (const KPLRepresentationPtr &item : items)
            if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(item))
                other.frameRepresentationRemoved(shape.get());
        target->mergeWithPageContainerLayer(*source);
        for (const KPLRepresentationPtr &item : items)
            if (auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(item);
                shape && !isMasterElement(*shape))
                frameRepresentationAdded(shape);
    }
}

void KPLPageContainer::updateMasterElements()
{
    const auto pages = pageLayerContainer();
    if (!pages || !KPLPageContainerLayer::masterElementClass())
        return;
    const KPLObjectPtr model = documentModel();
    // The pages and their masters are read once for all the layers: renewing
    // a layer's elements changes neither.
    const KPLPageContainerLayer::MasterPages masterPages =
        KPLPageContainerLayer::masterPagesOf(*pages);
    // The document layers and the guide layer are renewed; the page layer is only read, for its
    // pages and their masters.
    forEachContainerLayerRepresentation(
        [&](const KPLPageContainerLayerRepresentation &representation) {
            if (const auto container = representation.pageContainerLayer())
                container->applyMasterElementsForMasterPages(masterPages, *pages, model);
        });
}

namespace {

// The links of an object stand in its first lines, and the counts of its
// shares just before it (an object is made together with its counts).
void prefetchObject(const void *object)
{
    // The range is 6 lines of 64 bytes, 384 in all, starting 16 bytes before the object and ending
    // 368 bytes after its start. A prefetch is a hint to the processor and changes no state of the
    // program.
    platform::prefetchLines(static_cast<const char *>(object) - 16, 6 * 64);
}

// A list of sub-objects is an object of its own (one link below its owner)
// with its entries apart (two links below); what they point at is three
// links below. `entry` goes on below an entry.
template <typename F> void readListAhead(const KPLObject &owner, int level, F &&entry)
{
    constexpr qsizetype maxEntries = 8;
    const KPLObjectList *listed = owner.downlinks();
    if (!listed || level < 1)
        return;
    // Each level reads what the level before it asked for, so the levels are meant to be called in
    // rising order with other work in between. Level 1 fetches the list object, level 2 its array
    // of entries, and from level 3 on the entries are handed on with a level counted from 0. At
    // most eight entries are followed, which bounds the work for long lists.
    if (level == 1) {
        __builtin_prefetch(listed);
    } else if (level == 2) {
        __builtin_prefetch(listed->constData());
    } else {
        for (qsizetype i = 0; i < std::min(listed->size(), maxEntries); ++i)
            entry(*listed->at(i), level - 3);
    }
}

// An item of a layer, or a page, and its own sub-objects (guides).
void readItemAhead(const KPLObject &item, int level)
{
    if (level == 0) {
        prefetchObject(&item);
        return;
    }
    // Level 3 fetches the sub-objects themselves, and nothing is followed beyond them. Levels 1
    // and 2 fetch their list and its entries.
    readListAhead(item, level, [](const KPLObject &sub, int subLevel) {
        if (subLevel == 0)
            prefetchObject(&sub);
    });
}

// A layer representation, its layer and the layer's items.
void readLayerAhead(const KPLObject *representation, int level)
{
    if (!representation)
        return;
    if (level == 0) {
        prefetchObject(representation);
        return;
    }
    // From level 1 on the representation itself is read to find its layer, so level 0 should have
    // fetched it before.
    const auto *layer = platform::cachedCast<const KPLObject>(representation->data().get());
    if (!layer)
        return;
    if (level == 1) {
        prefetchObject(layer);
        return;
    }
    // The layer's list counts from one level below the layer: level 2 here is level 1 of the list,
    // and the items themselves are fetched at level 4.
    readListAhead(*layer, level - 1, readItemAhead);
}

} // namespace

void KPLPageContainer::readAhead(const KPLObject *spread, int level)
{
    // A spread representation holds the spread as its data.
    if (!spread || level < 0)
        return;
    if (level == 0) {
        prefetchObject(spread);
        return;
    }
    const platform::Object *data = spread->data().get();
    if (level == 1) {
        if (data)
            prefetchObject(data);
        return;
    }
    const auto *container = platform::cachedCast<const KPLPageContainer>(data);
    if (!container)
        return;
    // The cached links are read directly and not through linkShortcuts(), which would look them up
    // when stale and so do the very reading that is to be spared. A stale cache only means that
    // the two linked layers are not fetched ahead.
    const LinkShortcuts &links = container->m_linkShortcuts;
    if (links.valid && links.generation == KPLNamedLinks::generation()) {
        readLayerAhead(links.pageLayer, level - 2);
        readLayerAhead(links.guideLayer, level - 2);
    }
    // Listed layers lie two levels deeper than linked ones, since the list and its entries come in
    // between. At level 2 the page and guide representations are fetched together with the list,
    // and at level 4 the listed representations.
    readListAhead(*container, level - 1, [](const KPLObject &representation, int at) {
        readLayerAhead(&representation, at);
    });
}

namespace {

// The spread representation's class, registered by its own library: the
// class found is kept; until then it is looked up again.
const platform::Class *spreadRepresentationClass()
{
    static std::atomic<const platform::Class *> found{nullptr};
    if (const platform::Class *cls = found.load(std::memory_order_acquire))
        return cls;
    const platform::Class *cls =
        platform::Class::named(QStringLiteral("KPLPageContainerRepresentation"));
    if (cls)
        found.store(cls, std::memory_order_release);
    return cls;
}

// The nearest page container above the object while its way up does not
// fork: an item on a spread layer, a layer of a spread. Every way up from a
// fork above it passes that container, so it is the one a search of every
// way finds. Null when the single way ends or stops without one; nothing
// when it forks or loops first, for the search of every way.
std::optional<KPLPageContainerPtr>
pageContainerOnSingleWayUp(const KPLObject &object, const QList<const platform::Class *> &stops)
{
    // Limits the climb; after 32 steps without an answer the function returns nothing and the full
    // search takes over.
    constexpr int deepest = 32;
    std::array<const KPLObject *, deepest + 1> passed{&object};
    const KPLObject *current = &object;
    for (int depth = 0; depth < deepest; ++depth) {
        KPLObjectPtr up;
        for (const KPLObjectPtr &owner : current->owners()) {
            // Owners outside the model class layer are not ways up in the document and do not
            // count as a fork.
            if (owner->classLayer() != KPLObjectModelClassLayer)
                continue;
            if (up)
                return std::nullopt;
            up = owner;
        }
        if (!up)
            return KPLPageContainerPtr();
        // The object reached is compared with those passed so far, the starting object included.
        // Meeting one again means a loop, which is left to the search of every way.
        if (std::find(passed.begin(), passed.begin() + depth + 1, up.get()) !=
            passed.begin() + depth + 1)
            return std::nullopt;
        // Tested before the stop classes, so a spread that is reached counts even if it should
        // match one of them.
        if (auto container = platform::cachedPointerCast<KPLPageContainer>(up))
            return container;
        // A null pointer is a final answer here, meaning that there is no spread on the way. It
        // differs from std::nullopt, which sends the caller on to the full search.
        if (std::any_of(stops.cbegin(), stops.cend(),
                        [&up](const platform::Class *cls) { return cls && up->isKindOf(*cls); }))
            return KPLPageContainerPtr();
        passed[depth + 1] = up.get();
        current = up.get();
    }
    return std::nullopt;
}

} // namespace

KPLPageContainerPtr KPLPageContainer::pageContainerOfObject(const KPLObject &object)
{
    // The classes at which a climb ends without a spread. The starting object is not tested
    // against them on the single way up, so a page itself can find its spread, whereas an object
    // whose way leads through a page stops there. Two further classes are added only once they are
    // loaded.
    QList<const platform::Class *> stops{&KPLPageRepresentation::staticClass(),
                                         &KPLList::staticClass()};
    if (const platform::Class *cls = spreadRepresentationClass())
        stops.append(cls);
    if (const platform::Class *master = KPLPageContainerLayer::masterElementClass())
        stops.append(master);
    // The short climb settles the unforked case without building paths. A value that holds a null
    // pointer is returned as well, since it means that no spread was found.
    if (std::optional<KPLPageContainerPtr> found = pageContainerOnSingleWayUp(object, stops))
        return *found;
    // The paths are searched for objects of the spread class, which the static cast relies on. Two
    // different spreads among their ends raise in nearestOnPaths.
    return std::static_pointer_cast<KPLPageContainer>(nearestOnPaths(
        object.structurePathsWithObjectsOfKind(KPLPageContainer::staticClass(), stops),
        QStringLiteral("+pageContainerOfObject:"), object));
}

QString KPLPageContainer::recursiveDescription() const
{
    QString text = description();
    if (const auto pages = pageLayerRepresentation())
        text += QStringLiteral("\n %1 \n").arg(pages->pageContainerLayer()->recursiveDescription());
    for (const auto &representation : containerLayerRepresentations())
        if (const auto container = representation->pageContainerLayer())
            text += QStringLiteral("\n %1 \n").arg(container->recursiveDescription());
    return text;
}

// ---- Guide change relay

bool KPLPageContainer::isGuideLayerRepresentation(const KPLObject *representation) const
{
    // Asked for every change a layer relays: the link is compared where it
    // stands, without taking a shared count of the guide layer.
    const KPLObject *guides = linkShortcuts().guideLayer;
    // The first test keeps a null argument from matching a spread that has no guide layer.
    return guides && guides == representation;
}

void KPLPageContainer::relayGuideChange(
    KPLObject *representation, KPLObject *sub,
    const std::function<void(KPLPageContainerChangeReceiver &)> &send)
{
    // Changes in other layers, and changes of items that are no guides, end here. The callers have
    // already passed the general notice to the base class by then.
    if (!isGuideLayerRepresentation(representation) ||
        !platform::cachedCast<KPLHelplineShapeRepresentation>(sub))
        return;
    // Receivers that do not take part in the spread's own notices are skipped by the cast, and the
    // others get the call that `send` wraps.
    propagate([&](KPLObjectChangePropagation &receiver) {
        if (auto *r = platform::cachedCast<KPLPageContainerChangeReceiver>(&receiver))
            send(*r);
    });
}

void KPLPageContainer::kplContentRepresentationContentDidInsertSubRepresentation(
    KPLObject *representation, KPLObject *content, KPLObject *sub, qint64 index)
{
    // The inherited handling runs first and the guide notice follows, an order shared by the three
    // methods below. The wrapped lambda refers to the arguments of this call and is used up before
    // it returns.
    Super::kplContentRepresentationContentDidInsertSubRepresentation(representation, content, sub,
                                                                     index);
    relayGuideChange(representation, sub,
                     kplSendByReference([&](KPLPageContainerChangeReceiver &r) {
                         r.kplPageContainerDidInsertHelplineShapeRepresentation(this, sub, index);
                     }));
}

void KPLPageContainer::kplContentRepresentationContentWillRemoveSubRepresentation(
    KPLObject *representation, KPLObject *content, KPLObject *sub)
{
    Super::kplContentRepresentationContentWillRemoveSubRepresentation(representation, content, sub);
    relayGuideChange(representation, sub,
                     kplSendByReference([&](KPLPageContainerChangeReceiver &r) {
                         r.kplPageContainerWillRemoveHelplineShapeRepresentation(this, sub);
                     }));
}

void KPLPageContainer::kplContentRepresentationContentDidRemoveSubRepresentation(
    KPLObject *representation, KPLObject *content, KPLObject *sub)
{
    Super::kplContentRepresentationContentDidRemoveSubRepresentation(representation, content, sub);
    relayGuideChange(representation, sub,
                     kplSendByReference([&](KPLPageContainerChangeReceiver &r) {
                         r.kplPageContainerDidRemoveHelplineShapeRepresentation(this, sub);
                     }));
}

void KPLPageContainer::kplContentRepresentationContentSubRepresentationEdited(
    KPLObject *representation, KPLObject *content, KPLObject *sub)
{
    Super::kplContentRepresentationContentSubRepresentationEdited(representation, content, sub);
    relayGuideChange(representation, sub,
                     kplSendByReference([&](KPLPageContainerChangeReceiver &r) {
                         r.kplPageContainerHelplineShapeRepresentationEdited(this, sub);
                     }));
}

// ---- Coding and copying

void KPLPageContainer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    Super::encodeWithCoder(coder);
    coder.encodeBool(m_excludeFromPageFlow, excludeKey);
    // A null name is not written, while an empty one is, so the archive keeps the two apart.
    if (!m_name.isNull())
        coder.encodeString(m_name, nameKey);
    // The unsigned label type is written as a signed 64-bit number; initWithCoder casts it back,
    // which restores the same value.
    coder.encodeInt64(qint64(m_colorLabelType), colorLabelKey);
}

bool KPLPageContainer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!Super::initWithCoder(coder))
        return false;
    m_excludeFromPageFlow = coder.decodeBool(excludeKey);
    m_name = coder.decodeString(nameKey);
    m_colorLabelType = quint64(coder.decodeInt64(colorLabelKey));
    // Asked once after the three reads, so a failure in any of them makes the whole object fail.
    if (coder.hasFailed())
        return false;
    return true;
}

platform::ObjectPtr KPLPageContainer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                   QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr copy = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // For these two specs the base class result is returned as it came and its fields are not
    // written to. For the others the flag and the label type are carried over here.
    if (copySpec == 1 || copySpec == 4)
        return copy;
    if (auto spread = platform::cachedPointerCast<KPLPageContainer>(copy)) {
        spread->m_excludeFromPageFlow = m_excludeFromPageFlow;
        spread->m_colorLabelType = m_colorLabelType;
    }
    return copy;
}

void KPLPageContainer::createAndAddSubviewsForSuperview(KPXAbstractView *superview,
                                                        const platform::Rect &rect,
                                                        const platform::ObjectPtr &documentView)
{
    PLATFORM_ASSERT(superview != nullptr, QStringLiteral("superview != nil"));
    // The views are added in a fixed order: pages, then guides, then the listed layers at the end.
    // A page layer that gives no view is passed over.
    if (const auto pages = pageLayerRepresentation())
        if (auto view = pages->createViewTreeForDocumentView(documentView, rect))
            superview->addSubview(view);
    // The guide layer is drawn on screen alone (with the guides shown), never
    // for output: a spread made only to be drawn gets the layer's view, which
    // keeps the places of the views that follow, and none for what the layer
    // holds (its guides, the master's guides).
    if (const auto guides = guideLayerRepresentation()) {
        auto view = KPLDrawingOnlyViewScope::isActive()
                        ? guides->createViewForDocumentView(documentView)
                        : guides->createViewTreeForDocumentView(documentView, rect);
        if (view)
            superview->addSubview(view);
    }
    // One page of the spread (imposed on a sheet of its own): each layer is
    // handed the part of the page within it, not the union of the two (the
    // whole spread), so that it gives views to the frames that meet the page
    // alone. A frame of the other page given a view on this page's sheet too
    // would be drawn here clipped away, and its own page would lose its text.
    addSubviewsOfSubRepresentations(superview, rect, documentView, SubviewExtent::WithinRect);
}
