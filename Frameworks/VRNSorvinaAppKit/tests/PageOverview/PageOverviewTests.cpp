// The page overview: its grid and labels, clicks that select pages, page
// drags that move pages, and master spreads dragged from the master list
// that apply to the pages under the pointer (each one undo step); the
// master-spread payload is outside input.

#include "AppKitTestDocuments.h"
#include "ShownWindow.h"
#include "TestSupport.h"
#include "XServerEvents.h"

#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetup.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPage.h"
#include "Views/VRNPageEditView/VRNDraggedObjectsDescriptor.h"
#include "Views/VRNPageEditView/VRNPageEditView.h"
#include "Views/VRNPageOverview/VRNPageOverviewViewController.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"
#include "Interface/Event.h"
#include "Interface/TableColumn.h"
#include "Interface/TableView.h"
#include "Text/AttributedString.h"

#include <QAbstractItemView>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document of single pages of 595 x 842 points whose commands go to it,
// made facing (first page left) when asked: spreads [1, 2], [3, 4], [5].
struct OverviewDocument
{
    explicit OverviewDocument(quint64 pages, bool facing)
    {
        document = appkittests::untitledDocument(pages, 595, 842);
        document->undoManager()->enableUndoRegistration();
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        if (facing) {
            VRNKPLDocumentSetup setup;
            setup.reloadFromDocument(document.get());
            setup.doublePageMode = true;
            setup.firstPageIsRightPage = false;
            Error error;
            EXPECT_TRUE(setup.applyToDocument(*document, &error))
                << error.localizedDescription().toStdString();
        }
        document->undoManager()->removeAllActions();
    }
    ~OverviewDocument() { VRNAppKit::setCommandEntryHooks({}); }
    KPLPageLayoutManagerPtr layout() const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
            document->model()->layoutPageManager());
    }
    KPLPageLayoutManagerPtr masters() const
    {
        return std::dynamic_pointer_cast<KPLPageLayoutManager>(
            document->model()->masterPageManager());
    }
    QList<KPLPageRepresentationPtr> pages() const { return layout()->pageRepresentations(); }
    template <typename Block> auto step(Block block)
    {
        document->undoManager()->beginUndoGrouping();
        auto result = block();
        document->undoManager()->endUndoGrouping();
        return result;
    }
    std::shared_ptr<VRNDocument> document;
};

// An overview of the document's pages in a superview of that size.
struct ShownOverview
{
    ShownOverview(const KPLPageLayoutManagerPtr &manager, double width, double height)
    {
        host = create<View>(Rect(0, 0, width, height));
        overview = create<VRNPageEditView>(Rect(0, 0, 10, 10));
        host->addSubview(overview);
        overview->setLayoutPageManager(manager);
    }
    Point pageCentre(qint64 spread, qsizetype page) const
    {
        const auto container = overview->layoutPageManager()
                                   ->pageContainerRepresentationAtIndex(spread)
                                   ->pageContainer();
        return overview->pageRect(spread, *container->pageRepresentations().at(page)).center();
    }
    std::shared_ptr<View> host;
    std::shared_ptr<VRNPageEditView> overview;
};

class RecordingOverviewDelegate : public VRNPageEditViewDelegate
{
public:
    bool pageEditViewMovePages(VRNPageEditView &, const QList<KPLPageRepresentationPtr> &pages,
                               qint64 toIndex, qint64 side) override
    {
        moved = pages;
        movedTo = toIndex;
        movedSide = side;
        return true;
    }
    KPLPageRepresentationPtr doubleClicked;
    void pageEditViewDoubleClickOnPageRepresentation(VRNPageEditView &,
                                                     const KPLPageRepresentationPtr &page,
                                                     EventModifierFlags) override
    {
        doubleClicked = page;
    }
    QList<KPLPageRepresentationPtr> moved;
    qint64 movedTo = -1;
    qint64 movedSide = -1;
};

} // namespace

