// The document inspector of the layout view plug-in in a real inspector
// panel beside a document window: its layers pane lists the layers topmost
// first and reorders them by mouse drags, its pages pane moves pages after
// asking; both follow the document of the main window. Also the check of
// the plug-in's inspector table.

#include "LayoutViewWindow.h"

#include "Inspectors/DDVMediaInspectorPane/DDVMediaInspectorPane.h"
#include "Inspectors/DDVPageInspectorPane/DDVPageInspectorPane.h"

#include "Views/Export/VRNViewExporter.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "ViewModels/VRNKPLDocumentLayerViewModel/VRNKPLDocumentLayerViewModel.h"
#include "ViewModels/VRNKPLLayerViewModel/VRNKPLLayerViewModel.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/Inspectors/VRNInspectorClassCheck.h"
#include "AppKit/Inspectors/VRNInspectorController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"

#include "AlertAnswerer.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/OutlineView.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QTemporaryDir>

#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct DocumentInspectorWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    VRNInspectorPanelControllerPtr panel;
    VRNInspectorControllerPtr inspector;
    VRNInspectorPaneControllerPtr pages;
    VRNInspectorPaneControllerPtr layers;
    std::shared_ptr<TableView> pageTable;
    std::shared_ptr<TableView> layerTable;

    ~DocumentInspectorWindow()
    {
        if (panel)
            panel->window()->close();
    }

    std::shared_ptr<KPLDoc> model() const { return shown->document->model(); }
    std::shared_ptr<UndoManager> undo() const { return shown->document->undoManager(); }

    void refresh() const
    {
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        testsupport::spinEventLoop(20);
    }

    QStringList modelLayerNames() const
    {
        QStringList names;
        for (const auto &layer : model()->documentLayerManager()->documentLayers())
            names << layer->layer()->name();
        return names;
    }

    static QStringList shownRows(const std::shared_ptr<TableView> &table)
    {
        auto *view = qobject_cast<QTableView *>(table->controlWidget());
        QStringList rows;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            rows << view->model()->index(row, 0).data().toString();
        return rows;
    }

    void saveScreenshot(const char *name) const
    {
        panel->window()->widget()->grab().save(
            testsupport::screenshotPath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
};

// The list of a pane.
std::shared_ptr<TableView> tableOfPane(VRNInspectorPaneController &pane)
{
    std::function<std::shared_ptr<TableView>(const View &)> find =
        [&](const View &parent) -> std::shared_ptr<TableView> {
        for (const auto &sub : parent.subviews()) {
            if (auto table = std::dynamic_pointer_cast<TableView>(sub))
                return table;
            if (auto found = find(*sub))
                return found;
        }
        return nullptr;
    };
    return pane.view() ? find(*pane.view()) : nullptr;
}

std::unique_ptr<DocumentInspectorWindow> openDocumentInspector(quint64 pages)
{
    auto shown = std::make_unique<DocumentInspectorWindow>();
    shown->shown = layoutviewtests::openDocument(pages);
    if (!shown->shown || !shown->shown->imposed(pages))
        return nullptr;
    Error error;
    shown->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!shown->panel)
        return nullptr;
    shown->inspector = shown->panel->inspectorControllerForIdentifier("DocumentInspector");
    if (!shown->inspector)
        return nullptr;
    shown->panel->selectInspectorController(shown->inspector);
    const Rect frame = shown->panel->window()->frame();
    shown->panel->window()->setFrame(Rect(960, 60, frame.width(), std::max(frame.height(), 560.0)));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    const auto panes = shown->inspector->paneControllers();
    if (panes.size() < 2)
        return nullptr;
    // Pages above layers.
    shown->pages = panes.at(0);
    shown->layers = panes.at(1);
    if (shown->pages->paneIdentifier() != "DDVPageInspectorPane" ||
        shown->layers->paneIdentifier() != "DDVLayerInspectorPane")
        return nullptr;
    shown->pageTable = tableOfPane(*shown->pages);
    shown->layerTable = tableOfPane(*shown->layers);
    if (!shown->pageTable || !shown->layerTable)
        return nullptr;
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    shown->refresh();
    return shown;
}

QTableView *qtTable(const std::shared_ptr<TableView> &table)
{
    return qobject_cast<QTableView *>(table->controlWidget());
}

QRect tableRowRect(const std::shared_ptr<TableView> &table, int row)
{
    return qtTable(table)->visualRect(qtTable(table)->model()->index(row, 0));
}

// Presses on a row, moves in steps and lets go at a point of the same
// table's viewport, as the user drags rows.
void dragRowTo(const std::shared_ptr<TableView> &table, int row, QPoint target)
{
    QWidget *viewport = qtTable(table)->viewport();
    const QPoint start = tableRowRect(table, row).center();
    // Not taken for the second click of a double click.
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // The first move already leaves the drag distance (the rows picked
    // stay picked), then on in steps.
    const int away = QApplication::startDragDistance() + 2;
    QTest::mouseMove(viewport, start + QPoint(0, target.y() < start.y() ? -away : away));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(viewport, start + (target - start) * step / 8);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, target);
    testsupport::spinEventLoop(30);
}

void clickRow(const std::shared_ptr<TableView> &table, int row,
              Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(qtTable(table)->viewport(), Qt::LeftButton, modifiers,
                      tableRowRect(table, row).center());
    testsupport::spinEventLoop(20);
}

// A filled square of that colour on the spread's container of the layer.
void addSquareOnLayer(const DocumentInspectorWindow &shown, const KPLLayerPtr &layer,
                      const Rect &rect, const Color &color)
{
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(shown.model()->layoutPageManager());
    const auto spread = layout->pageContainerRepresentations().first();
    const Rect page = layout->pageRepresentations().first()->transformedBounds();
    const auto container =
        spread->pageContainer()->containerLayerRepresentationForLayer(layer, nullptr);
    ASSERT_TRUE(container);
    auto shape = create<KPLShapeRepresentation>();
    shape->initWithBounds(rect.offsetBy(page.minX(), page.minY()), nullptr, shown.model());
    container->pageContainerLayer()->addSubRepresentation(shape);
    shape->changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, false);
    shape->fillStyle()->setColor(KPLColor::createColorWithNSColor(color, shown.model()));
}

// The first page written to a PDF and read back by a real reader.
QImage exportedFirstPage(const DocumentInspectorWindow &shown, const char *name)
{
    const auto view = shown.shown->view();
    const auto views = VRNViewExporter::viewsToExport(*view->documentView(), 0, 0, 0);
    const QString path =
        QDir(testsupport::temporaryFolder()).filePath(QString::fromLatin1(name) + ".pdf");
    VRNViewExporter exporter(view->documentViewModel());
    Error error;
    EXPECT_FALSE(views.isEmpty());
    if (views.isEmpty() ||
        !exporter.writePDF(views, 0, path, create<QORProgress>(qint64(views.size())), &error)) {
        ADD_FAILURE() << error.localizedDescription().toStdString();
        return {};
    }
    const QImage page = testsupport::renderPDFWithPoppler(path);
    page.save(testsupport::screenshotPath(QString::fromLatin1(name) + QStringLiteral(".png")));
    return page;
}

} // namespace

// A class that is missing or no inspector is named by the check's error;
// every class of the plug-in's table that is there has its tab.
TEST(DocumentInspector, TheInspectorTableNamesEveryMissingClass)
{
    ASSERT_TRUE(layoutviewtests::loadLayoutViewPlugIn());
    const struct
    {
        QStringList classes;
        QStringList named;
    } cases[] = {
        {{"DDVDocumentInspector", "DDVMetricsInspector"}, {}},
        {{"DDVMetricsInspector", "DDVNoSuchInspector"}, {"DDVNoSuchInspector"}},
        {{"VRNStandardLayoutViewPlugIn", "DDVDocumentInspector", "DDVAlsoMissing"},
         {"VRNStandardLayoutViewPlugIn", "DDVAlsoMissing"}},
    };
    for (const auto &row : cases) {
        Error error;
        EXPECT_EQ(VRNCheckInspectorClasses(row.classes, &error), row.named.isEmpty())
            << row.classes.join(' ').toStdString();
        EXPECT_EQ(error.isNull(), row.named.isEmpty());
        for (const QString &name : row.classes)
            EXPECT_EQ(error.localizedDescription().contains(name), row.named.contains(name))
                << name.toStdString();
    }

    const auto panel =
        VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(nullptr);
    ASSERT_TRUE(panel);
    const QStringList table = {"DDVDocumentInspector", "DDVMetricsInspector", "DDVFrameInspector",
                               "DDVTextInspector",     "DDVColorInspector",   "DDVWrapInspector",
                               "DDVMediaInspector"};
    QStringList inPanel;
    for (const auto &inspector : panel->inspectorControllers())
        if (table.contains(inspector->className()))
            inPanel << inspector->className();
    QStringList present;
    for (const QString &name : table)
        if (VRNCheckInspectorClasses({name}, nullptr))
            present << name;
    EXPECT_EQ(inPanel, present) << "every inspector that is there, in the table's order";
    ASSERT_FALSE(inPanel.isEmpty());
    EXPECT_EQ(inPanel.first(), "DDVDocumentInspector");
    EXPECT_EQ(panel->inspectorControllers().first()->inspectorIdentifier(), "DocumentInspector");
    panel->window()->close();
}

