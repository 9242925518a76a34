/*
 * Checks how QBKDocumentParameters carries edits back to a photo book. Each test makes a book,
 * fills the parameters from it with reloadFromDocument, alters fields together with the flag for
 * their group, and calls apply; it then reads the outcome from the model, the sorted pages or the
 * print info. A command target is held across these calls so that commands find the book. Where
 * undo matters, a single undo must bring the former state back.
 */
#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"
#include "QBKDocumentParameters.h"

#include "PhotoBookDocuments.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

namespace {

KPLPageLayoutManagerPtr parameterTestPages(const VRNDocument &document)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
}

// The tests need the true first and last page, so they use the manager's sorting instead of
// relying on its stored order.
QList<KPLPageRepresentationPtr> parameterTestSortedPages(const VRNDocument &document)
{
    return KPLPageLayoutManager::sortedPageRepresentations(
        parameterTestPages(document)->pageRepresentations());
}

platform::Size parameterTestPageSize(const KPLPageRepresentationPtr &page)
{
    return page->transformedBounds().size;
}

// A failed read is reported with EXPECT, because ASSERT can't be used in a function that returns a
// value; the test goes on with whatever was read.
QBKDocumentParameters parameterTestValues(VRNDocument &document)
{
    QBKDocumentParameters parameters;
    EXPECT_TRUE(parameters.reloadFromDocument(document));
    return parameters;
}

} // namespace

// A new product changes pages, cover, attributes and the print settings in
// one undo step; undo gives every one of them back, marks and bleeds too.
TEST(PhotoBookParameters, AProductChangeIsOneUndoStepWithItsPrintSettings)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    const auto model = book->model();
    const platform::Size oldSize = parameterTestPageSize(parameterTestSortedPages(*book).first());

    QBKDocumentParameters parameters = parameterTestValues(*book);
    EXPECT_EQ(parameters.type, 0);
    EXPECT_EQ(parameters.pageCount, 24);
    // Guards the scenario: type 3 must have no cover, or the check that apply removes it would
    // fail for the wrong reason.
    ASSERT_FALSE(QBKProductTypeHasCover(3));
    // Marks the product group as changed; the type, format, page count and name set below are
    // applied under this one flag.
    parameters.changePhotoBook = true;
    parameters.type = 3;
    parameters.format = 9;
    parameters.pageCount = 28;
    parameters.name = QStringLiteral("Linen");
    bool productChanged = false;
    platform::Error error;
    ASSERT_TRUE(parameters.apply(*book, &productChanged, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(productChanged);

    using namespace KPLDocExtensions;
    const double bleed = QBKBleedWidthForProductAndFormat(3, 9);
    const platform::Size size = QBKPageSizeForProductAndFormat(3, 9);
    qint64 type = -1, format = -1;
    ASSERT_TRUE(QBKGetProductAndFormatTypeFromDocument(*model, &type, &format));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(format, 9);
    EXPECT_EQ(QBKGetNameFromDocument(*model), QStringLiteral("Linen"));
    EXPECT_FALSE(model->hasCover());
    const auto pages = parameterTestSortedPages(*book);
    ASSERT_EQ(pages.size(), 28);
    // All 28 pages are measured, as the book had 24 and both old and added pages must have the new
    // size.
    for (const KPLPageRepresentationPtr &page : pages) {
        EXPECT_NEAR(parameterTestPageSize(page).width, size.width, 1e-3);
        EXPECT_NEAR(parameterTestPageSize(page).height, size.height, 1e-3);
    }
    EXPECT_NEAR(printMarksOffset(model->printInfo()), bleed, 1e-4);
    EXPECT_NEAR(printBleedLeftOffset(model->printInfo()), bleed, 1e-4);
    // The cover offsets are set from the new product even though it has no cover.
    EXPECT_NEAR(printCoverMarksOffset(model->printInfo()),
                QBKCoverBleedWidthForProductAndFormat(3, 9), 1e-4);

    const auto undo = book->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(),
              QBKLocalizedString(QStringLiteral("VRNGlobalDocumentParameterChanged")));
    undo->undo();
    EXPECT_FALSE(undo->canUndo()); // everything was one step
    // Both variables still hold 3 and 9 from the earlier call, so reading 0 shows that undo
    // restored the attributes.
    ASSERT_TRUE(QBKGetProductAndFormatTypeFromDocument(*model, &type, &format));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(format, 0);
    EXPECT_TRUE(model->hasCover());
    ASSERT_EQ(parameterTestSortedPages(*book).size(), 24);
    EXPECT_NEAR(parameterTestPageSize(parameterTestSortedPages(*book).first()).width, oldSize.width,
                1e-3);
    const platform::PrintInfo restored = model->printInfo();
    for (double value : {printMarksOffset(restored), printBleedTopOffset(restored),
                         printBleedLeftOffset(restored), printBleedRightOffset(restored)})
        EXPECT_NEAR(value, 8.5039, 1e-4);
    EXPECT_NEAR(printCoverMarksOffset(restored), 51.0236, 1e-4);
    EXPECT_NEAR(printCoverBleedLeftOffset(restored), 51.0236, 1e-4);

    // Redo must take the cover away again and bring the new bleed back, so the print settings
    // travel in both directions of the step.
    undo->redo();
    EXPECT_FALSE(model->hasCover());
    EXPECT_NEAR(printMarksOffset(model->printInfo()), bleed, 1e-4);
}

