/*
 * Keeps the pages of a document as an ordered list of spreads, where a spread wraps a page
 * container with its pages, and numbers those pages in one run from 0 across the whole list. The
 * methods that insert or remove spreads tell observers, note from which spread on the numbers are
 * stale, and process the edit at once unless an editing bracket is open. Processing gives the owed
 * numbers first and informs the delegate afterwards. Sequences that owe numbers also stand in a
 * shared list with a counter, so the debt can be settled for all of them together.
 */
#include "KPLPageLayoutManager.h"

#include "VRNSorvinaCore.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Categories/IndexSetExtensions.h"
#include "Categories/StringExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QSet>

#include <algorithm>

namespace {

// Serves both as the property's name and as the key of the change notices for the spread list; the
// two have to agree, or observers of the property hear nothing.
const QString spreadListKey = QStringLiteral("pageContainerRepresentations");

} // namespace

PLATFORM_DEFINE_CLASS(KPLPageLayoutManager, [](platform::Class &c) {
    c.setVersion(1);
    using Manager = KPLPageLayoutManager;
    // Only a getter is filled in. The list is changed through the insert and remove methods, which
    // also look after notices and page numbers.
    platform::PropertyAccessor spreads;
    spreads.get = [](const platform::Object &object) {
        QVariantList list;
        for (const auto &spread :
             static_cast<const Manager &>(object).pageContainerRepresentations())
            list.append(platform::toVariant(spread));
        return QVariant(list);
    };
    c.addProperty(spreadListKey, std::move(spreads));
    c.addProperty(QStringLiteral("layoutManagerFlags"), &Manager::layoutManagerFlags,
                  &Manager::setLayoutManagerFlags);
    c.addProperty(QStringLiteral("doublePages"), &Manager::doublePages, &Manager::setDoublePages);
    c.addProperty(QStringLiteral("rightFirstPage"), &Manager::rightFirstPage,
                  &Manager::setRightFirstPage);
    // Both booleans are bits of layoutManagerFlags, and their setters send no notice under their
    // own keys. This dependency lets a change of the flags reach whoever observes one of the
    // booleans.
    for (const char *key : {"doublePages", "rightFirstPage"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("layoutManagerFlags")});
    c.addProperty(QStringLiteral("pageIndexOffset"), &Manager::pageIndexOffset,
                  &Manager::setPageIndexOffset);
    c.addProperty(QStringLiteral("pageIndexNumberingStyle"), &Manager::pageIndexNumberingStyle,
                  &Manager::setPageIndexNumberingStyle);
})

const QString KPLPageLayoutManagerPageNumberingStyleLinkName =
    QStringLiteral("KPLPageLayoutManagerPageNumberingStyleLinkName");
const QString KPLPageLayoutManagerDidChangeNotificationName =
    QStringLiteral("KPLPageLayoutManagerDidChangeNotification");

namespace {

// The constant exists for its initializer: running the lambda at load time registers the class
// with the unarchiver before a document is read. Its value is not used.
[[maybe_unused]] const bool pageSequencesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLPageLayoutManager::staticClass());
    return true;
}();

// The attribute names differ from the property names here: flags are stored under lmFlags but
// announced to observers as layoutManagerFlags, so the two strings are not interchangeable.
const QString flagsKey = QStringLiteral("lmFlags");
const QString offsetKey = QStringLiteral("pageIndexOffset");

// The sequences that owe their pages numbers (main thread only).
QList<KPLPageLayoutManager *> &sequencesOwingPageNumbers()
{
    // Being local to the function, the list is built on first use and does not depend on the order
    // in which static objects are initialized. It holds plain pointers and owns nothing, so a
    // sequence has to leave it before it dies.
    static QList<KPLPageLayoutManager *> sequences;
    return sequences;
}

} // namespace

// ---- Enumerator

KPLPageEnumerator::KPLPageEnumerator(const KPLPageLayoutManager &manager)
    : m_spreads(manager.objects())
{
}

// Walks the pages spread by spread. A negative m_pageIndex means the pages of the current spread
// are not fetched yet. With spreads of 1, 0 and 2 pages, the calls give the page of the first,
// then pass over the empty one within a single call, give the two of the third, and from then on
// null.
KPLPageRepresentationPtr KPLPageEnumerator::nextObject()
{
    while (m_spreadIndex < m_spreads.size()) {
        if (m_pageIndex < 0) {
            const auto spread = platform::cachedPointerCast<KPLPageContainerRepresentation>(
                m_spreads.at(m_spreadIndex));
            const auto container = spread ? spread->pageContainer() : nullptr;
            // The pages are kept as a list of their own while the spread is walked, so pages added
            // to the container meanwhile are not visited. A missing container counts as an empty
            // one.
            m_pages =
                container ? container->pageRepresentations() : QList<KPLPageRepresentationPtr>();
            m_pageIndex = 0;
        }
        if (m_pageIndex < m_pages.size())
            return m_pages.at(m_pageIndex++);
        // Marks the next spread as not fetched; without the reset its pages would be skipped.
        m_pageIndex = -1;
        ++m_spreadIndex;
    }
    return nullptr;
}

// Names the spread of the page last returned, even when that was the spread's final page, because
// nextObject moves on only when it is called again. Before the first call it is the first spread,
// and after the end null.
KPLPageContainerRepresentationPtr KPLPageEnumerator::currentPageContainerRepresentation() const
{
    return m_spreadIndex < m_spreads.size()
               ? platform::cachedPointerCast<KPLPageContainerRepresentation>(
                     m_spreads.at(m_spreadIndex))
               : nullptr;
}

// ---- Creation

KPLPageLayoutManager::~KPLPageLayoutManager()
{
    // Takes this sequence off the shared list and lowers the counter if it still owes numbers.
    // Otherwise the list would keep a pointer to a destroyed object.
    pageNumbersGiven();
    m_delegate = nullptr;
}

void KPLPageLayoutManager::init()
{
    Super::init();
    m_delegate = nullptr;
    m_delegateObject.reset();
    // A new sequence has no flag set, so neither double pages nor a right first page, and its page
    // index offset starts at 1, not 0.
    setAttribute(flagsKey, quint64(0));
    setAttribute(offsetKey, qint64(1));
}

