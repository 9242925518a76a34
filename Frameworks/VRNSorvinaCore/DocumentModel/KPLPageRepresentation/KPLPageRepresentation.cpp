/*
 * Keeps a page's format, margins, columns and guides in step and tells its receivers what changed.
 * A format of another size or new margins lead to updateBorderShape, which goes on to
 * updateColumnShapes because the column rectangles are computed from the border's bounds; a new
 * column count or gap enters at that second step. The guides have no fields of their own: they are
 * found by type among the page's sub-representations, and reshaping them in place depends on the
 * border standing first and the columns last. The master spread is held as a named link.
 * Announcements go out after the state has changed, so receivers read the new values.
 */
#include "KPLPageRepresentation.h"

#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLPageRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    using Page = KPLPageRepresentation;
    c.addProperty(QStringLiteral("topBorderInset"), &Page::topBorderInset,
                  &Page::setTopBorderInset);
    c.addProperty(QStringLiteral("leftBorderInset"), &Page::leftBorderInset,
                  &Page::setLeftBorderInset);
    c.addProperty(QStringLiteral("bottomBorderInset"), &Page::bottomBorderInset,
                  &Page::setBottomBorderInset);
    c.addProperty(QStringLiteral("rightBorderInset"), &Page::rightBorderInset,
                  &Page::setRightBorderInset);
    // setBorderInsets notifies under "borderInsets" alone. These dependencies pass that on to
    // observers of a single side, even when the side was set through its own setter.
    for (const char *key :
         {"topBorderInset", "leftBorderInset", "bottomBorderInset", "rightBorderInset"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("borderInsets")});
    c.addProperty(QStringLiteral("pageFormat"), &Page::pageFormat, &Page::setPageFormat);
    c.addProperty(QStringLiteral("columnCount"), &Page::columnCount, &Page::setColumnCount);
    c.addProperty(QStringLiteral("columnBarWidth"), &Page::columnBarWidth,
                  &Page::setColumnBarWidth);
    c.addProperty(QStringLiteral("masterPageContainer"), &Page::masterPageContainer,
                  &Page::setMasterPageContainer);
    c.addProperty(QStringLiteral("borderShape"), &Page::borderShape, &Page::setBorderShape);
    platform::PropertyAccessor columns;
    columns.get = [](const platform::Object &object) {
        QVariantList list;
        for (const auto &guide : static_cast<const Page &>(object).columnShapes())
            list.append(platform::toVariant(guide));
        return QVariant(list);
    };
    columns.set = [](platform::Object &object, const QVariant &value) {
        QList<std::shared_ptr<KPLHelplineShapeRepresentation>> guides;
        // Entries that yield no guide are dropped, so the list handed to setColumnShapes can be
        // shorter than the value that came in.
        for (const QVariant &entry : value.toList())
            if (auto guide = platform::objectFromVariant<KPLHelplineShapeRepresentation>(entry))
                guides.append(std::move(guide));
        static_cast<Page &>(object).setColumnShapes(guides);
    };
    c.addProperty(QStringLiteral("columnShapes"), std::move(columns));
})

const QString KPLPageLinkMasterContainer = QStringLiteral("_MasterContainer");
const QString KPLPageRepresentationDidChangeNotificationName =
    QStringLiteral("KPLPageRepresentationDidChangeNotification");

namespace {

// The constant exists to run the registration during static initialisation; its value is not read.
[[maybe_unused]] const bool pagesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLPageRepresentation::staticClass());
    return true;
}();

const QString borderInsetKey = QStringLiteral("_borderInset");
const QString globalPageIndexKey = QStringLiteral("_globalPageIndex");
const QString spreadIndexKey = QStringLiteral("_pageContainerRepIndex");
const QString columnsKey = QStringLiteral("_columns");
const QString columnBarWidthKey = QStringLiteral("_columnBarWidth");

// Margin changes below this are rounding noise of the inspectors.
constexpr double insetTolerance = 0.001;

// One side has to differ by more than the tolerance: 36 against 36.0005 counts as equal, 36
// against 36.002 as different. A NaN difference compares false and so counts as equal.
bool insetsDiffer(const KPLPageBorderInsets &a, const KPLPageBorderInsets &b)
{
    return std::abs(a.top - b.top) > insetTolerance || std::abs(a.left - b.left) > insetTolerance ||
           std::abs(a.bottom - b.bottom) > insetTolerance ||
           std::abs(a.right - b.right) > insetTolerance;
}