TEST(DocumentInspector, LayersShowTopmostFirstAndADragMovesThemAsOneUndoStep)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto model = shown->model();
    const auto manager = model->documentLayerManager();
    ASSERT_EQ(manager->countOfDocumentLayers(), 1);
    // The document's layer becomes A; B and C go on top of it.
    manager->documentLayers().first()->layer()->setName(QStringLiteral("A"));
    for (const char *name : {"B", "C"}) {
        Error error;
        ASSERT_TRUE(VRNAppKit::createAndProcessCommandOfClass(
            VRNNewDocumentLayerCmd::staticClass(),
            [&](const VRNCommandPtr &command, Error *e) {
                command->setTarget(shown->shown->document);
                return std::static_pointer_cast<VRNNewDocumentLayerCmd>(command)
                    ->prepareWithDocumentModel(model, QString::fromLatin1(name), e);
            },
            &error))
            << error.localizedDescription().toStdString();
    }
    shown->undo()->removeAllActions();
    shown->refresh();
    ASSERT_EQ(shown->modelLayerNames(), QStringList({"A", "B", "C"}));
    const auto table = shown->layerTable;
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"C", "B", "A"}));

    // Red on A and blue on C, overlapping: C's square covers A's.
    const auto layers = manager->documentLayers();
    addSquareOnLayer(*shown, layers.at(0)->layer(), Rect(100, 100, 200, 200),
                     Color::deviceRGB(1, 0, 0));
    addSquareOnLayer(*shown, layers.at(2)->layer(), Rect(200, 200, 200, 200),
                     Color::deviceRGB(0, 0, 1));
    testsupport::spinEventLoop(30);
    const QPoint overlap(250, 250); // in the overlap (points, y down the page)
    const QImage before = exportedFirstPage(*shown, "layers-before");
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(before.pixelColor(overlap).rgb(), QColor(0, 0, 255).rgb());

    // Clicking a single row makes its layer the active one, with the pencil.
    clickRow(table, 1);
    EXPECT_EQ(model->layerManager()->selectedLayer()->name(), "B");
    EXPECT_FALSE(shown->undo()->canUndo()) << "making a layer active is no undo step";

    // A dragged above C: model order B, C, A; rows A, C, B.
    dragRowTo(table, 2,
              QPoint(tableRowRect(table, 0).center().x(), tableRowRect(table, 0).top() + 2));
    shown->saveScreenshot("layers-after-drag");
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"A", "C", "B"}));
    const QImage after = exportedFirstPage(*shown, "layers-after");
    EXPECT_EQ(after.pixelColor(overlap).rgb(), QColor(255, 0, 0).rgb())
        << "A's square now covers C's";
    // Outside the overlap nothing changed.
    EXPECT_EQ(after.pixelColor(150, 150).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(after.pixelColor(350, 350).rgb(), QColor(0, 0, 255).rgb());

    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), VRNMoveDocumentLayerCmd::defaultName());
    shown->undo()->undo();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"C", "B", "A"}));
    EXPECT_FALSE(shown->undo()->canUndo()) << "one drag, one undo step";
    EXPECT_EQ(exportedFirstPage(*shown, "layers-undone").pixelColor(overlap).rgb(),
              QColor(0, 0, 255).rgb());

    // Drops that move nothing: onto its own place, and from another table.
    const auto pagesTable = shown->pageTable;
    dragRowTo(pagesTable, 0,
              qtTable(pagesTable)
                  ->viewport()
                  ->mapFromGlobal(
                      qtTable(table)->viewport()->mapToGlobal(tableRowRect(table, 1).center())));
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(shown->undo()->canUndo());
}

// Pages 3 and 4 (indexes 2 and 3) dropped at index 2, 3 or 4 stay where
// they are and nothing asks; dropped at 0 they move after the alert, as one
// "MovePages" step.
TEST(DocumentInspector, PagesMoveOnlyWhenDroppedElsewhereAndAfterAsking)
{
    const auto defaults = UserDefaults::standardUserDefaults();
    VRNAppKit::setShowStateForAlertWithIdentifier(*defaults, true,
                                                  "DDVPageInspectorMovePagesIdentifier");
    const auto shown = openDocumentInspector(6);
    ASSERT_TRUE(shown);
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(shown->model()->layoutPageManager());
    const auto original = layout->pageRepresentations();
    ASSERT_EQ(original.size(), 6);
    const auto order = [&] {
        QList<qsizetype> indexes;
        for (const auto &page : layout->pageRepresentations())
            indexes << original.indexOf(page);
        return indexes;
    };
    const auto table = shown->pageTable;
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table).size(), 6);
    // Pages 3 and 4 (indexes 2 and 3) are picked.
    const auto pickThirdAndFourth = [&] {
        clickRow(table, 2);
        clickRow(table, 3, Qt::ShiftModifier);
        return table->selectedRowIndexes() == IndexSet(Range(2, 2));
    };

    const auto dropPointAt = [&](int index) {
        // Above row `index`: the upper part of that row; below the last row
        // for the count.
        const QRect last = tableRowRect(table, 5);
        if (index >= 6)
            return QPoint(last.center().x(), last.bottom() + 3);
        const QRect r = tableRowRect(table, index);
        return QPoint(r.center().x(), r.top() + 2);
    };
    for (int index : {2, 3, 4}) {
        testsupport::AlertAnswerer answerer(QStringLiteral("Move"));
        ASSERT_TRUE(pickThirdAndFourth());
        dragRowTo(table, 2, dropPointAt(index));
        testsupport::spinEventLoop(100);
        EXPECT_EQ(answerer.shown, 0) << "drop at " << index;
        EXPECT_EQ(order(), (QList<qsizetype>{0, 1, 2, 3, 4, 5})) << "drop at " << index;
    }
    EXPECT_FALSE(shown->undo()->canUndo());

    {
        testsupport::AlertAnswerer answerer(QStringLiteral("Move"));
        ASSERT_TRUE(pickThirdAndFourth());
        dragRowTo(table, 2, dropPointAt(0));
        testsupport::spinUntil([&] { return answerer.shown == 1; });
        testsupport::spinEventLoop(50);
        EXPECT_EQ(answerer.shown, 1);
        EXPECT_EQ(answerer.text, "Move the selected pages?");
    }
    EXPECT_EQ(order(), (QList<qsizetype>{2, 3, 0, 1, 4, 5}));
    shown->saveScreenshot("pages-after-move");
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), VRNMovePageCmd::defaultName());
    shown->undo()->undo();
    EXPECT_EQ(order(), (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(shown->undo()->canUndo()) << "one move, one undo step";
}

// Switching the inspected document back and forth keeps one set of model
// observations, on the document shown now.
TEST(DocumentInspector, DocumentSwitchesNeverMultiplyObservers)
{
    const auto first = openDocumentInspector(2);
    ASSERT_TRUE(first);
    const auto other = layoutviewtests::openDocument(3);
    ASSERT_TRUE(other && other->imposed(3));
    const auto pane = first->pages;
    const auto observers = [&] {
        return pane->valueForKey(QStringLiteral("modelObserverCount")).toInt();
    };
    const int perDocument = observers();
    const auto centreOf = [](const std::shared_ptr<VRNDocument> &document) {
        return document->lazyNotificationCenter();
    };
    for (int round = 0; round < 6; ++round) {
        const bool toOther = round % 2 == 0;
        const auto &window = toOther ? other->window : first->shown->window;
        window->makeKeyAndOrderFront(nullptr);
        VRNInspectorRegistry::sharedRegistry()->inspectWindow(window, false, false, true);
        first->refresh();
        const auto shownDocument = toOther ? other->document : first->shown->document;
        const auto hiddenDocument = toOther ? first->shown->document : other->document;
        ASSERT_EQ(pane->inspectedDocument(), shownDocument) << round;
        EXPECT_EQ(observers(), perDocument) << round;
        EXPECT_TRUE(centreOf(shownDocument)
                        ->hasObserver(KPLPageContainerDidChangeNotificationName, nullptr))
            << round;
        EXPECT_FALSE(centreOf(hiddenDocument)
                         ->hasObserver(KPLPageContainerDidChangeNotificationName, nullptr))
            << round;
        // The pages pane shows the pages of the document shown now.
        EXPECT_EQ(DocumentInspectorWindow::shownRows(first->pageTable).size(), toOther ? 3 : 2)
            << round;
    }
    EXPECT_GT(perDocument, 0);
}

namespace {

// Works the layer dialog once it is up: types the name (Return takes it at
// once, as a change of the layer), then presses the button.
void answerLayerDialog(const QString &name, const QString &button, bool *seen,
                       const std::function<void()> &beforeButton)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, button, seen, beforeButton] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        *seen = true;
        // The name is selected for typing when the dialog opens.
        testsupport::spinEventLoop(50);
        if (QWidget *field = QApplication::focusWidget()) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, name);
            QTest::keyClick(field, Qt::Key_Return);
        }
        beforeButton();
        for (QAbstractButton *push : dialog->findChildren<QAbstractButton *>())
            if (push->text() == button) {
                QTest::mouseClick(push, Qt::LeftButton);
                return;
            }
    });
    poll->start(20);
}

