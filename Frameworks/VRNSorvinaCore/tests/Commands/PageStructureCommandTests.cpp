/*
 * Runs the commands that change a document's page structure, from new pages, formats and masters
 * to the layout, bleeds, master spreads and guides. Each test builds a PagedDocument and sends its
 * commands through process, which puts the preparing and the doing of one command into one undo
 * group. The tests then compare the model's objects, values or archive with what was recorded
 * before, after an undo and often a redo. Several also give a command input it must refuse and
 * read the name of the offending argument from the error.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/Document/VRNSetBleedOffsetsCmd.h"
#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNRemoveHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageLayoutCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"

#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "VRNSorvinaCore.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// A document of a page count, with its model's archive for comparisons.
struct PagedDocument
{
    // Each initializer reads a member set before it, and members are set in the order they are
    // declared, so fixture, document and model must stay declared ahead of the two managers. A
    // manager of another type would leave a null pointer after the cast.
    explicit PagedDocument(quint64 pageCount)
        : document(fixture.scope.makeDocument(coretests::defaultDocumentSettings(pageCount))),
          model(document->model()),
          layout(std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())),
          masters(std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager()))
    {
    }
    // The body of a destructor runs before the members go, so the undo actions are dropped while
    // the document and its model still exist.
    ~PagedDocument() { document->undoManager()->removeAllActions(); }

    // Prepares and runs one command. A prepare that returns false keeps the command from being
    // processed at all, and the result is then false. T cannot be deduced from a lambda, so
    // callers name the command type.
    template <typename T>
    bool process(const std::function<bool(T &, platform::Error *)> &prepare,
                 platform::Error *error = nullptr)
    {
        document->undoManager()->beginUndoGrouping();
        auto command = VRNAppKit::createCommand<T>();
        const bool done = prepare(*command, error) && VRNAppKit::processCommand(command, error);
        // Reached on failure too, since done only holds the result; a return before this line
        // would leave the group open for the next command.
        document->undoManager()->endUndoGrouping();
        return done;
    }
    QByteArray archive() const
    {
        return VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    }
    bool canUndo() const { return document->undoManager()->canUndo(); }
    void undo() const { document->undoManager()->undo(); }
    void redo() const { document->undoManager()->redo(); }

    // Declared first and so destroyed last: the document below is made in this fixture's scope.
    CommandFixture fixture;
    VRNDocumentPtr document;
    std::shared_ptr<KPLDoc> model;
    KPLPageLayoutManagerPtr layout;
    KPLPageLayoutManagerPtr masters;
};

// A horizontal user guide, drawn as a rectangle 100 wide and 0 high and then moved by y. Different
// values of y keep two guides apart in an archive.
KPLHelplineShapeRepresentationPtr userGuide(const KPLObjectPtr &model, double y)
{
    auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 100, 0})),
        KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, model);
    guide->translateRelativeBy({0, y}, KPLTransformMode::Carry);
    return guide;
}

} // namespace

// Two pages go in at index 1 of three, so A B C becomes A X Y B C: the old page 0 stays put and
// the old page 1 is found at index 3.
TEST(PageStructureCommands, NewPagesComeBackAsTheSameObjectsAndUndoRestoresTheModel)
{
    PagedDocument paged(3);
    const QByteArray before = paged.archive();
    const QList<KPLPageRepresentationPtr> old = paged.layout->pageRepresentations();
    ASSERT_TRUE(paged.process<VRNNewPageCmd>([&](VRNNewPageCmd &c, auto *e) {
        return c.prepareWithPageLayoutManager(paged.layout, 2, 1, KPLPageFormat::defaultFormat(),
                                              nullptr, e);
    }));
    const QList<KPLPageRepresentationPtr> after = paged.layout->pageRepresentations();
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(after.at(0), old.at(0));
    EXPECT_EQ(after.at(3), old.at(1));
    // Held as pointers, so the check after the redo fails if the command builds equal but new
    // pages instead of bringing these two back.
    const QList<KPLPageRepresentationPtr> inserted{after.at(1), after.at(2)};

    paged.undo();
    EXPECT_EQ(paged.layout->pageRepresentations(), old);
    EXPECT_TRUE(paged.archive() == before);
    paged.redo();
    EXPECT_EQ(paged.layout->pageRepresentations().mid(1, 2), inserted);

    // The redo has left five pages, so index 9 lies past the end. The command must refuse it and
    // name the index, not the count, as the bad argument.
    platform::Error error;
    EXPECT_FALSE(paged.process<VRNNewPageCmd>(
        [&](VRNNewPageCmd &c, auto *e) {
            return c.prepareWithPageLayoutManager(paged.layout, 1, 9,
                                                  KPLPageFormat::defaultFormat(), nullptr, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("pageIndex"));
}

// Changes the format of some pages and the master of all of them, then undoes both. What each page
// had is recorded page by page, because an undo that gave every page the same value back would be
// wrong for pages that differ.
TEST(PageStructureCommands, PageFormatsAndMastersGoBackPageByPage)
{
    PagedDocument paged(3);
    const QList<KPLPageRepresentationPtr> pages = paged.layout->pageRepresentations();
    QList<std::shared_ptr<KPLPageFormat>> formats;
    QList<KPLPageContainerPtr> masterSpreads;
    for (const KPLPageRepresentationPtr &page : pages) {
        formats.append(page->pageFormat());
        masterSpreads.append(page->masterPageContainer());
    }
    const auto wide = KPLPageFormat::pageFormatWithSize({800, 300});
    ASSERT_TRUE(paged.process<VRNSetPageFormatCmd>([&](VRNSetPageFormatCmd &c, auto *e) {
        // Page 1 is left out between two pages that change, which shows that the command keeps to
        // the pages it is given.
        return c.prepareWithPageLayoutManager(paged.layout, {pages.at(0), pages.at(2)}, wide, e);
    }));
    EXPECT_EQ(pages.at(0)->pageFormat(), wide);
    EXPECT_EQ(pages.at(1)->pageFormat(), formats.at(1));
    ASSERT_TRUE(
        paged.process<VRNSetMasterPageContainerCmd>([&](VRNSetMasterPageContainerCmd &c, auto *e) {
            // A null container takes the master away from each page given.
            return c.prepareWithPageLayoutManager(paged.layout, pages, nullptr, e);
        }));
    for (const KPLPageRepresentationPtr &page : pages)
        EXPECT_FALSE(page->masterPageContainer());

    // A master is a master spread, and master pages get none: a master of
    // a master would not open again.
    const auto master = paged.masters->pageContainerRepresentations().first()->pageContainer();
    const auto layoutSpread = paged.layout->pageContainerRepresentations().first()->pageContainer();
    // The first pair offers master pages a real master, the second offers layout pages a spread
    // that is no master. Both are refused under the same argument name.
    for (const auto &refused :
         {std::pair{paged.masters, master}, std::pair{paged.layout, layoutSpread}}) {
        const KPLPageLayoutManagerPtr manager = refused.first;
        const KPLPageContainerPtr spread = refused.second;
        platform::Error error;
        EXPECT_FALSE(paged.process<VRNSetMasterPageContainerCmd>(
            [&](VRNSetMasterPageContainerCmd &c, auto *e) {
                return c.prepareWithPageLayoutManager(manager, manager->pageRepresentations(),
                                                      spread, e);
            },
            &error));
        EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey),
                  QStringLiteral("masterPageContainer"));
    }

    // The first undo brings the masters back, the second the formats. That works only if the two
    // refused commands have left no undo step of their own on top.
    paged.undo();
    paged.undo();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages.at(i)->pageFormat(), formats.at(i));
        EXPECT_EQ(pages.at(i)->masterPageContainer(), masterSpreads.at(i));
    }
}

TEST(PageStructureCommands, PageFormatsOfTheSameOrAnotherSizeUndoAndRedoExactly)
{
    // A format of the page's own size leaves spreads, guides and masters
    // as they stand; another size re-lays the spread. Both go back and come
    // again to the very same model.
    PagedDocument paged(4);
    const QList<KPLPageRepresentationPtr> pages = paged.layout->pageRepresentations();
    const QByteArray start = paged.archive();
    // A new format object with the size page 1 has now, so the page's format changes while its
    // size does not.
    const auto sameSize = KPLPageFormat::pageFormatWithSize(pages.at(1)->pageBounds().size);
    const auto tall = KPLPageFormat::pageFormatWithSize({300, 900});
    // Where every page, its margin and column guides and its spread stand.
    const auto geometry = [&] {
        QList<platform::Rect> rects;
        for (const KPLPageRepresentationPtr &page : pages) {
            rects.append(page->transformedBounds());
            rects.append(page->borderShape()->transformedBounds());
            // The number of columns may vary from page to page. Lists of different lengths are
            // unequal, so a lost or added column shows up as well.
            for (const auto &column : page->columnShapes())
                rects.append(column->transformedBounds());
            rects.append(KPLPageContainer::pageContainerOfObject(*page)->bounds());
        }
        return rects;
    };
    // Each round ends with a redo, so the second starts from the pages as the first has left them,
    // and both steps are still there to be undone after the loop.
    for (const auto &format : {sameSize, tall}) {
        const QByteArray before = paged.archive();
        const QList<platform::Rect> placed = geometry();
        ASSERT_TRUE(paged.process<VRNSetPageFormatCmd>([&](VRNSetPageFormatCmd &c, auto *e) {
            return c.prepareWithPageLayoutManager(paged.layout, {pages.at(1), pages.at(2)}, format,
                                                  e);
        }));
        EXPECT_EQ(pages.at(1)->pageFormat(), format);
        EXPECT_EQ(pages.at(2)->pageFormat(), format);
        const QByteArray after = paged.archive();
        // One check for both rounds: with sameSize the geometry must be equal to what it was, with
        // tall it must differ. A format that was stored without laying out the pages again would
        // fail the second round.
        EXPECT_EQ(geometry() == placed, format == sameSize);
        paged.undo();
        EXPECT_EQ(paged.archive(), before);
        paged.redo();
        EXPECT_EQ(paged.archive(), after);
    }
    // Takes back the tall format and then the one of the same size, down to the archive made
    // before the loop.
    paged.undo();
    paged.undo();
    EXPECT_EQ(paged.archive(), start);
}

// Asks first for the layout the document already has, then for another one, and follows the change
// into the layout pages, the master pages and the model's attribute.
TEST(PageStructureCommands, PageLayoutChangesBothSequencesAndAnUnchangedLayoutIsRefused)
{
    PagedDocument paged(5);
    const bool doublePages = paged.layout->doublePages();
    const bool rightFirst = paged.layout->rightFirstPage();
    const QByteArray before = paged.archive();
    platform::Error error;
    EXPECT_FALSE(paged.process<VRNSetPageLayoutCmd>(
        [&](VRNSetPageLayoutCmd &c, auto *e) {
            return c.prepareWithDocumentModel(paged.model, doublePages, rightFirst, e);
        },
        &error));
    EXPECT_EQ(error.domain(), VRNSorvinaCoreErrorDomain);
    // The document is new, so there is nothing to undo unless the refused command has left a step.
    // The empty group that process opened and closed must not count as one.
    EXPECT_FALSE(paged.canUndo());
    EXPECT_TRUE(paged.archive() == before);

    // Turning the current value round lets the test work from either setting. If the document
    // starts with single pages, five pages end up on 3 spreads; if it starts with double pages, on
    // 5.
    ASSERT_TRUE(paged.process<VRNSetPageLayoutCmd>([&](VRNSetPageLayoutCmd &c, auto *e) {
        return c.prepareWithDocumentModel(paged.model, !doublePages, true, e);
    }));
    EXPECT_EQ(paged.layout->doublePages(), !doublePages);
    // The right first page is for the layout only. The master pages follow the change to or from
    // double pages but keep starting without it.
    EXPECT_TRUE(paged.layout->rightFirstPage());
    EXPECT_EQ(paged.masters->doublePages(), !doublePages);
    EXPECT_FALSE(paged.masters->rightFirstPage());
    EXPECT_EQ(paged.model->attribute(KPLDoublePageAttributeName).toBool(), !doublePages);
    // Five pages, right page first: 1, 2, 2 under double pages.
    EXPECT_EQ(paged.layout->countPageContainerRepresentations(), doublePages ? 5 : 3);
    paged.undo();
    EXPECT_EQ(paged.layout->doublePages(), doublePages);
    EXPECT_EQ(paged.layout->rightFirstPage(), rightFirst);
    EXPECT_EQ(paged.layout->countOfPageRepresentations(), 5);
}

// Four different offsets are given in the order left, right, top, bottom, so two that were swapped
// on the way would be noticed.
TEST(PageStructureCommands, BleedOffsetsAreKeptInSinglePrecisionAndUndone)
{
    PagedDocument paged(1);
    const VRNPrintMarksInfo before = paged.model->printMarks();
    ASSERT_TRUE(paged.process<VRNSetBleedOffsetsCmd>([&](VRNSetBleedOffsetsCmd &c, auto *e) {
        return c.prepareWithDocumentModel(paged.model, 1.1, 2.2, 3.3, 4.4, e);
    }));
    const VRNPrintMarksInfo set = paged.model->printMarks();
    // The value goes through a float: 1.1 comes back as about 1.10000002, which is not the double
    // 1.1. The expected value therefore takes the same way through 1.1f.
    EXPECT_EQ(set.leftBleed(), double(1.1f));
    EXPECT_EQ(set.rightBleed(), double(2.2f));
    EXPECT_EQ(set.topBleed(), double(3.3f));
    EXPECT_EQ(set.bottomBleed(), double(4.4f));
    paged.undo();
    EXPECT_EQ(paged.model->printMarks(), before);

    platform::Error error;
    EXPECT_FALSE(paged.process<VRNSetBleedOffsetsCmd>(
        [&](VRNSetBleedOffsetsCmd &c, auto *e) {
            // The NaN stands in second place, and the error has to name the right offset and no
            // other.
            return c.prepareWithDocumentModel(paged.model, 0, std::nan(""), 0, 0, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("rightOffset"));
}

// Adds a master spread at each end, deletes both in one command and undoes that, then tries to
// delete all of them.
TEST(PageStructureCommands, MasterSpreadsComeBackAtTheirIndexesAndTheLastIsKept)
{
    PagedDocument paged(1);
    ASSERT_TRUE(paged.masters);
    ASSERT_TRUE(paged.process<VRNNewMasterSpreadCmd>([&](VRNNewMasterSpreadCmd &c, auto *e) {
        return c.prepareWithDocumentModel(paged.model, 2, KPLPageFormat::defaultFormat(), 0, e);
    }));
    ASSERT_TRUE(paged.process<VRNNewMasterSpreadCmd>([&](VRNNewMasterSpreadCmd &c, auto *e) {
        // An index equal to the count appends. The count is read inside the lambda, when the first
        // new spread is already in.
        return c.prepareWithDocumentModel(paged.model, 1, KPLPageFormat::defaultFormat(),
                                          paged.masters->countPageContainerRepresentations(), e);
    }));
    const QList<KPLPageContainerRepresentationPtr> spreads =
        paged.masters->pageContainerRepresentations();
    // Two spreads were added, so three or more means the document had a master of its own. That
    // one stays when the first and the last are deleted below.
    ASSERT_GE(spreads.size(), 3);
    EXPECT_EQ(spreads.first()->pageContainer()->numberOfPageRepresentations(), 2);

    // Given in any order, they come back where they stood.
    const QByteArray before = paged.archive();
    ASSERT_TRUE(paged.process<VRNDeleteMasterSpreadCmd>([&](VRNDeleteMasterSpreadCmd &c, auto *e) {
        return c.prepareWithDocumentModel(paged.model, {spreads.last(), spreads.first()}, e);
    }));
    EXPECT_EQ(paged.masters->countPageContainerRepresentations(), spreads.size() - 2);
    paged.undo();
    // The lists hold pointers, so the same spreads have to be back in the same order.
    EXPECT_EQ(paged.masters->pageContainerRepresentations(), spreads);
    EXPECT_TRUE(paged.archive() == before);

    // Giving the complete list would leave no master at all. The command refuses it as a whole and
    // must not delete some of the spreads first.
    platform::Error error;
    EXPECT_FALSE(paged.process<VRNDeleteMasterSpreadCmd>(
        [&](VRNDeleteMasterSpreadCmd &c, auto *e) {
            return c.prepareWithDocumentModel(paged.model, spreads, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey),
              QStringLiteral("pageContainerRepresentations"));
    EXPECT_EQ(paged.masters->pageContainerRepresentations(), spreads);
}

// Adds two guides to a spread and removes the earlier one, since a guide taken from the end would
// look right even if undo only appended it.
TEST(PageStructureCommands, ARemovedGuideComesBackAtItsIndex)
{
    PagedDocument paged(1);
    const KPLPageContainerPtr spread =
        paged.layout->pageContainerRepresentationAtIndex(0)->pageContainer();
    const auto first = userGuide(paged.model, 10);
    const auto second = userGuide(paged.model, 20);
    for (const auto &guide : {first, second})
        ASSERT_TRUE(paged.process<VRNAddHelplineShapeRepresentationCmd>(
            [&](VRNAddHelplineShapeRepresentationCmd &c, auto *e) {
                return c.prepareWithPageContainer(spread, guide, e);
            }));
    // The spread may have guides of its own already, so the test asks for at least two and looks
    // at the end of the list.
    const auto guides = spread->helplineShapeRepresentations();
    ASSERT_GE(guides.size(), 2);
    EXPECT_EQ(guides.last(), second);
    const QByteArray before = paged.archive();
    ASSERT_TRUE(paged.process<VRNRemoveHelplineShapeRepresentationCmd>(
        [&](VRNRemoveHelplineShapeRepresentationCmd &c, auto *e) {
            return c.prepareWithPageContainer(spread, first, e);
        }));
    EXPECT_FALSE(spread->helplineShapeRepresentations().contains(first));
    paged.undo();
    // A first guide put back behind the second would be in the list but fail here, as the order is
    // compared too.
    EXPECT_EQ(spread->helplineShapeRepresentations(), guides);
    EXPECT_TRUE(paged.archive() == before);

    platform::Error error;
    // The undo has put this guide back on the spread, so adding it again would list it twice and
    // is refused.
    EXPECT_FALSE(paged.process<VRNAddHelplineShapeRepresentationCmd>(
        [&](VRNAddHelplineShapeRepresentationCmd &c, auto *e) {
            return c.prepareWithPageContainer(spread, first, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey),
              QStringLiteral("helplineShapeRepresentation"));
}

// Brings about an undo that cannot be carried out: it would have to remove the only pages left.
// The failure must be shown once and leave the model as it is.
TEST(PageStructureCommands, UndoingNewPagesThatAreAllThePagesFailsByName)
{
    PagedDocument paged(1);
    QStringList shown;
    // The undo call returns nothing, so the document's presenter is where the test learns of the
    // failure.
    paged.document->setErrorPresenter(
        [&](const platform::Error &error) { shown << error.localizedDescription(); });
    const KPLPageRepresentationPtr first = paged.layout->pageRepresentations().first();
    // The document now has three pages, the old one at index 0 and the two new ones behind it.
    ASSERT_TRUE(paged.process<VRNNewPageCmd>([&](VRNNewPageCmd &c, auto *e) {
        return c.prepareWithPageLayoutManager(paged.layout, 2, 1, KPLPageFormat::defaultFormat(),
                                              nullptr, e);
    }));
    // The page that was there before goes behind the undo manager's back.
    paged.layout->beginPageTransaction();
    // Cut straight from the layout manager and without a command, so the undo manager still has
    // just the step for the new pages. The two pages left are exactly those the step would take
    // out.
    ASSERT_FALSE(paged.layout->cutPageRepresentations({first}, true).isEmpty());
    paged.layout->endPageTransaction();
    const QByteArray before = paged.archive();
    paged.undo();
    ASSERT_EQ(shown.size(), 1);
    // The message has to say which way the step was going and which command it belongs to.
    EXPECT_TRUE(shown.first().contains(QStringLiteral("undo"))) << qPrintable(shown.first());
    EXPECT_TRUE(shown.first().contains(QStringLiteral("VRNNewPageCmd")))
        << qPrintable(shown.first());
    // Neither page may be gone: a failed undo does not stop halfway.
    EXPECT_EQ(paged.layout->countOfPageRepresentations(), 2);
    EXPECT_TRUE(paged.archive() == before);
    // The step that failed is not kept for another try.
    EXPECT_FALSE(paged.canUndo());
}
