// Page sequences: pairing pages into spreads, numbering, inserting,
// re-pairing, cutting and moving pages, and the sequences of a new document.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace coretests;

namespace {

// Spreads put their middle at x = 0. For a page this wide, a left page spans -500 to 0, a right
// page 0 to 500, and a page of the remaining type -250 to 250.
constexpr double sequencePageWidth = 500;

// Everything a test needs before it can make a sequence. The members depend on each other from top
// to bottom: the document comes from the scope and the model from the document. They are
// initialised in declaration order and destroyed in reverse, so keep that order.
struct SequenceScene
{
    TestDomainScope scope;
    VRNDocumentPtr document = scope.makeDocument();
    KPLDocPtr model = document->model();
    KPLPageFormatPtr format = KPLPageFormat::pageFormatWithSize({sequencePageWidth, 700});

    // Makes a new sequence on the shared model and format, so a test can hold several at once.
    // Flags of 0 give one page per spread; KPLPageLayoutDoublePages pairs pages, and
    // KPLPageLayoutRightFirstPage added to it leaves the first page alone on the right.
    KPLPageLayoutManagerPtr sequence(quint64 pages, quint64 flags)
    {
        return KPLPageLayoutManager::pageLayoutManagerWithPageCount(pages, format, flags, nullptr,
                                                                    model, {}, 1, 0);
    }
};

// The number of pages of each spread.
QList<qint64> spreadSizes(const KPLPageLayoutManager &manager)
{
    QList<qint64> sizes;
    for (const auto &spread : manager.pageContainerRepresentations())
        sizes.append(spread->pageContainer()->numberOfPageRepresentations());
    return sizes;
}

// Checks that the pages are numbered 0.. in order and that every page
// stands where its type says, with the spread's bounds around it.
void expectConsistent(const KPLPageLayoutManager &manager)
{
    // The count runs on across spreads instead of restarting in each, so a gap, a repeat or a
    // swapped spread shows up as a wrong index.
    qint64 expected = 0;
    for (const auto &spread : manager.pageContainerRepresentations()) {
        const auto container = spread->pageContainer();
        for (const auto &page : container->pageRepresentations()) {
            // Reading the index also settles any page numbers the sequence still owes, so check
            // owesPageNumbers() before calling this helper, not after.
            EXPECT_EQ(page->globalPageIndex(), expected++);
            const platform::Rect b = page->transformedBounds();
            // The expected edge depends on the page's type, not on its place in the list. That
            // catches a page that changed sides in a re-pairing but kept its old position.
            switch (page->pageType()) {
            case KPLPageTypeLeft:
                EXPECT_DOUBLE_EQ(b.maxX(), 0);
                break;
            case KPLPageTypeRight:
                EXPECT_DOUBLE_EQ(b.minX(), 0);
                break;
            default:
                EXPECT_DOUBLE_EQ(b.minX(), -b.size.width / 2);
            }
            // The spread's bounds have to grow or shrink with its pages; bounds left over from an
            // earlier pairing would fail here.
            EXPECT_TRUE(container->bounds().containsRect(b)) << page->description().toStdString();
        }
    }
}

// The page types in page order.
QList<quint64> pageTypeSequence(const KPLPageLayoutManager &manager)
{
    // Pages are read straight through, ignoring spread borders, so two sequences can be compared
    // by the side each page stands on.
    QList<quint64> types;
    for (const auto &page : manager.pageRepresentations())
        types.append(page->pageType());
    return types;
}

// Delegate that writes down the calls it gets, in order, as short strings. Tests compare the whole
// list, so an additional, absent or misplaced call fails them.
class TransactionRecorder : public platform::Object, public KPLPageLayoutManagerDelegate
{
    PLATFORM_OBJECT(TransactionRecorder, platform::Object)

public:
    // Grows until a test clears it; a test that checks a second bracket has to clear it first.
    QStringList heard;
    void pageLayoutManagerWillStartPageTransaction(KPLObject *) override
    {
        heard << QStringLiteral("start");
    }
    void pageLayoutManagerDidEndPageTransaction(KPLObject *) override
    {
        heard << QStringLiteral("end");
    }
    void pageLayoutManagerDidAbortPageTransaction(KPLObject *) override
    {
        heard << QStringLiteral("abort");
    }
    void pageLayoutManagerDidChange(KPLObject *manager) override
    {
        // The edit flags are read during the call, so the entry shows what the manager reports at
        // the moment its delegate hears of the change, not afterwards.
        heard << QStringLiteral("change %1")
                     .arg(manager->editFlagsForClass(KPLPageLayoutManager::staticClass()));
    }
};

PLATFORM_DEFINE_CLASS(TransactionRecorder, [](platform::Class &) {})

class RomanNumberingStyle : public KPLNumberingStyle
{
    // The subclass adds nothing to KPLNumberingStyle. When a sequence treats the two differently,
    // the difference can only come from the class of the object.
    PLATFORM_OBJECT(RomanNumberingStyle, KPLNumberingStyle)
};

PLATFORM_DEFINE_CLASS(RomanNumberingStyle, [](platform::Class &) {})

} // namespace

