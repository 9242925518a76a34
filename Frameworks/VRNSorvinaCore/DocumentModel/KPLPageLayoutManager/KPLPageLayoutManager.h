#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageEnumerator.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManagerDelegate.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageStructureState.h"

#include <limits>

class KPLContentRepresentation;
class KPLNumberingStyle;
class KPLPageFormat;
class KPLPageLayoutManager;
using KPLPageLayoutManagerPtr = std::shared_ptr<KPLPageLayoutManager>;

// Bits of the layout manager flags.
enum : quint64 {
    KPLPageLayoutDoublePages = 1,
    KPLPageLayoutRightFirstPage = 2,
    KPLPageLayoutNoPageFlow = 4,
};
// Edit flags recorded under KPLPageLayoutManager.
enum : quint64 {
    KPLPageLayoutEditPageStructure = 1, // pages changed inside a page transaction
    KPLPageLayoutEditPageFormats = 2,   // page formats changed
};

extern const QString KPLPageLayoutManagerPageNumberingStyleLinkName;
extern const QString KPLPageLayoutManagerDidChangeNotificationName;

// One page sequence of a document (the layout pages, the master pages or
// the cover): the ordered list of its spreads, each a spread representation
// holding one or two pages. It decides how pages pair into spreads (double
// pages, right page first, no page flow), numbers the pages across spreads
// (the global page index), brackets structural edits in page transactions
// and carries out the page operations: inserting, splitting, re-pairing,
// cutting and moving pages, and settings of many pages at once.
//
// Flags, the page index offset and the numbering style are an attribute
// ("lmFlags", "pageIndexOffset") and a named link, archived and copied with
// the object. The delegate is not archived. Re-pairing visits each spread
// once and moves one page at a time between neighbours: linear in the page
// count. Main thread only.
class KPLPageLayoutManager : public KPLList, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLPageLayoutManager, KPLList)

    KPLPageLayoutManager() = default;
    ~KPLPageLayoutManager() override;

    void init() override;
    // The model root the sequence makes its spreads for: its document model,
    // or the model it was made for while it is not part of a document.
    KPLObjectPtr modelRoot() const;
    void setModelRoot(const KPLObjectPtr &model) { m_modelRoot = model; }
    // The spreads of a new sequence of pageCount pages.
    static KPLPageLayoutManagerPtr pageLayoutManagerWithPageCount(
        quint64 pageCount, const std::shared_ptr<KPLPageFormat> &format, quint64 flags,
        const KPLPageContainerPtr &master, const KPLObjectPtr &documentModel,
        const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth);

    QString defaultModelChangeNotificationName() const override;

    // ---- Flags and numbering
    quint64 layoutManagerFlags() const;
    void setLayoutManagerFlags(quint64 flags);
    bool doublePages() const { return layoutManagerFlags() & KPLPageLayoutDoublePages; }
    bool rightFirstPage() const { return layoutManagerFlags() & KPLPageLayoutRightFirstPage; }
    bool noPageFlow() const { return layoutManagerFlags() & KPLPageLayoutNoPageFlow; }
    // They do not re-pair the pages (reformatPageContainers does).
    void setDoublePages(bool state);
    void setRightFirstPage(bool state);
    qint64 pageIndexOffset() const;
    void setPageIndexOffset(qint64 offset);
    std::shared_ptr<KPLNumberingStyle> pageIndexNumberingStyle() const;
    void setPageIndexNumberingStyle(const std::shared_ptr<KPLNumberingStyle> &style);
    // The index plus one; no offset.
    static QString pageNumberStringForIndex(qint64 index);
    static QString pageNumberStringForIndexes(const platform::IndexSet &indexes,
                                              const QString &separator);

    // A style manager replacing a style in its users: only a plain
    // numbering style (not of a subclass) becomes the page numbering style.
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    // ---- Page transactions
    void beginPageTransaction();
    void endPageTransaction();
    void abortPageTransaction();
    // Tells the delegate, then clears the edit flags.
    void processEditing() override;
    // Only the delegate hears of the change.
    void informOwnersAboutChange() override;
    KPLPageLayoutManagerDelegate *delegate() const;
    // Not retained.
    void setDelegate(const platform::ObjectPtr &delegate);

    // ---- Spreads
    qint64 countPageContainerRepresentations() const { return count(); }
    QList<KPLPageContainerRepresentationPtr> pageContainerRepresentations() const;
    KPLPageContainerRepresentationPtr pageContainerRepresentationAtIndex(qint64 index) const;
    qint64 indexOfPageContainerRepresentation(const KPLPageContainerRepresentation *r) const;
    // Anything but a spread representation is recorded with the error
    // tracker and throws KPLOBJInvalArgException; nothing is inserted.
    void insertPageContainerRepresentations(const QList<KPLPageContainerRepresentationPtr> &spreads,
                                            const platform::IndexSet &indexes);
    void insertPageContainerRepresentations(const QList<KPLPageContainerRepresentationPtr> &spreads,
                                            qint64 index);
    void insertPageContainerRepresentation(const KPLPageContainerRepresentationPtr &spread,
                                           qint64 index);
    void removePageContainerRepresentationsAtIndexes(const platform::IndexSet &indexes);
    void
    removePageContainerRepresentations(const QList<KPLPageContainerRepresentationPtr> &spreads);
    // By page index: before the spread whose first page has the index; a
    // page inside a spread splits it; at or past the end appends. A spread
    // without its page or guide layer throws KPLPageStructureErrorException.
    void
    insertPageContainerRepresentationAtPageIndex(const KPLPageContainerRepresentationPtr &spread,
                                                 qint64 pageIndex);
    // In order from the page index; all pages of the spreads, in order.
    QList<KPLPageRepresentationPtr> insertPageContainerRepresentationsAtPageIndex(
        const QList<KPLPageContainerRepresentationPtr> &spreads, qint64 pageIndex);
    // Each at the index its first page carries; spreads without pages are
    // skipped.
    QList<KPLPageRepresentationPtr> insertPageContainerRepresentationsAtTheirPageIndexes(
        const QList<KPLPageContainerRepresentationPtr> &spreads);
    KPLPageContainerRepresentationPtr insertNewPageContainerRepresentationAtIndex(
        qint64 index, quint64 leftCount, quint64 rightCount,
        const std::shared_ptr<KPLPageFormat> &format, const KPLPageContainerPtr &master,
        const platform::Range &templateRange, quint64 layoutFlags,
        const KPLPageBorderInsets &insets, quint64 columnCount, double columnBarWidth);
    KPLPageContainerRepresentationPtr insertNewPageContainerRepresentationAtIndex(
        qint64 index, quint64 singleCount, const std::shared_ptr<KPLPageFormat> &format,
        const KPLPageContainerPtr &master, const KPLPageBorderInsets &insets, quint64 columnCount,
        double columnBarWidth);
    KPLPageContainerRepresentationPtr pageContainerRepresentationForGlobalPageIndex(qint64 i) const;
    // The spread of a page of this sequence (through its page layer), or null.
    KPLPageContainerRepresentationPtr
    pageContainerRepresentationOfPage(const KPLPageRepresentation &page) const;
    // The spread that holds any object of this sequence; the path and the
    // spread's position on it through the out values.
    KPLPageContainerRepresentationPtr
    pageContainerRepresentationForObject(const KPLObject &object, KPLStructurePath *path = nullptr,
                                         qint64 *foundIndex = nullptr) const;
    void pageInfosForRepresentation(const KPLRepresentation &representation,
                                    KPLPageContainerRepresentationPtr *spread,
                                    KPLPageContainerLayerRepresentationPtr *layer,
                                    KPLPageRepresentationPtr *page) const;
    static KPLPageLayoutManagerPtr pageLayoutManagerOfObject(const KPLObject &object);
    QStringList arrayOfPageContainerNames() const;
    QString recursiveDescription() const;
    QString presentablePropertyNameForKey(const QString &key) const override;

    // ---- Pages
    KPLPageEnumerator pageEnumerator() const { return KPLPageEnumerator(*this); }
    QList<KPLPageRepresentationPtr> pageRepresentations() const;
    qint64 countOfPageRepresentations() const;
    static QList<KPLPageRepresentationPtr>
    sortedPageRepresentations(QList<KPLPageRepresentationPtr> pages);
    static platform::IndexSet
    globalPageIndexesForPageRepresentations(const QList<KPLPageRepresentationPtr> &pages);
    // Numbers every page now.
    void ensureGlobalPageIndices();
    // Inside an edit bracket a structural change leaves the numbers after
    // it owed: the next re-pairing pass gives them while it holds each
    // spread, else the end of the bracket does, else the first page number
    // read (from any sequence) does.
    bool owesPageNumbers() const { return m_pageNumbersOwedFrom != NoPageNumbersOwed; }
    static void givePendingPageNumbersOfEverySequence();
    // A range of length 0 is recorded and throws "invalid global page index
    // range".
    QList<KPLPageRepresentationPtr>
    pageRepresentationsForGlobalPageIndexRange(const platform::Range &range) const;
    KPLPageRepresentationPtr nextPageRepresentationOfPageRepresentation(
        const KPLPageRepresentation &page,
        KPLPageContainerRepresentationPtr *spread = nullptr) const;
    KPLPageRepresentationPtr prevPageRepresentationOfPageRepresentation(
        const KPLPageRepresentation &page,
        KPLPageContainerRepresentationPtr *spread = nullptr) const;

    // ---- Structure states (KPLPageLayoutManager.PageFlow.cpp)
    KPLPageStructureState pageStructureState() const;
    // Brings the state back: objects join their lists before any leaves
    // one (nothing drops out of the document on the way), lists take their
    // order by exchanges, then bounds and placements are set and the pages
    // numbered. Meant for the state the sequence had before or after a
    // change that later changes have been taken back from.
    void restorePageStructureState(const KPLPageStructureState &state);
    // Whether the sequence holds the spreads of the state, each with the
    // pages it had.
    bool standsInPageStructureState(const KPLPageStructureState &state) const;

    // ---- Page flow (KPLPageLayoutManager.PageFlow.cpp)
    void reformatPageContainers();
    void reformatPageContainers(const QList<KPLPageContainerRepresentationPtr> &spreads);
    void reformatPageContainerAtIndex(qint64 index);
    void reformatFirstPageContainer();
    void reformatExcludedPageContainerAtIndex(qint64 index);
    void setExcludeFromPageFlowOf(const QList<KPLPageContainerPtr> &containers, bool state);
    void setExcludeFromPageFlowOf(const QList<KPLPageContainerPtr> &containers,
                                  const QList<bool> &states);
    // Null (nothing done) when the index is not below the number of pages.
    KPLPageContainerRepresentationPtr
    splitPageContainerRepresentationAtPageIndex(const KPLPageContainerRepresentationPtr &spread,
                                                qint64 pageIndex);
    KPLPageContainerRepresentationPtr
    splitPageContainerRepresentationAfterPage(const KPLPageContainerRepresentationPtr &spread,
                                              const KPLPageRepresentation *page);
    // Moves the first page of the next spread into the spread at the place
    // of the page type; removes the next spread when it is left empty.
    void
    appendFirstPageOfNextContainerRepresentationOf(const KPLPageContainerRepresentationPtr &spread,
                                                   KPLPageType type);
    // Spreads holding the pages, in page order, not inserted anywhere.
    // Cutting every page of the sequence is refused: empty, nothing changed.
    QList<KPLPageContainerRepresentationPtr>
    cutPageRepresentations(const QList<KPLPageRepresentationPtr> &pages, bool updatePageIndices);
    // The items of the spreads' document layers that go with the pages when
    // they are cut (or that came with them when they were inserted): every
    // item of a spread all of whose pages are given, those standing on
    // pasteboard beside its pages too; of any other spread the items whose
    // centre lies on one of the given pages. Master elements are left out.
    QList<KPLRepresentationPtr>
    representationsGoingWithPageRepresentations(const QList<KPLPageRepresentationPtr> &pages) const;
    // Both return the pages' global indexes before the move.
    platform::IndexSet movePageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                               qint64 pageIndex);
    platform::IndexSet movePageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                               const platform::IndexSet &pageIndexes);
    QList<KPLPageContainerRepresentationPtr>
    createNewPages(quint64 count, const std::shared_ptr<KPLPageFormat> &format,
                   const KPLPageContainerPtr &master, const platform::Range &templateRange,
                   quint64 layoutFlags, const KPLPageBorderInsets &insets, quint64 columnCount,
                   double columnBarWidth);
    void transferLayoutOfPageRepresentations(const QList<KPLPageRepresentationPtr> &templates,
                                             qint64 startIndex,
                                             const QList<KPLPageRepresentationPtr> &pages,
                                             quint64 layoutFlags);
    void applyMasterContainer(const KPLPageContainerPtr &master,
                              const QList<KPLPageRepresentationPtr> &pages);

    // ---- Settings of many pages (each in one edit bracket)
    void setPageFormat(const std::shared_ptr<KPLPageFormat> &format,
                       const QList<KPLPageRepresentationPtr> &pages);
    void setPageFormats(const QList<std::shared_ptr<KPLPageFormat>> &formats,
                        const QList<KPLPageRepresentationPtr> &pages);
    void setBorderInsets(const KPLPageBorderInsets &insets,
                         const QList<KPLPageRepresentationPtr> &pages);
    void setBorderInsets(const QList<KPLPageBorderInsets> &insets,
                         const QList<KPLPageRepresentationPtr> &pages);
    void setColumnCount(quint64 count, const QList<KPLPageRepresentationPtr> &pages);
    void setColumnCounts(const QList<quint64> &counts,
                         const QList<KPLPageRepresentationPtr> &pages);
    void setColumnBarWidth(double width, const QList<KPLPageRepresentationPtr> &pages);
    void setColumnBarWidths(const QList<double> &widths,
                            const QList<KPLPageRepresentationPtr> &pages);
    void pageFormatsOfPageRepresentationsDidChange(const QList<KPLPageRepresentationPtr> &pages);
    // The distinct spreads of the pages, first seen first.
    QList<KPLPageContainerRepresentationPtr>
    pageContainerRepresentationsForPages(const QList<KPLPageRepresentationPtr> &pages) const;

    // ---- Spread layers (KPLPageLayoutManager.Layers.cpp): one entry per
    // spread, in spread order.
    QList<KPLPageContainerLayerRepresentationPtr>
    pageContainerLayerRepresentationsOfLayerIndex(qint64 layerIndex) const;
    void insertPageContainerLayerRepresentations(
        const QList<KPLPageContainerLayerRepresentationPtr> &layers, qint64 layerIndex);
    void removePageContainerLayerRepresentationsByLayerIndex(qint64 layerIndex);
    // The list must have one entry per spread (else an assertion failure,
    // nothing replaced).
    void replacePageContainerLayerRepresentationsOfLayerAtIndex(
        qint64 layerIndex, const QList<KPLPageContainerLayerRepresentationPtr> &layers);
    // New, not inserted containers of the layer, one per spread, sized to it.
    QList<KPLPageContainerLayerRepresentationPtr>
    createPageContainerLayerRepresentationsForLayer(const std::shared_ptr<KPLLayer> &layer) const;
    // The page gets the master (null removes it); its spread in this
    // sequence, if any, refreshes its master elements.
    void applyMasterContainer(const KPLPageContainerPtr &master,
                              const KPLPageRepresentationPtr &page);

    // ---- Automatic piping (KPLPageLayoutManager.AutoPiping.cpp)
    // The content representation that should feed the given one: of another
    // pipe, on the same document layer, discharging automatically and last
    // of its pipe; searched on the representation's own page, then on the
    // pages before it. Null when there is none.
    std::shared_ptr<KPLContentRepresentation> getAutoPipeSourceForContentRepresentation(
        const KPLContentRepresentation &representation, const KPLPageRepresentationPtr &page,
        const KPLPageContainerPtr &spread, const KPLPageContainerLayerPtr &layer) const;
    // The one it should feed: supplied automatically and first of its pipe,
    // on its page, then on the pages after it.
    std::shared_ptr<KPLContentRepresentation> getAutoPipeDestinationForContentRepresentation(
        const KPLContentRepresentation &representation, const KPLPageRepresentationPtr &page,
        const KPLPageContainerPtr &spread, const KPLPageContainerLayerPtr &layer) const;
    // The searches of one page of one spread layer.
    static std::shared_ptr<KPLContentRepresentation> autoPipeSourceOnPageContainer(
        const KPLPageContainer &spread, const KPLPageContainerLayer &layer,
        const KPLPageRepresentation &page, const KPLContentRepresentation &representation);
    static std::shared_ptr<KPLContentRepresentation> autoPipeDestinationOnPageContainer(
        const KPLPageContainer &spread, const KPLPageContainerLayer &layer,
        const KPLPageRepresentation &page, const KPLContentRepresentation &representation);
    // The content representations standing on the page of the spread layer
    // (in the items standing there, nested ones included), master elements
    // left out.
    static QList<std::shared_ptr<KPLContentRepresentation>>
    contentRepresentationsOnPage(const KPLPageContainerLayer &layer,
                                 const KPLPageRepresentation &page);

    // Every page stands in exactly one spread of the sequence.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // Observers of "pageContainerRepresentations" hear each change of the
    // spread list at its indexes (an exchange or reordering as a setting);
    // the insertion and removal of several spreads at once as one notice.
    void listWillChange(platform::KeyValueChangeKind kind, KPLObject *object,
                        qint64 index) override;
    void listDidChange(platform::KeyValueChangeKind kind, KPLObject *object, qint64 index) override;