// A double click as the user makes it: two clicks in quick succession.
void doubleClickAt(QWidget *viewport, const QPoint &point)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
}

} // namespace

// A double click opens the layer dialog; Cancel undoes what it changed and
// leaves no undo step, OK leaves one. While the dialog runs (a modal window
// that becomes the main window) the rows still show the document's layers,
// the new name as soon as it is typed.
TEST(DocumentInspector, TheLayerDialogIsOneStepAndCancelLeavesNone)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto layer = shown->model()->documentLayerManager()->documentLayers().first()->layer();
    const QString before = layer->name();
    shown->undo()->removeAllActions();
    const auto table = shown->layerTable;
    const QPoint row = tableRowRect(table, 0).center();

    bool seen = false;
    QString whileOpen;
    QStringList rowsWhileOpen;
    const auto recordName = [&] {
        testsupport::spinEventLoop(100);
        whileOpen = layer->name();
        rowsWhileOpen = DocumentInspectorWindow::shownRows(table);
    };
    answerLayerDialog(QStringLiteral("Renamed"), QStringLiteral("Cancel"), &seen, recordName);
    doubleClickAt(qtTable(table)->viewport(), row);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen) << "the dialog showed";
    EXPECT_EQ(whileOpen, "Renamed") << "Return renamed the layer at once";
    EXPECT_EQ(rowsWhileOpen, QStringList({"Renamed"})) << "the rows while the dialog runs";
    EXPECT_EQ(layer->name(), before);
    EXPECT_FALSE(shown->undo()->canUndo()) << "a cancelled dialog leaves no undo step";
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({before}));

    seen = false;
    answerLayerDialog(QStringLiteral("Renamed"), QStringLiteral("OK"), &seen, recordName);
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    doubleClickAt(qtTable(table)->viewport(), row);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen);
    EXPECT_EQ(layer->name(), "Renamed");
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"Renamed"}));
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), "Layer Changed");
    shown->undo()->undo();
    EXPECT_EQ(layer->name(), before);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one undo step";
}

namespace {

std::shared_ptr<OutlineView> outlineOfPane(VRNInspectorPaneController &pane)
{
    std::function<std::shared_ptr<OutlineView>(const View &)> find =
        [&](const View &parent) -> std::shared_ptr<OutlineView> {
        for (const auto &sub : parent.subviews()) {
            if (auto outline = std::dynamic_pointer_cast<OutlineView>(sub))
                return outline;
            if (auto found = find(*sub))
                return found;
        }
        return nullptr;
    };
    return pane.view() ? find(*pane.view()) : nullptr;
}

std::shared_ptr<Button> buttonOfPane(VRNInspectorPaneController &pane, const QString &action)
{
    for (const auto &sub : pane.view()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(sub))
            if (button->action() == action)
                return button;
    return nullptr;
}

// An empty frame on the first page, at a place in page coordinates.
KPLFrameRepresentationPtr addEmptyFrame(const DocumentInspectorWindow &shown, const Rect &rect)
{
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(shown.model()->layoutPageManager());
    const Rect page = layout->pageRepresentations().first()->transformedBounds();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(Point(page.minX() + rect.midX(), page.minY() + rect.midY()));
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
            Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()))),
        prefix, shown.model());
    frame->setSelectable(true);
    layout->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationForLayerIndex(0)
        ->pageContainerLayer()
        ->addSubRepresentation(frame);
    return frame;
}

// The picture file imported (as the import does it, off the main thread)
// and placed into the frames with one set-content command each.
bool placePicture(const DocumentInspectorWindow &shown, const QString &path,
                  const QList<KPLFrameRepresentationPtr> &frames)
{
    const auto operation =
        KPLContentImportOperation::withFileURL(QUrl::fromLocalFile(path), shown.model());
    std::shared_ptr<KPLContent> imported;
    bool failed = false;
    operation->setCompletionBlockWithSuccess(
        [&](KPLContentImportOperation &, const std::shared_ptr<KPLContent> &content) {
            imported = content;
        },
        [&](KPLContentImportOperation &, const Error &) { failed = true; });
    OperationQueue::mainQueue().addOperation(operation);
    if (!testsupport::spinUntil([&] { return imported || failed; }) || !imported)
        return false;
    for (const auto &frame : frames) {
        auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
        command->setTarget(shown.shown->document);
        Error error;
        if (!command->prepareWithContent(imported, frame, &error) ||
            !VRNAppKit::processCommand(command, &error))
            return false;
    }
    return true;
}

KPLContentPtr contentOfFrame(const KPLFrameRepresentationPtr &frame)
{
    const auto representation = frame->contentRepresentation();
    return representation ? representation->content() : nullptr;
}

} // namespace

// The media list shows a picture placed in two frames as its file row with
// a row per frame; relinking the file row links the medium to the other
// file and changes nothing else: no frame gets another content, no undo
// step is made.
TEST(DocumentInspector, MediaListsPlacedFilesAndRelinkingAFileRowChangesOnlyItsFile)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("swatch.png"));
    const QString second = folder.filePath(QStringLiteral("other.png"));
    for (const auto &[path, color] :
         {std::pair{first, QColor(200, 40, 40)}, std::pair{second, QColor(40, 40, 200)}}) {
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(color);
        ASSERT_TRUE(picture.save(path));
    }
    const auto left = addEmptyFrame(*shown, Rect(60, 60, 120, 80));
    const auto right = addEmptyFrame(*shown, Rect(260, 60, 120, 80));
    ASSERT_TRUE(placePicture(*shown, first, {left, right}));
    const auto leftContent = contentOfFrame(left);
    const auto rightContent = contentOfFrame(right);
    ASSERT_TRUE(leftContent && rightContent);

    const auto media = shown->panel->inspectorControllerForIdentifier("MediaInspector");
    ASSERT_TRUE(media);
    shown->panel->selectInspectorController(media);
    shown->refresh();
    ASSERT_EQ(media->paneControllers().size(), 1);
    const auto pane = media->paneControllers().first();
    const auto outline = outlineOfPane(*pane);
    ASSERT_TRUE(outline);
    testsupport::spinUntil([&] { return outline->numberOfRows() == 3; });
    auto *tree = qobject_cast<QAbstractItemView *>(outline->controlWidget());
    ASSERT_TRUE(tree);
    const QModelIndex fileRow = tree->model()->index(0, 0);
    ASSERT_EQ(outline->numberOfRows(), 3)
        << "the file and its two frames: " << fileRow.data().toString().toStdString() << " "
        << tree->model()->rowCount(fileRow) << " " << tree->model()->rowCount();
    EXPECT_EQ(fileRow.data().toString(), "swatch.png (2)");
    EXPECT_EQ(tree->model()->rowCount(fileRow), 2);
    shown->saveScreenshot("media-two-frames");

    // The file row picked with the mouse and linked to the other file.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(fileRow).center());
    testsupport::spinEventLoop(20);
    ASSERT_EQ(outline->selectedRowIndexes(), IndexSet(0));
    shown->undo()->removeAllActions();
    const auto relink = buttonOfPane(*pane, QStringLiteral("reconnectMediaLink:"));
    ASSERT_TRUE(relink);
    bool panelSeen = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        panelSeen = true;
        testsupport::answerFileDialog(dialog, second);
    });
    QTest::mouseClick(relink->controlWidget(), Qt::LeftButton);
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(panelSeen) << "the open panel showed";
    const auto manager = shown->shown->document->mediaManager();
    ASSERT_EQ(manager->mediaEntities().size(), 1);
    const auto proxy = manager->mediaEntities().first()->representedObject();
    EXPECT_EQ(proxy->fileURL(), QUrl::fromLocalFile(second))
        << proxy->fileURL().toString().toStdString();
    EXPECT_EQ(contentOfFrame(left), leftContent);
    EXPECT_EQ(contentOfFrame(right), rightContent);
    EXPECT_FALSE(shown->undo()->canUndo()) << "relinking a file row issues no command";
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), "other.png (2)");
    shown->saveScreenshot("media-relinked");
}

