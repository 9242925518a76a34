#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"
#include "QBKNewDocumentViewController.h"
#include "QBKPDFImportDragView.h"
#include "QBKiPhotoImportNoteWindowController.h"

#include "PhotoBookDocuments.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKitTestDocuments.h"
#include "AppKitTestEvents.h"
#include "LayoutViewWindow.h"
#include "LogCapture.h"
#include "VRNSorvinaAppKit.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Hosts.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cairo-pdf.h>
#include <cairo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Catches the addresses handed to the desktop instead of opening a browser.
class PDFImportOpenedURLs : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

struct PDFImportPage
{
    QSizeF size;
    QString text;
};

// A PDF as a photo application exports it, written by Cairo: the creator
// entry and the pages of the given sizes, each with its text in large type.
QString writePhotoApplicationPDF(const QString &name, const QString &creator,
                                 const QList<PDFImportPage> &pages)
{
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    cairo_surface_t *surface = cairo_pdf_surface_create(
        path.toLocal8Bit().constData(), pages.first().size.width(), pages.first().size.height());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                   creator.toUtf8().constData());
    cairo_t *cr = cairo_create(surface);
    for (const PDFImportPage &page : pages) {
        cairo_pdf_surface_set_size(surface, page.size.width(), page.size.height());
        cairo_set_source_rgb(cr, 0.85, 0.9, 1.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 48);
        cairo_move_to(cr, page.size.width() / 2 - 120, page.size.height() / 2);
        cairo_show_text(cr, page.text.toUtf8().constData());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    EXPECT_TRUE(written) << path.toStdString();
    return path;
}

// A book of application 1 (product 7, format 35): the cover, the cover
// without its turn-ins, then pageCount pages.
QList<PDFImportPage> photoApplicationBookPages(int pageCount)
{
    QList<PDFImportPage> pages{{QSizeF(2370, 632.5), QStringLiteral("Cover")},
                               {QSizeF(1700, 684), QStringLiteral("Jacket")}};
    for (int page = 1; page <= pageCount; ++page)
        pages << PDFImportPage{QSizeF(792, 612), QStringLiteral("Page %1").arg(page)};
    return pages;
}

// Runs act once when the window shows (polled on the event loops that run
// meanwhile, modal ones included); gives up after 30 s.
void whenPDFImportWindowShows(const std::function<std::shared_ptr<platform::Window>()> &window,
                              const std::function<void()> &act)
{
    auto *timer = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, window, act, started] {
        const auto shown = window();
        if (shown && shown->isVisible() && shown->widget()->isVisible()) {
            timer->stop();
            timer->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(shown->widget()));
            testsupport::spinEventLoop(30);
            act();
        } else if (started->elapsed() > 30000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

// Answers the next file dialog with the path once it shows.
void answerPDFImportFileDialog(const QString &path, bool *seen)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, path, seen] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        testsupport::answerFileDialog(dialog, path);
    });
    timer->start(50);
}

void clickPDFImportControl(platform::View &control)
{
    auto *asControl = dynamic_cast<platform::Control *>(&control);
    QWidget *widget = asControl ? asControl->controlWidget() : control.widget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void savePDFImportScreenshot(const platform::Window &window, const QString &name)
{
    window.widget()->grab().save(testsupport::screenshotPath(name));
}

std::shared_ptr<QBKNewDocumentViewController> importCreationView()
{
    EXPECT_TRUE(photobooktests::useAlbarind());
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(QBKDefaultNode);
    const auto domain = QBKDocumentDomain::sharedDomain();
    auto view = std::dynamic_pointer_cast<QBKNewDocumentViewController>(
        domain->docDomainCreationParameterViewController());
    domain->docDomainPrepareCreationParameterViewController();
    VRNDocumentDomainServer::sharedDocumentDomainServer().setSelectedDomain(domain);
    return view;
}

// The text pdftotext reads on a page of the PDF.
QString pdfImportPageText(const QString &path, int page)
{
    QString out;
    testsupport::runProgram(
        "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"}, &out);
    return out.simplified();
}