// Spreads of 595 x 842 and 1190 x 842 in a 300 point wide view: the largest
// spread is drawn 60 x 42.45, cells are 68 x 62.45 in 4 columns with a
// margin of 6; labels count from 1, in brackets outside the page flow.
TEST(PageOverview, GridAndLabelsFollowTheLargestSpread)
{
    OverviewDocument shown(5, true);
    ShownOverview view(shown.layout(), 300, 200);
    const VRNPageEditView &overview = *view.overview;
    ASSERT_EQ(overview.numberOfSpreads(), 3);
    EXPECT_NEAR(overview.drawScaleFactor(), 60.0 / 1190, 1e-9);
    EXPECT_NEAR(overview.cellSize().width, 68, 1e-6);
    EXPECT_NEAR(overview.cellSize().height, 62.45, 0.01);
    EXPECT_EQ(overview.columnCount(), 4u);
    EXPECT_EQ(overview.rowCount(), 1u);
    EXPECT_EQ(overview.horizontalMargin(), 6);
    EXPECT_EQ(overview.frame().size.width, 300);
    EXPECT_EQ(overview.frame().size.height, 200);
    EXPECT_NEAR(overview.spreadRect(0).size.width, 60, 1e-6);
    const auto last = shown.layout()->pageContainerRepresentationAtIndex(2)->pageContainer();
    EXPECT_NEAR(overview.spreadRect(2).size.width, last->bounds().size.width * 60 / 1190, 1e-6);
    EXPECT_EQ(overview.spreadIndexAtPoint(overview.spreadRect(1).center()), 1);
    EXPECT_EQ(overview.spreadIndexAtPoint(Point(290, 30)), -1);

    const auto middle = shown.layout()->pageContainerRepresentationAtIndex(1)->pageContainer();
    shown.layout()->setExcludeFromPageFlowOf({middle}, true);
    view.overview->reloadData();
    EXPECT_EQ(overview.labelForSpread(0), QStringLiteral("1 - 2"));
    EXPECT_EQ(overview.labelForSpread(1), QStringLiteral("[3 - 4]"));
    EXPECT_EQ(overview.labelForSpread(2), QStringLiteral("5"));

    // A narrow view takes one column and grows downwards.
    ShownOverview narrow(shown.layout(), 70, 50);
    EXPECT_EQ(narrow.overview->columnCount(), 1u);
    EXPECT_EQ(narrow.overview->frame().size.width, 70);
    EXPECT_NEAR(narrow.overview->frame().size.height, 3 * (842 * 60.0 / 1190 + 20), 1e-6);
}

// A click selects one page, Command toggles, Shift with one selected page
// takes the run between them across spreads, a label takes its spread's
// pages, empty space clears, a double click goes to the delegate.
TEST(PageOverview, ClicksSelectPages)
{
    OverviewDocument shown(5, true);
    ShownOverview view(shown.layout(), 300, 200);
    RecordingOverviewDelegate delegate;
    VRNPageEditView &overview = *view.overview;
    overview.setDelegate(&delegate);
    const auto pages = shown.pages();

    overview.clickAtPoint(view.pageCentre(0, 1), 0, 1);
    EXPECT_EQ(overview.selectedPageRepresentations(), (QList{pages[1]}));
    overview.clickAtPoint(view.pageCentre(2, 0), ShiftKeyMask, 1);
    EXPECT_EQ(overview.selectedPageRepresentations(),
              (QList{pages[1], pages[2], pages[3], pages[4]}));
    EXPECT_EQ(overview.selectedPageRepresentationIndexRange().location, 1);
    EXPECT_EQ(overview.selectedPageRepresentationIndexRange().length, 4);
    overview.clickAtPoint(view.pageCentre(1, 0), CommandKeyMask, 1);
    EXPECT_EQ(overview.selectedPageRepresentations(), (QList{pages[1], pages[3], pages[4]}));
    overview.clickAtPoint(overview.labelRect(1).center(), 0, 1);
    EXPECT_EQ(overview.selectedPageRepresentations(), (QList{pages[2], pages[3]}));
    EXPECT_EQ(overview.selectedPageContainers().size(), 1);
    overview.clickAtPoint(Point(295, 150), 0, 1);
    EXPECT_TRUE(overview.selectedPageRepresentations().isEmpty());
    overview.clickAtPoint(view.pageCentre(2, 0), 0, 2);
    EXPECT_EQ(delegate.doubleClicked, pages[4]);
}