// The media list flags a row whose file changed since it was placed (a
// warning sign in the column under the header's grey sign, with a tool tip
// telling why) and shows nothing for an available file; below it, the row
// picked with the mouse shows its properties: the picture's pixel size and
// colour model and the file's own.
TEST(DocumentInspector, MediaRowsShowTheirWarningsAndThePickedRowsProperties)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("warned.png"));
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(path));
    const auto frame = addEmptyFrame(*shown, Rect(60, 60, 120, 80));
    ASSERT_TRUE(placePicture(*shown, path, {frame}));

    const auto media = shown->panel->inspectorControllerForIdentifier("MediaInspector");
    ASSERT_TRUE(media);
    shown->panel->selectInspectorController(media);
    shown->refresh();
    const auto pane =
        std::static_pointer_cast<DDVMediaInspectorPane>(media->paneControllers().first());
    const auto outline = pane->mediaOutlineView();
    const auto properties = pane->mediaPropertiesOutlineView();
    ASSERT_TRUE(outline && properties);
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline->numberOfRows() == 1; }));
    auto *tree = qobject_cast<QAbstractItemView *>(outline->controlWidget());
    ASSERT_TRUE(tree);
    QAbstractItemModel *rows = tree->model();
    int caution = -1;
    for (int column = 0; column < rows->columnCount(); ++column)
        if (outline->tableColumns()[size_t(column)]->identifier() == "CautionColumn")
            caution = column;
    ASSERT_GE(caution, 0);
    EXPECT_TRUE(rows->headerData(caution, Qt::Horizontal, Qt::DecorationRole).canConvert<QIcon>());
    EXPECT_FALSE(rows->index(0, caution).data(Qt::DecorationRole).isValid())
        << "an available file is not flagged";

    // The row picked with the mouse: its properties show below.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(rows->index(0, 0)).center());
    testsupport::spinEventLoop(40);
    ASSERT_EQ(outline->selectedRowIndexes().count(), 1);
    QMap<QString, QString> shownValues;
    auto *propertyTree = qobject_cast<QAbstractItemView *>(properties->controlWidget());
    ASSERT_TRUE(propertyTree);
    for (int row = 0; row < propertyTree->model()->rowCount(); ++row)
        shownValues.insert(propertyTree->model()->index(row, 0).data().toString(),
                           propertyTree->model()->index(row, 1).data().toString());
    EXPECT_EQ(shownValues.value(QStringLiteral("Pixel Size")), QStringLiteral("60 x 40"))
        << QStringList(shownValues.keys()).join(u',').toStdString();
    EXPECT_EQ(shownValues.value(QStringLiteral("Page")), QStringLiteral("1"));
    EXPECT_TRUE(shownValues.contains(QStringLiteral("Colour Model")))
        << QStringList(shownValues.keys()).join(u',').toStdString();
    EXPECT_EQ(pane->shownMediaProperties().size(), propertyTree->model()->rowCount());

    // The file changes under the document: the row is flagged.
    QImage changed(61, 40, QImage::Format_RGB32);
    changed.fill(Qt::blue);
    ASSERT_TRUE(changed.save(path));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                         QFileDevice::FileModificationTime);
    }
    const auto entity = std::dynamic_pointer_cast<VRNDocumentMediaEntity>(outline->itemAtRow(0));
    ASSERT_TRUE(entity);
    entity->representedObject()->presentedItemDidChange();
    testsupport::spinEventLoop(40);
    ASSERT_EQ(entity->warningLevel(), 1);
    const QModelIndex flagged = tree->model()->index(0, caution);
    EXPECT_TRUE(flagged.data(Qt::DecorationRole).canConvert<QIcon>());
    EXPECT_EQ(flagged.data(Qt::ToolTipRole).toString(),
              QStringLiteral("The file has changed since it was placed."));
    tree->viewport()->update();
    testsupport::spinEventLoop(40);
    shown->saveScreenshot("media-warning-and-properties");

    // No row picked: no properties.
    outline->selectRowIndexes({}, false);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(propertyTree->model()->rowCount(), 0);
}

namespace {

VRNInspectorPaneControllerPtr numberingPaneOf(const DocumentInspectorWindow &shown)
{
    const auto panes = shown.inspector->paneControllers();
    return panes.size() > 2 ? panes.at(2) : nullptr;
}

std::shared_ptr<KPLNumberingStyleManager> numberingManagerOf(const DocumentInspectorWindow &shown)
{
    return shown.model()->numberingStyleManager();
}

// Works the numbering style dialog once it is up: the action, then the
// button.
void answerNumberingDialog(const QString &button, bool *seen,
                           const std::function<void(QWidget *)> &work)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, seen, work] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        *seen = true;
        testsupport::spinEventLoop(50);
        work(dialog);
        dialog->grab().save(testsupport::screenshotPath(QStringLiteral("numbering-dialog-") +
                                                        button + QStringLiteral(".png")));
        // "Escape": the key, where the keyboard is.
        if (button == QStringLiteral("Escape")) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *push : dialog->findChildren<QAbstractButton *>())
            if (push->text() == button) {
                QTest::mouseClick(push, Qt::LeftButton);
                return;
            }
    });
    poll->start(20);
}

// Chooses the second number type (capital letters) for the first level
// with the keyboard.
void chooseCapitalLettersForLevelOne(QWidget *dialog)
{
    const auto boxes = dialog->findChildren<QComboBox *>();
    for (QComboBox *box : boxes)
        if (box->currentText() == QStringLiteral("1, 2, 3")) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
            testsupport::spinEventLoop(20);
            return;
        }
    ADD_FAILURE() << "no number type menu";
}

QList<qint64> firstStyleTypes(const DocumentInspectorWindow &shown)
{
    const auto style =
        std::static_pointer_cast<KPLNumberingStyle>(numberingManagerOf(shown)->styles().first());
    return style->numberTypes();
}

} // namespace

// Pages, layers and numbering styles, top to bottom; a double click on a
// numbering style opens its dialog: Cancel leaves the style and no undo
// step, OK one step that undo takes back.
TEST(DocumentInspector, TheNumberingStyleDialogIsOneStepAndCancelLeavesNone)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto pane = numberingPaneOf(*shown);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->paneIdentifier(), "DDVNumberingStyleInspectorPane");
    const auto table = tableOfPane(*pane);
    ASSERT_TRUE(table);
    const auto manager = numberingManagerOf(*shown);
    ASSERT_EQ(manager->countOfStyles(), 1);
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table),
              QStringList({manager->styles().first()->name()}));
    const QList<qint64> before = firstStyleTypes(*shown);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.first(), 0);
    shown->undo()->removeAllActions();
    const QPoint row = tableRowRect(table, 0).center();

    bool seen = false;
    // Left with its Cancel button, then with Escape from the control that
    // has the keyboard: the same.
    for (const QString &way : {QStringLiteral("Cancel"), QStringLiteral("Escape")}) {
        SCOPED_TRACE(way.toStdString());
        seen = false;
        QList<qint64> whileOpen;
        answerNumberingDialog(way, &seen, [&](QWidget *dialog) {
            chooseCapitalLettersForLevelOne(dialog);
            whileOpen = firstStyleTypes(*shown);
        });
        testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
        doubleClickAt(qtTable(table)->viewport(), row);
        testsupport::spinUntil([&] { return seen; });
        ASSERT_TRUE(seen) << "the dialog showed";
        if (!testsupport::spinUntil([] { return !QApplication::activeModalWidget(); })) {
            ADD_FAILURE() << "the dialog stays";
            for (QAbstractButton *push :
                 QApplication::activeModalWidget()->findChildren<QAbstractButton *>())
                if (push->text() == QStringLiteral("Cancel"))
                    QTest::mouseClick(push, Qt::LeftButton);
        }
        testsupport::spinEventLoop(100);
        ASSERT_FALSE(whileOpen.isEmpty());
        EXPECT_EQ(whileOpen.first(), 1) << "the choice reached the style at once";
        EXPECT_EQ(firstStyleTypes(*shown), before);
        EXPECT_FALSE(shown->undo()->canUndo()) << "a cancelled dialog leaves no undo step";
    }

    seen = false;
    answerNumberingDialog(QStringLiteral("OK"), &seen, chooseCapitalLettersForLevelOne);
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    doubleClickAt(qtTable(table)->viewport(), row);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen);
    EXPECT_EQ(firstStyleTypes(*shown).first(), 1);
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), "Style Changed");
    pane->view()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("numbering-pane.png")));
    shown->undo()->undo();
    EXPECT_EQ(firstStyleTypes(*shown), before);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one undo step";

    // A colour label given to the style shows as a tag on its row.
    const auto rowTag = [&] {
        const QModelIndex index = qtTable(table)->model()->index(0, 0);
        const QImage tag = index.data(Qt::DecorationRole).value<QImage>();
        return tag.isNull() ? QColor() : tag.pixelColor(tag.width() / 2, tag.height() / 2);
    };
    EXPECT_EQ(rowTag().alpha(), 0);
    manager->styles().first()->setColorLabelType(2);
    EXPECT_GT(rowTag().alpha(), 0) << "the row shows the label colour";
}