private:
    // Announces a change of several spreads at once as one notice; the
    // changes of single spreads inside it announce nothing.
    class SpreadListNotice;
    int m_spreadListNoticeDepth = 0;
    // Before the page at the position counted through the spreads' pages
    // in order (a page inside a spread splits it), at or past the end
    // appended: the same place as by page index, found without the numbers.
    void
    insertPageContainerRepresentationAtPagePosition(const KPLPageContainerRepresentationPtr &spread,
                                                    qint64 position);
    void checkSpreadStructure(const KPLPageContainer *container) const;
    // The spreads from the index on may hold pages with wrong numbers.
    void pageNumbersOwedFrom(qint64 spreadIndex);
    void givePendingPageNumbers();
    void pageNumbersGiven();
    // Numbers the spread's pages from the first number; the next one.
    static qint64 numberPagesOfSpread(const KPLPageContainer &container, qint64 first);
    void readSpreadsAhead(qint64 index) const;
    void checkReformattedStructure(const KPLPageContainerRepresentationPtr &spread,
                                   bool missingTypeIsWrong) const;
    void appendFirstPageOfNextContainerRepresentationAtIndex(qint64 index, KPLPageType type);
    void placePage(const KPLPageContainerRepresentationPtr &spread,
                   const KPLPageRepresentationPtr &page, KPLPageType type);
    // While pages are re-paired, a spread that gives or takes a page renews
    // its master elements once, when it is laid out (or when the outermost
    // re-pairing ends), not at every page that passes through it.
    class RepairingScope;
    void masterElementsAreStale(const KPLPageContainerPtr &container);
    void masterElementsAreRenewed(const KPLPageContainer *container);
    void restoreRegistries(const KPLPageStructureState &state,
                           const KPLPageStructureState &current);
    void renewStaleMasterElements();

    static constexpr qint64 NoPageNumbersOwed = std::numeric_limits<qint64>::max();
    qint64 m_pageNumbersOwedFrom = NoPageNumbersOwed;
    QList<KPLPageContainerPtr> m_staleMasterElements;
    int m_repairingDepth = 0;
    std::weak_ptr<KPLObject> m_modelRoot;
    std::weak_ptr<platform::Object> m_delegateObject;
    KPLPageLayoutManagerDelegate *m_delegate = nullptr;
};