// Returns the guides in the order the page lists them. updateColumnShapes relies on this when it
// compares them one by one with the end of that list.
QList<KPLHelplineShapeRepresentationPtr> guidesOfType(const KPLPageRepresentation &page,
                                                      quint64 type)
{
    QList<KPLHelplineShapeRepresentationPtr> guides;
    for (const KPLObjectList listed = page.objects(); const KPLObjectPtr &object : listed)
        if (auto guide = platform::cachedPointerCast<KPLHelplineShapeRepresentation>(object);
            guide && guide->helplineType() == type)
            guides.append(guide);
    return guides;
}

} // namespace

KPLPageRepresentationPtr
KPLPageRepresentation::pageRepresentationWithFormat(const std::shared_ptr<KPLPageFormat> &format,
                                                    const VRNTransformPrefixPtr &prefix,
                                                    const KPLObjectPtr &documentModel)
{
    auto page = platform::create<KPLPageRepresentation>();
    page->initWithShape(format, prefix, documentModel);
    return page;
}

KPLPageRepresentationPtr KPLPageRepresentation::pageRepresentationWithFormat(
    const std::shared_ptr<KPLPageFormat> &format, const VRNTransformPrefixPtr &prefix,
    const KPLObjectPtr &documentModel, const KPLPageBorderInsets &insets, quint64 columnCount,
    double columnBarWidth)
{
    auto page = platform::create<KPLPageRepresentation>();
    // The fields are written directly, ahead of initWithShape. Their setters would rebuild guides
    // on each call, for a page that has no format yet.
    page->m_borderInsets = insets;
    page->m_columnCount = columnCount;
    page->m_columnBarWidth = columnBarWidth;
    page->initWithShape(format, prefix, documentModel);
    return page;
}

void KPLPageRepresentation::initForDocument(const KPLObjectPtr &documentModel)
{
    Super::initForDocument(documentModel);
    m_globalPageIndex = platform::Range::NotFound;
    m_spreadIndex = platform::Range::NotFound;
    m_borderInsets = {};
    m_columnCount = 1;
    m_columnBarWidth = 0;
}

QString KPLPageRepresentation::defaultModelChangeNotificationName() const
{
    return KPLPageRepresentationDidChangeNotificationName;
}

QString KPLPageRepresentation::controllerClassName() const
{
    // The controller is given by name, so this text has to match the class defined in
    // KPLPageController.cpp.
    return QStringLiteral("KPLPageController");
}

// ---- Format

std::shared_ptr<KPLPageFormat> KPLPageRepresentation::pageFormat() const
{
    auto format = platform::cachedPointerCast<KPLPageFormat>(data());
    // An invalid format is reported as null, and pageBounds then falls back to an empty rectangle.
    return format && format->isValid() ? format : nullptr;
}

void KPLPageRepresentation::setPageFormat(const std::shared_ptr<KPLPageFormat> &format)
{
    // Null is ignored: a page cannot lose its format through this setter.
    if (format && format != pageFormat())
        setShape(format);
}

void KPLPageRepresentation::setData(const platform::ObjectPtr &object)
{
    if (object == data())
        return;
    // Checked before anything is touched, so the throw leaves outline, guides and observers as
    // they were.
    if (!platform::cachedPointerCast<KPLPageFormat>(object)) {
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(),
                         QStringLiteral("Wrong argument type. Only instances of KPLPageFormat "
                                        "allowed here!"));
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    }
    const platform::ObjectPtr old = data();
    // Taken before the base class stores the new object, since pageBounds() answers for the new
    // format from then on.
    const platform::Rect oldBounds = pageBounds();
    // Asked once and kept, so that each willChange gets its didChange even if observers come or go
    // during the change.
    const bool notify = hasObservers();
    if (notify)
        willChangeValueForKey(QStringLiteral("pageFormat"));
    try {
        Super::setData(object);
    } catch (...) {
        // The open notification has to be closed on failure too. The guides are not updated and
        // nothing is announced in that case.
        if (notify)
            didChangeValueForKey(QStringLiteral("pageFormat"));
        throw;
    }
    if (notify)
        didChangeValueForKey(QStringLiteral("pageFormat"));
    // A format of the same size leaves the margin and column guides where
    // they stand.
    if (!old || pageBounds() != oldBounds || !borderShape())
        updateBorderShape();
    // Sent after the guides have followed, so a receiver that reads the border or columns finds
    // them fitted to the new format. A format of equal size is announced as well.
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationPageFormatChanged(this, old, object);
    });
}