// Builds the spreads first and adds them in one go. With double pages and a right first page, 4
// pages become a right page alone, a left spread of 2 and a left spread of 1, with p going 0, 1,
// 3, 4. Without double pages each page is a single spread, and the right-first flag has no effect.
// A page count of 0 gives an empty sequence.
KPLPageLayoutManagerPtr KPLPageLayoutManager::pageLayoutManagerWithPageCount(
    quint64 pageCount, const std::shared_ptr<KPLPageFormat> &format, quint64 flags,
    const KPLPageContainerPtr &master, const KPLObjectPtr &documentModel,
    const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth)
{
    auto manager = platform::create<KPLPageLayoutManager>();
    // Gives modelRoot() an answer while the sequence does not belong to a document yet.
    manager->setModelRoot(documentModel);
    manager->setLayoutManagerFlags(flags);
    const bool doublePages = flags & KPLPageLayoutDoublePages;
    const bool rightFirst = flags & KPLPageLayoutRightFirstPage;
    const bool exclude = flags & KPLPageLayoutNoPageFlow;
    // One unit per page, in the progress of whoever makes the sequence.
    const auto progress = QORProgress::progressWithTotalUnitCount(qint64(pageCount));
    // The loop below never looks for a cancellation, so none is offered.
    progress->setCancellable(false);
    progress->setLocalizedDescription(
        QORFoundation::stringByAppendingEllipsis(VRNSorvinaCore::localizedString(
            QStringLiteral("Progress:CreatePages"), QStringLiteral("KPLPageLayoutManager"))));
    KPLObjectList spreads;
    for (quint64 p = 0; p < pageCount;) {
        quint64 pages = 1;
        quint64 type = KPLPageTypeSingle;
        if (doublePages && rightFirst && p == 0) {
            type = KPLPageTypeRight;
        } else if (doublePages) {
            type = KPLPageTypeLeft;
            // A pair needs two pages; when p stands on the last one, the left page stays alone.
            pages = p == pageCount - 1 ? 1 : 2;
        }
        spreads.append(KPLPageContainerRepresentation::pageContainerRepresentationForContainer(
            KPLPageContainer::pageContainerWithPageCount(pages, format, doublePages, type, master,
                                                         exclude, documentModel, insets,
                                                         columnCount, columnBarWidth)));
        // Advances by the pages really made, 1 or 2, so p is both the index of the next page and
        // the number of pages finished.
        p += pages;
        // The pages made so far, so that the last spread completes it.
        progress->setCompletedUnitCount(qint64(p));
    }
    manager->addObjectsFromArray(spreads);
    // The spreads were added straight to the list and not through
    // insertPageContainerRepresentations, which is what records owed numbers. The numbering is
    // therefore asked for here, before the caller sees a page.
    manager->ensureGlobalPageIndices();
    return manager;
}

// The document the sequence belongs to takes precedence. The root set at creation is only a
// fallback, held weakly: once that object is gone the result is null.
KPLObjectPtr KPLPageLayoutManager::modelRoot() const
{
    if (KPLObjectPtr model = documentModel())
        return model;
    return m_modelRoot.lock();
}

QString KPLPageLayoutManager::defaultModelChangeNotificationName() const
{
    return KPLPageLayoutManagerDidChangeNotificationName;
}

// ---- Flags and numbering

quint64 KPLPageLayoutManager::layoutManagerFlags() const
{
    return attribute(flagsKey).toULongLong();
}

// Writes the attribute directly when nobody observes, and otherwise encloses the write in a
// will/did pair. Equal flags are not filtered out here; setDoublePages and setRightFirstPage do
// that themselves.
void KPLPageLayoutManager::setLayoutManagerFlags(quint64 flags)
{
    if (!hasObservers()) {
        setAttribute(flagsKey, flags);
        return;
    }
    const QString key = QStringLiteral("layoutManagerFlags");
    willChangeValueForKey(key);
    setAttribute(flagsKey, flags);
    didChangeValueForKey(key);
}

// The comparison is what makes the XOR right: it flips the bit, so it may run only when the wanted
// state differs from the present one. Without it, setting true twice would switch the flag off
// again. Other flags stay as they are.
void KPLPageLayoutManager::setDoublePages(bool state)
{
    if (state != doublePages())
        setLayoutManagerFlags(layoutManagerFlags() ^ KPLPageLayoutDoublePages);
}

void KPLPageLayoutManager::setRightFirstPage(bool state)
{
    if (state != rightFirstPage())
        setLayoutManagerFlags(layoutManagerFlags() ^ KPLPageLayoutRightFirstPage);
}

qint64 KPLPageLayoutManager::pageIndexOffset() const
{
    return attribute(offsetKey).toLongLong();
}

void KPLPageLayoutManager::setPageIndexOffset(qint64 offset)
{
    if (offset == pageIndexOffset())
        return;
    // Asked once and remembered, so that a will notice is matched by its did notice even if an
    // observer comes or goes while the value is written.
    const bool notify = hasObservers();
    if (notify)
        willChangeValueForKey(QStringLiteral("pageIndexOffset"));
    setAttribute(offsetKey, offset);
    if (notify)
        didChangeValueForKey(QStringLiteral("pageIndexOffset"));
    // The page-number fields of the text are refreshed by the text system
    // from the model's change notification.
}

// The style is held as a named link and not as an attribute. An object of another class under that
// link is answered with null.
std::shared_ptr<KPLNumberingStyle> KPLPageLayoutManager::pageIndexNumberingStyle() const
{
    return platform::cachedPointerCast<KPLNumberingStyle>(
        linkedObjectForKey(KPLPageLayoutManagerPageNumberingStyleLinkName));
}

void KPLPageLayoutManager::setPageIndexNumberingStyle(
    const std::shared_ptr<KPLNumberingStyle> &style)
{
    // Compares identity, not content: a different style object with equal settings still replaces
    // the link and is announced.
    if (style == pageIndexNumberingStyle())
        return;
    const QString key = QStringLiteral("pageIndexNumberingStyle");
    const bool notify = hasObservers();
    if (notify)
        willChangeValueForKey(key);
    // Passing null removes the link, after which pageIndexNumberingStyle() has no style to find.
    if (style)
        overlinkObjectForKey(KPLPageLayoutManagerPageNumberingStyleLinkName, style);
    else
        unlinkObjectForKey(KPLPageLayoutManagerPageNumberingStyleLinkName);
    if (notify)
        didChangeValueForKey(key);
}

// Looks at the replacement alone; which style is to be replaced makes no difference. The test also
// rejects null and so makes the unchecked cast in replaceStyle valid.
bool KPLPageLayoutManager::shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *replacement)
{
    return replacement && replacement->isMemberOf(KPLNumberingStyle::staticClass());
}

