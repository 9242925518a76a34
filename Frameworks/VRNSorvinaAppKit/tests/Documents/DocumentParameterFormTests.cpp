// The document-parameter form worked through its model: the four groups
// applied to every page as one undo step, groups left off or unchanged
// adding no step, and a manager without pages left out of the page format.

#include "AppKitTestDocuments.h"

#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameters.h"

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

// A single-sided portrait A4 document of that many pages whose commands go
// to it.
struct ParameterDocument
{
    explicit ParameterDocument(quint64 pages)
    {
        appkittests::documentController();
        const auto defaults = UserDefaults::standardUserDefaults();
        // The whole settings dictionary is stored under one key, so it is read, changed and
        // written back; writing a map of just these four entries would drop the others. It must
        // happen before the document below is created, because the tests expect that document to
        // start single-sided at 595 x 842.
        QVariantMap settings = defaults->dictionaryForKey(VRNSVDocumentDefaults);
        settings.insert(KPLDefaultDocDoublePages, false);
        settings.insert(KPLDefaultDocRightFirstPage, false);
        settings.insert(KPLDefaultDocPageSizeWidth, 595.0);
        settings.insert(KPLDefaultDocPageSizeHeight, 842.0);
        defaults->setObject(settings, VRNSVDocumentDefaults);
        document = appkittests::untitledDocumentWithPages(pages);
        aimCommandsAt(document);
    }
    // The hooks are shared by the whole process, so they are cleared here to keep a later test
    // from reaching this fixture's document.
    ~ParameterDocument() { VRNAppKit::setCommandEntryHooks({}); }
    static void aimCommandsAt(const std::shared_ptr<VRNDocument> &target)
    {
        VRNAppKit::CommandEntryHooks hooks;
        // The hook holds only a weak reference, so it does not keep the document alive; once the
        // document is gone, lock() yields null and the hook returns an empty pointer.
        std::weak_ptr<VRNDocument> weak = target;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
    }
    // The cast gives null if the model's manager is of another type, and the callers dereference
    // the result unchecked.
    KPLPageLayoutManagerPtr manager(bool masters) const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
            masters ? document->model()->masterPageManager()
                    : document->model()->layoutPageManager());
    }
    // The pages are looked up on each call, so call it again after an apply or an undo instead of
    // reusing an earlier list.
    QList<KPLPageRepresentationPtr> pages(bool masters = false) const
    {
        return manager(masters)->pageRepresentations();
    }
    // Page numbers from 1, grouped spread by spread: three single pages give {1}, {2}, {3}, while
    // facing pages with a right first page give {1}, {2, 3}. The page index counts from 0, hence
    // the + 1.
    QList<QList<qint64>> spreads() const
    {
        QList<QList<qint64>> result;
        for (const auto &spread : manager(false)->pageContainerRepresentations()) {
            QList<qint64> numbers;
            for (const auto &page : spread->pageContainer()->pageRepresentations())
                numbers.append(page->globalPageIndex() + 1);
            result.append(numbers);
        }
        return result;
    }
    // Returns a separate form filled from the document; editing it leaves the document alone until
    // apply() is called.
    VRNGlobalDocumentParameters reloaded() const
    {
        VRNGlobalDocumentParameters parameters;
        parameters.reloadFromDocument(*document);
        return parameters;
    }
    UndoManagerPtr undo() const { return document->undoManager(); }

    std::shared_ptr<VRNDocument> document;
};

// What the form changes on a page.
struct ParameterPageState
{
    Size size;
    KPLPageBorderInsets borders;
    quint64 columns;
    double gutter;
    // Sizes and gutter may differ by less than 1e-6 to absorb floating-point rounding; borders and
    // column count go by their own equality.
    bool operator==(const ParameterPageState &other) const
    {
        return std::abs(size.width - other.size.width) < 1e-6 &&
               std::abs(size.height - other.size.height) < 1e-6 && borders == other.borders &&
               columns == other.columns && std::abs(gutter - other.gutter) < 1e-6;
    }
};

// Copies the values out of the pages, so a list taken before an apply still holds the old state
// afterwards, though the page objects themselves change.
QList<ParameterPageState> parameterStates(const QList<KPLPageRepresentationPtr> &pages)
{
    QList<ParameterPageState> states;
    for (const auto &page : pages)
        states.append({page->pageFormat()->pageFormatSize(), page->borderInsets(),
                       page->columnCount(), page->columnBarWidth()});
    return states;
}

} // namespace