platform::Rect KPLPageRepresentation::pageBounds() const
{
    const auto format = pageFormat();
    return format ? format->bounds() : platform::Rect{};
}

// ---- Indexes

void KPLPageRepresentation::numberPagesOfEverySequence()
{
    // Reached from the inline globalPageIndex() while some sequence still owes numbers. Being
    // defined here, it spares the header the layout manager's declaration.
    KPLPageLayoutManager::givePendingPageNumbersOfEverySequence();
}

void KPLPageRepresentation::setGlobalPageIndex(qint64 index)
{
    // Compares the field and not globalPageIndex(): the getter could set off the numbering of all
    // owing sequences in the middle of assigning one number.
    if (index == m_globalPageIndex)
        return;
    const qint64 old = m_globalPageIndex;
    m_globalPageIndex = index;
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationGlobalPageIndexChanged(this, old, index);
    });
}

// ---- Margins and columns

void KPLPageRepresentation::setBorderInsets(const KPLPageBorderInsets &insets)
{
    // The comparison is with the last accepted margins, so small steps add up: from 36, a call
    // with 36.0006 is ignored, but a following 36.0012 is taken because it is 0.0012 away from 36.
    if (!insetsDiffer(insets, m_borderInsets))
        return;
    willChangeValueForKey(QStringLiteral("borderInsets"));
    m_borderInsets = insets;
    didChangeValueForKey(QStringLiteral("borderInsets"));
    updateBorderShape();
}

void KPLPageRepresentation::setBorderInset(double KPLPageBorderInsets::*side, double inset)
{
    // The other three sides are carried over, so a single side passes through the same tolerance,
    // notification and guide update as a full set.
    KPLPageBorderInsets insets = m_borderInsets;
    insets.*side = inset;
    setBorderInsets(insets);
}

void KPLPageRepresentation::setColumnCount(quint64 count)
{
    if (count == m_columnCount)
        return;
    // The count must be stored before the guides are updated, because their rectangles are
    // computed from the page itself. The border does not depend on it and is left alone.
    setValueNotifying(m_columnCount, count, QStringLiteral("columnCount"));
    updateColumnShapes();
}

void KPLPageRepresentation::setColumnBarWidth(double width)
{
    // NaN on either side counts as a change.
    if (width == m_columnBarWidth)
        return;
    setValueNotifying(m_columnBarWidth, width, QStringLiteral("columnBarWidth"));
    updateColumnShapes();
}

// ---- Master spread

std::shared_ptr<KPLPageContainer> KPLPageRepresentation::masterPageContainer() const
{
    return platform::cachedPointerCast<KPLPageContainer>(
        linkedObjectForKey(KPLPageLinkMasterContainer));
}

void KPLPageRepresentation::setMasterPageContainer(const std::shared_ptr<KPLPageContainer> &master)
{
    // This reference keeps the old spread alive past the unlinking, as the receivers are still
    // handed it below.
    const std::shared_ptr<KPLPageContainer> old = masterPageContainer();
    if (old == master)
        return;
    const QString key = QStringLiteral("masterPageContainer");
    const bool notify = hasObservers();
    if (notify)
        willChangeValueForKey(key);
    // The link is replaced or removed before the announcement, so masterPageContainer() already
    // answers with the new spread when receivers ask.
    if (master)
        overlinkObjectForKey(KPLPageLinkMasterContainer, master);
    else
        unlinkObjectForKey(KPLPageLinkMasterContainer);
    if (notify)
        didChangeValueForKey(key);
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationMasterContainerChanged(this, old, master);
    });
}

// ---- Guides

std::shared_ptr<KPLHelplineShapeRepresentation> KPLPageRepresentation::borderShape() const
{
    for (const KPLObjectList listed = objects(); const KPLObjectPtr &object : listed)
        if (auto guide = platform::cachedPointerCast<KPLHelplineShapeRepresentation>(object);
            guide && guide->helplineType() == KPLHelplinePageBorderType)
            return guide;
    return nullptr;
}