void KPLPageLayoutManager::replaceStyle(KPLGenericStyle *style,
                                        const KPLGenericStylePtr &replacement)
{
    if (shouldReplaceStyle(style, replacement.get()))
        setPageIndexNumberingStyle(std::static_pointer_cast<KPLNumberingStyle>(replacement));
}

// Turns a zero-based index into the number people read: 0 gives "1", 9 gives "10". Neither
// pageIndexOffset nor the numbering style enters into it.
QString KPLPageLayoutManager::pageNumberStringForIndex(qint64 index)
{
    return QString::number(index + 1);
}

QString KPLPageLayoutManager::pageNumberStringForIndexes(const platform::IndexSet &indexes,
                                                         const QString &separator)
{
    // Works on a copy, so the caller's set stays zero-based. Shifting from 0 by 1 moves the whole
    // set: {0, 2, 3} becomes {1, 3, 4}, in step with pageNumberStringForIndex.
    platform::IndexSet shifted = indexes;
    shifted.shiftIndexesStartingAtIndex(0, 1);
    return QORFoundation::stringValueWithSeparator(shifted, separator);
}

// ---- Page transactions

void KPLPageLayoutManager::beginPageTransaction()
{
    // The delegate hears of the transaction before the bracket opens, while the sequence is still
    // as it was.
    if (KPLPageLayoutManagerDelegate *d = delegate())
        d->pageLayoutManagerWillStartPageTransaction(this);
    beginEditing();
    // Set inside the bracket, so that the edit it opened is marked as one of page structure.
    addEditFlag(KPLPageLayoutEditPageStructure, KPLPageLayoutManager::staticClass());
}

void KPLPageLayoutManager::endPageTransaction()
{
    // Closing the bracket comes first: processing it sets off, with the new page numbers and the
    // delegate's change message, is done before the delegate is told that the transaction has
    // ended.
    endEditing();
    if (KPLPageLayoutManagerDelegate *d = delegate())
        d->pageLayoutManagerDidEndPageTransaction(this);
}

void KPLPageLayoutManager::abortPageTransaction()
{
    // The edit is abandoned before the delegate is told, mirroring the order in
    // endPageTransaction.
    abortEditing();
    if (KPLPageLayoutManagerDelegate *d = delegate())
        d->pageLayoutManagerDidAbortPageTransaction(this);
}

void KPLPageLayoutManager::processEditing()
{
    // Has to come before the delegate is informed, since a delegate that reads page numbers on
    // being told of the change must find the new ones.
    givePendingPageNumbers();
    informOwnersAboutChange();
    Super::processEditing();
}

void KPLPageLayoutManager::informOwnersAboutChange()
{
    if (KPLPageLayoutManagerDelegate *d = delegate())
        d->pageLayoutManagerDidChange(this);
}