// Every group on: facing pages with a right first page, landscape for master
// and layout pages and as the document's size, the borders and columns on
// every layout page (masters keep theirs); one undo step takes all back.
TEST(DocumentParameterForm, EveryGroupAppliesToTheWholeDocumentInOneStep)
{
    // Three pages are enough to show both a first page standing alone and a full facing pair.
    ParameterDocument shown(3);
    const QList<ParameterPageState> layoutBefore = parameterStates(shown.pages());
    const QList<ParameterPageState> mastersBefore = parameterStates(shown.pages(true));
    // With no master pages the loop over them further down would pass without checking anything.
    ASSERT_FALSE(mastersBefore.isEmpty());

    VRNGlobalDocumentParameters form = shown.reloaded();
    // Reloading leaves all four boxes off, so each group has to be switched on before its values
    // count.
    EXPECT_FALSE(form.changePageMode || form.changePageFormat || form.changeBorders ||
                 form.changeColumns);
    EXPECT_NEAR(form.pageWidth, 595, 1e-3);
    EXPECT_NEAR(form.pageHeight, 842, 1e-3);
    EXPECT_EQ(form.orientation(), 0);
    form.changePageMode = form.changePageFormat = form.changeBorders = form.changeColumns = true;
    form.doublePages = true;
    form.firstPageRight = true;
    // Turns 595 x 842 into 842 x 595, which moves the orientation from 0 to 1.
    form.swapWidthAndHeight();
    EXPECT_EQ(form.orientation(), 1);
    // Four different border values, so that a mix-up between sides would show.
    form.borderTop = 20;
    form.borderLeft = 30;
    form.borderBottom = 40;
    form.borderRight = 50;
    form.columns = 3;
    form.columnDistance = 12;
    Error error;
    ASSERT_TRUE(form.apply(*shown.document, &error)) << error.localizedDescription().toStdString();

    EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2, 3}}));
    const ParameterPageState wanted{Size(842, 595), KPLPageBorderInsets{20, 30, 40, 50}, 3, 12};
    for (const ParameterPageState &state : parameterStates(shown.pages()))
        EXPECT_EQ(state, wanted);
    const QList<ParameterPageState> masters = parameterStates(shown.pages(true));
    // Masters are matched with their earlier state by index, which relies on apply() keeping their
    // number and order.
    for (qsizetype i = 0; i < masters.size(); ++i) {
        EXPECT_NEAR(masters[i].size.width, 842, 1e-6);
        EXPECT_EQ(masters[i].borders, mastersBefore[i].borders);
        EXPECT_EQ(masters[i].columns, mastersBefore[i].columns);
    }
    const auto model = shown.document->model();
    EXPECT_NEAR(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), 842, 1e-6);
    EXPECT_NEAR(model->attribute(KPLDocPreferredPageHeightAttributeName).toDouble(), 595, 1e-6);

    EXPECT_EQ(shown.undo()->undoActionName(), QStringLiteral("Change Document Parameters"));
    // A single undo followed by an empty stack shows that all four groups were recorded as one
    // step.
    shown.undo()->undo();
    EXPECT_FALSE(shown.undo()->canUndo());
    EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2}, {3}}));
    EXPECT_EQ(parameterStates(shown.pages()), layoutBefore);
    EXPECT_EQ(parameterStates(shown.pages(true)), mastersBefore);
    EXPECT_NEAR(model->attribute(KPLDocPreferredPageWidthAttributeName).toDouble(), 595, 1e-6);
}

// Values of a group whose box is off are not applied, and a group on with
// the document's own values runs nothing: no undo step either way.
TEST(DocumentParameterForm, GroupsOffOrUnchangedAddNoStep)
{
    struct Case
    {
        const char *name;
        std::function<void(VRNGlobalDocumentParameters &)> edit;
    };
    const QList<Case> cases = {
        {"boxes off, values changed",
         [](VRNGlobalDocumentParameters &p) {
             // Edits values in three groups and the page mode while every box stays off, so
             // apply() must ignore them.
             p.doublePages = true;
             p.swapWidthAndHeight();
             p.borderTop = 99;
             p.columns = 4;
         }},
        {"boxes on, values as they are",
         [](VRNGlobalDocumentParameters &p) {
             p.changePageMode = p.changePageFormat = p.changeBorders = p.changeColumns = true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps the undo stack of one from affecting the other.
        ParameterDocument shown(2);
        const QList<ParameterPageState> before = parameterStates(shown.pages());
        VRNGlobalDocumentParameters form = shown.reloaded();
        c.edit(form);
        Error error;
        // Having nothing to do still counts as success, so apply() returns true in both cases.
        ASSERT_TRUE(form.apply(*shown.document, &error))
            << error.localizedDescription().toStdString();
        EXPECT_FALSE(shown.undo()->canUndo());
        EXPECT_EQ(parameterStates(shown.pages()), before);
        EXPECT_EQ(shown.spreads(), (QList<QList<qint64>>{{1}, {2}}));
    }
}

// A document whose master manager holds no pages still takes a new format
// for its layout pages: the master manager is left out, not asserted on.
TEST(DocumentParameterForm, AManagerWithoutPagesIsLeftOutOfThePageFormat)
{
    ParameterDocument shown(2);
    // Layout pages drop their master first, so none still refers to a spread that is about to be
    // removed.
    for (const auto &page : shown.pages())
        page->setMasterPageContainer(nullptr);
    const auto masters = shown.manager(true);
    masters->removePageContainerRepresentations(masters->pageContainerRepresentations());
    ASSERT_TRUE(shown.pages(true).isEmpty());
    // Clears whatever the preparation above recorded, so that canUndo() at the end speaks for
    // apply() alone.
    shown.undo()->removeAllActions();

    VRNGlobalDocumentParameters form = shown.reloaded();
    form.changePageFormat = true;
    // 500 differs from both 595 and 842, so the format group really has a change to apply.
    form.pageWidth = 500;
    form.pageHeight = 500;
    Error error;
    ASSERT_TRUE(form.apply(*shown.document, &error)) << error.localizedDescription().toStdString();
    for (const auto &page : shown.pages())
        EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, 500, 1e-6);
    EXPECT_TRUE(shown.undo()->canUndo());
}