// "+" adds a new style right after the selected one under a free name and
// selects it; duplicating three selected styles is one undo step, and a
// batch whose second duplicate fails keeps none of them.
TEST(DocumentInspector, NewAndDuplicatedNumberingStylesAreOneStepAndAFailedBatchKeepsNone)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto pane = numberingPaneOf(*shown);
    ASSERT_TRUE(pane);
    const auto table = tableOfPane(*pane);
    ASSERT_TRUE(table);
    const auto manager = numberingManagerOf(*shown);
    const auto clickButton = [&](const QString &title) {
        for (QAbstractButton *push : pane->view()->widget()->findChildren<QAbstractButton *>())
            if (push->text() == title) {
                QTest::mouseClick(push, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    };
    const auto names = [&] {
        QStringList list;
        for (const auto &style : manager->styles())
            list << style->name();
        return list;
    };

    // Two new styles after the first: each under a free name, each selected.
    for (int made = 0; made < 2; ++made) {
        clickRow(table, 0);
        bool seen = false;
        answerNumberingDialog(QStringLiteral("OK"), &seen, [](QWidget *) {});
        clickButton(QStringLiteral("+"));
        testsupport::spinUntil([&] { return seen; });
        testsupport::spinEventLoop(50);
        ASSERT_TRUE(seen);
        ASSERT_EQ(manager->countOfStyles(), 2 + made);
        EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1));
        EXPECT_EQ(shown->undo()->undoActionName(), "Style Added");
    }
    const QStringList three = names();
    EXPECT_EQ(QSet<QString>(three.begin(), three.end()).size(), 3)
        << three.join(", ").toStdString();
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), three);
    shown->undo()->removeAllActions();

    // All three duplicated by the button: one undo step.
    clickRow(table, 0);
    clickRow(table, 1, Qt::ControlModifier);
    clickRow(table, 2, Qt::ControlModifier);
    ASSERT_EQ(table->selectedRowIndexes().count(), 3);
    clickButton(QStringLiteral("\u2750"));
    testsupport::spinEventLoop(30);
    EXPECT_EQ(manager->countOfStyles(), 6);
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table).size(), 6);
    shown->undo()->undo();
    EXPECT_EQ(names(), three);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one batch, one undo step";

    // The second style of a batch leaves the manager once the first
    // duplicate is in (as another change of the document would take it):
    // its duplicate fails, and the first duplicate is taken back too.
    shown->undo()->removeAllActions();
    struct TakesTheSecondAway : KeyValueObserver
    {
        std::shared_ptr<KPLNumberingStyleManager> manager;
        KPLGenericStylePtr second;
        void observeValueForKeyPath(const QString &, Object *, const KeyValueChange &,
                                    void *) override
        {
            const qint64 index = manager->styles().indexOf(second);
            if (second && index >= 0 && manager->countOfStyles() == 4) {
                const auto taken = second;
                second.reset();
                manager->removeStylesAtIndexes(IndexSet(index));
            }
        }
    } takesAway;
    takesAway.manager = manager;
    takesAway.second = manager->styles().at(1);
    const QStringList remaining({three.at(0), three.at(2)});
    manager->addObserver(&takesAway, QStringLiteral("styles"));
    clickRow(table, 0);
    clickRow(table, 1, Qt::ControlModifier);
    clickRow(table, 2, Qt::ControlModifier);
    ASSERT_EQ(table->selectedRowIndexes().count(), 3);
    clickButton(QStringLiteral("\u2750"));
    testsupport::spinEventLoop(30);
    manager->removeObserver(&takesAway, QStringLiteral("styles"));
    EXPECT_FALSE(takesAway.second) << "the second style was taken away during the batch";
    EXPECT_EQ(names(), remaining) << "no duplicate stays";
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), remaining);
    EXPECT_FALSE(shown->undo()->canUndo());
}

namespace {

// A registered domain with an inspector view of its own and a minimum size
// a test sets; it keeps the objects handed to it.
class InspectedTestDomain : public VRNDefaultDocumentDomain
{
public:
    static QString testIdentifier() { return QStringLiteral("org.sorvina.tests.InspectedDomain"); }
    QString docDomainIdentifier() const override { return testIdentifier(); }
    ObjectPtr domainInspectorView() override { return ownView; }
    QSize domainInspectorViewMinimumSize() override { return minimumSize; }
    void domainInspectorInspectObjects(const QList<ObjectPtr> &objects) override
    {
        handed = objects;
    }
    std::shared_ptr<View> ownView = [] {
        auto field = create<TextField>(Rect(0, 0, 50, 50));
        field->setStringValue(QStringLiteral("The domain's own settings"));
        return field;
    }();
    QSize minimumSize;
    QList<ObjectPtr> handed;
};

std::shared_ptr<View> shownDomainView(const VRNInspectorPaneControllerPtr &pane)
{
    const auto &subviews = pane->view()->subviews();
    return subviews.size() == 1 ? subviews.front() : nullptr;
}

} // namespace

// The domain pane shows the no-editor view without a document and for a
// domain that is not registered; a registered domain's own view at its
// size (the no-editor view's when it names none), never narrower on a
// rebuild; inspected frames go on to the domain.
TEST(DocumentInspector, TheDomainPaneShowsTheDomainsViewOrTheNoEditorView)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const Class *paneClass = Class::named(QStringLiteral("DDVDocumentDomainInspectorPane"));
    ASSERT_TRUE(paneClass);
    const auto pane =
        std::dynamic_pointer_cast<VRNInspectorPaneController>(paneClass->createInstance());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->paneIdentifier(), "DDVDocumentDomainInspectorPanes");
    auto window = create<Window>(Rect(400, 200, 300, 200), TitledWindowMask);
    window->contentView()->addSubview(pane->view());
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());

    pane->inspectDocument(nullptr);
    const auto noEditor = shownDomainView(pane);
    ASSERT_TRUE(noEditor);
    const Size noEditorSize = noEditor->frame().size;
    EXPECT_GT(noEditorSize.height, 0);

    // A domain that is no longer registered.
    const auto model = shown->model();
    const QString ownIdentifier = model->documentDomainIdentifier();
    auto domain = std::make_shared<InspectedTestDomain>();
    auto &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    server.registerDomain(domain);
    model->setDocumentDomainIdentifier(InspectedTestDomain::testIdentifier());
    server.unregisterDomain(domain);
    pane->inspectDocument(shown->shown->document);
    EXPECT_EQ(shownDomainView(pane), noEditor);

    // A registered domain with a view: shown at the no-editor size, then at
    // its own minimum size, and never narrower again.
    server.registerDomain(domain);
    pane->inspectDocument(nullptr);
    pane->inspectDocument(shown->shown->document);
    EXPECT_EQ(shownDomainView(pane), domain->ownView);
    EXPECT_EQ(domain->ownView->frame().size, noEditorSize);
    domain->minimumSize = QSize(320, 150);
    pane->inspectDocument(shown->shown->document);
    EXPECT_EQ(domain->ownView->frame().size, Size(320, 150));
    domain->minimumSize = QSize(100, 80);
    pane->inspectDocument(shown->shown->document);
    EXPECT_EQ(domain->ownView->frame().size, Size(320, 80)) << "the pane never narrows";
    testsupport::spinEventLoop(20);
    window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("domain-pane.png")));

    const QList<ObjectPtr> frames({create<Object>()});
    pane->inspectObjects(frames);
    EXPECT_EQ(domain->handed, frames);

    // Without a document: the no-editor view again, nothing handed on.
    domain->handed.clear();
    pane->inspectDocument(nullptr);
    EXPECT_EQ(shownDomainView(pane), noEditor);
    testsupport::spinEventLoop(20);
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("domain-pane-no-editor.png")));
    pane->inspectObjects(frames);
    EXPECT_TRUE(domain->handed.isEmpty());

    server.unregisterDomain(domain);
    model->setDocumentDomainIdentifier(ownIdentifier);
    window->close();
}