// Where dropped pages go: the left half of a page puts them before it, the
// right half after it, right of a spread after its last page (the marker
// at its right edge); over no spread the place stays as it was.
TEST(PageOverview, PageDragsFindTheirPlace)
{
    OverviewDocument shown(5, true);
    ShownOverview view(shown.layout(), 300, 200);
    RecordingOverviewDelegate delegate;
    VRNPageEditView &overview = *view.overview;
    overview.setDelegate(&delegate);
    overview.clickAtPoint(view.pageCentre(0, 0), 0, 1);
    ASSERT_EQ(overview.dragEnteredWithPayload(true, {}), unsigned(DragOperationPrivate));

    struct Case
    {
        Point at;
        qint64 index;
        bool left;
        qint64 side;
    };
    const Rect second = overview.pageRect(1, *shown.pages()[3]);
    const Rect spread = overview.spreadRect(1);
    for (const Case &c : {Case{Point(second.minX() + 2, second.midY()), 3, true, 2},
                          Case{Point(second.maxX() - 2, second.midY()), 4, false, 2},
                          Case{Point(spread.maxX() + 1, spread.midY()), 4, false, 2},
                          Case{Point(spread.minX() - 1, spread.midY()), 2, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(overview.dragUpdatedAtPoint(c.at), unsigned(DragOperationPrivate));
        EXPECT_EQ(overview.insertionIndex(), c.index);
        EXPECT_EQ(overview.insertsLeft(), c.left);
        EXPECT_EQ(overview.insertionSide(), c.side);
    }
    EXPECT_EQ(overview.dragUpdatedAtPoint(Point(295, 150)), unsigned(DragOperationNone));
    EXPECT_EQ(overview.insertionIndex(), 2);
    ASSERT_TRUE(overview.performDrop());
    EXPECT_EQ(delegate.moved, (QList{shown.pages()[0]}));
    EXPECT_EQ(delegate.movedTo, 2);
    EXPECT_EQ(delegate.movedSide, 1);
    overview.dragEnded();
    EXPECT_EQ(overview.insertionIndex(), -1);
}

// The pages panel moves dropped pages with one command: one undo step puts
// them back.
TEST(PageOverview, DroppedPagesMoveInOneUndoStep)
{
    OverviewDocument shown(4, false);
    const auto panel = VRNPageOverviewViewController::createForDocument(shown.document);
    VRNPageEditView &overview = *panel->pageEditView();
    const auto before = shown.pages();
    overview.selectPageRepresentation(before[0], true);
    ASSERT_TRUE(shown.step([&] {
        return panel->pageEditViewMovePages(overview, overview.selectedPageRepresentations(), 3, 0);
    }));
    EXPECT_EQ(shown.pages(), (QList{before[1], before[2], before[0], before[3]}));
    shown.document->undoManager()->undo();
    EXPECT_EQ(shown.pages(), before);
}

// A master spread dragged from the list of the same document is taken; a
// payload of another document, of two spreads, of another class or damaged
// is refused. Dropped on a spread's label the master goes to all its pages,
// through the page view models in one undo step.
TEST(PageOverview, MasterDragsApplyToTheSelectedRange)
{
    OverviewDocument shown(5, true);
    OverviewDocument other(1, false);
    VRNAppKit::CommandEntryHooks hooks;
    std::weak_ptr<VRNDocument> weak = shown.document;
    hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
    VRNAppKit::setCommandEntryHooks(hooks);

    VRNKPLNewMasterPage form;
    form.prepare(VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(shown.masters()));
    form.name = QStringLiteral("B");
    Error error;
    const auto master = shown.step([&] { return form.apply(&error); });
    ASSERT_TRUE(master) << error.localizedDescription().toStdString();
    const qint64 masterRow = shown.masters()->countPageContainerRepresentations() - 1;

    const auto panel = VRNPageOverviewViewController::createForDocument(shown.document);
    const auto otherPanel = VRNPageOverviewViewController::createForDocument(other.document);
    VRNPageEditView &overview = *panel->pageEditView();
    const QByteArray payload = panel->masterDragPayload(IndexSet(masterRow));
    const auto descriptor = VRNDraggedObjectsDescriptor::fromData(payload);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->owner(), shown.document->model()->UUID());

    const QByteArray refused[] = {
        otherPanel->masterDragPayload(IndexSet(0)),
        panel->masterDragPayload(IndexSet(Range(0, 2))),
        KeyedArchiver::archivedData(create<AttributedString>(QStringLiteral("UUIDs"))),
        payload.left(payload.size() / 2),
        QByteArray("not an archive"),
    };
    for (const QByteArray &data : refused) {
        EXPECT_TRUE(overview.draggedMasterSpreadUUID(data).isNull());
        EXPECT_EQ(overview.dragEnteredWithPayload(false, data), unsigned(DragOperationNone));
    }

    ASSERT_EQ(overview.dragEnteredWithPayload(false, payload), unsigned(DragOperationPrivate));
    const Rect label = overview.labelRect(1);
    EXPECT_EQ(overview.dragUpdatedAtPoint(label.center()), unsigned(DragOperationPrivate));
    const auto pages = shown.pages();
    EXPECT_EQ(overview.selectedPageRepresentations(), (QList{pages[2], pages[3]}));
    const KPLPageContainerPtr original = pages[2]->masterPageContainer();
    ASSERT_TRUE(shown.step([&] { return overview.performDrop(); }));
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i]->masterPageContainer(), i == 2 || i == 3 ? master : original) << i;
    shown.document->undoManager()->undo();
    for (const auto &page : pages)
        EXPECT_EQ(page->masterPageContainer(), original);
}