void KPLPageRepresentation::setBorderShape(
    const std::shared_ptr<KPLHelplineShapeRepresentation> &guide)
{
    // A guide without a valid outline changes nothing, and the present border stays.
    // updateBorderShape relies on this when no usable border can be made for the page.
    if (!guide || !guide->shape() || !guide->shape()->isValid())
        return;
    const auto old = borderShape();
    if (old)
        removeSubRepresentationIdenticalTo(old.get());
    // Index 0 is the place updateBorderShape tests for before it reshapes a border instead of
    // replacing it.
    insertSubRepresentation(guide, 0, &KPLHelplineShapeRepresentation::staticClass());
    const platform::ObjectPtr oldShape = old ? platform::ObjectPtr(old->shape()) : nullptr;
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationBorderShapeChanged(this, oldShape, guide->shape());
    });
}

QList<std::shared_ptr<KPLHelplineShapeRepresentation>> KPLPageRepresentation::columnShapes() const
{
    return guidesOfType(*this, KPLHelplinePageColumnType);
}

void KPLPageRepresentation::setColumnShapes(
    const QList<std::shared_ptr<KPLHelplineShapeRepresentation>> &guides)
{
    // columnShapes() returns a list of its own, so removing guides from the page does not disturb
    // this loop. An empty argument leaves the page without columns.
    for (const auto &old : columnShapes())
        removeSubRepresentationIdenticalTo(old.get());
    QList<KPLRepresentationPtr> added;
    added.reserve(guides.size());
    for (const auto &guide : guides)
        added.append(guide);
    // The qualified name calls the KPLRepresentation version directly, past any override. The
    // order of the list matters, as updateColumnShapes pairs guides with rectangles by position.
    KPLRepresentation::addSubRepresentationsFromArray(added);
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationColumnsShapeChanged(this);
    });
}

void KPLPageRepresentation::updateBorderShape()
{
    // The guides follow the format in place where the page has them where
    // new ones would go (the border first, the columns last): no guide is
    // made, unlinked and linked again for each change of format or margins.
    const auto border = borderShape();
    const std::optional<platform::Rect> rect =
        KPLHelplineShapeRepresentation::pageBorderRectForPage(*this);
    // The border was found among the page's objects, so once it is known to exist the list has a
    // first entry; constFirst() must not be asked before that test. Without a rectangle, or with
    // the border elsewhere in the list, the page takes the replacing branch.
    if (border && rect && objects().constFirst().get() == border.get()) {
        const auto oldShape = border->shape();
        const platform::BezierPath oldPath =
            oldShape ? oldShape->bezierPath() : platform::BezierPath();
        // Copied, because reshaping may alter the same prefix object; a kept pointer would then
        // compare equal to itself and the move would go unannounced.
        const VRNTransformPrefixPtr oldPlace = border->transformPrefix()->copy();
        border->reshapeToRect(*rect);
        // The outline is reshaped in place where it can be: a new path or
        // place is a change of the border as much as a new outline.
        const auto shape = border->shape();
        if (shape != oldShape || (shape && shape->bezierPath() != oldPath) ||
            !border->transformPrefix()->isEqual(*oldPlace))
            announce([&](KPLPageChangeReceiver &receiver) {
                receiver.kplPageRepresentationBorderShapeChanged(this, oldShape, border->shape());
            });
    } else {
        setBorderShape(
            KPLHelplineShapeRepresentation::pageBorderHelplineShapeForPage(*this, documentModel()));
    }
    // Runs even if the border stayed as it was. copyWithZone writes the column fields directly and
    // counts on this call to bring the column guides into line.
    updateColumnShapes();
}

