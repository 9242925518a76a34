// Page commands in the four page layouts (single or facing pages, left or
// right page first): page numbers after every command and its undo, and
// undo that brings back the very spreads with their guides and items.

#include "CommandFixture.h"
#include "ContentFixtures.h"

#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageLayoutCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Foundation/TypeIdentifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace commandtests;

namespace {

// Runs page, layout and master spread commands on small documents and checks what they, their undo
// and their redo leave behind. LaidOutDocument builds the document and puts each command into an
// undo group of its own, so that one undo() takes back one command. A typical test keeps an
// archive and the lists of spreads or pages, runs a command, undoes it and compares: equal bytes
// stand for equal content, equal pointers for the very same objects. masterFramesOfPages adds a
// check of the master frames against the pages they show. Tests that put items straight on the
// layers and undo later empty the undo manager in between, so that the setup is not undone as
// well.
struct PageLayout
{
    bool facing;
    bool rightFirst;
};

// Labels a layout in failure messages: {true, false} reads "facing, left first".
QString layoutName(const PageLayout &layout)
{
    return QStringLiteral("%1, %2 first")
        .arg(layout.facing ? QStringLiteral("facing") : QStringLiteral("single"),
             layout.rightFirst ? QStringLiteral("right") : QStringLiteral("left"));
}

// A document of pages in a layout, every page showing the first master.
struct LaidOutDocument
{
    LaidOutDocument(quint64 pageCount, const PageLayout &layout)
    {
        // The two layout entries replace whatever the default settings hold under the same keys,
        // so the document is made in the wanted layout from the start and no layout command stands
        // on the undo stack.
        QVariantMap settings = coretests::defaultDocumentSettings(pageCount);
        settings.insert(KPLDefaultDocDoublePages, layout.facing);
        settings.insert(KPLDefaultDocRightFirstPage, layout.rightFirst);
        document = scope.makeDocument(settings);
        model = document->model();
        pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    }
    // Runs before the members are destroyed, so the undo actions are dropped while the document,
    // its model and the pages are still there.
    ~LaidOutDocument() { document->undoManager()->removeAllActions(); }

    // Creates a command of type T, lets the caller's function prepare it and then processes it. A
    // prepare that returns false keeps the command from being processed, and the result is false
    // in either kind of failure.
    template <typename T>
    bool process(const std::function<bool(T &, platform::Error *)> &prepare,
                 platform::Error *error = nullptr)
    {
        // The group is opened before the command exists and closed on success and failure alike.
        // With an early return in between it would stay open and swallow the next command, and the
        // tests that count undo steps would count wrongly.
        document->undoManager()->beginUndoGrouping();
        auto command = VRNAppKit::createCommand<T>();
        const bool done = prepare(*command, error) && VRNAppKit::processCommand(command, error);
        document->undoManager()->endUndoGrouping();
        return done;
    }
    // The target is a gap between pages, counted in the order before the move, so it may run from
    // 0 to the number of pages. With four pages, movePage(0, 4) puts the first page last. The
    // source must be an existing index, as at() does not accept another.
    bool movePage(qint64 from, qint64 to)
    {
        return process<VRNMovePageCmd>([&](VRNMovePageCmd &c, platform::Error *e) {
            return c.prepareWithPageLayoutManager(pages, {pages->pageRepresentations().at(from)},
                                                  to, e);
        });
    }
    // Inserts count pages before the page now at the given index; an index equal to the number of
    // pages appends them. The reformat flag decides whether the spreads are paired anew around the
    // new pages or left as they are.
    bool newPage(qint64 at, bool reformat, quint64 count = 1)
    {
        return process<VRNNewPageCmd>([&](VRNNewPageCmd &c, platform::Error *e) {
            c.setReformatPages(reformat);
            return c.prepareWithPageLayoutManager(pages, count, at, KPLPageFormat::defaultFormat(),
                                                  nullptr, e);
        });
    }
    void undo() const { document->undoManager()->undo(); }
    void redo() const { document->undoManager()->redo(); }
    // Archives the whole model, not just the pages. Comparing two of these byte arrays only works
    // because the same state is archived to the same bytes, so an order or identity that changes
    // between two runs over the same content would fail the tests.
    QByteArray archive() const
    {
        return VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    }
    // The global page numbers in page order; right when they read 0, 1, 2...
    QList<qint64> numbers() const
    {
        QList<qint64> result;
        for (const KPLPageRepresentationPtr &page : pages->pageRepresentations())
            result.append(page->globalPageIndex());
        return result;
    }
    // The first document layer of a spread.
    KPLPageContainerLayerPtr layerOf(qint64 spread) const
    {
        // Needs a spread at this index and at least one document layer in it, since first() must
        // not be called on an empty list.
        return pages->pageContainerRepresentationAtIndex(spread)
            ->pageContainer()
            ->containerLayerRepresentationsOfDocumentLayers()
            .first()
            ->pageContainerLayer();
    }