// Runs through odd and even page counts, since the last spread is full for one and half filled for
// the other, and the two pairings swap which is which.
TEST(PageSequences, PairingForOneToTwelvePages)
{
    SequenceScene scene;
    for (quint64 n = 1; n <= 12; ++n) {
        const auto rightFirst =
            scene.sequence(n, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage);
        // The first page stands alone and the other n - 1 are paired, rounding up. For n = 5 that
        // is 1 + 5 / 2 = 3 spreads (1, 2, 2); for n = 4 it is also 3 (1, 2, 1); for n = 1 the
        // division gives 0 and one spread is left.
        EXPECT_EQ(rightFirst->countPageContainerRepresentations(), qint64(1 + (n - 1 + 1) / 2))
            << n;
        const auto types = pageTypeSequence(*rightFirst);
        // With the first page on the right, even indexes are right pages and odd ones left, and
        // this holds for a lone last page too.
        for (qsizetype i = 0; i < types.size(); ++i)
            EXPECT_EQ(types.at(i),
                      i % 2 == 0 ? quint64(KPLPageTypeRight) : quint64(KPLPageTypeLeft))
                << n << " page " << i;
        expectConsistent(*rightFirst);

        const auto leftFirst = scene.sequence(n, KPLPageLayoutDoublePages);
        const auto leftTypes = pageTypeSequence(*leftFirst);
        // The sides are mirrored here. With five pages the last one has no partner but is still a
        // left page, not a centred one.
        for (qsizetype i = 0; i < leftTypes.size(); ++i)
            EXPECT_EQ(leftTypes.at(i),
                      i % 2 == 0 ? quint64(KPLPageTypeLeft) : quint64(KPLPageTypeRight));
        expectConsistent(*leftFirst);

        const auto singles = scene.sequence(n, 0);
        EXPECT_EQ(singles->countPageContainerRepresentations(), qint64(n));
        expectConsistent(*singles);
    }
    const auto five = scene.sequence(5, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage);
    EXPECT_EQ(spreadSizes(*five), (QList<qint64>{1, 2, 2}));
    EXPECT_EQ(spreadSizes(*scene.sequence(5, KPLPageLayoutDoublePages)), (QList<qint64>{2, 2, 1}));
    // Indexes count from 0 and the printed numbers from 1, so index 4 reads "5" and the set {0, 4}
    // reads "1, 5".
    EXPECT_EQ(KPLPageLayoutManager::pageNumberStringForIndex(4), QStringLiteral("5"));
    platform::IndexSet indexes;
    indexes.add(0);
    indexes.add(4);
    EXPECT_EQ(KPLPageLayoutManager::pageNumberStringForIndexes(indexes, QStringLiteral(", ")),
              QStringLiteral("1, 5"));
}