// The interface pointer is a plain one and cannot tell whether its object still lives. The weak
// reference kept beside it can, so the pointer is handed out only while that has not expired.
// Callers still test for null.
KPLPageLayoutManagerDelegate *KPLPageLayoutManager::delegate() const
{
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

void KPLPageLayoutManager::setDelegate(const platform::ObjectPtr &delegate)
{
    // Both members describe the same object and have to be set together: one watches its lifetime,
    // the other is called. An object that does not implement the delegate interface leaves the
    // second null and gets no calls.
    m_delegateObject = delegate;
    m_delegate = platform::cachedCast<KPLPageLayoutManagerDelegate>(delegate.get());
}

// ---- Spreads

QList<KPLPageContainerRepresentationPtr> KPLPageLayoutManager::pageContainerRepresentations() const
{
    // A sequence without downlinks gives an empty list. The result is a list of its own, so
    // callers can go on walking it while the sequence changes.
    QList<KPLPageContainerRepresentationPtr> spreads;
    if (const KPLObjectList *listed = downlinks()) {
        spreads.reserve(listed->size());
        // The cast is unchecked, so the sequence must hold nothing but spreads. The insert methods
        // take only that type, and initWithCoder refuses an archive that breaks the rule.
        for (const KPLObjectPtr &object : *listed)
            spreads.append(std::static_pointer_cast<KPLPageContainerRepresentation>(object));
    }
    return spreads;
}

KPLPageContainerRepresentationPtr
KPLPageLayoutManager::pageContainerRepresentationAtIndex(qint64 index) const
{
    // Unlike the cast in pageContainerRepresentations(), this one is checked and gives null for an
    // object of another class.
    return platform::cachedPointerCast<KPLPageContainerRepresentation>(objectAtIndex(index));
}

qint64 KPLPageLayoutManager::indexOfPageContainerRepresentation(
    const KPLPageContainerRepresentation *spread) const
{
    return indexOfObjectIdenticalTo(spread);
}

// Sends one will/did pair for a whole set of indexes. While it lives, the depth counter silences
// the notices that listWillChange and listDidChange would send item by item: three spreads
// inserted at 2 are announced once with {2, 3, 4}, not three times. A nested notice stays silent
// as well, and so does one for an empty set. Whether to announce is settled in the constructor,
// which keeps the pair complete.
class KPLPageLayoutManager::SpreadListNotice
{
public:
    SpreadListNotice(KPLPageLayoutManager &manager, platform::KeyValueChangeKind kind,
                     const platform::IndexSet &indexes)
        : m_manager(manager), m_kind(kind), m_indexes(indexes),
          m_announce(manager.m_spreadListNoticeDepth == 0 && !indexes.isEmpty() &&
                     manager.hasObservers())
    {
        if (m_announce)
            m_manager.willChange(m_kind, m_indexes, spreadListKey);
        // Counted even when nothing is announced, so that the destructor can lower it
        // unconditionally.
        ++m_manager.m_spreadListNoticeDepth;
    }
    ~SpreadListNotice()
    {
        // Lowered before the did notice goes out, so a change that an observer makes in answer to
        // it is announced in its own right.
        --m_manager.m_spreadListNoticeDepth;
        if (m_announce)
            m_manager.didChange(m_kind, m_indexes, spreadListKey);
    }
    // A copy would lower the depth a second time and send a second did notice.
    SpreadListNotice(const SpreadListNotice &) = delete;
    SpreadListNotice &operator=(const SpreadListNotice &) = delete;

private:
    KPLPageLayoutManager &m_manager;
    platform::KeyValueChangeKind m_kind;
    platform::IndexSet m_indexes;
    bool m_announce;
};

// Covers changes that reach the list without a SpreadListNotice around them, one object at a time.
// With a usable index the notice names that index. For a setting, or a negative index, the
// property is announced as changed as a whole.
void KPLPageLayoutManager::listWillChange(platform::KeyValueChangeKind kind, KPLObject *object,
                                          qint64 index)
{
    Super::listWillChange(kind, object, index);
    if (m_spreadListNoticeDepth > 0 || !hasObservers())
        return;
    if (kind == platform::KeyValueChangeKind::Setting || index < 0)
        willChangeValueForKey(spreadListKey);
    else
        willChange(kind, platform::IndexSet(index), spreadListKey);
}

void KPLPageLayoutManager::listDidChange(platform::KeyValueChangeKind kind, KPLObject *object,
                                         qint64 index)
{
    // Has to choose between the two forms by the same test as listWillChange, so that will and did
    // match. The base class is called last here and first there, which nests the notices inside
    // its own handling.
    if (m_spreadListNoticeDepth == 0 && hasObservers()) {
        if (kind == platform::KeyValueChangeKind::Setting || index < 0)
            didChangeValueForKey(spreadListKey);
        else
            didChange(kind, platform::IndexSet(index), spreadListKey);
    }
    Super::listDidChange(kind, object, index);
}

// The other insert methods end up here. The spreads are checked and collected before the list is
// touched, so a null among them raises with the sequence unchanged.
void KPLPageLayoutManager::insertPageContainerRepresentations(
    const QList<KPLPageContainerRepresentationPtr> &spreads, const platform::IndexSet &indexes)
{
    KPLObjectList objects;
    objects.reserve(spreads.size());
    for (const auto &spread : spreads) {
        if (!spread) {
            VRN_REPORT_ERROR(selfObject(), &objectClass(),
                             QStringLiteral("tried to insert object that is not an instance of "
                                            "KPLPageContainerRepresentation"));
            platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
        }
        objects.append(spread);
    }
    {
        // Lives only in the inner block, so observers get the did notice before numbers are marked
        // as owed and the edit is processed.
        const SpreadListNotice notice(*this, platform::KeyValueChangeKind::Insertion, indexes);
        KPLObject::insertObjects(objects, indexes);
    }
    // Pages in front of the first new spread keep their numbers; those from it onwards move.
    pageNumbersOwedFrom(indexes.firstIndex());
    // Outside a bracket the change is completed at once. Inside one it waits for the bracket to
    // close, so a series of insertions need not be processed one at a time.
    if (!isEditing())
        processEditing();
}

void KPLPageLayoutManager::insertPageContainerRepresentations(
    const QList<KPLPageContainerRepresentationPtr> &spreads, qint64 index)
{
    // The spreads go in as one consecutive block: three of them at index 2 take the places 2, 3
    // and 4.
    insertPageContainerRepresentations(spreads,
                                       platform::IndexSet(platform::Range{index, spreads.size()}));
}

void KPLPageLayoutManager::insertPageContainerRepresentation(
    const KPLPageContainerRepresentationPtr &spread, qint64 index)
{
    insertPageContainerRepresentations(QList<KPLPageContainerRepresentationPtr>{spread},
                                       platform::IndexSet(index));
}

void KPLPageLayoutManager::removePageContainerRepresentationsAtIndexes(
    const platform::IndexSet &indexes)
{
    // Taking out spreads that hold no pages (a re-pairing empties the last
    // one) leaves every number as it is: no numbers are owed for it.
    bool withPages = false;
    const qint64 n = count();
    // Stops at the first spread that holds pages, as one is enough to make numbers stale. An index
    // past the end, or a spread without a container, is treated the same way: numbering once too
    // often does no harm, while leaving it out would.
    indexes.enumerateIndexes([&](qint64 index, bool &stop) {
        const auto spread = index < n ? pageContainerRepresentationAtIndex(index) : nullptr;
        const auto container = spread ? spread->pageContainer() : nullptr;
        withPages = !container || container->numberOfPageRepresentations() > 0;
        stop = withPages;
    });
    {
        // Observers are told only of places that exist. With 5 spreads and the indexes {3, 7}, the
        // range of length 3 from 5 is taken out and {3} is announced. The removal itself is handed
        // the set as given.
        platform::IndexSet present = indexes;
        if (!present.isEmpty() && present.lastIndex() >= n)
            present.remove(platform::Range(n, present.lastIndex() + 1 - n));
        const SpreadListNotice notice(*this, platform::KeyValueChangeKind::Removal, present);
        removeObjectsAtIndexes(indexes);
    }
    // Removing pages makes the numbers stale from the first gap on. When only empty spreads go, an
    // earlier debt merely moves: owed from 5, with 1 and 3 taken out, it is owed from 3, because
    // two spreads in front have vanished.
    if (withPages) {
        pageNumbersOwedFrom(indexes.firstIndex());
    } else if (owesPageNumbers()) {
        // The spreads owed their numbers move up with the empty ones taken
        // out in front of them: still owed, not skipped.
        m_pageNumbersOwedFrom = std::max<qint64>(
            0, m_pageNumbersOwedFrom -
                   indexes.countOfIndexesInRange(platform::Range{0, m_pageNumbersOwedFrom}));
    }
    if (!isEditing())
        processEditing();
}

void KPLPageLayoutManager::removePageContainerRepresentations(
    const QList<KPLPageContainerRepresentationPtr> &spreads)
{
    // The indexes are gathered before anything is removed, so all of them refer to the same state
    // of the list, and the spreads leave in a single change. Spreads that are not in this sequence
    // are passed over, and one given twice counts once.
    platform::IndexSet indexes;
    for (const auto &spread : spreads) {
        const qint64 index = indexOfObjectIdenticalTo(spread.get());
        if (index != platform::Range::NotFound)
            indexes.add(index);
    }
    // With nothing found there is no edit to process and no message to the delegate.
    if (indexes.count() > 0)
        removePageContainerRepresentationsAtIndexes(indexes);
}

// Raises unless the container has a page layer and a guide layer, each with its representation and
// the layer behind it. Callers run it before they open their bracket, so a bad spread is refused
// while the sequence is untouched. A null container ends in the first exception.
void KPLPageLayoutManager::checkSpreadStructure(const KPLPageContainer *container) const
{
    const auto pageLayer = container ? container->pageLayerRepresentation() : nullptr;
    if (!pageLayer)
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("No page layer representation found on page container."));
    if (!pageLayer->pageContainerLayer())
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("No page layer found on page container."));
    const auto guideLayer = container->guideLayerRepresentation();
    if (!guideLayer)
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("No guide layer representation found on page container."));
    if (!guideLayer->pageContainerLayer())
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("No guide layer found on page container."));
}