    // Declared first and so destroyed last: the pages, the model and the document are released
    // before the scope that made the document goes.
    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    std::shared_ptr<KPLDoc> model;
    KPLPageLayoutManagerPtr pages;
};

// The expected value for LaidOutDocument::numbers(): a count of 3 gives 0, 1, 2 and a count of 0
// an empty list.
QList<qint64> numbersInOrder(qsizetype count)
{
    QList<qint64> result;
    for (qint64 i = 0; i < count; ++i)
        result.append(i);
    return result;
}

// The names of a layer's items back to front, master frames as "master".
QStringList stackOf(const KPLPageContainerLayer &layer)
{
    QStringList names;
    // Master frames are told by their type and not by their name, so the tests can compare a whole
    // layer with a plain list of strings without knowing how master frames are named.
    for (const KPLRepresentationPtr &item : layer.subRepresentations())
        names << (std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(item)
                      ? QStringLiteral("master")
                      : item->name());
    return names;
}

// Each pair is {facing, rightFirst}: single left, single right, facing left, facing right. Single
// pages are run with both values of rightFirst, as the setting is stored for them too.
const PageLayout pageLayouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// The master frames of a sequence's spread layers, each under its page and
// the index of its layer, and the spread every page stands on.
struct MasterFramesOfPages
{
    using Key = std::pair<const KPLPageRepresentation *, qsizetype>;
    // Keyed by the address of the page, not by its number, so a page keeps its key when it changes
    // its place or its spread. This lets a map taken before a command be compared with one taken
    // after its undo. A key does not keep its page alive.
    std::map<Key, KPLMasterFrameRepresentationPtr> frames;
    std::map<const KPLPageRepresentation *, const KPLPageContainer *> spreads;
    // Every spread layer's master frames, under its spread and layer index.
    std::map<std::pair<const KPLPageContainer *, qsizetype>, QList<KPLRepresentationPtr>> bySpread;
    // What is wrong with the frames: empty when every spread layer holds,
    // at its back and in the reverse order of the pages, one frame per page
    // of the spread that has a master, each just what a new one made for
    // its page would be.
    QStringList faults;
};

// Collects the master frames and checks them in the same pass. Wrong frames are written down as
// text instead of failing at once, so the caller can add the layout and the step to the message.
MasterFramesOfPages masterFramesOfPages(const KPLPageLayoutManager &pages,
                                        const KPLObjectPtr &model)
{
    MasterFramesOfPages found;
    for (const KPLPageContainerRepresentationPtr &spread : pages.pageContainerRepresentations()) {
        const KPLPageContainerPtr container = spread->pageContainer();
        // Pages without a master show none.
        QList<KPLPageRepresentationPtr> spreadPages;
        for (const KPLPageRepresentationPtr &page : container->pageRepresentations()) {
            found.spreads[page.get()] = container.get();
            if (page->masterPageContainer())
                spreadPages.append(page);
        }
        const auto layers = container->containerLayerRepresentationsOfDocumentLayers();
        for (qsizetype l = 0; l < layers.size(); ++l) {
            const KPLPageContainerLayerPtr layer = layers.at(l)->pageContainerLayer();
            const QList<KPLRepresentationPtr> items = layer->subRepresentations();
            // Taking the reference creates the entry even when the layer holds no master frame. A
            // later lookup can thus tell a spread that is there without frames from a spread that
            // is gone.
            QList<KPLRepresentationPtr> &layerFrames = found.bySpread[{container.get(), l}];
            // Gathers the master frames wherever they stand in the layer; whether they stand at
            // the right place is the business of the loop after it.
            for (const KPLRepresentationPtr &item : items)
                if (std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(item))
                    layerFrames.append(item);
            // The frames stand in the reverse order of the pages. On a spread with pages [2 3]
            // that both have a master, item 0 must show page 3 and item 1 page 2. If page 3 has no
            // master, item 0 must show page 2.
            for (qsizetype i = 0; i < spreadPages.size(); ++i) {
                const KPLPageRepresentationPtr &page = spreadPages.at(spreadPages.size() - 1 - i);
                // A layer may hold fewer items than there are pages to show, so the index is
                // tested before at() is called. A missing item and an item of another type both
                // give null and count as the same fault.
                const auto frame =
                    i < items.size()
                        ? std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(items.at(i))
                        : nullptr;
                const QString where =
                    QStringLiteral("page %1, layer %2").arg(page->globalPageIndex()).arg(l);
                // Without a frame of its own there is nothing more to compare for this page, and
                // the page gets no entry in the frames map for this layer.
                if (!frame || frame->pageRepresentation() != page) {
                    found.faults << where + QStringLiteral(": no master frame of its own");
                    continue;
                }
                const KPLPageContainerPtr master = page->masterPageContainer();
                // The matching layer of the master is looked up by layer and content type, not by
                // index, so the master may list its layers in another order. A master without such
                // a layer counts as a fault too.
                const auto masterLayer = master->containerLayerRepresentationForLayer(
                    layer->layer(), layer->contentType());
                if (!masterLayer || !frame->isMadeForMasterLayer(masterLayer->pageContainerLayer(),
                                                                 master, page, model))
                    found.faults << where + QStringLiteral(": a master frame not made for it");
                // Reached also after the fault above it, so a frame that shows the right page but
                // is not made for its master still gets its entry.
                found.frames[{page.get(), l}] = frame;
            }
            // The first spreadPages.size() items have been dealt with, so a master frame found
            // behind them is one more than there are pages to show, or one that stands above an
            // ordinary item.
            for (qsizetype i = spreadPages.size(); i < items.size(); ++i)
                if (std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(items.at(i)))
                    found.faults << QStringLiteral("layer %1: a master frame too many").arg(l);
        }
    }
    return found;
}

} // namespace

// Tries every source page with every gap, for two to nine pages in the four layouts. All moves of
// one page count share one document: each starts from the state that the undo before it restored.
TEST(FacingPages, EverySinglePageMoveNumbersThePagesAndUndoesExactly)
{
    for (const PageLayout &layout : pageLayouts)
        for (quint64 count = 2; count <= 9; ++count) {
            LaidOutDocument paged(count, layout);
            const QList<KPLPageRepresentationPtr> start = paged.pages->pageRepresentations();
            const QByteArray before = paged.archive();
            for (qint64 from = 0; from < qint64(count); ++from)
                for (qint64 to = 0; to <= qint64(count); ++to) {
                    const QString place = QStringLiteral("%1, %2 pages, page %3 to %4")
                                              .arg(layoutName(layout))
                                              .arg(count)
                                              .arg(from)
                                              .arg(to);
                    // Moves that change nothing, to the gap just before or just after the page
                    // itself, must report success as well.
                    ASSERT_TRUE(paged.movePage(from, to)) << qPrintable(place);
                    QList<KPLPageRepresentationPtr> expected = start;
                    // Taking the page out shifts the gaps behind it down by one. With four pages
                    // and a move from 1 to 3, the list without page 1 is 0, 2, 3; the page goes in
                    // at 3 - 1 = 2, which gives 0, 2, 1, 3. A move to a lower gap needs no
                    // correction.
                    expected.insert(to > from ? to - 1 : to, expected.takeAt(from));
                    EXPECT_EQ(paged.pages->pageRepresentations(), expected) << qPrintable(place);
                    EXPECT_EQ(paged.numbers(), numbersInOrder(count)) << qPrintable(place);
                    paged.undo();
                    EXPECT_EQ(paged.pages->pageRepresentations(), start) << qPrintable(place);
                    EXPECT_EQ(paged.numbers(), numbersInOrder(count)) << qPrintable(place);
                    EXPECT_TRUE(paged.archive() == before) << qPrintable(place);
                    // HasFailure also sees the EXPECT checks that do not stop the test. The next
                    // move would start from a state that was not restored, so going on would only
                    // bury the first message under others.
                    if (::testing::Test::HasFailure())
                        return;
                }
        }
}