// Real drags on the X server: a page pressed, dragged and released in the
// overview moves in one undo step; a master spread dragged from the list
// onto a spread's label applies to that spread's pages in one undo step.
TEST(PageOverview, RealDragsMovePagesAndApplyMasters)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool drives the pointer";
    OverviewDocument shown(4, false);
    VRNKPLNewMasterPage form;
    form.prepare(VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(shown.masters()));
    form.name = QStringLiteral("B");
    Error error;
    const auto master = shown.step([&] { return form.apply(&error); });
    ASSERT_TRUE(master) << error.localizedDescription().toStdString();
    shown.document->undoManager()->removeAllActions();

    const auto panel = VRNPageOverviewViewController::createForDocument(shown.document);
    const Rect frame = panel->view()->frame();
    const auto window = testsupport::shownWindow(frame.size.width, frame.size.height);
    window->setContentView(panel->view());
    testsupport::spinEventLoop(200);
    panel->reloadData();
    testsupport::spinEventLoop(100);
    VRNPageEditView &overview = *panel->pageEditView();
    const auto before = shown.pages();
    ASSERT_EQ(overview.numberOfSpreads(), 4);

    // The first page into the right half of the third: after it.
    const Rect third = overview.pageRect(2, *before[2]);
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoDrag(
        testsupport::screenPointOfView(overview, overview.pageRect(0, *before[0]).center()),
        testsupport::screenPointOfView(overview, Point(third.maxX() - 2, third.midY())))));
    testsupport::spinEventLoop(100);
    EXPECT_EQ(shown.pages(), (QList{before[1], before[2], before[0], before[3]}));
    const auto undo = shown.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(shown.pages(), before);
    EXPECT_FALSE(undo->canUndo()) << "the move was one step";
    testsupport::spinEventLoop(100);

    // The new master from its row onto the second spread's label.
    auto *rows = qobject_cast<QAbstractItemView *>(panel->masterTable()->controlWidget());
    ASSERT_TRUE(rows);
    const int masterRow = int(shown.masters()->countPageContainerRepresentations()) - 1;
    const QRect row = rows->visualRect(rows->model()->index(masterRow, 1));
    const KPLPageContainerPtr original = before[1]->masterPageContainer();
    ASSERT_NE(original, master);
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoDrag(
        rows->viewport()->mapToGlobal(row.center()),
        testsupport::screenPointOfView(overview, overview.labelRect(1).center()))));
    testsupport::spinEventLoop(100);
    window->widget()->grab().save(testsupport::screenshotPath("page-overview-master-drag.png"));
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i]->masterPageContainer(), i == 1 ? master : original) << i;
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    for (const auto &page : before)
        EXPECT_EQ(page->masterPageContainer(), original);
    EXPECT_FALSE(undo->canUndo()) << "applying the master was one step";
    window->close();
}

