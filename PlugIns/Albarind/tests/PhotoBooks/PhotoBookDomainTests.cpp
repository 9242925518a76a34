/*
 * Checks the photo-book document domain on real documents: what a new book of a given product
 * contains, which products are refused, when pages may be added or removed, and how edits show in
 * the undo history. Documents come from photobooktests::newPhotoBook, which registers the plug-in
 * if need be, writes product type, format and page count to the user defaults and lets the shared
 * domain build from them. The tests then read the result back through the model's attributes, its
 * layout and cover page managers and its print info.
 */
#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "PhotoBookDocuments.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"

#include <gtest/gtest.h>

namespace {

KPLPageLayoutManagerPtr photoBookPages(const VRNDocument &document)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
}

// Null when the document has no cover manager, because casting a null pointer gives null again;
// hence the assertion before the result is used.
KPLPageLayoutManagerPtr photoBookCover(const VRNDocument &document)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->coverPageManager());
}

// Takes pages in the manager's own order, without sorting. A count of 0 gives an empty list, and a
// count above the number of pages gives them all.
QList<platform::ObjectPtr> firstPagesOf(const VRNDocument &document, qsizetype count)
{
    QList<platform::ObjectPtr> pages;
    for (const KPLPageRepresentationPtr &page : photoBookPages(document)->pageRepresentations())
        if (pages.size() < count)
            pages << page;
    return pages;
}

} // namespace

TEST(PhotoBookDomain, TheDomainIsRegisteredByThePlugIn)
{
    ASSERT_TRUE(photobooktests::useAlbarind());
    const auto domain = QBKDocumentDomain::sharedDomain();
    EXPECT_EQ(domain->docDomainName(), QStringLiteral("Photo Book"));
    EXPECT_FALSE(domain->docDomainIcon().isNull());
    EXPECT_EQ(QBKLacquerColorHintKey,
              QStringLiteral("vrn.org/Sorvina/AlbarindDomain/LacquerColorHintKey"));
}

TEST(PhotoBookDomain, ANewHardcoverBookHasTheProductsPagesCoverAndBleeds)
{
    platform::Error error;
    const auto book = photobooktests::newPhotoBook(0, 0, 24, &error);
    ASSERT_NE(book, nullptr) << error.localizedDescription().toStdString();
    const auto model = book->model();
    // Both expected values are 0, so starting at -1 proves that the call wrote them.
    qint64 type = -1, format = -1;
    ASSERT_TRUE(QBKGetProductAndFormatTypeFromDocument(*model, &type, &format));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(model->attribute(QBKKPLPhotoBookNumberOfPagesToCreate).toLongLong(), 24);
    EXPECT_TRUE(model->attribute(KPLDoublePageAttributeName).toBool());

    const auto pages = photoBookPages(*book);
    ASSERT_EQ(pages->countOfPageRepresentations(), 24);
    const platform::Rect page = pages->pageRepresentations().first()->transformedBounds();
    EXPECT_NEAR(page.size.width, 552.76, 1e-3);
    EXPECT_NEAR(page.size.height, 765.35, 1e-3);

    // One cover spread of the cover's own size.
    const auto cover = photoBookCover(*book);
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->countOfPageRepresentations(), 1);
    // The width is 1176.4 and the centre must lie at x = 0, so the origin is expected near -588.2.
    const platform::Rect coverPage = cover->pageRepresentations().first()->transformedBounds();
    EXPECT_NEAR(coverPage.size.width, 1176.4, 1e-3);
    EXPECT_NEAR(coverPage.size.height, 793.7, 1e-3);
    // The spread's origin lies on the spine.
    EXPECT_NEAR(coverPage.origin.x + coverPage.size.width / 2, 0, 1e-3);

    using namespace KPLDocExtensions;
    const platform::PrintInfo print = model->printInfo();
    EXPECT_TRUE(printMarksVisible(print));
    EXPECT_EQ(printMarksMask(print), 3u);
    for (double value :
         {printMarksOffset(print), printBleedTopOffset(print), printBleedLeftOffset(print),
          printBleedBottomOffset(print), printBleedRightOffset(print)})
        EXPECT_NEAR(value, 8.5039, 1e-4);
    for (double value : {printCoverMarksOffset(print), printCoverBleedTopOffset(print),
                         printCoverBleedLeftOffset(print), printCoverBleedBottomOffset(print),
                         printCoverBleedRightOffset(print)})
        EXPECT_NEAR(value, 51.0236, 1e-4);
    EXPECT_NEAR(printCoverMarksLength(print), 15, 1e-6);
    EXPECT_TRUE(QBKDocumentDomain::sharedDomain()
                    ->identifierOfPreferredEditorViewControllerForDocument(*book)
                    .endsWith(QStringLiteral(".CoverLayoutPageEditorView")));
    // A new document starts unchanged, with nothing to undo.
    EXPECT_FALSE(book->isDocumentEdited());
    EXPECT_FALSE(book->undoManager()->canUndo());
}

