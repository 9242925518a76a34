// The document-setup form worked through its model: page count, facing
// pages, size and orientation applied as one undo step, refused and failed
// applications that leave the document as it was, and the new-document
// defaults.

#include "AppKitTestDocuments.h"

#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetup.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A single-sided portrait document of that many pages, its commands aimed
// at it as the application aims them at the main document.
struct SetupDocument
{
    explicit SetupDocument(quint64 pages)
    {
        appkittests::documentController();
        const auto defaults = UserDefaults::standardUserDefaults();
        QVariantMap settings = defaults->dictionaryForKey(VRNSVDocumentDefaults);
        settings.insert(KPLDefaultDocDoublePages, false);
        settings.insert(KPLDefaultDocRightFirstPage, false);
        settings.insert(KPLDefaultDocPageSizeWidth, 595.0);
        settings.insert(KPLDefaultDocPageSizeHeight, 842.0);
        defaults->setObject(settings, VRNSVDocumentDefaults);
        document = appkittests::untitledDocumentWithPages(pages);
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
    }
    ~SetupDocument() { VRNAppKit::setCommandEntryHooks({}); }

    KPLPageLayoutManagerPtr layout() const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
            document->model()->layoutPageManager());
    }
    QList<KPLPageRepresentationPtr> pages() const { return layout()->pageRepresentations(); }
    // Page numbers (from 1) spread by spread.
    QList<QList<qint64>> spreads() const
    {
        QList<QList<qint64>> result;
        for (const auto &spread : layout()->pageContainerRepresentations()) {
            QList<qint64> numbers;
            for (const auto &page : spread->pageContainer()->pageRepresentations())
                numbers.append(page->globalPageIndex() + 1);
            result.append(numbers);
        }
        return result;
    }
    VRNKPLDocumentSetup reloaded() const
    {
        VRNKPLDocumentSetup setup;
        setup.reloadFromDocument(document.get());
        return setup;
    }
    UndoManagerPtr undo() const { return document->undoManager(); }

    std::shared_ptr<VRNDocument> document;
};

bool isLandscape(const KPLPageRepresentationPtr &page)
{
    const Size size = page->pageFormat()->pageFormatSize();
    return size.width > size.height;
}

} // namespace

// More pages are appended with the last page's master and the new size;
// fewer pages drop the last ones. One undo step brings back the very pages.
TEST(DocumentSetup, PageCountAppendsOrDropsAtTheEndInOneStep)
{
    struct Case
    {
        quint64 from, to;
    };
    for (const Case &c : {Case{3, 5}, Case{5, 3}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        SetupDocument shown(c.from);
        const QList<KPLPageRepresentationPtr> before = shown.pages();
        ASSERT_EQ(quint64(before.size()), c.from);
        const auto lastMaster = before.last()->masterPageContainer();

        VRNKPLDocumentSetup setup = shown.reloaded();
        EXPECT_EQ(setup.numberOfPages, c.from);
        setup.numberOfPages = c.to;
        Error error;
        ASSERT_TRUE(setup.applyToDocument(*shown.document, &error))
            << error.localizedDescription().toStdString();

        const QList<KPLPageRepresentationPtr> after = shown.pages();
        ASSERT_EQ(quint64(after.size()), c.to);
        const qsizetype kept = qsizetype(std::min(c.from, c.to));
        EXPECT_EQ(after.mid(0, kept), before.mid(0, kept));
        for (qsizetype i = kept; i < after.size(); ++i) {
            EXPECT_EQ(after[i]->masterPageContainer(), lastMaster) << i;
            EXPECT_NEAR(after[i]->pageFormat()->pageFormatSize().width, 595, 1e-3);
        }
        EXPECT_EQ(shown.undo()->undoActionName(), QStringLiteral("Document Setup"));
        shown.undo()->undo();
        EXPECT_EQ(shown.pages(), before);
        EXPECT_FALSE(shown.undo()->canUndo());
    }
}

// Facing pages, right first, five pages and landscape on a three-page single
// portrait document: spreads [1], [2, 3], [4, 5], every page landscape, in
// one undo step that gives back the original.
TEST(DocumentSetup, FacingLandscapeAndMorePagesAreOneUndoStep)
{
    SetupDocument shown(3);
    const QList<KPLPageRepresentationPtr> before = shown.pages();
    EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2}, {3}}));

    VRNKPLDocumentSetup setup = shown.reloaded();
    setup.doublePageMode = true;
    setup.firstPageIsRightPage = true;
    setup.numberOfPages = 5;
    ASSERT_TRUE(setup.chooseOrientation(1));
    Error error;
    ASSERT_TRUE(setup.applyToDocument(*shown.document, &error))
        << error.localizedDescription().toStdString();

    EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2, 3}, {4, 5}}));
    for (const auto &page : shown.pages())
        EXPECT_TRUE(isLandscape(page)) << page->globalPageIndex();
    const auto model = shown.document->model();
    EXPECT_TRUE(model->attribute(KPLDoublePageAttributeName).toBool());
    EXPECT_NEAR(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), 842, 1e-3);

    EXPECT_EQ(shown.undo()->undoActionName(), QStringLiteral("Document Setup"));
    shown.undo()->undo();
    EXPECT_FALSE(shown.undo()->canUndo());
    EXPECT_EQ(shown.pages(), before);
    EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2}, {3}}));
    for (const auto &page : shown.pages())
        EXPECT_FALSE(isLandscape(page)) << page->globalPageIndex();
    EXPECT_FALSE(model->attribute(KPLDoublePageAttributeName).toBool());
    EXPECT_NEAR(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), 595, 1e-3);
}