// Re-pairing an existing sequence has to give the same spreads as making it with those flags from
// the start.
TEST(PageSequences, RepairingFiveSingleSpreads)
{
    SequenceScene scene;
    for (const auto &[flags, sizes] :
         {std::pair{quint64(KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage),
                    QList<qint64>{1, 2, 2}},
          std::pair{quint64(KPLPageLayoutDoublePages), QList<qint64>{2, 2, 1}}}) {
        // Each round starts from five fresh single spreads, so the second pairing isn't helped by
        // the result of the first.
        const auto manager = scene.sequence(5, 0);
        manager->setLayoutManagerFlags(flags);
        // The flags say which pairing is wanted; this pass moves the pages between spreads. The
        // sizes are therefore checked after it.
        manager->reformatPageContainers();
        EXPECT_EQ(spreadSizes(*manager), sizes);
        expectConsistent(*manager);
        // And back to single pages.
        manager->setDoublePages(false);
        // In the first round the sequence had also been given the right-first flag; five single
        // spreads must come out all the same.
        manager->reformatPageContainers();
        EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{1, 1, 1, 1, 1}));
        expectConsistent(*manager);
    }
}

// Insertion alone leaves uneven spreads behind, and reformatPageContainers() evens them out. The
// test checks the sizes at both stages.
TEST(PageSequences, InsertingInsideASpreadSplitsIt)
{
    SequenceScene scene;
    const auto manager = scene.sequence(4, KPLPageLayoutDoublePages);
    const auto pages = manager->pageRepresentations();
    // createNewPages() returns spreads, which join the sequence only through the insert call
    // below.
    auto fresh = manager->createNewPages(1, scene.format, nullptr, {}, 0, {}, 1, 0);
    ASSERT_EQ(fresh.size(), 1);
    manager->insertPageContainerRepresentationAtPageIndex(fresh.first(), 1);
    // Index 1 is the second page of the first spread, so that spread is split around the new one:
    // [0 1][2 3] becomes [0][new][1][2 3].
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{1, 1, 1, 2}));
    // The old page 1 has moved up one place to index 2, and it is still the same object.
    EXPECT_EQ(manager->pageRepresentations().at(2), pages.at(1));
    manager->reformatPageContainers();
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{2, 2, 1}));
    expectConsistent(*manager);

    // At a spread's first page: before it; at the end: appended.
    auto before = manager->createNewPages(1, scene.format, nullptr, {}, 0, {}, 1, 0);
    manager->insertPageContainerRepresentationAtPageIndex(before.first(), 2);
    // The spreads were 2, 2, 1, and index 2 is the first page of the second one. Nothing needs
    // splitting, so the new spread slips in before it.
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{2, 1, 2, 1}));
    auto after = manager->createNewPages(2, scene.format, nullptr, {}, 0, {}, 1, 0);
    manager->insertPageContainerRepresentationsAtPageIndex(after, 100);
    // Six pages were there and two are added. Index 100 lies past the end and is taken as
    // "append", not as an error.
    EXPECT_EQ(manager->countOfPageRepresentations(), 8);
    manager->reformatPageContainers();
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{2, 2, 2, 2}));
    expectConsistent(*manager);

    // Deleting pages keeps the pairing after re-pairing.
    const auto all = manager->pageRepresentations();
    // These two pages belong to different spreads, the first and the third, so each leaves a
    // partner behind. Re-pairing brings the remaining six pages back into three full spreads.
    manager->cutPageRepresentations({all.at(1), all.at(4)}, true);
    manager->reformatPageContainers();
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{2, 2, 2}));
    expectConsistent(*manager);
}