TEST(PhotoBookDomain, CardsAndBooksWithoutCoverTakeTheirFacingPagesFromTheProduct)
{
    struct Case
    {
        qint64 type, format, pages;
        bool doublePages;
    };
    // Facing pages don't depend on a cover: none of these four products has one, yet types 11 and
    // 3 get facing pages and types 9 and 10 do not.
    for (const Case &c : {Case{9, 51, 2, false}, Case{10, 60, 2, false}, Case{11, 70, 4, true},
                          Case{3, 9, 28, true}}) {
        SCOPED_TRACE(testing::Message() << "product " << c.type);
        platform::Error error;
        const auto document = photobooktests::newPhotoBook(c.type, c.format, c.pages, &error);
        ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
        EXPECT_EQ(document->model()->attribute(KPLDoublePageAttributeName).toBool(), c.doublePages);
        EXPECT_EQ(photoBookPages(*document)->countOfPageRepresentations(), c.pages);
        EXPECT_FALSE(document->model()->hasCover());
    }
}

// Books laid out in a photo application come only from their PDF: making
// one blank fails with an error, never without one.
TEST(PhotoBookDomain, ProductsFromAPhotoApplicationsPDFAreRefusedWithAnError)
{
    const std::pair<qint64, qint64> products[] = {{7, 32}, {7, 34}, {8, 22}, {12, 37}};
    for (const auto &[type, format] : products) {
        SCOPED_TRACE(testing::Message() << "product " << type << ", format " << format);
        // Declared inside the loop so that an error left by one product cannot satisfy the checks
        // for the next.
        platform::Error error;
        EXPECT_EQ(photobooktests::newPhotoBook(type, format, 20, &error), nullptr);
        // Null alone would not prove a refusal: newPhotoBook also returns null, with the error
        // untouched, when the plug-in cannot be set up.
        EXPECT_EQ(error.domain(), QBKDocumentDomainErrorDomain);
        EXPECT_EQ(error.code(), QBKProductCannotBeCreatedError);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

TEST(PhotoBookDomain, PagesAreAddedAndRemovedWithinTheProductsRangeAndSteps)
{
    const auto domain = QBKDocumentDomain::sharedDomain();
    struct Case
    {
        qint64 pages;
        qsizetype removed;
        bool mayRemove;
        bool mayAdd;
    };
    // The rows pin the range 24 to 180 with a step of 4. Removing 4 from 28 leaves exactly the
    // minimum; 8 from 24 fits the step but leaves 16, so the minimum alone refuses it; 6 from 32
    // leaves 26, which is in range but off the step. At 176 one more step reaches 180 and is still
    // allowed.
    const Case cases[] = {
        {28, 4, true, true},                          // 24 are left
        {24, 3, false, true},                         // too few would be left
        {24, 8, false, true},   {32, 6, false, true}, // 6 is no multiple of the step 4
        {32, 8, true, true},    {176, 4, true, true},
        {180, 0, false, false}, // no page given; the maximum is reached
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.removed << " removed");
        const auto book = photobooktests::newPhotoBook(0, 0, c.pages);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(domain->allowRemovingPages(firstPagesOf(*book, c.removed), *book), c.mayRemove);
        EXPECT_EQ(domain->allowAddingPagesToDocument(*book), c.mayAdd);
    }
    // Every page, or a page named twice, never passes.
    const auto book = photobooktests::newPhotoBook(0, 0, 28);
    // 28 is a multiple of the step, so the refusal comes from the pages left, which would be none.
    EXPECT_FALSE(domain->allowRemovingPages(firstPagesOf(*book, 28), *book));
    QList<platform::ObjectPtr> twice = firstPagesOf(*book, 2);
    // Two pages listed twice make four entries, and removing four of 28 is allowed in the first
    // row of the table. The refusal therefore depends on noticing the duplicates.
    twice += twice;
    EXPECT_FALSE(domain->allowRemovingPages(twice, *book));
    // A product whose count is fixed keeps its pages.
    const auto cards = photobooktests::newPhotoBook(11, 70, 4);
    EXPECT_FALSE(domain->allowRemovingPages(firstPagesOf(*cards, 2), *cards));
    EXPECT_FALSE(domain->allowAddingPagesToDocument(*cards));
    // A document without a product is no photo book.
    book->model()->setAttribute(QBKKPLPhotoBookFormatKey, QVariant());
    // Removing 4 of 28 pages is allowed in the table's first row, so only the cleared format
    // attribute can explain the refusal here.
    EXPECT_FALSE(domain->allowRemovingPages(firstPagesOf(*book, 4), *book));
    EXPECT_FALSE(domain->allowAddingPagesToDocument(*book));
}

TEST(PhotoBookDomain, RemovingPagesAsksFirstAndIsOneUndoStep)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 28);
    ASSERT_NE(book, nullptr);
    // Works through its constructor and destructor alone: while it lives, the command hooks name
    // this book as the current document.
    const photobooktests::PhotoBookCommandTarget target(book);
    int asked = 0;
    int answer = platform::FirstButtonReturn + 1; // "No"
    // The handler captures asked and answer by reference, so changing answer below changes the
    // next reply. Keep ASSERT macros out of the stretch up to the restoring call: their early
    // return would leave a handler that refers to dead locals.
    const auto previous = platform::Alert::setModalHandler([&](const platform::Alert &alert) {
        ++asked;
        EXPECT_EQ(alert.buttonTitles(), (QStringList{"Yes", "No"}));
        return answer;
    });
    const auto domain = QBKDocumentDomain::sharedDomain();
    const QList<platform::ObjectPtr> removed = firstPagesOf(*book, 4);
    // Declining also returns true, so the result doesn't say whether pages went; the count does.
    EXPECT_TRUE(domain->removePages(removed, *book, nullptr));
    EXPECT_EQ(photoBookPages(*book)->countOfPageRepresentations(), 28);
    answer = platform::FirstButtonReturn;
    EXPECT_TRUE(domain->removePages(removed, *book, nullptr));
    platform::Alert::setModalHandler(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(photoBookPages(*book)->countOfPageRepresentations(), 24);
    ASSERT_TRUE(book->undoManager()->canUndo());
    EXPECT_EQ(book->undoManager()->undoActionName(), QStringLiteral("Remove Pages"));
    book->undoManager()->undo();
    EXPECT_EQ(photoBookPages(*book)->countOfPageRepresentations(), 28);
}

