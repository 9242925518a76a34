/*
 * Tests adding a master spread to a photo book in two ways. The first test fills the form through
 * prepareForm, changes some values and applies it without a window; the second runs the dialog
 * modally and types and clicks in it from a timer. Both create the book and its command target
 * first, note the number of master spreads and compare it afterwards, and the first also undoes
 * the change.
 */
#include "QBKAddMasterPageDialog.h"
#include "QBKCatalogue.h"

#include "PhotoBookDocuments.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives access to the model's own manager rather than a snapshot, so counts read through the same
// pointer before and after a change can be compared.
KPLPageLayoutManagerPtr addMasterTestMasters(const VRNDocument &document)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->masterPageManager());
}

} // namespace

// A new master spread has the product's page size, one page in the
// single-page products and two in the others, and a name unique among the
// spreads; one undo step takes it away.
TEST(PhotoBookAddMasterPage, SpreadHasTheProductsSizeAndPageCount)
{
    // Type and format choose the product and pages is the size of the book to create; spreadPages
    // is what the new master must have. Product 9 expects one page, product 3 expects two.
    struct Case
    {
        qint64 type, format, pages;
        qsizetype spreadPages;
    };
    for (const Case &c : {Case{9, 51, 2, 1}, Case{3, 9, 28, 2}}) {
        SCOPED_TRACE(testing::Message() << "product " << c.type);
        const auto book = photobooktests::newPhotoBook(c.type, c.format, c.pages);
        ASSERT_NE(book, nullptr);
        const photobooktests::PhotoBookCommandTarget target(book);
        const auto masters = addMasterTestMasters(*book);
        const qint64 before = masters->countPageContainerRepresentations();
        VRNKPLNewMasterPage form;
        // Has to come before the assignments below, which replace only some of the prepared
        // values. The page size is not set by the test, so the comparison of form.pageWidth and
        // form.pageHeight further down checks what the form got from the product.
        ASSERT_TRUE(QBKAddMasterPageDialog::prepareForm(*book, &form));
        const auto existing = masters->pageContainerRepresentationAtIndex(0)->pageContainer();
        // Takes a name already in use on purpose: the spread must then come out with a different
        // one.
        form.name = existing->valueForKey(QStringLiteral("name")).toString();
        form.colorLabel = 3;
        form.borderTop = 25;
        platform::Error error;
        const auto spread = form.apply(&error);
        ASSERT_NE(spread, nullptr) << error.localizedDescription().toStdString();
        EXPECT_EQ(masters->countPageContainerRepresentations(), before + 1);
        EXPECT_EQ(spread->numberOfPageRepresentations(), c.spreadPages);
        EXPECT_NE(spread->valueForKey(QStringLiteral("name")).toString(), form.name);
        EXPECT_EQ(spread->valueForKey(QStringLiteral("colorLabelType")).toULongLong(), 3u);
        const platform::Size size = QBKPageSizeForProductAndFormat(c.type, c.format);
        EXPECT_NEAR(form.pageWidth, size.width, 1e-3);
        EXPECT_NEAR(form.pageHeight, size.height, 1e-3);
        // The border typed for the spread is also stored in the document as an attribute, not just
        // on the new pages.
        EXPECT_NEAR(book->model()->attribute(KPLDocTopBorderAttributeName).toDouble(), 25, 1e-4);
        // A single undo must be enough to get back to the old count.
        book->undoManager()->undo();
        EXPECT_EQ(masters->countPageContainerRepresentations(), before);
    }
}

// The window offers the product's one format; OK clicked adds the spread
// with the typed name.
TEST(PhotoBookAddMasterPageDialog, ClickedOKAddsTheSpread)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    const auto masters = addMasterTestMasters(*book);
    const qint64 before = masters->countPageContainerRepresentations();
    const auto dialog = QBKAddMasterPageDialog::createForDocument(book);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->formatPopUp()->itemArray().size(), 1u);
    // The controller supplies the window and its OK button, the dialog only the content, so the
    // dialog has to be attached before the window runs.
    const auto window = platform::create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    // A failed ASSERT inside the callback leaves only the callback, not the test. This flag is set
    // near its end, so the check after runModal notices when the steps were not reached.
    bool shown = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    // Must be scheduled before runModal, which blocks until the dialog ends. The timer fires once
    // the modal event loop runs, so the callback finds the window open.
    QTimer::singleShot(0, &timerScope, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()->widget()));
        // The name field starts with the proposed name selected: typing
        // replaces it.
        ASSERT_TRUE(dialog->nameField()->currentEditor());
        QWidget *name = dialog->nameField()->currentEditor()->widget();
        QTest::keyClicks(name, QStringLiteral("Cover layout"));
        testsupport::spinEventLoop(30);
        window->window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("photo-book-add-master.png")));
        shown = true;
        // The click comes last because it ends the modal run the callback depends on.
        QWidget *ok = window->okButton()->controlWidget();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    EXPECT_EQ(window->runModal(), -1000);
    ASSERT_TRUE(shown);
    ASSERT_EQ(masters->countPageContainerRepresentations(), before + 1);
    // Indexes start at 0, so the old count is the index of a spread appended at the end: with 1
    // spread before, the new one is at 1.
    const auto spread = masters->pageContainerRepresentationAtIndex(before)->pageContainer();
    EXPECT_EQ(spread->valueForKey(QStringLiteral("name")).toString(), "Cover layout");
    EXPECT_EQ(spread->numberOfPageRepresentations(), 2);
}