// Several spreads placed by page index go where a single one would, the
// place found by counting the pages of the spreads before it.
TEST(PageSequences, InsertingSeveralSpreadsAtAPageIndex)
{
    // One insertion position with its expected outcome. For index 1, [0 1][2 3][4 5] becomes
    // [0][new new][new][1][2 3][4 5], which gives sizes 1, 2, 1, 1, 2, 2 and puts the first new
    // page at index 1.
    struct Case
    {
        qint64 pageIndex;
        QList<qint64> sizes; // before re-pairing
        qint64 firstNewPage; // where the first new page ends
    };
    // Six pages in spreads of 2, 2, 2; the three new pages come in spreads
    // of 2 and 1.
    const QList<Case> cases{
        {0, {2, 1, 2, 2, 2}, 0},    // before the first spread
        {1, {1, 2, 1, 1, 2, 2}, 1}, // inside the first spread: split
        {2, {2, 2, 1, 2, 2}, 2},    // at the first page of a spread
        {4, {2, 2, 2, 1, 2}, 4},    // at the last spread
        {6, {2, 2, 2, 2, 1}, 6},    // at the end: appended
        {99, {2, 2, 2, 2, 1}, 6},   // past the end: appended
        {-3, {2, 1, 2, 2, 2}, 0},   // before the start: at the front
    };
    for (const Case &c : cases) {
        // A new scene for each case, because an insertion changes the sequence for good.
        SequenceScene scene;
        const auto manager = scene.sequence(6, KPLPageLayoutDoublePages);
        const auto old = manager->pageRepresentations();
        const auto fresh = manager->createNewPages(3, scene.format, nullptr, {}, 0, {}, 1, 0);
        const auto inserted =
            manager->insertPageContainerRepresentationsAtPageIndex(fresh, c.pageIndex);
        // The call takes spreads but returns the pages in them: two spreads go in and three pages
        // come back.
        ASSERT_EQ(inserted.size(), 3);
        EXPECT_EQ(spreadSizes(*manager), c.sizes) << c.pageIndex;
        const auto now = manager->pageRepresentations();
        ASSERT_EQ(now.size(), 9);
        // The new pages must stand next to each other and in their own order, even where a spread
        // was split to make room.
        for (qint64 i = 0; i < 3; ++i)
            EXPECT_EQ(now.at(c.firstNewPage + i), inserted.at(i)) << c.pageIndex;
        // With the new pages taken out, the old ones must be left in their old order, none lost or
        // doubled.
        QList<KPLPageRepresentationPtr> rest = now;
        for (const auto &page : inserted)
            rest.removeOne(page);
        EXPECT_EQ(rest, old) << c.pageIndex;
        // The numbers must already be right here, before any re-pairing.
        for (qint64 i = 0; i < now.size(); ++i)
            EXPECT_EQ(now.at(i)->globalPageIndex(), i);
        manager->reformatPageContainers();
        // Nine pages pair up the same way wherever the new ones went, so one expected value serves
        // every case.
        EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{2, 2, 2, 2, 1})) << c.pageIndex;
        expectConsistent(*manager);
    }
}

// A move returns the indexes the pages had before it. Passing that set back to the other overload
// undoes the move.
TEST(PageSequences, MovingPagesAndBack)
{
    SequenceScene scene;
    // The spreads are [0][1 2][3 4][5 6][7 8][9].
    const auto manager = scene.sequence(10, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage);
    const auto original = manager->pageRepresentations();
    // Pages 3 and 4 fill one spread; they go before the page at index 7.
    const platform::IndexSet before =
        manager->movePageRepresentations({original.at(3), original.at(4)}, 7);
    manager->reformatPageContainers();
    EXPECT_EQ(before, platform::IndexSet(platform::Range{3, 2}));
    // The target 7 is an index from before the move and names the page to stand in front of.
    // Lifting out pages 3 and 4 drops that page to index 5; putting them in front of it gives them
    // 5 and 6 and returns it to 7.
    EXPECT_EQ(original.at(3)->globalPageIndex(), 5);
    EXPECT_EQ(original.at(4)->globalPageIndex(), 6);
    EXPECT_EQ(original.at(7)->globalPageIndex(), 7);
    EXPECT_EQ(original.at(5)->globalPageIndex(), 3);
    expectConsistent(*manager);

    // This overload takes the places the pages should end up in, not a page to go before.
    manager->movePageRepresentations({original.at(3), original.at(4)}, before);
    manager->reformatPageContainers();
    EXPECT_EQ(manager->pageRepresentations(), original);
    expectConsistent(*manager);

    // Pages of different spreads move too.
    const auto moved = manager->movePageRepresentations({original.at(2), original.at(5)}, 9);
    manager->reformatPageContainers();
    // Without pages 2 and 5 the order is 0 1 3 4 6 7 8 9. Placed before page 9, they get indexes 7
    // and 8.
    EXPECT_EQ(original.at(2)->globalPageIndex(), 7);
    EXPECT_EQ(original.at(5)->globalPageIndex(), 8);
    // The old places were not adjacent, so the pages have to be spread out again, not put back as
    // one block.
    manager->movePageRepresentations({original.at(2), original.at(5)}, moved);
    manager->reformatPageContainers();
    EXPECT_EQ(manager->pageRepresentations(), original);
    expectConsistent(*manager);
}