void KPLPageRepresentation::updateColumnShapes()
{
    const auto columns = columnShapes();
    const auto border = borderShape();
    // Has to come after any change to the border, whose transformed bounds are the input here. A
    // page without a border passes an empty rectangle.
    const QList<platform::Rect> rects = KPLHelplineShapeRepresentation::pageColumnRectsForPage(
        *this, border ? border->transformedBounds() : platform::Rect{});
    const KPLObjectList all = objects();
    bool inPlace = !columns.isEmpty() && columns.size() == rects.size();
    // The columns must be the last entries, in the same order. With five objects and two columns,
    // i = 0 and 1 are compared with entries 3 and 4; one object listed behind the columns sends
    // the page to the rebuild below.
    for (qsizetype i = 0; inPlace && i < columns.size(); ++i)
        inPlace = all.at(all.size() - columns.size() + i).get() == columns.at(i).get();
    if (!inPlace) {
        // Also taken when the number changes, say from two columns to three. setColumnShapes makes
        // the announcement itself, so returning here avoids a second one.
        setColumnShapes(KPLHelplineShapeRepresentation::pageColumnHelplineShapesForPage(
            *this, documentModel()));
        return;
    }
    for (qsizetype i = 0; i < columns.size(); ++i)
        columns.at(i)->reshapeToRect(rects.at(i));
    // Unlike the border, the columns are announced without comparing old and new shapes, so
    // receivers may hear of columns that did not move.
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationColumnsShapeChanged(this);
    });
}

// ---- Place

KPLPageType KPLPageRepresentation::pageType() const
{
    const VRNTransformPrefixPtr prefix = transformPrefix();
    if (!prefix)
        return KPLPageTypeUnknown;
    // A plain placement takes the origin to its translation: read as that,
    // without composing (the sides of a master's pages are counted for every
    // master frame fitted or handed over).
    const std::optional<platform::Point> plain = KPLPlacementBatch::plainTranslationOf(*prefix);
    // The sign of the origin's x decides, without tolerance. Pages 600 wide and centred on their
    // origin stand at -300 (left) and 300 (right) when they meet at the spine; exactly 0 is a
    // single page.
    const double x = plain ? plain->x : prefix->transformPoint({0, 0}).x;
    if (x < 0)
        return KPLPageTypeLeft;
    if (x > 0)
        return KPLPageTypeRight;
    return KPLPageTypeSingle;
}

std::shared_ptr<KPLPageContainerLayer> KPLPageRepresentation::pageLayerContainer() const
{
    // The unchecked cast holds because the owner was asked for by this very class.
    return std::static_pointer_cast<KPLPageContainerLayer>(
        singleOwnerOfClass(KPLPageContainerLayer::staticClass()));
}

void KPLPageRepresentation::kplContentDidInsertSubRepresentation(KPLObject *content,
                                                                 KPLObject *subRepresentation,
                                                                 qint64 index)
{
    Super::kplContentDidInsertSubRepresentation(content, subRepresentation, index);
    // The page also hears of contents other than its master spread, and a spread can receive
    // things that are not layers; both are filtered out. Without a master the comparison is with
    // null, so nothing gets through.
    if (content != masterPageContainer().get() ||
        !platform::cachedCast<KPLPageContainerLayerRepresentation>(subRepresentation))
        return;
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationMasterLayerInserted(this, subRepresentation, index);
    });
}

void KPLPageRepresentation::kplContentDidRemoveSubRepresentation(KPLObject *content,
                                                                 KPLObject *subRepresentation)
{
    Super::kplContentDidRemoveSubRepresentation(content, subRepresentation);
    // The same filter as for insertions. It needs the master link to be still in place when the
    // removal is reported.
    if (content != masterPageContainer().get() ||
        !platform::cachedCast<KPLPageContainerLayerRepresentation>(subRepresentation))
        return;
    announce([&](KPLPageChangeReceiver &receiver) {
        receiver.kplPageRepresentationMasterLayerRemoved(this, subRepresentation);
    });
}

void KPLPageRepresentation::announce(const std::function<void(KPLPageChangeReceiver &)> &send)
{
    // The callback runs once for each receiver that understands page messages, and the others are
    // passed over. It must therefore not move out of or use up what it captured.
    propagate([&](KPLObjectChangePropagation &receiver) {
        if (auto *pageReceiver = platform::cachedCast<KPLPageChangeReceiver>(&receiver))
            send(*pageReceiver);
    });
}

// ---- Coding and copying

void KPLPageRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    Super::encodeWithCoder(coder);
    const KPLPageBorderInsets &i = m_borderInsets;
    // Right goes into the width and bottom into the height as plain numbers, not as a size. Top
    // 10, left 20, bottom 30, right 40 is written as the rectangle (20, 10, 40, 30).
    coder.encodeString(platform::stringFromRect({i.left, i.top, i.right, i.bottom}),
                       borderInsetKey);
    // Read through the getter, so that numbers still owed are given before they are archived.
    coder.encodeInt64(globalPageIndex(), globalPageIndexKey);
    coder.encodeInt64(m_spreadIndex, spreadIndexKey);
    coder.encodeInt64(qint64(m_columnCount), columnsKey);
    coder.encodeDouble(m_columnBarWidth, columnBarWidthKey);
}