namespace {

// Two layers, A below B, with B's row selected (B active) and no undo
// steps.
std::shared_ptr<KPLLayer> makeLayersAAndB(const DocumentInspectorWindow &shown)
{
    const auto model = shown.model();
    const auto manager = model->documentLayerManager();
    manager->documentLayers().first()->layer()->setName(QStringLiteral("A"));
    Error error;
    const bool made = VRNAppKit::createAndProcessCommandOfClass(
        VRNNewDocumentLayerCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *e) {
            command->setTarget(shown.shown->document);
            return std::static_pointer_cast<VRNNewDocumentLayerCmd>(command)
                ->prepareWithDocumentModel(model, QStringLiteral("B"), e);
        },
        &error);
    EXPECT_TRUE(made) << error.localizedDescription().toStdString();
    shown.undo()->removeAllActions();
    shown.refresh();
    return manager->documentLayers().first()->layer();
}

QImage cellImage(const std::shared_ptr<TableView> &table, int row, int column)
{
    return qtTable(table)->model()->index(row, column).data(Qt::DecorationRole).value<QImage>();
}

void clickCell(const std::shared_ptr<TableView> &table, int row, int column)
{
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(
        qtTable(table)->viewport(), Qt::LeftButton, {},
        qtTable(table)->visualRect(qtTable(table)->model()->index(row, column)).center());
    testsupport::spinEventLoop(20);
}

// A right click on a row, as the user makes it; the context menu that
// opens (null when none does).
QMenu *contextMenuOfRow(const std::shared_ptr<TableView> &table, int row)
{
    QWidget *viewport = qtTable(table)->viewport();
    const QPoint point = tableRowRect(table, row).center();
    // Through the window, as the window system delivers it: the press also
    // asks for the context menu.
    QWidget *top = viewport->window();
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, viewport->mapTo(top, point));
    QMenu *menu = nullptr;
    testsupport::spinUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return menu;
}

QStringList menuTitles(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            titles << action->text();
    return titles;
}

// Clicks the menu's item of that title; false when there is none.
bool chooseFromMenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            testsupport::spinEventLoop(50);
            return true;
        }
    return false;
}

// Presses a button of the next modal window once it shows.
void pressInNextModal(const QString &button, bool *seen)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, seen] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        *seen = true;
        testsupport::spinEventLoop(50);
        for (QAbstractButton *push : dialog->findChildren<QAbstractButton *>())
            if (push->text() == button) {
                QTest::mouseClick(push, Qt::LeftButton);
                return;
            }
        dialog->close();
    });
    poll->start(20);
}

} // namespace

// The eye and the lock of a row switch whether its layer shows and is
// protected, one undo step each, without making that layer the active one;
// the active layer's pencil turns into the barred circle while it is
// protected. A layer's colour label shows as a dot in its own column.
TEST(DocumentInspector, TheEyeAndLockOfALayerRowSwitchItAsOneStepEach)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto a = makeLayersAAndB(*shown);
    const auto layers = shown->model()->layerManager();
    const auto table = shown->layerTable;
    ASSERT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"B", "A"}));
    ASSERT_EQ(qtTable(table)->model()->columnCount(), 4);
    clickRow(table, 1);
    ASSERT_EQ(layers->selectedLayer(), a);
    shown->undo()->removeAllActions();
    const auto b = shown->model()->documentLayerManager()->documentLayers().last()->layer();
    const QImage pencil = cellImage(table, 1, 0);
    const QImage eyeOpen = cellImage(table, 0, 2);
    ASSERT_FALSE(pencil.isNull());

    // B's eye: B hidden, A still the active and only selected row.
    clickCell(table, 0, 2);
    EXPECT_FALSE(b->valueForKey(QStringLiteral("visible")).toBool());
    EXPECT_EQ(layers->selectedLayer(), a);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1));
    EXPECT_NE(cellImage(table, 0, 2), eyeOpen) << "a hidden layer's eye is drawn faint";
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), "Hide Layer");

    // A's lock: A protected, its marker the barred circle.
    clickCell(table, 1, 3);
    EXPECT_TRUE(a->valueForKey(QStringLiteral("protected")).toBool());
    EXPECT_NE(cellImage(table, 1, 0), pencil);
    EXPECT_EQ(shown->undo()->undoActionName(), "Protect Layer");
    shown->saveScreenshot("layers-hidden-and-protected");

    // A colour label shows as a dot of the label's colour; none without.
    EXPECT_EQ(cellImage(table, 1, 1).pixelColor(6, 6).alpha(), 0);
    a->setColorLabel(2);
    shown->refresh();
    const QImage dot = cellImage(table, 1, 1);
    ASSERT_FALSE(dot.isNull());
    const QColor centre = dot.pixelColor(dot.width() / 2, dot.height() / 2);
    const RGBA label = a->color().toRGBA();
    EXPECT_GT(centre.alpha(), 200);
    EXPECT_NEAR(centre.redF(), label.red, 0.12);
    EXPECT_NEAR(centre.greenF(), label.green, 0.12);
    EXPECT_NEAR(centre.blueF(), label.blue, 0.12);
    a->setColorLabel(0);

    shown->undo()->undo();
    EXPECT_FALSE(a->valueForKey(QStringLiteral("protected")).toBool());
    EXPECT_EQ(cellImage(table, 1, 0), pencil);
    shown->undo()->undo();
    EXPECT_TRUE(b->valueForKey(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(shown->undo()->canUndo()) << "one step per click";
}

// "+" makes a layer directly above the selected one after its dialog: OK
// leaves it named as typed and active, one undo step; Cancel leaves no
// layer and no step.
TEST(DocumentInspector, ANewLayerGoesAboveTheSelectedOneAfterItsDialog)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto a = makeLayersAAndB(*shown);
    const auto table = shown->layerTable;
    clickRow(table, 1);
    shown->undo()->removeAllActions();
    const auto add = buttonOfPane(*shown->layers, QStringLiteral("newLayer:"));
    ASSERT_TRUE(add);

    // "+" pressed (the modal dialog leaves no window active for synthetic
    // mouse and key events to go to).
    const auto pressAdd = [&] { add->performClick(nullptr); };
    bool seen = false;
    answerLayerDialog(QStringLiteral("Never"), QStringLiteral("Cancel"), &seen, [] {});
    pressAdd();
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen) << "the dialog showed";
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"A", "B"}));
    EXPECT_FALSE(shown->undo()->canUndo()) << "a cancelled new layer leaves no step";
    EXPECT_EQ(shown->model()->layerManager()->selectedLayer(), a);

    // The inspector follows the document window again once the dialog is
    // gone.
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    shown->refresh();
    seen = false;
    answerLayerDialog(QStringLiteral("Middle"), QStringLiteral("OK"), &seen, [] {});
    pressAdd();
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen);
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    shown->refresh();
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"A", "Middle", "B"}));
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"B", "Middle", "A"}));
    EXPECT_EQ(shown->model()->layerManager()->selectedLayer()->name(), "Middle");
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1));
    shown->saveScreenshot("layers-new-layer");
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), VRNNewDocumentLayerCmd::defaultName());
    shown->undo()->undo();
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"A", "B"}));
    EXPECT_FALSE(shown->undo()->canUndo()) << "one new layer, one undo step";
}

// New layers of a new document are numbered on from its "Layer 1", with a
// blank before the number, as the dialog proposes them.
TEST(DocumentInspector, NewLayersAreNumberedOnFromTheFirstLayer)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->modelLayerNames(), QStringList({"Layer 1"}));
    const auto add = buttonOfPane(*shown->layers, QStringLiteral("newLayer:"));
    ASSERT_TRUE(add);
    QStringList proposed;
    for (int round = 0; round < 2; ++round) {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, &proposed] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            testsupport::spinEventLoop(50);
            // The first field the user can edit (labels are read-only fields).
            QString name;
            for (const QLineEdit *field : dialog->findChildren<QLineEdit *>())
                if (!field->isReadOnly()) {
                    name = field->text();
                    break;
                }
            proposed.append(name);
            for (QAbstractButton *push : dialog->findChildren<QAbstractButton *>())
                if (push->text() == "OK") {
                    QTest::mouseClick(push, Qt::LeftButton);
                    return;
                }
        });
        poll->start(20);
        add->performClick(nullptr);
        testsupport::spinUntil([&] { return proposed.size() > round; });
        testsupport::spinEventLoop(100);
        shown->shown->window->makeKeyAndOrderFront(nullptr);
        shown->refresh();
    }
    EXPECT_EQ(proposed, QStringList({"Layer 2", "Layer 3"}));
    EXPECT_EQ(shown->modelLayerNames(), QStringList({"Layer 1", "Layer 2", "Layer 3"}));
}