// Cutting hands back spreads. Whether one of them is an existing spread or a new one depends on
// whether all of its pages were cut.
TEST(PageSequences, CuttingPages)
{
    SequenceScene scene;
    const auto manager = scene.sequence(5, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage);
    const auto pages = manager->pageRepresentations();
    // Both lists are taken before the first cut; the checks below compare against these objects by
    // identity.
    const auto spreads = manager->pageContainerRepresentations();
    // Every page: refused, nothing changes.
    EXPECT_TRUE(manager->cutPageRepresentations(pages, true).isEmpty());
    // A sequence can't be emptied by cutting. The empty result is the only sign of the refusal, so
    // a caller has to look at it.
    EXPECT_EQ(manager->pageRepresentations(), pages);
    // A whole spread comes out as itself.
    const auto whole = manager->cutPageRepresentations({pages.at(1), pages.at(2)}, true);
    EXPECT_EQ(whole, (QList<KPLPageContainerRepresentationPtr>{spreads.at(1)}));
    // One page of a spread: a new spread, the other page stays.
    const auto single = manager->cutPageRepresentations({pages.at(3)}, true);
    ASSERT_EQ(single.size(), 1);
    // The spread object stays with the page that remains, so the cut page needs a new one to
    // travel in.
    EXPECT_NE(single.first(), spreads.at(2));
    EXPECT_EQ(single.first()->pageContainer()->pageRepresentations(),
              (QList<KPLPageRepresentationPtr>{pages.at(3)}));
    EXPECT_EQ(spreads.at(2)->pageContainer()->pageRepresentations(),
              (QList<KPLPageRepresentationPtr>{pages.at(4)}));
    // Pages 1, 2 and 3 are gone, which makes page 4 the second page. Its number is right before
    // the re-pairing.
    EXPECT_EQ(pages.at(4)->globalPageIndex(), 1);
    manager->reformatPageContainers();
    // Two pages are left, and with the first alone on the right the other starts a spread of its
    // own.
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{1, 1}));
    expectConsistent(*manager);
}

TEST(PageSequences, LookupsAndTransactions)
{
    SequenceScene scene;
    const auto manager = scene.sequence(5, KPLPageLayoutDoublePages);
    const auto pages = manager->pageRepresentations();
    // The spreads are [0 1][2 3][4], so page index 2 is the first page of spread 1. Page and
    // spread indexes are easily mixed up here.
    EXPECT_EQ(manager->pageContainerRepresentationForGlobalPageIndex(2),
              manager->pageContainerRepresentationAtIndex(1));
    EXPECT_EQ(manager->pageContainerRepresentationForGlobalPageIndex(5), nullptr);
    // The range is a start and a length. It reaches past the last page and is cut down to what
    // exists, pages 3 and 4.
    EXPECT_EQ(manager->pageRepresentationsForGlobalPageIndexRange({3, 10}),
              (QList<KPLPageRepresentationPtr>{pages.at(3), pages.at(4)}));
    // An empty range is an error and throws; it does not give an empty list.
    EXPECT_THROW(manager->pageRepresentationsForGlobalPageIndexRange({1, 0}), platform::Exception);
    // Neighbours are found across spread borders: page 1 ends the first spread and page 2 begins
    // the next. At either end of the sequence the answer is null.
    EXPECT_EQ(manager->nextPageRepresentationOfPageRepresentation(*pages.at(1)), pages.at(2));
    EXPECT_EQ(manager->prevPageRepresentationOfPageRepresentation(*pages.at(2)), pages.at(1));
    EXPECT_EQ(manager->prevPageRepresentationOfPageRepresentation(*pages.at(0)), nullptr);
    EXPECT_EQ(manager->nextPageRepresentationOfPageRepresentation(*pages.at(4)), nullptr);
    EXPECT_EQ(KPLPageLayoutManager::pageLayoutManagerOfObject(*pages.at(3)), manager);
    EXPECT_EQ(KPLPageContainer::pageContainerOfObject(*pages.at(3)),
              manager->pageContainerRepresentationAtIndex(1)->pageContainer());
    EXPECT_EQ(manager->pageContainerRepresentationAtIndex(1)->pageLayoutManager(), manager);

    auto recorder = platform::create<TransactionRecorder>();
    manager->setDelegate(recorder);
    // The move and the re-pairing both change the sequence, but inside one bracket the delegate
    // hears a single change, between the start and the end.
    manager->beginPageTransaction();
    manager->movePageRepresentations({pages.at(4)}, 0);
    manager->reformatPageContainers();
    manager->endPageTransaction();
    EXPECT_EQ(recorder->heard, (QStringList{QStringLiteral("start"), QStringLiteral("change 1"),
                                            QStringLiteral("end")}));
    expectConsistent(*manager);
}