bool KPLPageRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!Super::initWithCoder(coder))
        return false;
    const platform::Rect insets = platform::rectFromString(coder.decodeString(borderInsetKey));
    // Undoes the order used in encoding: (20, 10, 40, 30) gives top 10, left 20, bottom 30, right
    // 40.
    m_borderInsets = {insets.origin.y, insets.origin.x, insets.size.height, insets.size.width};
    m_globalPageIndex = coder.decodeInt64(globalPageIndexKey);
    m_spreadIndex = coder.decodeInt64(spreadIndexKey);
    // Kept signed until it has been checked: -1 converted at once would become an enormous
    // unsigned count and pass for a valid one.
    const qint64 columns = coder.decodeInt64(columnsKey);
    m_columnBarWidth = coder.decodeDouble(columnBarWidthKey);
    // One test covers all the reads above. Some fields are already overwritten by then, so a page
    // for which this method returns false must not be used.
    if (coder.hasFailed())
        return false;
    const KPLPageBorderInsets &i = m_borderInsets;
    // Infinite and NaN values are refused here because the margins and the gap feed the guide
    // rectangles. Zero columns are accepted.
    if (!std::isfinite(i.top) || !std::isfinite(i.left) || !std::isfinite(i.bottom) ||
        !std::isfinite(i.right) || !std::isfinite(m_columnBarWidth) || columns < 0) {
        coder.failWithReason(
            QStringLiteral("A page has margins or columns that are no usable numbers "
                           "(margins %1, columns %2, column gap %3).")
                .arg(platform::stringFromRect(insets))
                .arg(columns)
                .arg(m_columnBarWidth));
        return false;
    }
    m_columnCount = quint64(columns);
    return true;
}

platform::ObjectPtr KPLPageRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                        QORCopySpec copySpec,
                                                        QORCopySpec subCopySpec)
{
    // These two specs are left to the base class entirely: the master link stays on during the
    // copy, and none of the resets below are applied.
    if (copySpec == 1 || copySpec == 4)
        return Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The copy neither duplicates nor shares the master spread.
    const platform::ObjectPtr master = linkedObjectForKey(KPLPageLinkMasterContainer);
    // The link is taken off the source for the duration of the copy, and the local reference keeps
    // the spread alive meanwhile. Calling the link methods directly, not setMasterPageContainer,
    // keeps this from being announced as a change of master.
    if (master)
        unlinkObjectForKey(KPLPageLinkMasterContainer);
    platform::ObjectPtr copy;
    try {
        copy = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    } catch (...) {
        // A failed copy must not cost the source its master spread, so the link is restored before
        // the exception goes on.
        if (master)
            linkObject(master, KPLPageLinkMasterContainer);
        throw;
    }
    if (master)
        linkObject(master, KPLPageLinkMasterContainer);
    if (auto page = platform::cachedPointerCast<KPLPageRepresentation>(copy)) {
        // Written to the fields directly, so that the one updateBorderShape below fits border and
        // columns together; the setters would do that work several times.
        page->m_borderInsets = m_borderInsets;
        page->m_columnCount = m_columnCount;
        page->m_columnBarWidth = m_columnBarWidth;
        // The copy has no place in a sequence or spread yet; keeping the source's numbers would
        // make two pages claim the same position.
        page->m_globalPageIndex = platform::Range::NotFound;
        page->m_spreadIndex = platform::Range::NotFound;
        page->updateBorderShape();
    }
    return copy;
}

QString KPLPageRepresentation::description() const
{
    // An unset index is printed as -1. Reading it goes through the getter, so even describing a
    // page can make sequences hand out the numbers they owe.
    return QStringLiteral("<%1 index %2 type %3 bounds %4>")
        .arg(className())
        .arg(globalPageIndex() == platform::Range::NotFound ? qint64(-1) : globalPageIndex())
        .arg(qint64(pageType()))
        .arg(platform::stringFromRect(transformedBounds()));
}