// Four facing pages, left first, make the spreads [0 1] and [2 3]. A guide is put on the second,
// page 0 is moved to the end, and both steps are undone and redone one at a time.
TEST(FacingPages, UndoingAPageMoveBringsTheGuideBackOnItsSpread)
{
    LaidOutDocument paged(4, {true, false});
    ASSERT_EQ(paged.pages->countPageContainerRepresentations(), 2);
    const QByteArray start = paged.archive();
    // The spread is held by pointer from here on, so the checks after the undo can tell this very
    // object from a new spread with the same pages.
    const KPLPageContainerRepresentationPtr spread =
        paged.pages->pageContainerRepresentationAtIndex(1);
    const QList<KPLPageRepresentationPtr> spreadPages =
        spread->pageContainer()->pageRepresentations();
    // The path is a rectangle 100 wide and 0 high, which is a flat line.
    auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 100, 0})),
        KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, paged.model);
    ASSERT_TRUE(paged.process<VRNAddHelplineShapeRepresentationCmd>(
        [&](VRNAddHelplineShapeRepresentationCmd &c, platform::Error *e) {
            return c.prepareWithPageContainer(spread->pageContainer(), guide, e);
        }));
    // A second snapshot between the two commands: undoing the move must lead to this one and
    // undoing the guide to the first.
    const QByteArray guided = paged.archive();
    // The page order becomes 1, 2, 3, 0, so different pages stand at the places of the second
    // spread until the undo.
    ASSERT_TRUE(paged.movePage(0, 4));
    paged.undo();
    EXPECT_EQ(paged.pages->pageContainerRepresentationAtIndex(1), spread);
    EXPECT_EQ(spread->pageContainer()->pageRepresentations(), spreadPages);
    EXPECT_TRUE(spread->pageContainer()->helplineShapeRepresentations().contains(guide));
    EXPECT_TRUE(paged.archive() == guided);
    // The second undo takes back the guide command itself, which has to find the guide on the
    // spread where it put it. That only works if the undo of the move brought back that spread.
    EXPECT_NO_THROW(paged.undo());
    EXPECT_FALSE(spread->pageContainer()->helplineShapeRepresentations().contains(guide));
    // Two commands were processed and two undone. If a command had left a further step on the
    // stack, canUndo would still be true.
    EXPECT_FALSE(paged.document->undoManager()->canUndo());
    EXPECT_TRUE(paged.archive() == start);
    // Redone, the guide goes with its page as the move took it.
    paged.redo();
    // The first redo brings back the guide only; the move must still be waiting as a step of its
    // own.
    ASSERT_TRUE(paged.document->undoManager()->canRedo());
    paged.redo();
    EXPECT_EQ(paged.numbers(), numbersInOrder(4));
}

TEST(FacingPages, PageInsertsAndMovesUndoToTheStartingArchive)
{
    struct Case
    {
        const char *name;
        std::function<bool(LaidOutDocument &)> steps;
    };
    // Each case is one command or two in a row. The && stops at the first that fails, and the test
    // then reports the case by its name.
    const Case cases[] = {
        {"a page inside a spread, not re-paired",
         [](LaidOutDocument &paged) { return paged.newPage(1, false); }},
        {"a page inside a spread, re-paired",
         [](LaidOutDocument &paged) { return paged.newPage(1, true); }},
        {"a move, then a page at the front re-paired",
         [](LaidOutDocument &paged) { return paged.movePage(0, 3) && paged.newPage(0, true); }},
        {"a move, then a page at the front not re-paired",
         [](LaidOutDocument &paged) { return paged.movePage(3, 0) && paged.newPage(0, false); }},
    };
    for (const PageLayout &layout : pageLayouts)
        for (const Case &c : cases) {
            const QString place = layoutName(layout) + QStringLiteral(": ") + QLatin1String(c.name);
            LaidOutDocument paged(4, layout);
            const QByteArray start = paged.archive();
            const QList<KPLPageContainerRepresentationPtr> spreads =
                paged.pages->pageContainerRepresentations();
            // Comparing the list of spreads shows only that the same spreads stand in the same
            // order. Their pages are kept apart from it, one list per spread, to show that each
            // got its own pages back in their old order.
            QList<QList<KPLPageRepresentationPtr>> stacking;
            for (const auto &spread : spreads)
                stacking.append(spread->pageContainer()->pageRepresentations());
            ASSERT_TRUE(c.steps(paged)) << qPrintable(place);
            EXPECT_EQ(paged.numbers(), numbersInOrder(paged.pages->countOfPageRepresentations()))
                << qPrintable(place);
            const QByteArray end = paged.archive();
            int steps = 0;
            // Undoes until nothing is left rather than a fixed number of times, because the cases
            // differ in their number of commands. The count tells how many redos lead back to the
            // end state.
            while (paged.document->undoManager()->canUndo()) {
                paged.undo();
                ++steps;
            }
            EXPECT_EQ(paged.pages->pageContainerRepresentations(), spreads) << qPrintable(place);
            for (qsizetype i = 0; i < spreads.size(); ++i)
                EXPECT_EQ(spreads.at(i)->pageContainer()->pageRepresentations(), stacking.at(i))
                    << qPrintable(place);
            EXPECT_TRUE(paged.archive() == start) << qPrintable(place);
            // As many redos as there were undos, so the end archive is only reached if no step was
            // lost or split on the way.
            for (int i = 0; i < steps; ++i)
                paged.redo();
            EXPECT_TRUE(paged.archive() == end) << qPrintable(place);
        }
}

// Many new pages at the front bring many spreads the kept structure does not
// know: undo takes every one of them out again, whatever stands on them, and
// redo brings them back.
TEST(FacingPages, ManyNewPagesAtTheFrontUndoAndRedoExactly)
{
    for (const PageLayout &layout : pageLayouts)
        for (const bool reformat : {true, false}) {
            const QString place =
                layoutName(layout) + (reformat ? QStringLiteral(", re-paired") : QString());
            LaidOutDocument paged(5, layout);
            const QByteArray start = paged.archive();
            const QList<KPLPageContainerRepresentationPtr> spreads =
                paged.pages->pageContainerRepresentations();
            ASSERT_TRUE(paged.newPage(0, reformat, 9)) << qPrintable(place);
            // The 5 pages of the document and the 9 new ones.
            ASSERT_EQ(paged.pages->countOfPageRepresentations(), 14) << qPrintable(place);
            const QByteArray end = paged.archive();
            // The nine pages come from one command, so a single undo has to take them all out.
            paged.undo();
            EXPECT_EQ(paged.pages->pageContainerRepresentations(), spreads) << qPrintable(place);
            EXPECT_EQ(paged.numbers(), numbersInOrder(5)) << qPrintable(place);
            EXPECT_TRUE(paged.archive() == start) << qPrintable(place);
            paged.redo();
            EXPECT_EQ(paged.numbers(), numbersInOrder(14)) << qPrintable(place);
            EXPECT_TRUE(paged.archive() == end) << qPrintable(place);
        }
}