platform::Button *pdfImportButtonTitled(platform::Window &window, const QString &titleKey)
{
    std::function<platform::Button *(platform::View &)> find =
        [&](platform::View &view) -> platform::Button * {
        if (auto *button = dynamic_cast<platform::Button *>(&view))
            if (button->title() == QBKLocalizedString(titleKey))
                return button;
        for (const auto &subview : view.subviews())
            if (platform::Button *found = find(*subview))
                return found;
        return nullptr;
    };
    return window.contentView() ? find(*window.contentView()) : nullptr;
}

// Each of the first sheets of a view of the book: Select All there selects
// the frame of its imported page (the first sheet is the cover), and that
// frame is all the selection holds (its spread and layer are only the way
// to it).
void expectImportedPagesSelectable(const VRNSorvinaDocumentView &view, int sheets)
{
    const auto docView = view.documentView();
    ASSERT_NE(docView, nullptr);
    ASSERT_GE(docView->countOfSheetViews(), sheets);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        docView->setCurrentSheetIndex(quint64(sheet));
        docView->selectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
        const auto selection = docView->selectionDescriptor();
        ASSERT_NE(selection, nullptr);
        const auto frames = selection->selectedFrameViews();
        ASSERT_EQ(frames.size(), 1) << "sheet " << sheet;
        EXPECT_NE(dynamic_cast<KPLFrameView *>(frames.first().get()), nullptr) << "sheet " << sheet;
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
        EXPECT_TRUE(docView->selectionDescriptor()->selectedFrameViews().isEmpty());
    }
}

// The frames on the spreads of the layout pages: graphics frames, one a
// page.
void expectImportedPagesAreFrames(KPLDoc &model)
{
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    ASSERT_NE(layout, nullptr);
    int frames = 0;
    for (const auto &spread : layout->pageContainerRepresentations())
        for (const auto &layer :
             spread->pageContainer()->containerLayerRepresentationsOfDocumentLayers()) {
            // In the layer's content, as drawn frames are: nothing is held
            // by the layer's representation.
            EXPECT_TRUE(layer->subRepresentations().isEmpty());
            const VRNRepresentationContainer items(layer->pageContainerLayer());
            for (qint64 i = 0; i < items.count(); ++i) {
                const auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(items.at(i));
                ASSERT_NE(frame, nullptr);
                ++frames;
            }
        }
    EXPECT_EQ(frames, layout->countOfPageRepresentations());
}

// The frame of the first page of the book's layout, in its layer's content.
KPLRepresentationPtr firstImportedPageFrame(KPLDoc &model)
{
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    if (!layout || layout->pageContainerRepresentations().isEmpty())
        return nullptr;
    const auto layers = layout->pageContainerRepresentations()
                            .first()
                            ->pageContainer()
                            ->containerLayerRepresentationsOfDocumentLayers();
    if (layers.isEmpty())
        return nullptr;
    const VRNRepresentationContainer items(layers.first()->pageContainerLayer());
    return items.count() == 1 ? items.at(0) : nullptr;
}

// A photo book in a layout window whose select tool takes real mouse and
// key events.
struct ImportedBookWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;

    std::shared_ptr<KPLDocView> docView() const { return canvas->documentView(); }
    QWindow *handle() const { return shown->window->widget()->windowHandle(); }
    // A document point as the window's widget sees it.
    QPoint at(const platform::Point &documentPoint) const
    {
        const platform::Point inWindow =
            canvas->convertPointToView(docView()->transformPoint(documentPoint), nullptr);
        QWidget *content = shown->window->host()->contentArea();
        return content->mapTo(
            shown->window->widget(),
            QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
    }
    // The frame's bounds in the document's coordinates; empty while no view
    // shows it.
    platform::Rect documentBoundsOf(const KPLRepresentationPtr &frame) const
    {
        KPXAbstractViewPtr found;
        std::function<void(const KPXAbstractViewPtr &)> visit = [&](const KPXAbstractViewPtr &v) {
            for (const auto &sub : v->subviewsWithControlledObject(frame.get()))
                if (!found)
                    found = sub;
            for (const auto &sub : v->subviews())
                if (!found)
                    visit(sub);
        };
        visit(docView());
        if (!found)
            return {};
        const platform::Rect bounds = found->pathBounds();
        const platform::Point a =
            found->toDocTransform().transformPoint({bounds.minX(), bounds.minY()});
        const platform::Point b =
            found->toDocTransform().transformPoint({bounds.maxX(), bounds.maxY()});
        return platform::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                              std::abs(b.y - a.y));
    }
};

