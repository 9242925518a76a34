/*
 * Tests the view in which a new photo book is set up, from the choices it offers to the document
 * made from them. freshCreationView drops the stored settings and fills the view; the tests then
 * select items and call the change handlers themselves. Choices stay in the controls until
 * commitEditing writes them to the user defaults, and makeUntitledDocumentOfType builds the book
 * from there. The last test takes the same path through the new-document window with typed input.
 */
#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"
#include "QBKNewDocumentViewController.h"

#include "PhotoBookDocuments.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"

#include "AppKitTestDocuments.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/ImageView.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Keeps the menu's order, so comparing the list also checks the order in which the choices appear.
QList<long> popUpTags(const platform::PopUpButton &popUp)
{
    QList<long> tags;
    for (const platform::MenuItemPtr &item : popUp.itemArray())
        tags << item->tag();
    return tags;
}

// Returns -1 when nothing is selected, which differs from the tags the tests expect.
long selectedPopUpTag(const platform::PopUpButton &popUp)
{
    const platform::MenuItemPtr item = popUp.selectedItem();
    return item ? item->tag() : -1;
}

// The creation view as the new-document window shows it, from the
// registered photo-book defaults.
std::shared_ptr<QBKNewDocumentViewController> freshCreationView()
{
    EXPECT_TRUE(photobooktests::useAlbarind());
    // Stored choices have to go before the view is prepared below; values left by an earlier test
    // would otherwise show up in place of the registered defaults.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(QBKDefaultNode);
    const auto domain = QBKDocumentDomain::sharedDomain();
    auto view = std::dynamic_pointer_cast<QBKNewDocumentViewController>(
        domain->docDomainCreationParameterViewController());
    domain->docDomainPrepareCreationParameterViewController();
    return view;
}

} // namespace