namespace {

// A canvas whose current editor object is a spread of the master-page
// editor, as the layout plug-in's master editor reports it.
class MasterEditorStandIn : public VRNSorvinaDocumentView
{
    PLATFORM_OBJECT(MasterEditorStandIn, VRNSorvinaDocumentView)

public:
    using VRNSorvinaDocumentView::VRNSorvinaDocumentView;
    KPLPageContainerRepresentationPtr current;
    unsigned long long indexOfCurrentEditorObject() const override
    {
        return current ? 0 : NotFound;
    }
    ObjectPtr editorObjectForIndex(unsigned long long index) override
    {
        return index == 0 ? current : nullptr;
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(MasterEditorStandIn, [](Class &) {})

// The master list: a labelled spread shows its colour tag, a label set in
// a dialog (one command) shows at once; the list selects the spread that a
// master-page editor shows; after a revert it shows the new model's
// masters; Rename works on one row only, Remove needs two spreads, and a
// clicked row that is not selected is acted on alone.
TEST(PageOverview, MasterListShowsLabelsAndFollowsEditorAndRevert)
{
    OverviewDocument shown(2, false);
    for (const char *name : {"B", "C"}) {
        VRNKPLNewMasterPage form;
        form.prepare(
            VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(shown.masters()));
        form.name = QString::fromLatin1(name);
        Error error;
        ASSERT_TRUE(shown.step([&] { return form.apply(&error); }));
    }
    const auto panel = VRNPageOverviewViewController::createForDocument(shown.document);
    TableView &table = *panel->masterTable();
    ASSERT_EQ(table.numberOfRows(), 3);
    TableColumn *names = table.tableColumns().at(1).get();
    EXPECT_TRUE(panel->imageForTableColumn(table, names, 1).isNull()) << "no label, no tag";

    const auto spreads = shown.masters()->pageContainerRepresentations();
    const auto viewModel =
        VRNKPLPageContainerViewModel::viewModelForPageContainer(spreads[1]->pageContainer());
    Error error;
    ASSERT_TRUE(shown.step([&] {
        return viewModel->setValueForKeyReportingError(qulonglong(2),
                                                       QStringLiteral("colorLabelType"), &error);
    }));
    const QImage tag = panel->imageForTableColumn(table, names, 1);
    ASSERT_FALSE(tag.isNull());
    const auto expected = VRNColorLabelColors::getLabelColorForLabelType(2).toRGBA();
    const QColor centre = tag.pixelColor(tag.width() / 2, tag.height() / 2);
    EXPECT_NEAR(centre.redF(), expected.red, 0.02);
    EXPECT_NEAR(centre.greenF(), expected.green, 0.02);
    EXPECT_NEAR(centre.blueF(), expected.blue, 0.02);

    // Validation of the actions, with the clicked row standing in for the
    // selection only when it is not selected.
    table.selectRowIndexes(IndexSet(Range(0, 2)), false);
    EXPECT_EQ(panel->rowsToProcess().count(), 2);
    EXPECT_FALSE(panel->validateAction(QStringLiteral("renameMasterPage:")));
    EXPECT_TRUE(panel->validateAction(QStringLiteral("removeMasterPage:")));
    table.selectRowIndexes(IndexSet(0), false);
    EXPECT_TRUE(panel->validateAction(QStringLiteral("renameMasterPage:")));

    // The master-page editor shows the third spread: the list follows.
    const auto editor = create<MasterEditorStandIn>(Rect());
    editor->current = spreads[2];
    NotificationCenter::defaultCenter()->post(
        VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification, editor);
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet(2));
    editor->current = nullptr;
    NotificationCenter::defaultCenter()->post(
        VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification, editor);
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet(2)) << "no current spread changes nothing";

    // Reverted: the document's model is another one, with one master.
    OverviewDocument saved(3, false);
    const auto model = saved.document->model();
    shown.document->setModel(model);
    NotificationCenter::defaultCenter()->post(
        VRNInspectorDocumentHasBeenRevertedToSavedNotification, nullptr);
    const auto masters =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager());
    EXPECT_EQ(table.numberOfRows(), int(masters->countPageContainerRepresentations()));
    EXPECT_EQ(panel->pageEditView()->layoutPageManager(), model->layoutPageManager());
    EXPECT_FALSE(panel->validateAction(QStringLiteral("removeMasterPage:")))
        << "one master is never removed";
}