// Making a sequence reports its pages to the progress current on the
// thread: the parent's pending units fill as spreads are made, in order,
// and are all complete once the last page is made, whatever the pairing.
// Without a current progress the sequence is made all the same.
TEST(PageSequences, MakingASequenceReportsItsPagesToTheCurrentProgress)
{
    SequenceScene scene;
    const struct
    {
        quint64 pages;
        quint64 flags;
    } cases[] = {
        {7, 0},
        {4, KPLPageLayoutDoublePages},
        {5, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage},
        {1, KPLPageLayoutDoublePages},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(std::to_string(row.pages) + " pages, flags " + std::to_string(row.flags));
        // The numbers are chosen so the parent is neither empty at the start nor full at the end:
        // 50 units are done, 100 are handed to the sequence, and 50 stay open. The count must stop
        // at 150.
        auto parent = platform::create<QORProgress>(200);
        parent->setCompletedUnitCount(50);
        QList<qint64> seen;
        QStringList descriptions;
        parent->addObserver([&](QORProgress &progress) {
            // Repeated counts are dropped, but a smaller one is still recorded, so a progress that
            // runs backwards fails the sorted check.
            if (seen.isEmpty() || seen.last() != progress.completedUnitCount())
                seen.append(progress.completedUnitCount());
            descriptions.append(progress.localizedDescription());
        });
        // The sequence isn't passed the progress; it finds the one current on this thread. It must
        // therefore be made between this call and resignCurrent().
        parent->becomeCurrentWithPendingUnitCount(100);
        EXPECT_EQ(QORProgress::currentProgress(), parent);
        const auto made = scene.sequence(row.pages, row.flags);
        parent->resignCurrent();
        EXPECT_EQ(QORProgress::currentProgress(), nullptr);
        EXPECT_EQ(made->pageRepresentations().size(), qsizetype(row.pages));
        // Stops the test here if nothing was reported, since first() and last() below need at
        // least one entry.
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), 150) << "all the pending units are complete";
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.first(), 50);
        EXPECT_TRUE(descriptions.contains(QStringLiteral("Creating Pages\u2026")))
            << descriptions.join(u'|').toStdString();
    }
    // Outside a current progress the sequence is made all the same.
    EXPECT_EQ(scene.sequence(3, 0)->pageRepresentations().size(), 3);
}