std::unique_ptr<ImportedBookWindow> showImportedBook(const std::shared_ptr<VRNDocument> &book)
{
    auto window = std::make_unique<ImportedBookWindow>();
    window->shown = layoutviewtests::showDocument(book);
    if (!window->shown)
        return nullptr;
    window->canvas = window->shown->view();
    if (!window->canvas || !testsupport::spinUntil([&] {
            return window->docView() && window->docView()->countOfSheetViews() > 0 &&
                   !window->canvas->scheduledImposingBlockOp();
        }))
        return nullptr;
    window->shown->window->makeFirstResponder(window->canvas);
    (void)QTest::qWaitForWindowExposed(window->shown->window->widget());
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    manager->inspectDocument(book);
    manager->inspectEditorViewController(window->shown->pane());
    manager->inspectedFirstResponderChanged(window->canvas);
    manager->fallbackToTool();
    if (manager->defaultTool())
        manager->setBaseEditMode(manager->defaultTool());
    testsupport::spinEventLoop(50);
    return window;
}

// Drags the first page's frame with the mouse, then removes it with
// Delete: each is one undo step, the model changes as for a drawn frame,
// and nothing is logged.
void moveAndDeleteImportedPage(ImportedBookWindow &window, const QString &screenshot)
{
    KPLDoc &model = *window.shown->document->model();
    const auto frame = firstImportedPageFrame(model);
    ASSERT_NE(frame, nullptr);
    const KPLObjectPtr layer = VRNRepresentationContainer::enclosingContainerOf(*frame);
    ASSERT_NE(layer, nullptr);
    platform::Rect before = window.documentBoundsOf(frame);
    ASSERT_FALSE(before.isEmpty());
    // The page fills the window, with room around it.
    auto *scroll =
        dynamic_cast<VRNDocumentEditorScrollView *>(window.canvas->enclosingScrollView());
    ASSERT_NE(scroll, nullptr);
    scroll->magnifyToFitRect(
        window.docView()
            ->transformRect(before.insetBy(-before.width() / 4, -before.height() / 4))
            .integral());
    testsupport::spinEventLoop(100);
    before = window.documentBoundsOf(frame);
    const auto undo = window.shown->document->undoManager();
    undo->removeAllActions();
    testsupport::LogCapture log;

    const QPoint from = window.at(before.center());
    // A click selects the page's frame, a drag moves it.
    appkittests::clickAt(window.handle(), from);
    appkittests::dragBetween(window.handle(), from, from + QPoint(60, 40));
    const platform::Rect moved = window.documentBoundsOf(frame);
    EXPECT_GT(std::abs(moved.midX() - before.midX()), 10);
    EXPECT_GT(std::abs(moved.midY() - before.midY()), 10);
    EXPECT_NEAR(moved.width(), before.width(), 1e-6);
    EXPECT_EQ(VRNRepresentationContainer::enclosingContainerOf(*frame), layer);
    EXPECT_EQ(appkittests::selectedFrames(*window.docView()), QList<KPLRepresentationPtr>{frame});
    EXPECT_TRUE(undo->canUndo());
    window.shown->window->widget()->grab().save(testsupport::screenshotPath(screenshot));

    // Delete takes the selected page away; undo brings it back where it
    // was moved to.
    QTest::keyClick(window.handle(), Qt::Key_Delete);
    testsupport::spinEventLoop(100);
    EXPECT_EQ(VRNRepresentationContainer::enclosingContainerOf(*frame), nullptr);
    EXPECT_EQ(firstImportedPageFrame(model), nullptr);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_EQ(firstImportedPageFrame(model), frame);
    EXPECT_NEAR(window.documentBoundsOf(frame).midX(), moved.midX(), 1e-6);
    undo->redo();
    testsupport::spinEventLoop(100);
    EXPECT_EQ(firstImportedPageFrame(model), nullptr);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace

// From the new-document window's import button: the assistant shows, a
// click on its drop area opens the file chooser, the chosen book becomes a
// photo book of its product whose cover and pages print the PDF's pages,
// and the finished window follows.
TEST(PhotoBookPDFImport, TheImportButtonMakesAPhotoBookFromTheChosenPDF)
{
    const auto view = importCreationView();
    ASSERT_NE(view, nullptr);
    const QString pdf =
        writePhotoApplicationPDF(QStringLiteral("Summer Book.pdf"),
                                 QStringLiteral("iPhoto (8.1.2)"), photoApplicationBookPages(20));
    const auto controller = appkittests::documentController();
    const size_t documentsBefore = controller->documents().size();
    const auto domain = QBKDocumentDomain::sharedDomain();
    const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
    bool chooserSeen = false, assistantShown = false, finishedShown = false;

    whenPDFImportWindowShows([&] { return domain->pdfImportAssistantWindow(); },
                             [&] {
                                 assistantShown = true;
                                 savePDFImportScreenshot(
                                     *domain->pdfImportAssistantWindow(),
                                     QStringLiteral("pdf-import-assistant.png"));
                                 EXPECT_EQ(domain->pdfImportDragView()->delegate(), domain.get());
                                 answerPDFImportFileDialog(pdf, &chooserSeen);
                                 clickPDFImportControl(*domain->pdfImportDragView());
                             });
    whenPDFImportWindowShows([&] { return domain->pdfImportFinishedWindow(); },
                             [&] {
                                 finishedShown = true;
                                 savePDFImportScreenshot(*domain->pdfImportFinishedWindow(),
                                                         QStringLiteral("pdf-import-finished.png"));
                                 platform::Button *ok = pdfImportButtonTitled(
                                     *domain->pdfImportFinishedWindow(),
                                     QStringLiteral("QBKPDFImportFinishedOK"));
                                 ASSERT_NE(ok, nullptr);
                                 clickPDFImportControl(*ok);
                             });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        const auto panel = assistant->panel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel->widget()));
        const auto parameters = std::dynamic_pointer_cast<QBKNewDocumentViewController>(
            assistant->accessoryViewController());
        EXPECT_EQ(parameters, view);
        if (!parameters) {
            assistant->cancel(nullptr);
            return;
        }
        testsupport::spinEventLoop(30);
        savePDFImportScreenshot(*panel, QStringLiteral("new-photo-book-import-buttons.png"));
        clickPDFImportControl(*parameters->importButton());
    });
    const long response = assistant->runModal();
    appkittests::selectBuiltInDomain();
    EXPECT_NE(response, VRNNewBlankDocumentAssistant::CreateResponse);
    EXPECT_FALSE(assistant->panel()->isVisible());
    ASSERT_TRUE(assistantShown);
    EXPECT_TRUE(chooserSeen);
    EXPECT_TRUE(finishedShown);
    EXPECT_FALSE(domain->pdfImportAssistantWindow()->isVisible());

    ASSERT_EQ(controller->documents().size(), documentsBefore + 1);
    const auto book = std::dynamic_pointer_cast<VRNDocument>(controller->documents().back());
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(domain->didCreateNewDocument());
    EXPECT_EQ(domain->createdDocument(), book->model());
    KPLDoc &model = *book->model();
    qint64 type = -1, format = -1;
    ASSERT_TRUE(QBKGetProductAndFormatTypeFromDocument(model, &type, &format));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(format, 35);
    EXPECT_EQ(QBKGetNameFromDocument(model), QStringLiteral("Summer Book.pdf"));
    EXPECT_EQ(model.attribute(QBKKPLPhotoBookNumberOfPagesToCreate).toLongLong(), 20);
    EXPECT_EQ(QUrl(model.attribute(QBKPDFImportAssistantPDFURLKey).toString()).toLocalFile(),
              QFileInfo(pdf).absoluteFilePath());
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->countOfPageRepresentations(), 20);
    EXPECT_TRUE(model.hasCover());
    // Made outside the undo history: nothing to undo.
    EXPECT_FALSE(book->undoManager()->canUndo());

    // Printed, the cover shows the PDF's cover and each page its page.
    const auto printed = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(
        domain->createDocumentViewForPrintingDocument(model, book->printInfo()));
    ASSERT_NE(printed, nullptr);
    testsupport::spinUntil([&] {
        return printed->documentView() && printed->documentView()->countOfSheetViews() > 0;
    });
    const QString exported = QDir(testsupport::temporaryFolder()).filePath("imported-book.pdf");
    platform::Error error;
    ASSERT_TRUE(
        VRNSorvinaDocumentViewPrinting::writePDF(*printed, book->printInfo(), exported, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(pdfImportPageText(exported, 1).contains(QStringLiteral("Cover")));
    EXPECT_FALSE(pdfImportPageText(exported, 1).contains(QStringLiteral("Page")));
    for (const int page : {1, 2, 20})
        EXPECT_TRUE(
            pdfImportPageText(exported, page + 1).contains(QStringLiteral("Page %1").arg(page)))
            << page << ": " << pdfImportPageText(exported, page + 1).toStdString();
    EXPECT_FALSE(pdfImportPageText(exported, 3).contains(QStringLiteral("Jacket")));

    // The imported pages are frames the user can select; the model read
    // from the book's archive (what its package holds) has them as frames.
    expectImportedPagesAreFrames(model);
    expectImportedPagesSelectable(*printed, 3);
    const QByteArray archive = VRNKeyedArchiver::archivedDataWithRootObject(book->model(), book);
    ASSERT_FALSE(archive.isEmpty());
    const auto read = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(archive, book, &error));
    ASSERT_NE(read, nullptr) << error.localizedDescription().toStdString();
    expectImportedPagesAreFrames(*read);
    book->close();
}