// Finds the place through the global page numbers. For spreads with the pages 0 | 1 2 | 3 4, index
// 3 is the first page of its spread, so the new one goes in at 2. Index 2 lies within a spread:
// that is split and the new one goes between the halves. An index of 5 or more appends. A smaller
// index has to be the number of a page that is present.
void KPLPageLayoutManager::insertPageContainerRepresentationAtPageIndex(
    const KPLPageContainerRepresentationPtr &spread, qint64 pageIndex)
{
    checkSpreadStructure(spread ? spread->pageContainer().get() : nullptr);
    // Holds the split and the insertion together as one edit.
    KPLEditingScope bracket(*this);
    const qint64 pages = countOfPageRepresentations();
    qint64 target = count();
    if (pageIndex < pages) {
        const auto holder = pageContainerRepresentationForGlobalPageIndex(pageIndex);
        const qint64 holderIndex = indexOfObjectIdenticalTo(holder.get());
        const auto first = holder->pageContainer()->firstPageRepresentation();
        if (first && first->globalPageIndex() == pageIndex) {
            target = holderIndex;
        } else {
            splitPageContainerRepresentationAtPageIndex(holder, pageIndex);
            // The front half keeps the holder's place, so the new spread belongs right behind it.
            target = holderIndex + 1;
        }
    }
    insertPageContainerRepresentation(spread, target);
}

// Finds the place by adding up page counts, so it does not depend on the numbers being current.
// For spreads of 1, 2 and 2 pages, position 3 passes the first two (1, then 3 pages) and inserts
// at 2. Position 2 falls inside the second, which is split after its first page, again giving 2.
// Position 5 passes them all and appends.
void KPLPageLayoutManager::insertPageContainerRepresentationAtPagePosition(
    const KPLPageContainerRepresentationPtr &spread, qint64 position)
{
    checkSpreadStructure(spread ? spread->pageContainer().get() : nullptr);
    KPLEditingScope bracket(*this);
    // Only the spreads up to the place are visited: inserting at the front
    // of a long sequence does not count all of its pages.
    qint64 target = count();
    qint64 before = 0;
    for (qint64 i = 0; i < count(); ++i) {
        const auto holder = pageContainerRepresentationAtIndex(i);
        const auto container = holder ? holder->pageContainer() : nullptr;
        const qint64 n = container ? container->numberOfPageRepresentations() : 0;
        // Passes over spreads that end at or before the position. Empty ones are passed too, so at
        // a boundary the new spread lands behind them and in front of the next spread with pages.
        if (n == 0 || before + n <= position) {
            before += n;
            continue;
        }
        if (position <= before) {
            target = i;
        } else {
            // The page just before the cut: with 1 page counted so far and position 2, that is
            // page 2 - 1 - 1 = 0 of this spread.
            splitPageContainerRepresentationAfterPage(
                holder, container->pageRepresentations().at(position - before - 1).get());
            target = i + 1;
        }
        break;
    }
    insertPageContainerRepresentation(spread, target);
}

QList<KPLPageRepresentationPtr> KPLPageLayoutManager::insertPageContainerRepresentationsAtPageIndex(
    const QList<KPLPageContainerRepresentationPtr> &spreads, qint64 pageIndex)
{
    // Keeps the series together as one edit, whatever number of spreads is given.
    KPLEditingScope bracket(*this);
    // The places are counted through the spreads' pages, which need no
    // numbering for it; every insertion numbers them. A place before the
    // start is the start.
    pageIndex = std::max<qint64>(pageIndex, 0);
    QList<KPLPageRepresentationPtr> pages;
    for (const auto &spread : spreads) {
        const auto spreadPages = spread->pageContainer()->pageRepresentations();
        pages.append(spreadPages);
        insertPageContainerRepresentationAtPagePosition(spread, pageIndex);
        // Moves the place past the pages just inserted, which keeps the spreads in the order
        // given: two spreads of 2 pages at index 3 go in at 3 and 5.
        pageIndex += spreadPages.size();
    }
    return pages;
}

// Places spreads by the number their own first page carries. The numbers are taken up one after
// another, each counting the spreads already put in: with pages numbered 2 and 4, the second is
// placed with the first in the sequence. Spreads without pages carry no number and are left out.
QList<KPLPageRepresentationPtr>
KPLPageLayoutManager::insertPageContainerRepresentationsAtTheirPageIndexes(
    const QList<KPLPageContainerRepresentationPtr> &spreads)
{
    KPLEditingScope bracket(*this);
    // The target places are compared with the numbers of the pages present, which therefore have
    // to be current before the first comparison.
    ensureGlobalPageIndices();
    QList<KPLPageRepresentationPtr> pages;
    for (const auto &spread : spreads) {
        const auto container = spread ? spread->pageContainer() : nullptr;
        const auto spreadPages =
            container ? container->pageRepresentations() : QList<KPLPageRepresentationPtr>();
        if (spreadPages.isEmpty())
            continue;
        pages.append(spreadPages);
        insertPageContainerRepresentationAtPageIndex(spread,
                                                     spreadPages.first()->globalPageIndex());
    }
    return pages;
}

KPLPageContainerRepresentationPtr KPLPageLayoutManager::insertNewPageContainerRepresentationAtIndex(
    qint64 index, quint64 leftCount, quint64 rightCount,
    const std::shared_ptr<KPLPageFormat> &format, const KPLPageContainerPtr &master,
    const platform::Range &templateRange, quint64 layoutFlags, const KPLPageBorderInsets &insets,
    quint64 columnCount, double columnBarWidth)
{
    KPLEditingScope bracket(*this);
    QList<KPLPageRepresentationPtr> templates;
    // The lookup raises on an empty range, so a length of 0, meaning no template pages, must not
    // reach it. The templates are fetched before the insertion, which would shift the numbers the
    // range refers to.
    if (templateRange.length > 0)
        templates = pageRepresentationsForGlobalPageIndexRange(templateRange);
    auto container = KPLPageContainer::pageContainerWithLeftPageCount(
        leftCount, rightCount, format, master, modelRoot(), insets, columnCount, columnBarWidth);
    auto spread =
        KPLPageContainerRepresentation::pageContainerRepresentationForContainer(container);
    // Template pages take precedence over the master, which is applied only when there are none.
    // Either way the pages are laid out before the spread joins the sequence and the change is
    // announced.
    if (!templates.isEmpty())
        transferLayoutOfPageRepresentations(templates, 0, container->pageRepresentations(),
                                            layoutFlags);
    else if (master)
        applyMasterContainer(master, container->pageRepresentations());
    insertPageContainerRepresentation(spread, index);
    return spread;
}