// Follows the settings of a new document through to its layout and master sequences, then sends
// the layout sequence through an archive.
TEST(PageSequences, ANewDocumentHasItsSequences)
{
    TestDomainScope scope;
    QVariantMap settings = defaultDocumentSettings(7);
    settings.insert(KPLDefaultDocDoublePages, true);
    settings.insert(KPLDefaultDocRightFirstPage, true);
    settings.insert(KPLDefaultDocColumns, 3);
    const auto document = scope.makeDocument(settings);
    ASSERT_TRUE(document);
    const auto model = document->model();
    // The model hands its managers out under another type, so a failed cast gives null; the
    // assertions below stop the test before it is used.
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto master = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager());
    ASSERT_TRUE(layout);
    ASSERT_TRUE(master);
    EXPECT_EQ(layout->countOfPageRepresentations(), 7);
    // Seven pages with the first alone on the right: 1 + 2 + 2 + 2.
    EXPECT_EQ(spreadSizes(*layout), (QList<qint64>{1, 2, 2, 2}));
    EXPECT_EQ(master->countOfPageRepresentations(), 2);
    EXPECT_TRUE(master->noPageFlow());
    // The cast turns the model pointer into its delegate base, so both sides of the comparison
    // have the same type.
    EXPECT_EQ(layout->delegate(), static_cast<KPLPageLayoutManagerDelegate *>(model.get()));
    const auto firstMaster = master->pageContainerRepresentationAtIndex(0)->pageContainer();
    EXPECT_FALSE(firstMaster->name().isEmpty());
    // Every page, whatever its side, starts on the first master spread and carries the three
    // columns asked for in the settings.
    for (const auto &page : layout->pageRepresentations()) {
        EXPECT_EQ(page->masterPageContainer(), firstMaster);
        EXPECT_EQ(page->columnShapes().size(), 3);
    }
    // A spread holds one layer representation for each layer of the document, so the two counts
    // have to agree.
    EXPECT_EQ(layout->pageContainerRepresentationAtIndex(0)
                  ->pageContainer()
                  ->containerLayerRepresentationsOfDocumentLayers()
                  .size(),
              model->layerManager()->countOfLayers());
    expectConsistent(*layout);

    // The whole sequence archives and reads back.
    platform::Error error;
    auto read =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(VRNKeyedUnarchiver::unarchiveObjectWithData(
            VRNKeyedArchiver::archivedDataWithRootObject(layout, document), document, &error));
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    // Sizes and page types are compared with the live sequence instead of fixed values; the flag
    // is checked as well because later re-pairings depend on it.
    EXPECT_EQ(spreadSizes(*read), spreadSizes(*layout));
    EXPECT_EQ(pageTypeSequence(*read), pageTypeSequence(*layout));
    EXPECT_TRUE(read->rightFirstPage());
}

// A page belongs to exactly one spread. Reading checks this and rejects the whole archive, with a
// reason, if it doesn't hold.
TEST(PageSequences, APageListedByTwoSpreadsDoesNotReadBack)
{
    SequenceScene scene;
    const auto manager = scene.sequence(3, 0);
    // The first page also stands on the second spread's page layer.
    const auto page = manager->pageRepresentations().first();
    // Adds the page directly to the layer's container instead of through the manager's insert
    // call, so it is listed by the second spread while the first still lists it.
    manager->pageContainerRepresentationAtIndex(1)
        ->pageContainer()
        ->pageLayerContainer()
        ->addObject(page);
    platform::Error error;
    const auto read = VRNKeyedUnarchiver::unarchiveObjectWithData(
        VRNKeyedArchiver::archivedDataWithRootObject(manager, scene.document), scene.document,
        &error);
    EXPECT_FALSE(read);
    EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("more than one spread")))
        << error.localizedFailureReason().toStdString();
}

// The answer depends on the class of the replacement, the second argument. The style to be
// replaced doesn't have to be the one in use.
TEST(PageSequences, OnlyAPlainNumberingStyleReplacesThePageNumbering)
{
    SequenceScene scene;
    const auto manager = scene.sequence(2, 0);
    auto plain = KPLObject::createForDocument<KPLNumberingStyle>(scene.model);
    auto special = KPLObject::createForDocument<RomanNumberingStyle>(scene.model);
    EXPECT_FALSE(manager->allowSilentReplacementOfStyle(plain.get()));
    EXPECT_FALSE(manager->shouldReplaceStyle(plain.get(), special.get()));
    // The refused style is ignored without an error, and the sequence is left with no numbering
    // style.
    manager->replaceStyle(plain.get(), special);
    EXPECT_EQ(manager->pageIndexNumberingStyle(), nullptr);
    EXPECT_TRUE(manager->shouldReplaceStyle(special.get(), plain.get()));
    // The special style was never taken on, yet replacing it with the plain one still sets the
    // plain one.
    manager->replaceStyle(special.get(), plain);
    EXPECT_EQ(manager->pageIndexNumberingStyle(), plain);
    manager->setPageIndexOffset(5);
    EXPECT_EQ(manager->pageIndexOffset(), 5);
}