// The imported pages are frames as the user draws them: in the new book
// and in the book saved and opened again, a mouse drag moves a page's frame
// and Delete removes it, each one undo step.
TEST(PhotoBookPDFImport, ImportedPagesMoveAndGoLikeDrawnFrames)
{
    ASSERT_TRUE(photobooktests::useAlbarind());
    const QString pdf =
        writePhotoApplicationPDF(QStringLiteral("Moving Book.pdf"),
                                 QStringLiteral("iPhoto (8.1.2)"), photoApplicationBookPages(20));
    const auto domain = QBKDocumentDomain::sharedDomain();
    const auto controller = appkittests::documentController();
    const size_t documentsBefore = controller->documents().size();
    whenPDFImportWindowShows([&] { return domain->pdfImportAssistantWindow(); },
                             [&] { domain->importPDFAtPath(pdf); });
    whenPDFImportWindowShows([&] { return domain->pdfImportFinishedWindow(); },
                             [&] { domain->orderDocumentFromPDFImportAssistant(nullptr); });
    domain->startPDFImportAssistant(nullptr);
    ASSERT_EQ(controller->documents().size(), documentsBefore + 1);
    const auto book = std::dynamic_pointer_cast<VRNDocument>(controller->documents().back());
    ASSERT_NE(book, nullptr);
    {
        const auto window = showImportedBook(book);
        ASSERT_TRUE(window);
        moveAndDeleteImportedPage(*window, QStringLiteral("photo-book-imported-page-moved.png"));
        // The page back (moved) for the book as it is saved.
        book->undoManager()->undo();
        ASSERT_NE(firstImportedPageFrame(*book->model()), nullptr);
    }
    // Read back from its archive (what the book's package holds), the page
    // is again in its layer's content, where moving and removing find it.
    platform::Error error;
    const QByteArray archive = VRNKeyedArchiver::archivedDataWithRootObject(book->model(), book);
    ASSERT_FALSE(archive.isEmpty());
    const auto read = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(archive, book, &error));
    ASSERT_NE(read, nullptr) << error.localizedDescription().toStdString();
    const auto frame = firstImportedPageFrame(*read);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(VRNRepresentationContainer::enclosingContainerOf(*frame), nullptr);
    book->close();
}