KPLPageContainerRepresentationPtr KPLPageLayoutManager::insertNewPageContainerRepresentationAtIndex(
    qint64 index, quint64 singleCount, const std::shared_ptr<KPLPageFormat> &format,
    const KPLPageContainerPtr &master, const KPLPageBorderInsets &insets, quint64 columnCount,
    double columnBarWidth)
{
    // Same course as the variant with left and right pages, except that there are no templates to
    // copy a layout from.
    KPLEditingScope bracket(*this);
    auto container = KPLPageContainer::pageContainerWithSinglePageCount(
        singleCount, format, master, modelRoot(), insets, columnCount, columnBarWidth);
    auto spread =
        KPLPageContainerRepresentation::pageContainerRepresentationForContainer(container);
    if (master)
        applyMasterContainer(master, container->pageRepresentations());
    insertPageContainerRepresentation(spread, index);
    return spread;
}

// Searches the pages one by one and gives the first with that number, or null if none has it. The
// cost grows with the length of the sequence, so callers with a page in hand are better served by
// pageContainerRepresentationOfPage.
KPLPageContainerRepresentationPtr
KPLPageLayoutManager::pageContainerRepresentationForGlobalPageIndex(qint64 index) const
{
    for (const auto &spread : pageContainerRepresentations()) {
        const auto container = spread->pageContainer();
        if (!container)
            continue;
        for (const auto &page : container->pageRepresentations())
            if (page->globalPageIndex() == index)
                return spread;
    }
    return nullptr;
}

// Climbs the ownership from the page through its layer, the layer's representation and the
// container to the spread, without looking at page numbers. Owners can be several at each step, so
// the last test picks a spread that belongs to this sequence. A page held elsewhere gives null.
KPLPageContainerRepresentationPtr
KPLPageLayoutManager::pageContainerRepresentationOfPage(const KPLPageRepresentation &page) const
{
    for (const KPLObjectPtr &layer : page.ownersOfKind(KPLPageContainerLayer::staticClass()))
        for (const KPLObjectPtr &layerRepresentation :
             layer->ownersOfKind(KPLPageContainerLayerRepresentation::staticClass()))
            for (const KPLObjectPtr &container :
                 layerRepresentation->ownersOfKind(KPLPageContainer::staticClass()))
                for (const KPLObjectPtr &spread :
                     container->ownersOfKind(KPLPageContainerRepresentation::staticClass()))
                    if (spread->isSubObjectOf(this))
                        return std::static_pointer_cast<KPLPageContainerRepresentation>(spread);
    return nullptr;
}

KPLPageContainerRepresentationPtr KPLPageLayoutManager::pageContainerRepresentationForObject(
    const KPLObject &object, KPLStructurePath *pathOut, qint64 *foundIndex) const
{
    QList<const platform::Class *> stops{&KPLPageLayoutManager::staticClass(),
                                         &KPLList::staticClass()};
    // The master class is optional and joins the stop classes only when there is one.
    if (const platform::Class *master = KPLPageContainerLayer::masterElementClass())
        stops.append(master);
    const KPLStructurePath path =
        object.singleStructurePathContainingObjectIdenticalTo(this, stops);
    // Handed out even when no spread lies on the path; the caller tells the cases apart by the
    // result or by foundIndex.
    if (pathOut)
        *pathOut = path;
    // The path runs from the sequence down to the object, so searching from its end finds the
    // spread closest to the object. foundIndex is that spread's place in the path, from which
    // pageInfosForRepresentation goes on.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (auto spread = platform::cachedPointerCast<KPLPageContainerRepresentation>(path.at(i))) {
            if (foundIndex)
                *foundIndex = i;
            return spread;
        }
    }
    if (foundIndex)
        *foundIndex = platform::Range::NotFound;
    return nullptr;
}

void KPLPageLayoutManager::pageInfosForRepresentation(
    const KPLRepresentation &representation, KPLPageContainerRepresentationPtr *spreadOut,
    KPLPageContainerLayerRepresentationPtr *layerOut, KPLPageRepresentationPtr *pageOut) const
{
    // The outputs are cleared first and filled only once both spread and layer are known, so an
    // early return leaves them all null and never a mixture.
    if (spreadOut)
        *spreadOut = nullptr;
    if (layerOut)
        *layerOut = nullptr;
    if (pageOut)
        *pageOut = nullptr;
    KPLStructurePath path;
    qint64 found = 0;
    const auto spread = pageContainerRepresentationForObject(representation, &path, &found);
    if (!spread)
        return;
    KPLPageContainerLayerRepresentationPtr layer;
    qsizetype layerIndex = -1;
    // The layer stands below the spread in the path, so the search begins just after it and ends
    // at the first match.
    for (qsizetype i = qsizetype(found) + 1; i < path.size() && !layer; ++i)
        if ((layer = platform::cachedPointerCast<KPLPageContainerLayerRepresentation>(path.at(i))))
            layerIndex = i;
    if (!layer)
        return;
    // The top-level item on that layer, or the representation itself.
    const KPLRepresentation *item = &representation;
    // The class is looked up by name. If no such class is registered, or no frame lies below the
    // layer, the representation itself is measured.
    if (const platform::Class *frameClass =
            platform::Class::named(QStringLiteral("KPLFrameRepresentation")))
        for (qsizetype i = layerIndex + 1; i < path.size(); ++i)
            if (path.at(i)->isKindOf(*frameClass)) {
                // The first match below the layer is the outermost frame, so a nested item counts
                // for the page of the whole it belongs to.
                item = static_cast<const KPLRepresentation *>(path.at(i).get());
                break;
            }
    // The page is chosen by the centre of the item: a frame at x 100 with a width of 50 is looked
    // up at 125. An item that reaches over two pages is thus assigned by its middle.
    const platform::Rect bounds = item->transformedBounds();
    const platform::Point centre{bounds.origin.x + bounds.size.width / 2,
                                 bounds.origin.y + bounds.size.height / 2};
    if (spreadOut)
        *spreadOut = spread;
    if (layerOut)
        *layerOut = layer;
    if (pageOut)
        *pageOut = spread->pageContainer()->pageRepresentationAtPoint(centre);
}