// Inside a transaction an insertion may leave page numbers owed. They are given by the first of
// three events: a read, a re-pairing, or the end of the bracket. Each is tried in turn below.
TEST(PageSequences, NumbersOwedInsideATransactionAreRightWhenRead)
{
    SequenceScene scene;
    const quint64 flags = KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage;
    const auto manager = scene.sequence(7, flags);
    const auto pages = manager->pageRepresentations();
    auto recorder = platform::create<TransactionRecorder>();
    manager->setDelegate(recorder);
    const auto newPage = [&] {
        return manager->createNewPages(1, scene.format, nullptr, {}, 0, {}, 1, 0);
    };

    // Read before any re-pairing: the read gives the numbers.
    manager->beginPageTransaction();
    manager->insertPageContainerRepresentationsAtPageIndex(newPage(), 0);
    // Ask this before reading an index, because the read on the next line settles the debt.
    EXPECT_TRUE(manager->owesPageNumbers());
    EXPECT_EQ(pages.at(0)->globalPageIndex(), 1);
    EXPECT_FALSE(manager->owesPageNumbers());
    // One read numbers the whole sequence, not just the page asked for: old page 6 now stands at
    // 7.
    EXPECT_EQ(pages.at(6)->globalPageIndex(), 7);

    // Given by the re-pairing pass, spread by spread; a page taken from the
    // next spread goes behind the pages of its new one.
    manager->insertPageContainerRepresentationsAtPageIndex(newPage(), 0);
    EXPECT_TRUE(manager->owesPageNumbers());
    manager->reformatPageContainers();
    EXPECT_FALSE(manager->owesPageNumbers());
    manager->endPageTransaction();
    EXPECT_EQ(spreadSizes(*manager), (QList<qint64>{1, 2, 2, 2, 2}));
    expectConsistent(*manager);
    EXPECT_EQ(pages.at(0)->globalPageIndex(), 2);
    // The two new pages stand first; behind them the old pages keep their order although most
    // changed spread.
    EXPECT_EQ(manager->pageRepresentations().mid(2), pages);

    // Given at the end of the bracket when nothing read them, before the
    // delegate hears of the change.
    recorder->heard.clear();
    // Nothing between the insertion and the end of this bracket may read an index, or the numbers
    // would be given too early and the case would go untested.
    manager->beginPageTransaction();
    manager->insertPageContainerRepresentationsAtPageIndex(newPage(), 4);
    EXPECT_TRUE(manager->owesPageNumbers());
    manager->endPageTransaction();
    EXPECT_FALSE(manager->owesPageNumbers());
    EXPECT_EQ(recorder->heard, (QStringList{QStringLiteral("start"), QStringLiteral("change 1"),
                                            QStringLiteral("end")}));
    EXPECT_EQ(KPLPageRepresentation::s_sequencesOwingPageNumbers, 0);
    // The order was new, new, 0, 1, 2 and so on, which put old page 2 at index 4. The page
    // inserted there pushes it to 5.
    EXPECT_EQ(pages.at(2)->globalPageIndex(), 5);

    // A sequence that goes while it owes numbers leaves no trace behind.
    {
        // Lives only in this block, and its transaction is left open on purpose, so it is
        // destroyed while still owing numbers.
        const auto other = scene.sequence(3, flags);
        other->beginPageTransaction();
        other->insertPageContainerRepresentationsAtPageIndex(
            other->createNewPages(1, scene.format, nullptr, {}, 0, {}, 1, 0), 0);
        // The count is shared by all sequences. It is 1 and not 2 because the first sequence
        // settled its numbers above.
        EXPECT_EQ(KPLPageRepresentation::s_sequencesOwingPageNumbers, 1);
    }
    EXPECT_EQ(KPLPageRepresentation::s_sequencesOwingPageNumbers, 0);
    // The first sequence keeps its numbers when the other one goes: old page 6 was at 8 and moved
    // to 9 with the last insertion.
    EXPECT_EQ(pages.at(6)->globalPageIndex(), 9);
}