// A right click on a row outside the selection opens the menu for that row
// alone and changes neither the selection nor the active layer; its
// "Rename Layer" edits the name in place, one undo step.
TEST(DocumentInspector, AContextClickedLayerRowIsRenamedInPlace)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto a = makeLayersAAndB(*shown);
    const auto table = shown->layerTable;
    clickRow(table, 0);
    const auto active = shown->model()->layerManager()->selectedLayer();
    ASSERT_NE(active, a);
    shown->undo()->removeAllActions();

    QMenu *menu = contextMenuOfRow(table, 1);
    ASSERT_TRUE(menu) << "a context menu opened";
    EXPECT_EQ(menuTitles(menu), QStringList({"New Layer", "Edit Layer", "Rename Layer",
                                             "Remove Layer", "Hide Layer", "Protect Layer"}));
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet(0));
    EXPECT_EQ(shown->model()->layerManager()->selectedLayer(), active);
    menu->grab().save(testsupport::screenshotPath(QStringLiteral("layers-context-menu.png")));
    ASSERT_TRUE(chooseFromMenu(menu, QStringLiteral("Rename Layer")));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != qtTable(table)) << "the name is edited in place";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Base"));
    QTest::keyClick(editor, Qt::Key_Return);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(a->name(), "Base");
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table), QStringList({"B", "Base"}));
    EXPECT_EQ(shown->model()->layerManager()->selectedLayer(), active);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(a->name(), "A");
    EXPECT_FALSE(shown->undo()->canUndo()) << "one rename, one undo step";

    // The menu's "Hide Layer" acts on the clicked row alone.
    menu = contextMenuOfRow(table, 1);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(chooseFromMenu(menu, QStringLiteral("Hide Layer")));
    EXPECT_FALSE(a->valueForKey(QStringLiteral("visible")).toBool());
    EXPECT_TRUE(active->valueForKey(QStringLiteral("visible")).toBool());
}

// The pages pane hands adding and removing to the document's domain: "−"
// asks, then removes the selected pages as one undo step (No removes
// nothing); it is disabled while every page is selected, since a document
// keeps one; "+" opens the domain's insert dialog, whose OK adds a page.
TEST(DocumentInspector, PagesAreAddedAndRemovedThroughTheDocumentsDomain)
{
    const auto shown = openDocumentInspector(4);
    ASSERT_TRUE(shown);
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(shown->model()->layoutPageManager());
    const auto original = layout->pageRepresentations();
    const auto table = shown->pageTable;
    const auto remove = buttonOfPane(*shown->pages, QStringLiteral("removePage:"));
    const auto add = buttonOfPane(*shown->pages, QStringLiteral("newPage:"));
    ASSERT_TRUE(remove && add);
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";
    EXPECT_TRUE(add->isEnabled());
    shown->undo()->removeAllActions();

    clickRow(table, 1);
    clickRow(table, 2, Qt::ShiftModifier);
    ASSERT_EQ(table->selectedRowIndexes(), IndexSet(Range(1, 2)));
    EXPECT_TRUE(remove->isEnabled());
    {
        testsupport::AlertAnswerer answerer(QStringLiteral("No"));
        QTest::mouseClick(remove->controlWidget(), Qt::LeftButton);
        testsupport::spinUntil([&] { return answerer.shown == 1; });
        EXPECT_EQ(answerer.shown, 1);
    }
    EXPECT_EQ(layout->countOfPageRepresentations(), 4);
    EXPECT_FALSE(shown->undo()->canUndo());
    {
        testsupport::AlertAnswerer answerer(QStringLiteral("Yes"));
        QTest::mouseClick(remove->controlWidget(), Qt::LeftButton);
        testsupport::spinUntil([&] { return answerer.shown == 1; });
        EXPECT_EQ(answerer.text, "Remove the selected pages?");
    }
    testsupport::spinEventLoop(50);
    EXPECT_EQ(layout->pageRepresentations(),
              (QList<KPLPageRepresentationPtr>{original.at(0), original.at(3)}));
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table).size(), 2);
    shown->saveScreenshot("pages-removed");
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), "Remove Pages");
    shown->undo()->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(layout->pageRepresentations(), original);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one removal, one undo step";

    // Every page selected: nothing may be removed.
    clickRow(table, 0);
    clickRow(table, 3, Qt::ShiftModifier);
    EXPECT_FALSE(remove->isEnabled());

    bool seen = false;
    pressInNextModal(QStringLiteral("OK"), &seen);
    QTest::mouseClick(add->controlWidget(), Qt::LeftButton);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen) << "the insert dialog showed";
    EXPECT_EQ(layout->countOfPageRepresentations(), 5);
    EXPECT_EQ(DocumentInspectorWindow::shownRows(table).size(), 5);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(layout->countOfPageRepresentations(), 4);
}

namespace {

// The page or master spread the window's document editor shows now; null
// when its editor shows no document view.
template <typename WindowController> ObjectPtr currentEditorObject(WindowController &controller)
{
    const auto editor = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(
        controller.currentEditorViewController());
    const auto view =
        editor ? std::dynamic_pointer_cast<VRNSorvinaDocumentView>(editor->documentView())
               : nullptr;
    if (!view)
        return nullptr;
    const auto index = view->indexOfCurrentEditorObject();
    return index == VRNSorvinaDocumentView::NotFound ? nullptr : view->editorObjectForIndex(index);
}

} // namespace

// A double-clicked page becomes the document window's current page; while
// the window shows the master pages, it switches to the layout pages first.
TEST(DocumentInspector, ADoubleClickedPageShowsInTheDocumentWindow)
{
    const auto shown = openDocumentInspector(5);
    ASSERT_TRUE(shown);
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(shown->model()->layoutPageManager());
    const auto pages = layout->pageRepresentations();
    const auto table = shown->pageTable;
    const auto currentPage = [&] { return currentEditorObject(*shown->shown->controller); };
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    doubleClickAt(qtTable(table)->viewport(), tableRowRect(table, 3).center());
    testsupport::spinUntil([&] { return currentPage() == pages.at(3); });
    EXPECT_EQ(currentPage(), pages.at(3));

    const Class *masterEditor = Class::named(QStringLiteral("DDVMasterPageEditorViewController"));
    const Class *layoutEditor = Class::named(QStringLiteral("DDVLayoutPageEditorViewController"));
    ASSERT_TRUE(masterEditor && layoutEditor);
    const auto controller = shown->shown->controller;
    ASSERT_TRUE(controller->replaceEditorViewController(
        controller->currentEditorViewController(),
        VRNEditorViewController::classSide(*masterEditor).identifier()));
    testsupport::spinEventLoop(100);
    VRNInspectorRegistry::sharedRegistry()->inspectWindow(shown->shown->window, false, false, true);
    shown->refresh();
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    doubleClickAt(qtTable(table)->viewport(), tableRowRect(table, 1).center());
    testsupport::spinUntil([&] { return currentPage() == pages.at(1); });
    EXPECT_EQ(controller->currentEditorViewController()->identifier(),
              VRNEditorViewController::classSide(*layoutEditor).identifier());
    EXPECT_EQ(currentPage(), pages.at(1));
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pages-double-click-shows.png")));
}

// The master spreads are listed beside the pages; a double-clicked one is
// shown in the master page editor, which takes the window's place when the
// window shows the layout pages. Without a selected master, a beep.
TEST(DocumentInspector, ADoubleClickedMasterSpreadShowsInTheMasterPageEditor)
{
    const auto shown = openDocumentInspector(3);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->pages);
    ASSERT_TRUE(shown->pages->objectClass().name() == QStringLiteral("DDVPageInspectorPane"));
    const auto pane = std::static_pointer_cast<DDVPageInspectorPane>(shown->pages);
    const auto masters =
        std::static_pointer_cast<KPLPageLayoutManager>(shown->model()->masterPageManager());
    ASSERT_TRUE(masters);
    ASSERT_GE(masters->countPageContainerRepresentations(), 1);
    const auto table = pane->masterTable();
    ASSERT_TRUE(table);
    const QStringList rows = DocumentInspectorWindow::shownRows(table);
    ASSERT_EQ(rows.size(), masters->countPageContainerRepresentations());
    EXPECT_EQ(rows.first(),
              masters->pageContainerRepresentationAtIndex(0)->pageContainer()->name());

    int beeps = 0;
    const BeepHandler previous = setBeepHandler([&] { ++beeps; });
    table->deselectAll(nullptr);
    ASSERT_TRUE(
        pane->performAction(QStringLiteral("handleMasterTableViewDoubleClick:"), table.get()));
    EXPECT_EQ(beeps, 1);
    setBeepHandler(previous);

    const auto controller = shown->shown->controller;
    const auto currentObject = [&] { return currentEditorObject(*controller); };
    const Class *masterEditor = Class::named(QStringLiteral("DDVMasterPageEditorViewController"));
    ASSERT_TRUE(masterEditor);
    const QString masterIdentifier = VRNEditorViewController::classSide(*masterEditor).identifier();
    ASSERT_NE(controller->currentEditorViewController()->identifier(), masterIdentifier);
    const ObjectPtr spread = masters->pageContainerRepresentationAtIndex(0);
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    doubleClickAt(qtTable(table)->viewport(), tableRowRect(table, 0).center());
    testsupport::spinUntil([&] { return currentObject() == spread; });
    EXPECT_EQ(controller->currentEditorViewController()->identifier(), masterIdentifier);
    EXPECT_EQ(currentObject(), spread);
    shown->saveScreenshot("pages-pane-master-list");
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("master-double-click-shows.png")));
}