// Follows the structure paths from the object to a sequence, which is the last element of a path.
// Several paths to the same sequence are fine, but two different sequences make the answer
// ambiguous and raise. Without a path the result is null.
KPLPageLayoutManagerPtr KPLPageLayoutManager::pageLayoutManagerOfObject(const KPLObject &object)
{
    QList<const platform::Class *> stops{&KPLPageRepresentation::staticClass(),
                                         &KPLDoc::staticClass()};
    if (const platform::Class *master = KPLPageContainerLayer::masterElementClass())
        stops.append(master);
    KPLObjectPtr found;
    for (const KPLStructurePath &path :
         object.structurePathsWithObjectsOfKind(KPLPageLayoutManager::staticClass(), stops)) {
        if (path.isEmpty())
            continue;
        if (found && found != path.last())
            platform::raise(KPLDocumentStructureException,
                            QStringLiteral("+pageLayoutManagerOfObject: %1 is shared within a page "
                                           "container!")
                                .arg(object.description()));
        found = path.last();
    }
    return std::static_pointer_cast<KPLPageLayoutManager>(found);
}

QStringList KPLPageLayoutManager::arrayOfPageContainerNames() const
{
    QStringList names;
    // Containers whose name is null are left out, so a position in the result is not the index of
    // a spread.
    for (const auto &spread : pageContainerRepresentations())
        if (const auto container = spread->pageContainer();
            container && !container->name().isNull())
            names.append(container->name());
    return names;
}

QString KPLPageLayoutManager::recursiveDescription() const
{
    QString text = description();
    qint64 index = 0;
    for (const auto &spread : pageContainerRepresentations()) {
        const auto container = spread->pageContainer();
        text += QStringLiteral("\n--Index:%1---\n %2 \n-----\n")
                    .arg(index++)
                    .arg(container ? container->recursiveDescription() : QString());
    }
    return text;
}

QString KPLPageLayoutManager::presentablePropertyNameForKey(const QString &key) const
{
    // A lookup that gives nothing, or hands the key back, counts as having no name here, and the
    // base class is asked instead.
    const QString name =
        VRNSorvinaCore::localizedString(key, QStringLiteral("KPLPageLayoutManager"));
    if (!name.isEmpty() && name != key)
        return name;
    const QString inherited = Super::presentablePropertyNameForKey(key);
    return inherited.isNull() ? QString(QLatin1String("")) : inherited;
}

// ---- Pages

QList<KPLPageRepresentationPtr> KPLPageLayoutManager::pageRepresentations() const
{
    // The order is that of the spreads and of the pages within them, and does not rest on the
    // numbers the pages carry.
    QList<KPLPageRepresentationPtr> pages;
    for (const auto &spread : pageContainerRepresentations())
        if (const auto container = spread->pageContainer())
            pages.append(container->pageRepresentations());
    return pages;
}

// Counts the page objects on the page layers without collecting them into a list. Spreads without
// a container or page layer add nothing.
qint64 KPLPageLayoutManager::countOfPageRepresentations() const
{
    qint64 total = 0;
    for (const auto &spread : pageContainerRepresentations())
        if (const auto container = spread->pageContainer())
            if (const auto pages = container->pageLayerContainer())
                total +=
                    pages->subRepresentationCountWithClass(&KPLPageRepresentation::staticClass());
    return total;
}

// Takes the list by value, so the caller's own keeps its order. The sort is stable: pages that
// compare equal stay in the order they came in.
QList<KPLPageRepresentationPtr>
KPLPageLayoutManager::sortedPageRepresentations(QList<KPLPageRepresentationPtr> pages)
{
    std::stable_sort(pages.begin(), pages.end(), [](const auto &a, const auto &b) {
        return KPLPageRepresentation::globalPageIndexLess(a.get(), b.get());
    });
    return pages;
}

// Pages without a number are skipped and equal numbers merge, so the set can be smaller than the
// list.
platform::IndexSet KPLPageLayoutManager::globalPageIndexesForPageRepresentations(
    const QList<KPLPageRepresentationPtr> &pages)
{
    platform::IndexSet indexes;
    for (const auto &page : pages)
        if (page->globalPageIndex() != platform::Range::NotFound)
            indexes.add(page->globalPageIndex());
    return indexes;
}

// Numbers the whole sequence from 0, wherever the debt began. Spreads of 1, 2 and 2 pages get 0,
// then 1 and 2, then 3 and 4. The running index is handed from spread to spread, and count() is
// asked again at each step because an announced number may change the list.
void KPLPageLayoutManager::ensureGlobalPageIndices()
{
    KPLEditingScope bracket(*this);
    // Nothing is owed any more once the walk starts: a number read while it
    // announces the new numbers does not start it again.
    pageNumbersGiven();
    qint64 index = 0;
    for (qint64 i = 0; i < count(); ++i)
        if (const auto spread = pageContainerRepresentationAtIndex(i))
            if (const auto container = spread->pageContainer())
                index = numberPagesOfSpread(*container, index);
}

// Gives the pages consecutive numbers from first on and returns the number the next spread starts
// with: first = 3 and two pages give 3 and 4 and return 5. A container without a page layer
// returns first unchanged.
qint64 KPLPageLayoutManager::numberPagesOfSpread(const KPLPageContainer &container, qint64 first)
{
    const auto layer = container.pageLayerContainer();
    if (!layer)
        return first;
    // The list is read again at every step: an announced number may change it.
    for (qsizetype i = 0; layer->downlinks() && i < layer->downlinks()->size(); ++i) {
        // Held by a shared pointer of its own, so the page outlives the announcements below even
        // if one of them takes it out of the layer.
        const KPLObjectPtr object = layer->downlinks()->at(i);
        if (auto *page = platform::cachedCast<KPLPageRepresentation>(object.get())) {
            // Only pages use up a number; other objects on the layer are passed over.
            page->setGlobalPageIndex(first++);
            if (page->pageContainerRepresentationIndex() != platform::Range::NotFound)
                page->setPageContainerRepresentationIndex(platform::Range::NotFound);
        }
    }
    return first;
}

// Keeps the smallest spread index from which numbers are stale: owed from 4, a call with 2 lowers
// it to 2, and a later call with 6 changes nothing. The comparison needs NoPageNumbersOwed to be
// larger than any real index. NotFound, as from an empty index set, creates no debt.
void KPLPageLayoutManager::pageNumbersOwedFrom(qint64 spreadIndex)
{
    if (spreadIndex == platform::Range::NotFound || spreadIndex >= m_pageNumbersOwedFrom)
        return;
    // Only the step from owing nothing to owing something enters the shared list and the counter,
    // so a sequence stands there once however often it is changed.
    if (!owesPageNumbers()) {
        sequencesOwingPageNumbers().append(this);
        ++KPLPageRepresentation::s_sequencesOwingPageNumbers;
    }
    m_pageNumbersOwedFrom = std::max<qint64>(spreadIndex, 0);
}