// A kept structure is stood in while the sequence lists the same spreads and
// the page layer of every spread, the first, the last or any between, lists
// its pages as kept.
TEST(FacingPages, AKeptStructureIsStoodInWhileEverySpreadListsItsPagesAsKept)
{
    // The single page layouts are left out, since a spread with one page has no two pages to
    // exchange.
    for (const PageLayout &layout : pageLayouts) {
        if (!layout.facing)
            continue;
        LaidOutDocument paged(9, layout);
        // Taken once and compared with the sequence throughout the loop; it must keep the page
        // order from this moment and not follow the later exchanges.
        const KPLPageStructureState kept = paged.pages->pageStructureState();
        EXPECT_TRUE(paged.pages->standsInPageStructureState(kept))
            << qPrintable(layoutName(layout));
        int exchanged = 0;
        for (const KPLPageContainerRepresentationPtr &spread :
             paged.pages->pageContainerRepresentations()) {
            const KPLPageContainerLayerPtr pages = spread->pageContainer()->pageLayerContainer();
            // Nine facing pages leave one spread with a single page: the last with the left page
            // first, [0 1] [2 3] [4 5] [6 7] [8], and the first with the right page first, [0] [1
            // 2] [3 4] [5 6] [7 8].
            if (pages->count() < 2)
                continue;
            const QString place =
                layoutName(layout) +
                QStringLiteral(", spread %1").arg(paged.pages->indexOfObject(spread.get()));
            // Exchanges two pages straight in the layer, without a command. The list of spreads
            // stays the same, so only a look into this very layer can notice the difference.
            pages->exchangeObjectAtIndex(0, 1);
            EXPECT_FALSE(paged.pages->standsInPageStructureState(kept)) << qPrintable(place);
            // The same exchange once more restores the order, and the kept structure must be
            // recognised again before the next spread gets its turn.
            pages->exchangeObjectAtIndex(0, 1);
            EXPECT_TRUE(paged.pages->standsInPageStructureState(kept)) << qPrintable(place);
            ++exchanged;
        }
        // Both facing layouts have four spreads with two pages. Without this check the test would
        // also pass if the loop had skipped every spread.
        EXPECT_GE(exchanged, 4) << qPrintable(layoutName(layout));
        // A page appended without pairing anew is a change of the structure too, even though the
        // earlier pages keep their order.
        ASSERT_TRUE(paged.newPage(9, false));
        EXPECT_FALSE(paged.pages->standsInPageStructureState(kept))
            << qPrintable(layoutName(layout));
    }
}

// Bringing back a kept page structure gives every item its very placement:
// one that was only moved, even so far that moving it back by the difference
// rounds off, one that was turned as well, and one that stood turned and was
// moved.
TEST(FacingPages, RestoredStructuresGiveBackEveryPlacementToTheLastBit)
{
    // Four pages with the right one first make [0] [1 2] [3]; the three frames go on the middle
    // spread.
    LaidOutDocument paged(4, {true, true});
    const KPLPageContainerLayerPtr layer = paged.layerOf(1);
    QList<KPLShapeRepresentationPtr> frames;
    for (const platform::Point &at : {platform::Point{100.1, 200.3}, platform::Point{-57.7, 31.9},
                                      platform::Point{20.25, -80.5}}) {
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({-50, -30, 100, 60}, nullptr, paged.model);
        frame->translateTo(at, KPLTransformMode::Carry);
        layer->addSubRepresentation(frame);
        frames.append(frame);
    }
    // The third frame is turned before the structure is kept, so that its kept placement already
    // holds a rotation. The first two are kept unturned.
    frames.at(2)->rotateByAngle(15, {3, 4}, KPLTransformMode::Carry);
    QList<VRNTransformPrefixPtr> kept;
    // Copies, because the frames go on changing their own placement below and the comparison at
    // the end needs the values from before.
    for (const auto &frame : frames)
        kept.append(frame->transformPrefix()->copy());
    const KPLPageStructureState before = paged.pages->pageStructureState();
    const QByteArray start = paged.archive();

    // Moved 3e16 to the right, the fraction of the place is lost.
    frames.at(0)->translateRelativeBy({3e16, 0}, KPLTransformMode::Carry);
    // The second frame is turned and moved after the structure was kept, so adding back a distance
    // alone could not restore it.
    frames.at(1)->rotateByAngle(30, {0, 0}, KPLTransformMode::Carry);
    frames.at(1)->translateRelativeBy({12.5, -4}, KPLTransformMode::Carry);
    frames.at(2)->translateRelativeBy({0.1, 1e-3}, KPLTransformMode::Carry);
    // The structure is restored between the begin and the end of a page transaction, and the
    // placements are only looked at once it has ended.
    paged.pages->beginPageTransaction();
    paged.pages->restorePageStructureState(before);
    paged.pages->endPageTransaction();

    // The comparison is exact, without a tolerance. Doubles near 3e16 lie 4 apart, so 3e16 + 100.1
    // becomes 3e16 + 100, and moving the first frame back by the distance would give 100 instead
    // of 100.1. Only a stored placement passes.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(frames.at(i)->transformPrefix()->isEqual(*kept.at(i)))
            << i << ": " << qPrintable(frames.at(i)->transformPrefix()->description());
    }
    EXPECT_TRUE(paged.archive() == start);
}