// View settings and defaults for new pages are no undoable edits, but the
// document holds them: they mark it changed, so that closing asks to save.
TEST(PhotoBookDomain, AttributesSetOutsideTheUndoHistoryMarkTheDocumentChanged)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    ASSERT_FALSE(book->isDocumentEdited());
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(
        *book, KPLDisplayOverprintAttributeName, true);
    EXPECT_TRUE(book->model()->attribute(KPLDisplayOverprintAttributeName).toBool());
    EXPECT_TRUE(book->isDocumentEdited());
    EXPECT_FALSE(book->undoManager()->canUndo());
}

TEST(PhotoBookDomain, TheLacquerColourIsBroughtUpToDateWhenABookIsRead)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    KPLDoc &model = *book->model();
    QBKDocumentDomain::addLacquerSpotColorToDocument(model);
    // Looked up by hint key rather than by name. The pointer is kept, so the later checks see
    // changes made to this same colour object in place.
    const auto lacquer = std::dynamic_pointer_cast<KPLSpotColor>(
        model.colorManager()->colorWithHint(QBKLacquerColorHintKey));
    ASSERT_NE(lacquer, nullptr);
    EXPECT_EQ(lacquer->planeName(), QStringLiteral("Lacquer"));
    EXPECT_FALSE(lacquer->isPhysicallyOpaque());
    EXPECT_TRUE(lacquer->isProtected());
    ASSERT_NE(lacquer->displayPattern(), nullptr);

    // An older book: an empty plate name, opaque.
    lacquer->setPlaneName(QStringLiteral(""));
    lacquer->setIsPhysicallyOpaque(true);
    // No file is read: the method is called directly on the model in memory, after the colour was
    // set to the older state.
    EXPECT_TRUE(QBKDocumentDomain::sharedDomain()->didReadDocumentModel(model, nullptr, QString(),
                                                                        nullptr));
    EXPECT_EQ(lacquer->planeName(), QStringLiteral("Lacquer"));
    EXPECT_FALSE(lacquer->isPhysicallyOpaque());
    // A plate of its own stays.
    lacquer->setPlaneName(QStringLiteral("Varnish"));
    // The plate name is no longer empty, so a second call must leave it alone.
    QBKDocumentDomain::sharedDomain()->didReadDocumentModel(model, nullptr, QString(), nullptr);
    EXPECT_EQ(lacquer->planeName(), QStringLiteral("Varnish"));
}