// PDFs that are no photo application's book are refused while the
// assistant stays open: the unsupported alerts, or nothing for a file that
// is no PDF. A drop of several files takes the first.
TEST(PhotoBookPDFImport, OtherPDFsAreRefusedWithTheUnsupportedAlerts)
{
    ASSERT_TRUE(photobooktests::useAlbarind());
    const auto domain = QBKDocumentDomain::sharedDomain();
    const auto controller = appkittests::documentController();
    const size_t documentsBefore = controller->documents().size();
    QStringList alerts;
    const auto previous = platform::Alert::setModalHandler([&](const platform::Alert &alert) {
        alerts << alert.messageText();
        return platform::FirstButtonReturn;
    });
    const QString software = QBKLocalizedString("QBKPDFImportNotSupportedSoftwareTitle");
    const QString format = QBKLocalizedString("QBKPDFImportNotSupportedFormatTitle");
    struct RefusedCase
    {
        const char *name;
        QString path;
        QStringList alerts;
    };
    const QList<RefusedCase> cases = {
        {"a book from another program",
         writePhotoApplicationPDF("other.pdf", "cairo", photoApplicationBookPages(20)),
         {software}},
        {"sizes of another application's rows",
         writePhotoApplicationPDF("rows.pdf", "Aperture (3.1)", photoApplicationBookPages(20)),
         {format}},
        {"an A4 letter",
         writePhotoApplicationPDF("letter.pdf", "iPhoto 9.1",
                                  {{QSizeF(595.28, 841.89), QStringLiteral("Dear")}}),
         {format}},
        {"no PDF", testsupport::saveTemporary("just text", "notes.pdf"), {}},
        {"no file", QDir(testsupport::temporaryFolder()).filePath("gone.pdf"), {}},
    };
    bool ran = false;
    whenPDFImportWindowShows(
        [&] { return domain->pdfImportAssistantWindow(); },
        [&] {
            ran = true;
            const auto drop = domain->pdfImportDragView();
            for (const RefusedCase &c : cases) {
                alerts.clear();
                // Dropped with a second, importable file after it.
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(c.path),
                              QUrl::fromLocalFile(writePhotoApplicationPDF(
                                  "second.pdf", "iPhoto (8.1)", photoApplicationBookPages(20)))});
                const platform::DraggingInfo info(&data, {10, 10}, platform::DragOperationGeneric,
                                                  false);
                EXPECT_EQ(drop->draggingEntered(info), unsigned(platform::DragOperationGeneric));
                EXPECT_TRUE(drop->isDragOver());
                EXPECT_TRUE(drop->performDragOperation(info));
                drop->concludeDragOperation(&info);
                testsupport::spinEventLoop(30);
                EXPECT_FALSE(drop->isDragOver());
                EXPECT_EQ(alerts, c.alerts) << c.name;
                EXPECT_EQ(controller->documents().size(), documentsBefore) << c.name;
                EXPECT_TRUE(domain->pdfImportAssistantWindow()->isVisible()) << c.name;
            }
            platform::Button *close = pdfImportButtonTitled(
                *domain->pdfImportAssistantWindow(), QStringLiteral("QBKPDFImportAssistantClose"));
            ASSERT_NE(close, nullptr);
            clickPDFImportControl(*close);
        });
    domain->startPDFImportAssistant(nullptr);
    platform::Alert::setModalHandler(previous);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(domain->didCreateNewDocument());
    EXPECT_FALSE(domain->pdfImportAssistantWindow()->isVisible());
    EXPECT_FALSE(domain->pdfImportFinishedWindow()->isVisible());
}