TEST(NewPhotoBookView, FreshDefaultsShowAHardcoverBookOf24Pages)
{
    const auto view = freshCreationView();
    ASSERT_NE(view, nullptr);
    // A tag is the product's type number. Types 1, 2 and 5 are not offered.
    EXPECT_EQ(popUpTags(*view->productTypePopUp()), (QList<long>{0, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(selectedPopUpTag(*view->productTypePopUp()), 0);
    EXPECT_EQ(popUpTags(*view->productFormatPopUp()), (QList<long>{0, 1, 9, 10, 11}));
    EXPECT_EQ(selectedPopUpTag(*view->productFormatPopUp()), 0);
    EXPECT_EQ(selectedPopUpTag(*view->numberOfPagesPopUp()), 24);
    EXPECT_EQ(view->formatSizeTextField()->stringValue(), QStringLiteral("552.76 x 765.35 pt"));
    EXPECT_EQ(view->bookNameTextField()->stringValue(), QString());
    for (const auto &field :
         {view->borderTop(), view->borderLeft(), view->borderBottom(), view->borderRight()})
        EXPECT_EQ(field->doubleValue(), 0);
    EXPECT_EQ(view->columns()->integerValue(), 1);
    EXPECT_EQ(view->columnDistance()->doubleValue(), 15);
    EXPECT_FALSE(view->coverImageView()->image().isNull());
}

TEST(NewPhotoBookView, EachProductShowsItsPicture)
{
    using View = QBKNewDocumentViewController;
    // Types 7 and 12 share one picture, while 0 and 1 have different ones.
    EXPECT_EQ(View::pictureNameForProductType(7), View::pictureNameForProductType(12));
    EXPECT_NE(View::pictureNameForProductType(0), View::pictureNameForProductType(1));
    // Types 2 and 5 and the not-found value have no picture and give an empty name.
    for (qint64 none : {qint64(2), qint64(5), QBKNotFound})
        EXPECT_EQ(View::pictureNameForProductType(none), QString());
    // 13 lies just past the last type and falls back to the picture of type 0.
    EXPECT_EQ(View::pictureNameForProductType(13), View::pictureNameForProductType(0));
    // Every picture named is in the bundle.
    ASSERT_TRUE(photobooktests::useAlbarind());
    for (qint64 type = 0; type <= 12; ++type) {
        const QString name = View::pictureNameForProductType(type);
        // Types without a picture are skipped here; for the others the type number is printed if
        // the file is missing.
        if (!name.isEmpty()) {
            EXPECT_FALSE(QBKPlugInBundle()->pathForResource(name, "svg").isEmpty()) << type;
        }
    }
}

TEST(NewPhotoBookView, ChoosingAProductOrFormatOffersItsFormatsAndPages)
{
    const auto view = freshCreationView();
    ASSERT_NE(view, nullptr);
    auto &products = *view->productTypePopUp();
    products.selectItemAtIndex(products.indexOfItemWithTag(6));
    // The handler is called by hand after the selection, and it has to refill the formats and page
    // counts for the new product.
    view->productTypeChanged(&products);
    EXPECT_EQ(popUpTags(*view->productFormatPopUp()), QList<long>{5});
    QList<long> booklet;
    // Steps of 4 from 8 to 48 give 11 page counts.
    for (long pages = 8; pages <= 48; pages += 4)
        booklet << pages;
    EXPECT_EQ(popUpTags(*view->numberOfPagesPopUp()), booklet);
    // The earlier choice of 24 would also fit this range, yet the new product has to start at its
    // smallest count.
    EXPECT_EQ(selectedPopUpTag(*view->numberOfPagesPopUp()), 8);
    EXPECT_FALSE(view->formatSizeTextField()->stringValue().isEmpty());

    products.selectItemAtIndex(products.indexOfItemWithTag(0));
    // Product 6 offers format 5 alone, so the formats of product 0 must be loaded again before tag
    // 10 can be found.
    view->productTypeChanged(&products);
    auto &formats = *view->productFormatPopUp();
    formats.selectItemAtIndex(formats.indexOfItemWithTag(10));
    view->productFormatChanged(&formats);
    const QList<long> pages = popUpTags(*view->numberOfPagesPopUp());
    // With the step of 2 checked next and a last entry of 180, 79 entries run from 180 - 78 * 2 =
    // 24 upwards.
    ASSERT_EQ(pages.size(), 79);
    EXPECT_EQ(pages[1] - pages[0], 2);
    EXPECT_EQ(pages.last(), 180);
    EXPECT_EQ(view->formatSizeTextField()->stringValue(), QStringLiteral("822.05 x 822.05 pt"));
}

// Only a confirmed creation writes the defaults, and the document is made
// from them.
TEST(NewPhotoBookView, ConfirmingWritesTheDefaultsTheBookIsMadeFrom)
{
    const auto view = freshCreationView();
    ASSERT_NE(view, nullptr);
    auto &products = *view->productTypePopUp();
    products.selectItemAtIndex(products.indexOfItemWithTag(0));
    view->productTypeChanged(&products);
    auto &pages = *view->numberOfPagesPopUp();
    // Page count, name, border and columns are set in the controls without a commit, so the
    // defaults read next must still give 24 pages.
    pages.selectItemAtIndex(pages.indexOfItemWithTag(40));
    view->bookNameTextField()->setStringValue(QStringLiteral("Summer in Porto"));
    view->borderTop()->setDoubleValue(20);
    view->columns()->setIntegerValue(2);
    // Not confirmed yet: the defaults are as they were.
    EXPECT_EQ(QBKDocumentDomain::photoBookDefaults().value(QBKDefaultPageCountKey).toLongLong(),
              24);
    // This call moves the choices from the controls into the defaults; the reads after it have to
    // see 40 pages, the name and 2 columns.
    ASSERT_TRUE(view->commitEditing());
    const QVariantMap node = QBKDocumentDomain::photoBookDefaults();
    EXPECT_EQ(node.value(QBKDefaultPageCountKey).toLongLong(), 40);
    EXPECT_EQ(node.value(QBKDefaultProductNameKey).toString(), QStringLiteral("Summer in Porto"));
    EXPECT_EQ(node.value(QBKDefaultDocColumns).toLongLong(), 2);

    platform::Error error;
    const auto book = std::dynamic_pointer_cast<VRNDocument>(
        QBKDocumentDomain::sharedDomain()->makeUntitledDocumentOfType(QString(), &error));
    ASSERT_NE(book, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(QBKGetNameFromDocument(*book->model()), QStringLiteral("Summer in Porto"));
    // The page count, top border and columns are read from the new document itself, which shows
    // that the defaults were used to build it.
    EXPECT_EQ(std::dynamic_pointer_cast<KPLPageLayoutManager>(book->model()->layoutPageManager())
                  ->countOfPageRepresentations(),
              40);
    EXPECT_EQ(book->model()->borderInsets().top, 20);
    EXPECT_EQ(book->model()->attribute(KPLDocColumnsAttributeName).toLongLong(), 2);

    // A product from a photo application's PDF is written too, and refused.
    products.selectItemAtIndex(products.indexOfItemWithTag(12));
    view->productTypeChanged(&products);
    // Committing still succeeds for type 12. The refusal comes later, when making the document
    // returns null and fills in the error.
    ASSERT_TRUE(view->commitEditing());
    EXPECT_EQ(QBKDocumentDomain::photoBookDefaults().value(QBKDefaultProductTypeKey).toLongLong(),
              12);
    EXPECT_EQ(QBKDocumentDomain::sharedDomain()->makeUntitledDocumentOfType(QString(), &error),
              nullptr);
    EXPECT_EQ(error.domain(), QBKDocumentDomainErrorDomain);
}

// The new-document window shows the photo book's view when the domain is
// selected; Create ends the field being typed in and makes the book.
TEST(NewPhotoBookView, TheNewDocumentWindowMakesAPhotoBook)
{
    const auto view = freshCreationView();
    ASSERT_NE(view, nullptr);
    const auto controller = appkittests::documentController();
    appkittests::selectBuiltInDomain();
    VRNDocumentDomainServer::sharedDocumentDomainServer().setSelectedDomain(
        QBKDocumentDomain::sharedDomain());
    const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
    // The count is taken before the window runs, so documents that are already open do not disturb
    // the comparison afterwards.
    const size_t documentsBefore = controller->documents().size();
    bool shown = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    // Queued before runModal, which blocks; the callback runs inside the modal loop and ends it
    // with the Return key or with cancel.
    QTimer::singleShot(0, &timerScope, [&] {
        const auto panel = assistant->panel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel->widget()));
        const auto parameters = std::dynamic_pointer_cast<QBKNewDocumentViewController>(
            assistant->accessoryViewController());
        // The window has to show the very view object that freshCreationView prepared, not another
        // one of the same class.
        EXPECT_EQ(parameters, view);
        // Without the view there is nothing to type into. Cancelling lets runModal return, and
        // shown stays false, so the test stops at the assertion on it.
        if (!parameters) {
            assistant->cancel(nullptr);
            return;
        }
        auto &pages = *parameters->numberOfPagesPopUp();
        pages.selectItemAtIndex(pages.indexOfItemWithTag(32));
        auto &name = *parameters->bookNameTextField();
        // With the whole name selected, the typed text replaces it.
        EXPECT_TRUE(name.selectText(nullptr));
        QTest::keyClicks(name.currentEditor()->widget(), QStringLiteral("Lisbon 2026"));
        testsupport::spinEventLoop(30);
        panel->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("new-photo-book.png")));
        shown = true;
        // Return creates while the name is still being typed.
        QTest::keyClick(name.currentEditor()->widget(), Qt::Key_Return);
    });
    const long response = assistant->runModal();
    // The built-in domain is selected again before the assertions, since a failing ASSERT would
    // leave the test and keep the photo-book domain selected.
    appkittests::selectBuiltInDomain();
    ASSERT_TRUE(shown);
    EXPECT_EQ(response, VRNNewBlankDocumentAssistant::CreateResponse);
    ASSERT_EQ(controller->documents().size(), documentsBefore + 1);
    // The new document is expected at the end of the controller's list.
    const auto book = std::dynamic_pointer_cast<VRNDocument>(controller->documents().back());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(QBKGetNameFromDocument(*book->model()), QStringLiteral("Lisbon 2026"));
    EXPECT_EQ(std::dynamic_pointer_cast<KPLPageLayoutManager>(book->model()->layoutPageManager())
                  ->countOfPageRepresentations(),
              32);
    EXPECT_TRUE(book->model()->hasCover());
    // The controller still lists the book at this point, so the test closes it before it ends.
    book->close();
}