// A book without cover that becomes a hardcover book gets the cover of the
// new product, one cover spread of the cover size.
TEST(PhotoBookParameters, AProductWithCoverGivesTheBookANewCover)
{
    const auto book = photobooktests::newPhotoBook(3, 9, 28);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    ASSERT_FALSE(book->model()->hasCover());
    QBKDocumentParameters parameters = parameterTestValues(*book);
    parameters.changePhotoBook = true;
    parameters.type = 0;
    parameters.format = 0;
    parameters.pageCount = 28;
    platform::Error error;
    // The productChanged argument may be null when the caller doesn't need it.
    ASSERT_TRUE(parameters.apply(*book, nullptr, &error))
        << error.localizedDescription().toStdString();
    const auto cover =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(book->model()->coverPageManager());
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->countOfPageRepresentations(), 1);
    EXPECT_NEAR(cover->pageRepresentations().first()->transformedBounds().size.width, 1176.4, 1e-3);
    book->undoManager()->undo();
    EXPECT_FALSE(book->model()->hasCover());
}

// Fewer pages are taken from before the last page, more are put before it:
// the last page stays last. The same product changes no print settings.
TEST(PhotoBookParameters, ThePageCountChangesBeforeTheLastPage)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 28);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    // Kept as pointers, so the checks in the loop compare page identity: the same page object must
    // stay at each end.
    const KPLPageRepresentationPtr last = parameterTestSortedPages(*book).last();
    const KPLPageRepresentationPtr first = parameterTestSortedPages(*book).first();
    // QByteArray::number writes six significant digits by default, so both values are compared as
    // rounded text, not bit by bit.
    const QByteArray printBefore =
        QByteArray::number(KPLDocExtensions::printMarksOffset(book->model()->printInfo()));
    // Both passes work on one book: 28 pages shrink to 24, then 24 grow to 32, so the second pass
    // adds eight.
    for (const qint64 count : {24, 32}) {
        SCOPED_TRACE(testing::Message() << count << " pages");
        // Reloaded in each pass, since the previous pass changed the document.
        QBKDocumentParameters parameters = parameterTestValues(*book);
        parameters.changePhotoBook = true;
        parameters.pageCount = count;
        // Starts as true so that false must come from apply.
        bool productChanged = true;
        platform::Error error;
        ASSERT_TRUE(parameters.apply(*book, &productChanged, &error))
            << error.localizedDescription().toStdString();
        EXPECT_FALSE(productChanged);
        const auto pages = parameterTestSortedPages(*book);
        ASSERT_EQ(pages.size(), count);
        EXPECT_EQ(pages.last(), last);
        EXPECT_EQ(pages.first(), first);
        EXPECT_TRUE(book->model()->hasCover());
    }
    EXPECT_EQ(QByteArray::number(KPLDocExtensions::printMarksOffset(book->model()->printInfo())),
              printBefore);
}

// OK without a change box leaves no undo step; the borders alone are one.
TEST(PhotoBookParameters, OnlyChangesMakeAnUndoStep)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    QBKDocumentParameters parameters = parameterTestValues(*book);
    platform::Error error;
    // Apply succeeds with no flag set; success therefore doesn't mean that anything changed.
    ASSERT_TRUE(parameters.apply(*book, nullptr, &error));
    EXPECT_FALSE(book->undoManager()->canUndo());

    // Two groups are flagged, borders and columns, and one apply must put both into a single undo
    // step.
    parameters.changeBorders = true;
    parameters.borderTop = 20;
    parameters.borderLeft = 11;
    parameters.changeColumns = true;
    parameters.columns = 3;
    parameters.columnDistance = 9;
    ASSERT_TRUE(parameters.apply(*book, nullptr, &error))
        << error.localizedDescription().toStdString();
    for (const KPLPageRepresentationPtr &page : parameterTestSortedPages(*book)) {
        EXPECT_NEAR(page->topBorderInset(), 20, 1e-4);
        EXPECT_NEAR(page->leftBorderInset(), 11, 1e-4);
        EXPECT_EQ(page->columnCount(), 3u);
        EXPECT_NEAR(page->columnBarWidth(), 9, 1e-4);
    }
    ASSERT_TRUE(book->undoManager()->canUndo());
    book->undoManager()->undo();
    // Nothing is left after one undo, since the first apply recorded no step.
    EXPECT_FALSE(book->undoManager()->canUndo());
    // The former column count isn't recorded, so this only shows that the 3 columns are gone.
    EXPECT_NE(parameterTestSortedPages(*book).first()->columnCount(), 3u);
}