// Follows one layer through adding, sending to the back and a page move, then back through the
// undos. Index 0 of the layer is the back, where the master frames stand.
TEST(FacingPages, StackingStaysAboveTheMasterFrameAndUndoesAfterARenewal)
{
    LaidOutDocument paged(4, {true, true});
    const KPLPageContainerLayerPtr layer = paged.layerOf(1);
    // Spread 1 holds pages 1 and 2, and each has a master, so the layer starts with two master
    // frames and nothing else.
    ASSERT_EQ(stackOf(*layer), QStringList({QStringLiteral("master"), QStringLiteral("master")}));
    QList<KPLShapeRepresentationPtr> items;
    // Each item is added by a command of its own, without an index, and lands on top: the order
    // from the back is then A, B, C.
    for (const char *name : {"A", "B", "C"}) {
        items.append(CommandFixture::square(100, 100, 20));
        items.last()->setName(QLatin1String(name));
        ASSERT_TRUE(paged.process<VRNAddSubRepresentationCmd>(
            [&](VRNAddSubRepresentationCmd &c, platform::Error *e) {
                return c.prepareWithDestination(layer, items.last(), e);
            }));
    }
    // A frame put at the back lands just above the master frames.
    auto front = CommandFixture::square(120, 100, 20);
    front->setName(QStringLiteral("D"));
    // Index 0 asks for the very back of the layer. The item must not go below the master frames,
    // so the order becomes master, master, D, A, B, C.
    ASSERT_TRUE(paged.process<VRNAddSubRepresentationCmd>(
        [&](VRNAddSubRepresentationCmd &c, platform::Error *e) {
            return c.prepareWithDestination(layer, front, 0, e);
        }));
    // A and C go to the back together and keep their order between them. They land above the
    // master frames and below D, which leaves B at the front: A, C, D, B.
    ASSERT_TRUE(paged.process<VRNSendToBackCmd>([&](VRNSendToBackCmd &c, platform::Error *e) {
        return c.prepareWithSubRepresentations({items.at(0), items.at(2)}, e);
    }));
    const QStringList sent{QStringLiteral("master"), QStringLiteral("master"), QStringLiteral("A"),
                           QStringLiteral("C"),      QStringLiteral("D"),      QStringLiteral("B")};
    EXPECT_EQ(stackOf(*layer), sent);
    // Moving a page re-pairs the spreads and renews their master frames.
    ASSERT_TRUE(paged.movePage(0, 4));
    // Spreads may show one or two pages, so the master frames are counted per layer first. The
    // check is that just as many items at the back are master frames, with none of them further
    // up.
    for (qint64 s = 0; s < paged.pages->countPageContainerRepresentations(); ++s) {
        const QStringList names = stackOf(*paged.layerOf(s));
        const qsizetype masters = names.count(QStringLiteral("master"));
        EXPECT_EQ(names.mid(0, masters), QStringList(masters, QStringLiteral("master"))) << s;
    }
    // Undoes the page move. The layer object is still the one taken at the start, so its items and
    // master frames must have come back on that object and not on a new one.
    paged.undo();
    EXPECT_EQ(stackOf(*layer), sent);
    // Undoes the sending to the back. A and C return to different places, one on either side of B,
    // so the command has to remember a place for each item.
    paged.undo();
    EXPECT_EQ(stackOf(*layer),
              QStringList({QStringLiteral("master"), QStringLiteral("master"), QStringLiteral("D"),
                           QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Undoes the adding of D. The step was recorded before the master frames were renewed, and
    // must still find the right item.
    paged.undo();
    EXPECT_FALSE(layer->subRepresentations().contains(front));
    // The two redos add D again and send A and C to the back; the page move stays undone.
    paged.redo();
    paged.redo();
    EXPECT_EQ(stackOf(*layer), sent);
}

// Re-pairing hands pages to other spreads or the other side of their own:
// a frame goes with the page its centre stands on, also one that reaches
// over onto the page beside it or out onto the pasteboard, while the master
// frames stay with their spreads.
TEST(FacingPages, FramesGoWithThePageTheirCentreStandsOnWhenPagesAreRepaired)
{
    for (const PageLayout &layout : {PageLayout{true, false}, PageLayout{true, true}}) {
        LaidOutDocument paged(6, layout);
        const QList<KPLPageRepresentationPtr> pageList = paged.pages->pageRepresentations();
        // A frame together with the page it was put on. The page is remembered as an object, since
        // its number and its spread change when a page is inserted before it.
        struct Placed
        {
            KPLPageRepresentationPtr page;
            KPLShapeRepresentationPtr frame;
            platform::Point offset; // of the frame's centre from the page's origin
        };
        // Measures the centre of a frame from the origin of its page, both in the coordinates of
        // the spread. The difference stays the same as long as the frame moves along with its
        // page, wherever the page goes.
        const auto offsetOf = [](const Placed &p) {
            const platform::Point centre = p.frame->transformedBounds().center();
            const platform::Point origin = p.page->transformPoint({0, 0});
            return platform::Point{centre.x - origin.x, centre.y - origin.y};
        };
        QList<Placed> placed;
        for (const KPLPageRepresentationPtr &page : pageList) {
            const platform::Rect rect = page->transformedBounds();
            const KPLPageContainerPtr spread = KPLPageContainer::pageContainerOfObject(*page);
            const KPLPageContainerLayerPtr layer =
                spread->containerLayerRepresentationsOfDocumentLayers()
                    .first()
                    ->pageContainerLayer();
            // 100 wide, centred 20 inside the page's left or right edge.
            for (const double x : {rect.minX() + 20, rect.maxX() - 20}) {
                auto frame = platform::create<KPLShapeRepresentation>();
                // The bounds are centred on 0, 0 and reach 50 to either side. With the centre 20
                // inside the page's edge, the frame sticks out 30 beyond it, onto the neighbouring
                // page or the pasteboard.
                frame->initWithBounds({-50, -30, 100, 60}, nullptr, paged.model);
                frame->translateTo({x, rect.midY()}, KPLTransformMode::Carry);
                layer->addSubRepresentation(frame);
                placed.append({page, frame, {}});
                // Filled in once the frame stands on its layer, by the same function that measures
                // it again after the command.
                placed.last().offset = offsetOf(placed.last());
            }
        }
        paged.document->undoManager()->removeAllActions();
        const QByteArray start = paged.archive();
        // One page at the front shifts all others by one place. With the left page first, [0 1] [2
        // 3] [4 5] becomes [new 0] [1 2] [3 4] [5], so pages change their side and some their
        // spread.
        ASSERT_TRUE(paged.newPage(0, true)) << qPrintable(layoutName(layout));
        EXPECT_TRUE(masterFramesOfPages(*paged.pages, paged.model).faults.isEmpty())
            << qPrintable(layoutName(layout));
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const Placed &p = placed.at(i);
            const platform::Point offset = offsetOf(p);
            // The frames are moved by a computed distance, which may round in the last digits. The
            // tolerance applies to this comparison only; the undo below must restore the exact
            // bytes.
            EXPECT_NEAR(offset.x, p.offset.x, 1e-6)
                << qPrintable(layoutName(layout)) << ", frame " << i;
            EXPECT_NEAR(offset.y, p.offset.y, 1e-6)
                << qPrintable(layoutName(layout)) << ", frame " << i;
            // The right offset alone is not enough: a frame could have it and still lie on a layer
            // of the spread that its page has left.
            EXPECT_EQ(KPLPageContainer::pageContainerOfObject(*p.frame),
                      KPLPageContainer::pageContainerOfObject(*p.page))
                << qPrintable(layoutName(layout)) << ", frame " << i;
        }
        paged.undo();
        EXPECT_TRUE(paged.archive() == start) << qPrintable(layoutName(layout));
    }
}

TEST(FacingPages, DeletedPagesTakeTheirFramesOutOfTheirChainsAndUndoPutsThemBack)
{
    // Texts A on page 0, B beside spread [2 3] on its pasteboard, C on page
    // 3, in one chain A, B, C. Deleting the whole spread [2 3] takes B and
    // C away: the chain keeps A alone.
    LaidOutDocument paged(4, {true, false});
    ASSERT_EQ(paged.pages->countPageContainerRepresentations(), 2);
    // The list is taken before anything is deleted, so all.at(2) and all.at(3) name the same pages
    // throughout.
    const QList<KPLPageRepresentationPtr> all = paged.pages->pageRepresentations();
    // Makes a named frame with its own name as plain text content, so that a chain can be read as
    // a list of names. The frame is not on a layer yet.
    const auto text = [&](const QString &name, const platform::Point &at) {
        auto frame = CommandFixture::square(at.x, at.y, 40);
        frame->setName(name);
        frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            KPLContent::contentOfContentType(coretests::testStringType(), name,
                                             platform::TypePlainText, {}),
            frame.get()));
        return frame;
    };
    const platform::Rect first = all.at(0)->transformedBounds();
    const platform::Rect last = all.at(3)->transformedBounds();
    const auto a = text(QStringLiteral("A"), {first.midX(), first.midY()});
    // 100 to the right of page 3's right edge, so its centre stands on no page while the frame
    // still belongs to the second spread.
    const auto b = text(QStringLiteral("B"), {last.maxX() + 100, last.midY()});
    const auto c = text(QStringLiteral("C"), {last.midX(), last.midY()});
    paged.layerOf(0)->addSubRepresentation(a);
    paged.layerOf(1)->addSubRepresentation(b);
    paged.layerOf(1)->addSubRepresentation(c);
    // The two links are made one after the other: A to B, then B to C. All three then share one
    // content pipe.
    a->contentRepresentation()->pipeTo(b->contentRepresentation(), nullptr, nullptr, nullptr,
                                       nullptr);
    b->contentRepresentation()->pipeTo(c->contentRepresentation(), nullptr, nullptr, nullptr,
                                       nullptr);
    // The frames and links were made without commands. With the stack emptied here, the deletion
    // is the one step that can be undone.
    paged.document->undoManager()->removeAllActions();
    // Reads the names along the pipe that a frame belongs to. Each member has to lead back to its
    // frame, so a text in the chain without a frame would be noticed too.
    const auto chain = [](const KPLShapeRepresentationPtr &frame) {
        QStringList names;
        for (const auto &member :
             frame->contentRepresentation()->contentPipe()->pipedContentRepresentations())
            names << member->shapeRepresentation()->name();
        return names;
    };
    ASSERT_EQ(chain(a),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    const QByteArray start = paged.archive();

    // Both pages go in a single command, so the spread is left without a page and B, which stands
    // on neither page, has to go with it.
    ASSERT_TRUE(paged.process<VRNDeletePageCmd>([&](VRNDeletePageCmd &cmd, platform::Error *e) {
        return cmd.prepareWithPageLayoutManager(paged.pages, {all.at(2), all.at(3)}, e);
    }));
    EXPECT_EQ(chain(a), QStringList({QStringLiteral("A")}));
    // The removed frames must let go of the pipe as well. The names read from A would not show it
    // if B or C still pointed to the pipe they no longer belong to.
    EXPECT_TRUE(b->contentRepresentation()->contentPipe() !=
                a->contentRepresentation()->contentPipe());
    EXPECT_TRUE(c->contentRepresentation()->contentPipe() !=
                a->contentRepresentation()->contentPipe());
    const QByteArray end = paged.archive();

    paged.undo();
    EXPECT_EQ(chain(a),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_TRUE(paged.archive() == start);
    paged.redo();
    EXPECT_EQ(chain(a), QStringList({QStringLiteral("A")}));
    EXPECT_TRUE(paged.archive() == end);
}

TEST(FacingPages, PageLayoutAndMasterSpreadCommandsUndoToTheStartingArchive)
{
    // On six pages with a guide and a frame on every layout and master
    // spread, two master spreads and their master frames.
    struct Case
    {
        const char *name;
        std::function<bool(LaidOutDocument &)> steps;
    };
    // Master spreads are kept in a page layout manager like the layout pages, so their spreads can
    // be read by the same calls. It is asked from the model each time it is needed.
    const auto masters = [](LaidOutDocument &paged) {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(paged.model->masterPageManager());
    };
    const auto setLayout = [](LaidOutDocument &paged, bool facing, bool rightFirst) {
        return paged.process<VRNSetPageLayoutCmd>([&](VRNSetPageLayoutCmd &c, platform::Error *e) {
            return c.prepareWithDocumentModel(paged.model, facing, rightFirst, e);
        });
    };
    // Turns page indexes into pages at the time of the call, then gives them all the same master
    // in one command. A null master takes the master off the pages.
    const auto setMaster = [](LaidOutDocument &paged, QList<qint64> pageIndexes,
                              const KPLPageContainerPtr &master) {
        QList<KPLPageRepresentationPtr> chosen;
        for (const qint64 i : pageIndexes)
            chosen.append(paged.pages->pageRepresentations().at(i));
        return paged.process<VRNSetMasterPageContainerCmd>(
            [&](VRNSetMasterPageContainerCmd &c, platform::Error *e) {
                return c.prepareWithPageLayoutManager(paged.pages, chosen, master, e);
            });
    };
    // Looks the master up when the step runs, so the index counts what the steps before it have
    // left. After a new master spread at 0, index 0 is the new one.
    const auto masterAt = [masters](LaidOutDocument &paged, qint64 i) {
        return masters(paged)->pageContainerRepresentationAtIndex(i)->pageContainer();
    };
    const auto deleteMaster = [masters](LaidOutDocument &paged, qint64 i) {
        return paged.process<VRNDeleteMasterSpreadCmd>(
            [&](VRNDeleteMasterSpreadCmd &c, platform::Error *e) {
                return c.prepareWithDocumentModel(
                    paged.model, {masters(paged)->pageContainerRepresentationAtIndex(i)}, e);
            });
    };
    const auto newMaster = [](LaidOutDocument &paged, quint64 pages, qint64 at) {
        return paged.process<VRNNewMasterSpreadCmd>(
            [&](VRNNewMasterSpreadCmd &c, platform::Error *e) {
                return c.prepareWithDocumentModel(paged.model, pages,
                                                  KPLPageFormat::defaultFormat(), at, e);
            });
    };
    // The entries capture the helper functions by reference, which holds because both live until
    // the end of this test. Several steps in one entry are separate commands and so separate undo
    // steps.
    const Case cases[] = {
        {"single pages", [&](LaidOutDocument &paged) { return setLayout(paged, false, false); }},
        {"right page first", [&](LaidOutDocument &paged) { return setLayout(paged, true, true); }},
        {"single, then facing right first",
         [&](LaidOutDocument &paged) {
             return setLayout(paged, false, true) && setLayout(paged, true, true);
         }},
        {"the second master on pages 1 and 4",
         [&](LaidOutDocument &paged) {
             return setMaster(paged, {1, 4}, masterAt(paged, 1));
         }},
        {"no master on page 2, then the second on every page",
         [&](LaidOutDocument &paged) {
             return setMaster(paged, {2}, nullptr) &&
                    setMaster(paged, {0, 1, 2, 3, 4, 5}, masterAt(paged, 1));
         }},
        {"a new master spread at the front, on page 0",
         [&](LaidOutDocument &paged) {
             return newMaster(paged, 2, 0) && setMaster(paged, {0}, masterAt(paged, 0));
         }},
        {"the first master spread deleted, then single pages",
         [&](LaidOutDocument &paged) {
             return deleteMaster(paged, 0) && setLayout(paged, false, false);
         }},
        {"a master spread made, used, re-paired and deleted",
         [&](LaidOutDocument &paged) {
             // Two master spreads exist before the steps, at 0 and 1, so the new one goes in at 2
             // and is used and deleted under that index. When it is deleted, pages 3 and 5 still
             // show it, and they must be left without faulty master frames.
             return newMaster(paged, 1, 2) && setMaster(paged, {3, 5}, masterAt(paged, 2)) &&
                    setLayout(paged, true, true) && deleteMaster(paged, 2) && paged.movePage(0, 6);
         }},
    };
    for (const Case &c : cases) {
        const QString place = QLatin1String(c.name);
        LaidOutDocument paged(6, {true, false});
        // Adds the second master spread behind the first. The cases that use index 1 rely on it.
        ASSERT_TRUE(newMaster(paged, 2, 1)) << qPrintable(place);
        // Layout spreads and master spreads get the same content, because the commands here can
        // change or remove either kind and the undo has to bring the items back on both.
        for (const auto &sequence : {paged.pages, masters(paged)})
            for (const auto &spread : sequence->pageContainerRepresentations()) {
                const auto container = spread->pageContainer();
                container->addHelplineShapeRepresentation(
                    KPLHelplineShapeRepresentation::helplineShapeWithShape(
                        KPLVectorShape::shapeWithBezierPath(
                            platform::BezierPath::withRect({0, 0, 100, 0})),
                        KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, paged.model));
                // The frame goes to the middle of the spread's first page, so its centre surely
                // stands on a page.
                const platform::Rect bounds =
                    container->pageRepresentations().first()->transformedBounds();
                container->containerLayerRepresentationsOfDocumentLayers()
                    .first()
                    ->pageContainerLayer()
                    ->addSubRepresentation(
                        CommandFixture::square(bounds.midX(), bounds.midY(), 30));
            }
        paged.document->undoManager()->removeAllActions();
        const QByteArray start = paged.archive();
        const QList<KPLPageContainerRepresentationPtr> spreads =
            paged.pages->pageContainerRepresentations();
        // Kept besides the layout spreads, since deleting a master spread and undoing it must give
        // back the very object to the master sequence.
        const QList<KPLPageContainerRepresentationPtr> masterSpreads =
            masters(paged)->pageContainerRepresentations();
        // Every page shows, on every layer, the layer of its own master, also
        // where the two pages of a spread have different masters.
        const auto showOwnMasters = [&](const char *when) {
            const QStringList faults = masterFramesOfPages(*paged.pages, paged.model).faults;
            EXPECT_TRUE(faults.isEmpty())
                << qPrintable(place) << ", " << when << ": " << qPrintable(faults.join("; "));
        };
        ASSERT_TRUE(c.steps(paged)) << qPrintable(place);
        // None of the cases adds or removes a layout page, so there are six to number each time.
        EXPECT_EQ(paged.numbers(), numbersInOrder(6)) << qPrintable(place);
        showOwnMasters("done");
        const QByteArray end = paged.archive();
        int steps = 0;
        // The number of commands differs from case to case, from one to five. Counting the undos
        // gives the number of redos that lead back to the end state.
        for (; paged.document->undoManager()->canUndo(); ++steps)
            EXPECT_NO_THROW(paged.undo()) << qPrintable(place);
        EXPECT_EQ(paged.pages->pageContainerRepresentations(), spreads) << qPrintable(place);
        EXPECT_EQ(masters(paged)->pageContainerRepresentations(), masterSpreads)
            << qPrintable(place);
        EXPECT_TRUE(paged.archive() == start) << qPrintable(place);
        showOwnMasters("undone");
        for (int i = 0; i < steps; ++i)
            EXPECT_NO_THROW(paged.redo()) << qPrintable(place);
        EXPECT_TRUE(paged.archive() == end) << qPrintable(place);
        showOwnMasters("redone");
    }
}

TEST(FacingPages, RepairingKeepsThePasteboardFramesOfARemovedSpread)
{
    // Single pages [0] [1] [2] [3], a text on page 0 piped to one on the
    // pasteboard beside page 1. Facing pages, left first, re-pair them into
    // [0 1] [2 3]: spread [1] gives its page to [0] and goes, and the
    // pasteboard text goes along with the page instead of out of the
    // document.
    LaidOutDocument paged(4, {false, false});
    const QList<KPLPageRepresentationPtr> all = paged.pages->pageRepresentations();
    // A named frame with its own name as text; the frame has to be put on a layer by the caller.
    const auto text = [&](const QString &name, const platform::Point &at) {
        auto frame = CommandFixture::square(at.x, at.y, 40);
        frame->setName(name);
        frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            KPLContent::contentOfContentType(coretests::testStringType(), name,
                                             platform::TypePlainText, {}),
            frame.get()));
        return frame;
    };
    const platform::Rect first = all.at(0)->transformedBounds();
    const platform::Rect second = all.at(1)->transformedBounds();
    const auto a = text(QStringLiteral("A"), {first.midX(), first.midY()});
    // 100 beyond the right edge of page 1, so the frame belongs to spread [1] without standing on
    // its page.
    const auto b = text(QStringLiteral("B"), {second.maxX() + 100, second.midY()});
    paged.layerOf(0)->addSubRepresentation(a);
    paged.layerOf(1)->addSubRepresentation(b);
    a->contentRepresentation()->pipeTo(b->contentRepresentation(), nullptr, nullptr, nullptr,
                                       nullptr);
    paged.document->undoManager()->removeAllActions();
    const QByteArray start = paged.archive();
    // Measured from the centre of page 1 before the command. The page may get another place on its
    // new spread, so the frame's own coordinates would be no use for the comparison.
    const platform::Point offset{b->transformedBounds().midX() - second.midX(),
                                 b->transformedBounds().midY() - second.midY()};

    ASSERT_TRUE(paged.process<VRNSetPageLayoutCmd>([&](VRNSetPageLayoutCmd &c, platform::Error *e) {
        return c.prepareWithDocumentModel(paged.model, true, false, e);
    }));
    ASSERT_EQ(paged.pages->countPageContainerRepresentations(), 2);
    // Spread 0 now holds pages 0 and 1, so the frame has changed its layer together with page 1.
    EXPECT_TRUE(paged.layerOf(0)->subRepresentations().contains(b));
    // It keeps its place beside its page.
    const platform::Rect moved = all.at(1)->transformedBounds();
    EXPECT_DOUBLE_EQ(b->transformedBounds().midX() - moved.midX(), offset.x);
    EXPECT_DOUBLE_EQ(b->transformedBounds().midY() - moved.midY(), offset.y);
    // Moving a frame to another layer must not cut it out of its text chain.
    EXPECT_EQ(a->contentRepresentation()->nextInPipe(), b->contentRepresentation());
    const QByteArray end = paged.archive();
    paged.undo();
    // The removed spread is back at index 1, and the frame has returned to it from spread 0.
    EXPECT_TRUE(paged.layerOf(1)->subRepresentations().contains(b));
    EXPECT_TRUE(paged.archive() == start);
    paged.redo();
    EXPECT_TRUE(paged.archive() == end);
}

