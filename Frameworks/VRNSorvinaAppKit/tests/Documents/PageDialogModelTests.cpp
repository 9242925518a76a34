// The insert-pages and remove-pages forms worked through their models:
// where new pages go, the range rules of removing, and one undo step each.

#include "AppKitTestDocuments.h"

#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPages.h"
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumbering.h"
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRange.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document of that many pages whose commands go to it.
struct PagesDocument
{
    explicit PagesDocument(quint64 pages)
    {
        document = appkittests::untitledDocumentWithPages(pages);
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
    }
    ~PagesDocument() { VRNAppKit::setCommandEntryHooks({}); }
    QList<KPLPageRepresentationPtr> pages() const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
                   document->model()->layoutPageManager())
            ->pageRepresentations();
    }
    std::shared_ptr<VRNDocument> document;
};

} // namespace

// Before page N inserts at index N - 1, after page N at index N; the pages
// that were there move on, and one undo step takes the new pages out.
TEST(InsertPagesForm, PagesGoBeforeOrAfterTheChosenPage)
{
    struct Case
    {
        bool after;
        quint64 pageNumber;
        qint64 index;
    };
    for (const Case &c : {Case{false, 1, 0}, Case{true, 3, 3}, Case{true, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << (c.after ? "after " : "before ") << c.pageNumber);
        PagesDocument shown(5);
        const QList<KPLPageRepresentationPtr> before = shown.pages();
        VRNKPLAddPages form;
        form.prepare(*shown.document, 0);
        form.after = c.after;
        form.pageNumber = c.pageNumber;
        form.numberOfPages = 2;
        EXPECT_EQ(form.insertionIndex(), c.index);
        Error error;
        ASSERT_TRUE(form.apply(*shown.document, &error))
            << error.localizedDescription().toStdString();

        const QList<KPLPageRepresentationPtr> after = shown.pages();
        ASSERT_EQ(after.size(), 7);
        EXPECT_FALSE(before.contains(after[c.index]));
        EXPECT_FALSE(before.contains(after[c.index + 1]));
        EXPECT_EQ(after.mid(0, c.index), before.mid(0, c.index));
        EXPECT_EQ(after.mid(c.index + 2), before.mid(c.index));
        const auto undo = shown.document->undoManager();
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Insert Pages"));
        undo->undo();
        EXPECT_EQ(shown.pages(), before);
    }
}

// A proposal beyond the last page becomes the last page; the take-over
// range keeps its order, the edited end winning.
TEST(InsertPagesForm, ProposalAndRangeStayWithinThePages)
{
    PagesDocument shown(4);
    VRNKPLAddPages form;
    form.prepare(*shown.document, 9);
    EXPECT_EQ(form.pageNumber, 4u);
    EXPECT_EQ(form.toPage, 4u);
    form.fromPageChanged(2);
    form.toPageChanged(1);
    EXPECT_EQ(form.fromPage, 1u);
    EXPECT_EQ(form.toPage, 1u);
    form.fromPageChanged(3);
    EXPECT_EQ(form.toPage, 3u);
}

// Pages taking over the layout of pages 2 to 3 go in after page 4 as one
// undo step (copying the range's layers used to crash).
TEST(InsertPagesForm, TakingOverARangeInsertsInOneStep)
{
    PagesDocument shown(4);
    const QList<KPLPageRepresentationPtr> before = shown.pages();
    VRNKPLAddPages form;
    form.prepare(*shown.document, 3);
    form.after = true;
    form.numberOfPages = 2;
    form.takeOverLayout = true;
    form.fromPageChanged(2);
    form.toPageChanged(3);
    Error error;
    ASSERT_TRUE(form.apply(*shown.document, &error)) << error.localizedDescription().toStdString();
    ASSERT_EQ(shown.pages().size(), 6);
    EXPECT_EQ(shown.pages().mid(0, 4), before);
    const auto undo = shown.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Insert Pages"));
    undo->undo();
    EXPECT_EQ(shown.pages(), before);
}

// With 10 pages, 1 to 10 is refused with the range error and 2 to 10 taken;
// an end beyond the last page becomes the last page.
TEST(RemovePagesForm, ARangeOfEveryPageIsRefused)
{
    PagesDocument shown(10);
    VRNKPLRemovePageRange range;
    range.prepare(*shown.document, 0);
    EXPECT_EQ(range.maximumPages, 10u);
    EXPECT_EQ(range.startPageIndex, 0u);
    EXPECT_EQ(range.endPageIndex, 0u);

    quint64 end = 11; // page 12
    Error error;
    EXPECT_FALSE(range.validateEndPageIndex(end, &error));
    EXPECT_EQ(end, 9u);
    EXPECT_EQ(error.domain(), VRNKPLRemovePageRange::errorDomain());
    EXPECT_EQ(error.code(), VRNKPLRemovePageRange::RangeCoversEveryPage);
    EXPECT_EQ(range.endPageIndex, 0u); // the refused end is not taken
    // Nor does OK delete every page when the range somehow holds them all.
    VRNKPLRemovePageRange all = range;
    all.endPageIndex = 9;
    EXPECT_FALSE(all.apply(*shown.document, nullptr));
    EXPECT_EQ(shown.pages().size(), 10);

    quint64 start = 1;
    EXPECT_TRUE(range.validateStartPageIndex(start, nullptr));
    end = 9;
    EXPECT_TRUE(range.validateEndPageIndex(end, nullptr));
    EXPECT_EQ(range.startPageIndex, 1u);
    EXPECT_EQ(range.endPageIndex, 9u);

    // Editing one end past the other pulls the other along.
    quint64 earlier = 0;
    EXPECT_TRUE(range.validateEndPageIndex(earlier, nullptr));
    EXPECT_EQ(range.startPageIndex, 0u);
}

// Pages 3 to 5 of 10 go in one undo step named for removing; undo brings
// back the very pages.
TEST(RemovePagesForm, OKDeletesTheRangeInOneStep)
{
    PagesDocument shown(10);
    const QList<KPLPageRepresentationPtr> before = shown.pages();
    VRNKPLRemovePageRange range;
    range.prepare(*shown.document, 0);
    quint64 end = 4, start = 2;
    ASSERT_TRUE(range.validateEndPageIndex(end, nullptr));
    ASSERT_TRUE(range.validateStartPageIndex(start, nullptr));
    Error error;
    ASSERT_TRUE(range.apply(*shown.document, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(shown.pages(), before.mid(0, 2) + before.mid(5));
    const auto undo = shown.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Remove Pages"));
    undo->undo();
    EXPECT_EQ(shown.pages(), before);
}

namespace {

// What the edit form changes on a page.
struct EditedPageState
{
    Size size;
    KPLPageBorderInsets borders;
    quint64 columns;
    std::shared_ptr<KPLPageContainer> master;
    bool operator==(const EditedPageState &other) const
    {
        return std::abs(size.width - other.size.width) < 1e-6 &&
               std::abs(size.height - other.size.height) < 1e-6 && borders == other.borders &&
               columns == other.columns && master == other.master;
    }
};

QList<EditedPageState> editedStates(const QList<KPLPageRepresentationPtr> &pages)
{
    QList<EditedPageState> states;
    for (const auto &page : pages)
        states.append({page->pageFormat()->pageFormatSize(), page->borderInsets(),
                       page->columnCount(), page->masterPageContainer()});
    return states;
}

} // namespace

// Edits take effect at once; Cancel gives back every page as it was with no
// undo step, OK leaves one step that undo takes back whole, and an OK
// without changes leaves none.
TEST(EditPagesForm, EditsAreLiveAndEndAsOneStepOrNone)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        PagesDocument shown(4);
        const auto undo = shown.document->undoManager();
        const QList<KPLPageRepresentationPtr> edited = shown.pages().mid(0, 3);
        const QList<EditedPageState> before = editedStates(shown.pages());
        ASSERT_TRUE(before[0].master);

        VRNKPLEditPages form;
        ASSERT_TRUE(form.begin(*shown.document, edited));
        const Size size = form.firstPageSize();
        Error error;
        ASSERT_TRUE(form.setPageSize(Size(size.height, size.width), &error))
            << error.localizedDescription().toStdString();
        ASSERT_TRUE(form.setBorderInset(QStringLiteral("topBorderInset"), 71, &error))
            << error.localizedDescription().toStdString();
        ASSERT_TRUE(form.setColumnCount(3, &error)) << error.localizedDescription().toStdString();
        ASSERT_TRUE(form.setMasterPageContainer(nullptr, &error))
            << error.localizedDescription().toStdString();
        for (const auto &page : edited) {
            EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, size.height, 1e-6);
            EXPECT_NEAR(page->topBorderInset(), 71, 1e-6);
            EXPECT_EQ(page->columnCount(), 3u);
            EXPECT_FALSE(page->masterPageContainer());
        }
        EXPECT_EQ(editedStates(shown.pages()).last(), before.last()); // not chosen

        ASSERT_TRUE(form.finish(ok, &error)) << error.localizedDescription().toStdString();
        if (!ok) {
            EXPECT_EQ(editedStates(shown.pages()), before);
            EXPECT_FALSE(undo->canUndo());
            continue;
        }
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Pages"));
        undo->undo();
        EXPECT_EQ(editedStates(shown.pages()), before);
        EXPECT_FALSE(undo->canUndo());

        // Values the pages hold already run no command: no step.
        VRNKPLEditPages unchanged;
        ASSERT_TRUE(unchanged.begin(*shown.document, edited));
        ASSERT_TRUE(unchanged.setPageSize(unchanged.firstPageSize(), &error));
        ASSERT_TRUE(unchanged.setMasterPageContainer(before[0].master, &error));
        ASSERT_TRUE(unchanged.finish(true, &error));
        EXPECT_FALSE(undo->canUndo());
    }
}