// Applying the values the document already has changes nothing and adds
// no undo step.
TEST(DocumentSetup, AnUnchangedFormAddsNoUndoStep)
{
    SetupDocument shown(3);
    Error error;
    EXPECT_TRUE(shown.reloaded().applyToDocument(*shown.document, &error));
    EXPECT_FALSE(shown.undo()->canUndo());
    EXPECT_EQ(shown.pages().size(), 3);
}

// A command that fails late undoes what the earlier ones did: the page
// layout and the size are back, the pages are those of before and no undo
// step is left.
TEST(DocumentSetup, AFailingCommandLeavesTheDocumentAsItWas)
{
    SetupDocument other(1);
    const auto foreignMaster = other.pages().first()->masterPageContainer();
    ASSERT_TRUE(foreignMaster);
    SetupDocument shown(3);
    // New pages would take the last page's master, here one of another
    // document, which the new-page command refuses.
    shown.pages().last()->setMasterPageContainer(foreignMaster);
    shown.undo()->removeAllActions();
    const QList<KPLPageRepresentationPtr> before = shown.pages();

    VRNKPLDocumentSetup setup = shown.reloaded();
    setup.doublePageMode = true;
    setup.numberOfPages = 5;
    setup.chooseOrientation(1);
    Error error;
    EXPECT_FALSE(setup.applyToDocument(*shown.document, &error));
    EXPECT_FALSE(error.isNull());

    EXPECT_EQ(shown.pages(), before);
    EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2}, {3}}));
    for (const auto &page : shown.pages())
        EXPECT_FALSE(isLandscape(page));
    EXPECT_FALSE(shown.document->model()->attribute(KPLDoublePageAttributeName).toBool());
    EXPECT_FALSE(shown.undo()->canUndo());
}

// A document keeps at least one page: 0 is refused before anything runs.
TEST(DocumentSetup, APageCountBelowOneIsRefused)
{
    SetupDocument shown(3);
    quint64 count = 0;
    Error error;
    EXPECT_FALSE(VRNKPLDocumentSetup::validateNumberOfPages(count, shown.document.get(), &error));
    EXPECT_FALSE(error.isNull());
    count = 4;
    EXPECT_TRUE(VRNKPLDocumentSetup::validateNumberOfPages(count, shown.document.get(), nullptr));
    EXPECT_EQ(count, 4u);

    VRNKPLDocumentSetup setup = shown.reloaded();
    setup.numberOfPages = 0;
    setup.chooseOrientation(1);
    EXPECT_FALSE(setup.applyToDocument(*shown.document, nullptr));
    EXPECT_EQ(shown.pages().size(), 3);
    EXPECT_FALSE(isLandscape(shown.pages().first()));
    EXPECT_FALSE(shown.undo()->canUndo());
}

// Choosing the other orientation swaps the sides; the shown one or a square
// page changes nothing.
TEST(DocumentSetup, OrientationSwapsOnlyForTheOtherSide)
{
    struct Case
    {
        double width, height;
        int chosen;
        bool swaps;
    };
    for (const Case &c : {Case{595, 842, 1, true}, Case{595, 842, 0, false},
                          Case{842, 595, 0, true}, Case{500, 500, 1, false}}) {
        VRNKPLDocumentSetup setup;
        setup.pageWidth = c.width;
        setup.pageHeight = c.height;
        EXPECT_EQ(setup.chooseOrientation(c.chosen), c.swaps) << c.width << " " << c.chosen;
        EXPECT_EQ(setup.pageWidth, c.swaps ? c.height : c.width);
        EXPECT_EQ(setup.pageHeight, c.swaps ? c.width : c.height);
    }
}

// Without a document the form reads and writes the new-document defaults,
// bleeds included, and no document gains an undo step.
TEST(DocumentSetup, WithoutADocumentTheDefaultsAreEdited)
{
    SetupDocument shown(2);
    VRNKPLDocumentSetup setup;
    setup.reloadFromDocument(nullptr);
    setup.numberOfPages = 7;
    setup.doublePageMode = true;
    setup.firstPageIsRightPage = true;
    setup.pageWidth = 400;
    setup.pageHeight = 600;
    setup.topBleed = 9;
    setup.rightBleed = 4.5;
    setup.applyToDefaults();

    VRNKPLDocumentSetup read;
    read.reloadFromDocument(nullptr);
    EXPECT_EQ(read.numberOfPages, 7u);
    EXPECT_TRUE(read.doublePageMode);
    EXPECT_TRUE(read.firstPageIsRightPage);
    EXPECT_EQ(read.pageWidth, 400);
    EXPECT_EQ(read.pageHeight, 600);
    EXPECT_NEAR(read.topBleed, 9, 1e-4);
    EXPECT_NEAR(read.rightBleed, 4.5, 1e-4);
    EXPECT_FALSE(shown.undo()->canUndo());
    EXPECT_EQ(shown.pages().size(), 2);
}