TEST(FacingPages, RepairingKeepsTheMasterFramesOfTheSpreadsThatStay)
{
    // Re-pairing hands pages from spread to spread. A spread that stays
    // keeps its master frames, the very objects, as many as it still has
    // pages: each shows the page that came to its place, and none is made
    // anew while one of the spread's own could show the page. Undo brings
    // back the frames the pages had.
    struct Case
    {
        const char *name;
        std::function<bool(LaidOutDocument &)> step;
    };
    // The three steps shift the pages in different ways: a page at the front moves all of them one
    // place back, a page at the end moves none, and the last page brought to the front moves the
    // other seven.
    const Case cases[] = {
        {"a page at the front", [](LaidOutDocument &paged) { return paged.newPage(0, true); }},
        {"a page at the end", [](LaidOutDocument &paged) { return paged.newPage(8, true); }},
        {"the last page to the front", [](LaidOutDocument &paged) { return paged.movePage(7, 0); }},
    };
    for (const PageLayout &layout : pageLayouts)
        for (const Case &c : cases) {
            const QString place = layoutName(layout) + QStringLiteral(": ") + QLatin1String(c.name);
            LaidOutDocument paged(8, layout);
            const QByteArray start = paged.archive();
            const MasterFramesOfPages before = masterFramesOfPages(*paged.pages, paged.model);
            // Makes sure a fresh document is in order before the step, so that faults found
            // afterwards come from the command.
            ASSERT_TRUE(before.faults.isEmpty()) << qPrintable(before.faults.join(u'\n'));
            ASSERT_TRUE(c.step(paged)) << qPrintable(place);
            const MasterFramesOfPages after = masterFramesOfPages(*paged.pages, paged.model);
            EXPECT_TRUE(after.faults.isEmpty())
                << qPrintable(place + u'\n' + after.faults.join(u'\n'));
            int kept = 0;
            // Goes through the layers as they were, each under its spread and index. A spread that
            // is gone afterwards has no entry and is passed over, as the rule only speaks of
            // spreads that stay.
            for (const auto &[key, frames] : before.bySpread) {
                const auto now = after.bySpread.find(key);
                if (now == after.bySpread.end())
                    continue;
                ++kept;
                // Counts how many of the present frames are among the earlier ones, by pointer,
                // whichever pages they show now.
                const auto still = std::count_if(now->second.cbegin(), now->second.cend(),
                                                 [&frames](const KPLRepresentationPtr &frame) {
                                                     return frames.contains(frame);
                                                 });
                // The smaller of the two counts is all that can be kept. A spread that goes from
                // two frames to one must keep one of its two; one that goes from one to two keeps
                // its own and gets one new frame.
                EXPECT_EQ(still, std::min(frames.size(), now->second.size()))
                    << qPrintable(place) << ": layer " << key.second;
            }
            // Without a single spread that stayed, the loop would have compared nothing and the
            // test would pass for no reason.
            EXPECT_GT(kept, 0) << qPrintable(place);
            paged.undo();
            const MasterFramesOfPages undone = masterFramesOfPages(*paged.pages, paged.model);
            // Compares the pages and the frame objects together: every page must show the same
            // frame as before on each layer, not just a frame that fits it.
            EXPECT_TRUE(undone.frames == before.frames) << qPrintable(place);
            EXPECT_TRUE(paged.archive() == start) << qPrintable(place);
        }
}