// The counterpart of pageNumbersOwedFrom. The early return keeps the counter in step with the list
// when nothing was owed, which lets the destructor and the numbering call it without asking first.
void KPLPageLayoutManager::pageNumbersGiven()
{
    if (!owesPageNumbers())
        return;
    m_pageNumbersOwedFrom = NoPageNumbersOwed;
    sequencesOwingPageNumbers().removeOne(this);
    --KPLPageRepresentation::s_sequencesOwingPageNumbers;
}

void KPLPageLayoutManager::givePendingPageNumbers()
{
    if (!owesPageNumbers())
        return;
    // Given while the change is processed: the numbering's own bracket must
    // not process it (and tell the delegate) a second time.
    lockEditing();
    // The lock has to be released on the way out of an exception too, or later edits would find
    // the sequence still locked. The exception itself goes on to the caller.
    try {
        ensureGlobalPageIndices();
    } catch (...) {
        unlockEditing();
        throw;
    }
    unlockEditing();
}

// Reads the front of the list afresh on each round and keeps no iterator, since numbering shortens
// the list and an observer may add to it. A sequence that comes to owe numbers again in the
// meantime is taken up as well.
void KPLPageLayoutManager::givePendingPageNumbersOfEverySequence()
{
    // Each one leaves the list as it numbers its pages.
    while (!sequencesOwingPageNumbers().isEmpty())
        sequencesOwingPageNumbers().first()->ensureGlobalPageIndices();
}

QList<KPLPageRepresentationPtr>
KPLPageLayoutManager::pageRepresentationsForGlobalPageIndexRange(const platform::Range &range) const
{
    // An empty range is a mistake of the caller and raises; it does not mean "no pages". Callers
    // with an optional range test its length first.
    if (range.length == 0) {
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(), QStringLiteral("invalid global page index range"));
        platform::raise(
            QStringLiteral("invalid global page index range"),
            QStringLiteral("invalid range in -pageRepresentationsForGlobalPageIndexRange:"));
    }
    QList<KPLPageRepresentationPtr> pages;
    // A range from 3 with length 2 gives the pages numbered 3 and 4, in sequence order. Comparing
    // the distance from the start avoids the sum of location and length, which could overflow for
    // a very long range.
    for (const auto &page : pageRepresentations())
        if (page->globalPageIndex() >= range.location &&
            page->globalPageIndex() - range.location < range.length)
            pages.append(page);
    return pages;
}

// Looks for the follower within the page's own spread, then in the spreads behind it, passing over
// those without pages. A page that is not in this sequence gives null and leaves spreadOut
// untouched.
KPLPageRepresentationPtr KPLPageLayoutManager::nextPageRepresentationOfPageRepresentation(
    const KPLPageRepresentation &page, KPLPageContainerRepresentationPtr *spreadOut) const
{
    const auto spread = pageContainerRepresentationOfPage(page);
    if (!spread)
        return nullptr;
    const auto pages = spread->pageContainer()->pageRepresentations();
    for (qsizetype i = 0; i + 1 < pages.size(); ++i)
        if (pages.at(i).get() == &page) {
            if (spreadOut)
                *spreadOut = spread;
            return pages.at(i + 1);
        }
    // Set in advance for the case that no page follows: the result is then null while spreadOut
    // names the page's own spread. It is overwritten when a later spread has a page.
    if (spreadOut)
        *spreadOut = spread;
    const qint64 index = indexOfObjectIdenticalTo(spread.get());
    for (qint64 i = index + 1; i < count(); ++i) {
        const auto next = pageContainerRepresentationAtIndex(i);
        if (auto first = next->pageContainer()->firstPageRepresentation()) {
            if (spreadOut)
                *spreadOut = next;
            return first;
        }
    }
    return nullptr;
}

// The mirror image of nextPageRepresentationOfPageRepresentation: the index starts at 1 because
// the first page has no predecessor in its spread, and from earlier spreads the last page is
// taken. spreadOut follows the same rules.
KPLPageRepresentationPtr KPLPageLayoutManager::prevPageRepresentationOfPageRepresentation(
    const KPLPageRepresentation &page, KPLPageContainerRepresentationPtr *spreadOut) const
{
    const auto spread = pageContainerRepresentationOfPage(page);
    if (!spread)
        return nullptr;
    const auto pages = spread->pageContainer()->pageRepresentations();
    for (qsizetype i = 1; i < pages.size(); ++i)
        if (pages.at(i).get() == &page) {
            if (spreadOut)
                *spreadOut = spread;
            return pages.at(i - 1);
        }
    if (spreadOut)
        *spreadOut = spread;
    const qint64 index = indexOfObjectIdenticalTo(spread.get());
    for (qint64 i = index - 1; i >= 0; --i) {
        const auto previous = pageContainerRepresentationAtIndex(i);
        if (auto last = previous->pageContainer()->lastPageRepresentation()) {
            if (spreadOut)
                *spreadOut = previous;
            return last;
        }
    }
    return nullptr;
}

// ---- Coding

bool KPLPageLayoutManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The base class reads the list; what follows only checks it. Other methods here cast the
    // entries unchecked and count on their containers, so an unsuitable archive has to be refused
    // before the sequence is used.
    if (!Super::initWithCoder(coder))
        return false;
    // Spans all spreads, so a page is noticed both when one spread lists it twice and when two
    // spreads share it.
    QSet<const KPLObject *> pages;
    for (const KPLObjectPtr &object : objects()) {
        const auto spread = platform::cachedPointerCast<KPLPageContainerRepresentation>(object);
        const auto container = spread ? spread->pageContainer() : nullptr;
        // Null stands for three cases alike: an entry of another class, a spread without a
        // container, and a container lacking one of the two layers.
        if (!container || !container->pageLayerContainer() || !container->guideLayerContainer()) {
            coder.failWithReason(QStringLiteral("A page sequence holds %1, which is no spread "
                                                "with its page and guide layers.")
                                     .arg(object->description()));
            return false;
        }
        for (const auto &page : container->pageRepresentations()) {
            // The set finds repetitions within this sequence. The owner count also catches a page
            // that a second layer outside it holds. Such a page would receive two numbers in turn,
            // and its way up to a spread would be ambiguous.
            if (pages.contains(page.get()) ||
                page->ownersOfKind(KPLPageContainerLayer::staticClass()).size() != 1) {
                coder.failWithReason(QStringLiteral("The page %1 is listed by more than one "
                                                    "spread, or twice by one.")
                                         .arg(page->description()));
                return false;
            }
            pages.insert(page.get());
        }
    }
    return true;
}