// A recognised PDF whose pages cannot be placed: its error is shown and the
// half-made document is closed, never left open or hidden; the finished
// window does not follow.
TEST(PhotoBookPDFImport, AFailedImportShowsItsErrorAndClosesTheDocument)
{
    ASSERT_TRUE(photobooktests::useAlbarind());
    const auto domain = QBKDocumentDomain::sharedDomain();
    const auto controller = appkittests::documentController();
    const size_t documentsBefore = controller->documents().size();
    // A calendar saved without its PDF extension: it is recognised, but its
    // pages are only ever placed from a file that says it is a PDF.
    const QList<PDFImportPage> months(13, PDFImportPage{QSizeF(936, 750), QStringLiteral("May")});
    const QString written = writePhotoApplicationPDF("calendar.pdf", "iPhoto (8.1)", months);
    const QString path = QFileInfo(written).absolutePath() + QStringLiteral("/calendar.bin");
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(written, path));
    QStringList alerts;
    const auto previous = platform::Alert::setModalHandler([&](const platform::Alert &alert) {
        alerts << alert.messageText();
        return platform::FirstButtonReturn;
    });
    QBKDocumentDomain::PDFImportResult result = QBKDocumentDomain::PDFImportResult::Imported;
    whenPDFImportWindowShows([&] { return domain->pdfImportAssistantWindow(); },
                             [&] {
                                 result = domain->importPDFAtPath(path);
                                 testsupport::spinEventLoop(30);
                                 EXPECT_TRUE(domain->pdfImportAssistantWindow()->isVisible());
                                 domain->closePDFImportAssistant(nullptr);
                             });
    domain->startPDFImportAssistant(nullptr);
    platform::Alert::setModalHandler(previous);
    EXPECT_EQ(result, QBKDocumentDomain::PDFImportResult::PreparationFailed);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("calendar.bin")))
        << alerts.first().toStdString();
    EXPECT_EQ(controller->documents().size(), documentsBefore);
    EXPECT_FALSE(domain->didCreateNewDocument());
    EXPECT_EQ(domain->createdDocument(), nullptr);
    EXPECT_FALSE(domain->pdfImportFinishedWindow()->isVisible());
}