// A numbering style's context menu offers what may be done with it; its
// "Remove" goes through the shared removal dialog and is one undo step.
TEST(DocumentInspector, ANumberingStyleIsRemovedFromItsContextMenu)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const auto pane = numberingPaneOf(*shown);
    ASSERT_TRUE(pane);
    const auto table = tableOfPane(*pane);
    ASSERT_TRUE(table);
    const auto manager = numberingManagerOf(*shown);
    const qint64 before = manager->countOfStyles();
    ASSERT_GT(before, 0);
    shown->undo()->removeAllActions();

    // The first style duplicated from its menu, then the copy removed from
    // its own.
    QMenu *menu = contextMenuOfRow(table, 0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTitles(menu),
              QStringList({"New Numbering Style", "Edit", "Rename", "Duplicate", "Remove"}));
    ASSERT_TRUE(chooseFromMenu(menu, QStringLiteral("Duplicate")));
    ASSERT_EQ(manager->countOfStyles(), before + 1);
    const auto copy = manager->styles().last();
    shown->undo()->removeAllActions();
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    menu = contextMenuOfRow(table, int(before));
    ASSERT_TRUE(menu);
    {
        testsupport::AlertAnswerer answerer(QStringLiteral("Remove"));
        ASSERT_TRUE(chooseFromMenu(menu, QStringLiteral("Remove")));
        testsupport::spinUntil([&] { return answerer.shown == 1; });
    }
    testsupport::spinEventLoop(50);
    EXPECT_EQ(manager->countOfStyles(), before);
    EXPECT_FALSE(manager->styles().contains(copy));
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), "Style Removed");
    shown->undo()->undo();
    EXPECT_EQ(manager->countOfStyles(), before + 1);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one removal, one undo step";
}

// The media buttons follow the selected rows: none without a row; show,
// open, relink with a row of a file on disk. Relinking a frame row reads
// the file behind a processing sheet on the document window and gives that
// frame alone the new content in one "Relink Media" step. A double click on
// a frame row while the window shows the master pages switches it to the
// layout pages.
TEST(DocumentInspector, MediaButtonsFollowTheRowsAndAFrameRowRelinksBehindASheet)
{
    const auto shown = openDocumentInspector(1);
    ASSERT_TRUE(shown);
    const QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.png"));
    const QString second = folder.filePath(QStringLiteral("second.png"));
    // The second file large enough that reading it takes a while.
    for (const auto &[path, color, size] :
         {std::tuple{first, QColor(200, 40, 40), QSize(60, 40)},
          std::tuple{second, QColor(40, 40, 200), QSize(4000, 3000)}}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(color);
        for (int y = 0; y < size.height(); y += 7)
            picture.setPixelColor(y % size.width(), y, Qt::white);
        ASSERT_TRUE(picture.save(path));
    }
    // The picture placed twice, as two imports of the same file.
    const auto left = addEmptyFrame(*shown, Rect(60, 60, 120, 80));
    const auto right = addEmptyFrame(*shown, Rect(260, 60, 120, 80));
    ASSERT_TRUE(placePicture(*shown, first, {left}));
    ASSERT_TRUE(placePicture(*shown, first, {right}));
    const auto rightContent = contentOfFrame(right);

    const auto media = shown->panel->inspectorControllerForIdentifier("MediaInspector");
    ASSERT_TRUE(media);
    shown->panel->selectInspectorController(media);
    shown->refresh();
    const auto pane = media->paneControllers().first();
    const auto outline = outlineOfPane(*pane);
    ASSERT_TRUE(outline);
    auto *tree = qobject_cast<QAbstractItemView *>(outline->controlWidget());
    // Where the row of a frame shows: found through the outline, read from
    // the tree.
    const auto rowOfFrame = [&](const KPLFrameRepresentationPtr &frame) {
        for (int row = 0; row < outline->numberOfRows(); ++row) {
            const auto entity =
                std::dynamic_pointer_cast<VRNDocumentMediaEntity>(outline->itemAtRow(row));
            if (entity && entity->shapeRepresentation() == frame)
                return row;
        }
        return -1;
    };
    const auto placeOfRow = [&](int row) {
        outline->selectRowIndexes(IndexSet(row), false);
        const QModelIndexList picked = tree->selectionModel()->selectedRows();
        const QRect rect = picked.isEmpty() ? QRect() : tree->visualRect(picked.first());
        outline->selectRowIndexes({}, false);
        testsupport::spinEventLoop(20);
        return rect.center();
    };
    testsupport::spinUntil([&] { return rowOfFrame(left) >= 0 && rowOfFrame(right) >= 0; });
    ASSERT_GE(rowOfFrame(left), 0);
    QStringList actions{
        "revealInFinder:", "openWithFinder:", "reloadFromOriginal:", "reconnectMediaLink:"};
    const QPoint leftRow = placeOfRow(rowOfFrame(left));
    for (const QString &action : actions) {
        const auto button = buttonOfPane(*pane, action);
        ASSERT_TRUE(button) << action.toStdString();
        EXPECT_FALSE(button->isEnabled()) << action.toStdString() << " without a row";
    }

    // The first frame's row, picked with the mouse.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, leftRow);
    testsupport::spinEventLoop(20);
    ASSERT_EQ(outline->selectedRowIndexes().count(), 1);
    for (const char *action : {"revealInFinder:", "openWithFinder:", "reconnectMediaLink:"})
        EXPECT_TRUE(buttonOfPane(*pane, QString::fromLatin1(action))->isEnabled()) << action;
    shown->saveScreenshot("media-frame-row-picked");

    shown->undo()->removeAllActions();
    bool sheetSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shown->shown->window->attachedSheet())
            sheetSeen = true;
    });
    watch.start(1);
    bool panelSeen = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope2, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        panelSeen = true;
        testsupport::answerFileDialog(dialog, second);
    });
    const auto before = contentOfFrame(left);
    QTest::mouseClick(buttonOfPane(*pane, QStringLiteral("reconnectMediaLink:"))->controlWidget(),
                      Qt::LeftButton);
    testsupport::spinUntil([&] { return contentOfFrame(left) != before; });
    testsupport::spinEventLoop(100);
    watch.stop();
    ASSERT_TRUE(panelSeen);
    EXPECT_TRUE(sheetSeen) << "the processing sheet showed while the file was read";
    EXPECT_FALSE(shown->shown->window->attachedSheet()) << "and went with the import";
    EXPECT_NE(contentOfFrame(left), before);
    EXPECT_EQ(contentOfFrame(right), rightContent) << "only the picked frame is relinked";
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), "Relink Media");

    // The window shows the master pages; a double click on a frame row
    // brings back the layout pages, where the frame is.
    const Class *masterEditor = Class::named(QStringLiteral("DDVMasterPageEditorViewController"));
    const Class *layoutEditor = Class::named(QStringLiteral("DDVLayoutPageEditorViewController"));
    ASSERT_TRUE(masterEditor && layoutEditor);
    const auto controller = shown->shown->controller;
    ASSERT_TRUE(controller->replaceEditorViewController(
        controller->currentEditorViewController(),
        VRNEditorViewController::classSide(*masterEditor).identifier()));
    testsupport::spinEventLoop(100);
    VRNInspectorRegistry::sharedRegistry()->inspectWindow(shown->shown->window, false, false, true);
    shown->refresh();
    testsupport::spinUntil([&] { return outline->numberOfRows() >= 2; });
    testsupport::spinUntil([&] { return rowOfFrame(right) >= 0; });
    ASSERT_GE(rowOfFrame(right), 0);
    const QRect rowRect(placeOfRow(rowOfFrame(right)), QSize(1, 1));
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
    doubleClickAt(tree->viewport(), rowRect.center());
    testsupport::spinUntil([&] {
        return controller->currentEditorViewController()->identifier() ==
               VRNEditorViewController::classSide(*layoutEditor).identifier();
    });
    EXPECT_EQ(controller->currentEditorViewController()->identifier(),
              VRNEditorViewController::classSide(*layoutEditor).identifier());
}