// Whatever a page command and its undo and redo leave on the spreads
// belongs to the document: a page that did not would send its changes
// nowhere the document's windows hear them.
TEST(FacingPages, WhatPageCommandsBringBackBelongsToTheDocument)
{
    const std::pair<const char *, std::function<bool(LaidOutDocument &)>> commands[] = {
        {"first page deleted",
         [](LaidOutDocument &paged) {
             return paged.process<VRNDeletePageCmd>([&](VRNDeletePageCmd &cmd, platform::Error *e) {
                 return cmd.prepareWithPageLayoutManager(
                     paged.pages, {paged.pages->pageRepresentations().first()}, e);
             });
         }},
        {"last page to the front",
         [](LaidOutDocument &paged) {
             return paged.movePage(paged.pages->countOfPageRepresentations() - 1, 0);
         }},
        {"new page at the front", [](LaidOutDocument &paged) { return paged.newPage(0, true); }},
        {"new page inside a spread",
         [](LaidOutDocument &paged) { return paged.newPage(2, false); }},
    };
    for (const PageLayout &layout : pageLayouts) {
        for (const auto &[name, command] : commands) {
            // Adds the layout and the command to every failure message in this scope, which the
            // checks below need, as they print no place of their own.
            SCOPED_TRACE(layoutName(layout).toStdString() + ", " + name);
            LaidOutDocument paged(6, layout);
            // Walks everything below each spread and collects the type names of the model objects
            // that do not lead back to this document. An empty list means that all of them do, and
            // a failure prints the types in question.
            const auto strays = [&] {
                QStringList found;
                for (const auto &spread : paged.pages->pageContainerRepresentations()) {
                    spread->pageContainer()->enumerateObjectsInSubtree(
                        [&](const platform::ObjectPtr &value, bool &, bool &) {
                            const auto *object = platform::cachedCast<KPLObject>(value.get());
                            // Only objects of the model class layer are looked at; values that are
                            // not a KPLObject, and objects of other class layers, are passed over.
                            if (object && object->classLayer() == KPLObjectModelClassLayer &&
                                object->baseDocumentOfModel() != paged.document)
                                found << QString::fromUtf8(typeid(*object).name());
                        });
                }
                return found;
            };
            // Checked before the command too, so that a stray found later must have come from the
            // command, its undo or its redo.
            ASSERT_EQ(strays(), QStringList());
            ASSERT_TRUE(command(paged));
            EXPECT_EQ(strays(), QStringList());
            paged.undo();
            EXPECT_EQ(strays(), QStringList());
            paged.redo();
            EXPECT_EQ(strays(), QStringList());
            // The second undo starts from what the redo built rather than from the first run of
            // the command, so it is checked separately.
            paged.undo();
            EXPECT_EQ(strays(), QStringList());
        }
    }
}
// Prints who owns the first page at the start, after it is deleted and after the undo, next to the
// objects of each spread. The one thing it checks is that the deletion succeeds; the rest is read
// in the log.
TEST(FacingPages, DebugOwners)
{
    LaidOutDocument paged(6, {true, false});
    // The list from before the deletion still names the page once it is off its spread, so its
    // owners can be asked for in all three states.
    const auto all = paged.pages->pageRepresentations();
    const auto show = [&](const char *when) {
        QStringList spreads;
        for (const auto &s : paged.pages->pageContainerRepresentations()) {
            QStringList layers;
            // Each object is shown by its type and the last five decimal digits of its address,
            // short enough to read and to match with the owners printed on the same log line.
            for (const auto &o : s->pageContainer()->objects())
                layers << QStringLiteral("%1:%2")
                              .arg(QString::fromUtf8(typeid(*o).name()))
                              .arg(quintptr(o.get()) % 100000);
            spreads << QStringLiteral("[%1]").arg(layers.join(QStringLiteral(" ")));
        }
        QStringList names;
        // A plus marks an owner that belongs to the document and a minus one that does not,
        // followed by the number of its own owners.
        for (const auto &o : all.first()->owners())
            names << QStringLiteral("%1%2 owners:%3")
                         .arg(quintptr(o.get()) % 100000)
                         .arg(o->belongsToDocument() ? "+" : "-")
                         .arg(o->owners().size());
        qWarning() << when << names << spreads;
    };
    show("start");
    ASSERT_TRUE(paged.process<VRNDeletePageCmd>([&](VRNDeletePageCmd &cmd, platform::Error *e) {
        return cmd.prepareWithPageLayoutManager(paged.pages, {all.first()}, e);
    }));
    show("deleted");
    paged.undo();
    show("undone");
}