// The creation view's note button shows the note modally; its website
// button opens the service's import page and closes the note. Confirming a
// product laid out in a photo application shows the note too, then no
// blank document is made.
TEST(PhotoBookPDFImport, TheImportNoteOpensFromTheCreationViewAndItsWebsiteButtonClosesIt)
{
    const auto view = importCreationView();
    ASSERT_NE(view, nullptr);
    const auto note = QBKDocumentDomain::sharedDomain()->iPhotoImportNoteWindowController();
    PDFImportOpenedURLs urls;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    int shown = 0;
    auto answerNote = [&](const QString &buttonKey, const QString &screenshot) {
        whenPDFImportWindowShows([&] { return note->window(); },
                                 [&, buttonKey, screenshot] {
                                     ++shown;
                                     if (!screenshot.isEmpty())
                                         savePDFImportScreenshot(*note->window(), screenshot);
                                     platform::Button *button =
                                         pdfImportButtonTitled(*note->window(), buttonKey);
                                     ASSERT_NE(button, nullptr);
                                     clickPDFImportControl(*button);
                                 });
    };

    const auto controller = appkittests::documentController();
    const size_t documentsBefore = controller->documents().size();
    QStringList alerts;
    const auto previous = platform::Alert::setModalHandler([&](const platform::Alert &alert) {
        alerts << alert.messageText();
        return platform::FirstButtonReturn;
    });
    const auto assistant = VRNNewBlankDocumentAssistant::sharedAssistant();
    bool clicked = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope2, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(assistant->panel()->widget()));
        const auto parameters = std::dynamic_pointer_cast<QBKNewDocumentViewController>(
            assistant->accessoryViewController());
        if (!parameters) {
            assistant->cancel(nullptr);
            return;
        }
        clicked = true;
        // The note button: the website button opens the page and ends the note.
        answerNote(QStringLiteral("QBKImportNoteVisitWebsite"), QStringLiteral("import-note.png"));
        clickPDFImportControl(*parameters->noteButton());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(urls.opened, QList<QUrl>{QBKDocumentDomain::importWebPageURL()});
        EXPECT_FALSE(note->window()->isVisible());
        EXPECT_TRUE(assistant->panel()->isVisible());

        // Creating a calendar from a photo application: the note, closed,
        // then the refusal.
        auto &products = *parameters->productTypePopUp();
        products.selectItemAtIndex(products.indexOfItemWithTag(8));
        parameters->productTypeChanged(&products);
        answerNote(QStringLiteral("QBKImportNoteClose"), QString());
        clickPDFImportControl(*assistant->createButton());
    });
    const long response = assistant->runModal();
    appkittests::selectBuiltInDomain();
    platform::Alert::setModalHandler(previous);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(response, VRNNewBlankDocumentAssistant::CreateResponse);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(QBKDocumentDomain::importWebPageURL().path(), QStringLiteral("/service/import.php"));
    EXPECT_EQ(QBKDocumentDomain::photoBookDefaults().value(QBKDefaultProductTypeKey).toLongLong(),
              8);
    EXPECT_EQ(controller->documents().size(), documentsBefore);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_FALSE(alerts.first().isEmpty());
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(QBKDefaultNode);
}

#include "PhotoBookPDFImportTests.moc"