// The offset and the style go to the layout pages in one undo step; the
// values they have already add none.
TEST(PageNumberingForm, OffsetAndStyleAreOneUndoStep)
{
    PagesDocument shown(3);
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        shown.document->model()->layoutPageManager());
    const auto styles = VRNKPLPageNumbering::numberingStyles(*shown.document);
    const qint64 offset = layout->pageIndexOffset();
    const auto style = layout->pageIndexNumberingStyle();
    const auto undo = shown.document->undoManager();

    VRNKPLPageNumbering form;
    form.reloadFromDocument(*shown.document);
    EXPECT_EQ(form.pageIndex, offset);
    Error error;
    ASSERT_TRUE(form.apply(*shown.document, &error));
    EXPECT_FALSE(undo->canUndo());

    form.pageIndex = offset + 4;
    form.styleIndex = styles.isEmpty() ? -1 : styles.size() - 1;
    ASSERT_TRUE(form.apply(*shown.document, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(layout->pageIndexOffset(), offset + 4);
    EXPECT_EQ(layout->pageIndexNumberingStyle(), styles.isEmpty() ? nullptr : styles.last());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Page Numbering"));
    undo->undo();
    EXPECT_EQ(layout->pageIndexOffset(), offset);
    EXPECT_EQ(layout->pageIndexNumberingStyle(), style);
    EXPECT_FALSE(undo->canUndo());
}
