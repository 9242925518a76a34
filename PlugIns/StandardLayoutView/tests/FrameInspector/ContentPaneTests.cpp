// The content pane of the frame inspector in a real inspector panel: the
// sub-pane that fits the selected frames' contents (text, image, PDF), the
// multiple-selection placeholder for mixed kinds or several PDF frames, and
// a text setting of several frames changed in one undo step; the PDF page
// editor opened from the PDF sub-pane, whose removals are one undo step.

#include "LayoutViewWindow.h"

#include "Inspectors/DDVFrameContentInspectorPane/DDVFrameContentInspectorPane.h"
#include "Inspectors/DDVImageContentInspectorViewController/DDVImageContentInspectorViewController.h"
#include "Inspectors/DDVPDFContentInspectorViewController/DDVPDFContentInspectorViewController.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNEditPDFDialog/VRNPDFEditorWindowController.h"
#include "Dialogs/VRNEditPDFDialog/VRNRemovePDFPagesDialog.h"
#include "Dialogs/VRNImageEditorWindowController/VRNHistogramView.h"
#include "Dialogs/VRNImageEditorWindowController/VRNHistogramWorker.h"
#include "Dialogs/VRNImageEditorWindowController/VRNImageEditorWindowController.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogContentView.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogs.h"
#include "Views/Export/VRNViewExporter.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNApplyAdjustRuleCmd.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Controls/VRNUnitPopupButton.h"
#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "FieldTyping.h"
#include "Foundation/Bundle.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/ScrollView.h"
#include "Interface/Slider.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Error.h"
#include "TestSupport.h"
#include "Text/Hyphenation.h"
#include "Text/LayoutManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

using namespace platform;

namespace {

// Bundles one open document window, the inspector panel beside it and the frame content pane found
// in that panel, so a test can add frames, select them and ask which sub-pane shows. Tests get it
// filled from openContentPane; the methods dereference shown, panel and content without testing
// them, so an instance put together by hand has to have all three set first.
struct ContentPaneWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    VRNInspectorPanelControllerPtr panel;
    std::shared_ptr<DDVFrameContentInspectorPane> content;

    // Closes the panel's window while the members still live; after that they go in reverse order
    // of declaration: the content pane, the panel, then the document window. The panel is null
    // when openContentPane gives up before creating one, hence the test.
    ~ContentPaneWindow()
    {
        if (panel)
            panel->window()->close();
    }

    std::shared_ptr<KPLDoc> model() const { return shown->document->model(); }

    // A content of the type read from the file by its handler.
    KPLContentPtr contentFromFile(const QString &type, const QString &path) const
    {
        // The completion block writes to a local through a reference and the result is read right
        // after the call, so this relies on the handler finishing before it returns. A failed read
        // leaves done false and gives null, which the tests catch with an assertion on the
        // returned content.
        auto content = KPLContent::contentOfContentType(model()->contentTypeForKey(type));
        bool done = false;
        content->contentTypeHandler()->contentReadDataAtURL(
            content.get(), QUrl::fromLocalFile(path), {},
            [&](bool success, const Error &) { done = success; });
        return done ? content : nullptr;
    }

    // A frame on the first page, showing the content when one is given, or
    // a new text when asked.
    KPLFrameRepresentationPtr addFrame(const Rect &rect, const KPLContentPtr &content,
                                       bool text = false) const
    {
        // New frames go into layer 0 of the first page container, so the document must have at
        // least one page. openContentPane opens its document with one.
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(model()->layoutPageManager());
        const auto layer = layout->pageContainerRepresentations()
                               .first()
                               ->pageContainer()
                               ->containerLayerRepresentationForLayerIndex(0);
        // The outline is built around its own origin and the transform prefix alone carries the
        // position. For Rect(60, 60, 80, 40) the path runs from (-40, -20) to (40, 20) and the
        // prefix moves it to (100, 80), which puts the frame back over the rectangle asked for.
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(Point(rect.midX(), rect.midY()));
        const auto shape = KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
            Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height())));
        auto frame =
            KPLFrameRepresentation::unstyledFrameRepresentationOfShape(shape, prefix, model());
        frame->setSelectable(true);
        layer->pageContainerLayer()->addSubRepresentation(frame);
        // Asking for text wins over a content passed along with it. Each text call makes a content
        // of its own, so two text frames hold separate texts, while one content passed to two
        // calls is shared by both frames. With neither, the frame stays empty, which the
        // no-selection placeholder case relies on.
        const KPLContentPtr shown =
            text ? KPLContent::contentOfContentType(model()->contentTypeForKey(KPLTextContentType))
                 : content;
        if (shown)
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(shown, frame.get()));
        testsupport::spinEventLoop(20);
        return frame;
    }

    // Makes exactly these frames the selection, by way of their views in this window. An empty
    // list just clears the selection. The steps depend on each other: old views are deselected,
    // new ones marked, and only then are the selection descriptor, the inspector registry and the
    // panel brought up to date from them.
    void select(const QList<KPLFrameRepresentationPtr> &frames) const
    {
        const auto view = shown->view();
        const auto root = view->documentView();
        // Held in a variable of its own, so deselecting the views in the loop cannot alter the
        // list being walked.
        const auto selected = view->selectionDescriptor()->selectedViews();
        for (const auto &shownView : selected)
            shownView->setSelected(false);
        for (const auto &frame : frames)
            for (const auto &shownView :
                 KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get())) {
                // Walks outwards from the frame's view and opens each enclosing selectable view,
                // stopping at the first one that is not selectable. This comes before the view
                // itself is marked as selected.
                for (auto outer = shownView->superview(); outer && outer->isSelectable();
                     outer = outer->superview())
                    outer->setEditState(KPXEditState::Open);
                shownView->setSelected(true);
            }
        // The descriptor has to be updated after the views are marked, and the registry after the
        // descriptor. The registry is made to take the new selection at once, so a test can read
        // activeIdentifier as soon as this method returns.
        view->selectionDescriptor()->update();
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        testsupport::spinEventLoop(60);
    }

    QString activeIdentifier() const
    {
        // No active sub-pane gives an empty string, so a comparison with an expected identifier
        // fails as an ordinary test failure and does not dereference null.
        const auto active = content->activeContentViewController();
        return active ? active->identifier() : QString();
    }
};

// The hyphenation plug-in, loaded as at launch: the text sub-pane's
// language menu lists its dictionaries.
bool contentPaneHyphenatorLoaded()
{
    // A function-local static, so the bundle is loaded at the first call only and later calls get
    // the stored answer, a failure included. It counts as loaded when the bundle is found, loads,
    // and hyphenatorPlugIn() then returns a plug-in.
    static const bool loaded = [] {
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/VRNHyphenator.plugin"));
        Error error;
        return bundle && bundle->load(&error) && hyphenatorPlugIn();
    }();
    return loaded;
}

// Builds the whole set-up in order: hyphenator, document, panel, frame inspector, content pane. If
// one of these steps gives nothing, the result is null and the partly filled ContentPaneWindow
// cleans up after itself, so each test asserts on the result before doing anything else. The
// hyphenator comes first because the text sub-pane's language menu is filled from its
// dictionaries.
std::unique_ptr<ContentPaneWindow> openContentPane()
{
    if (!contentPaneHyphenatorLoaded())
        return nullptr;
    auto shown = std::make_unique<ContentPaneWindow>();
    shown->shown = layoutviewtests::openDocument(1);
    if (!shown->shown || !shown->shown->imposed(1))
        return nullptr;
    Error error;
    shown->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!shown->panel)
        return nullptr;
    const auto inspector = shown->panel->inspectorControllerForIdentifier("FrameInspector");
    if (!inspector)
        return nullptr;
    shown->panel->selectInspectorController(inspector);
    // Tall enough to show the content pane below the others.
    const Rect frame = shown->panel->window()->frame();
    // Keeps the panel's own width and sets only the place and a height of 1000, so the layout of
    // the panes across the panel is the one it normally has.
    shown->panel->window()->setFrame(Rect(960, 0, frame.width(), 1000));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    // Done last, after the panel is on screen, so the document window is the key window when the
    // test begins.
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    // The content pane is expected at index 4 of the inspector's panes. value(4) gives null when
    // there are fewer than five, and the class check below catches a changed order; the static
    // cast further down is only valid because of that check. Moving the panes means changing this
    // index.
    const auto pane = inspector->paneControllers().value(4);
    const Class *cls = Class::named(QStringLiteral("DDVFrameContentInspectorPane"));
    if (!pane || !cls || !pane->isKindOf(*cls))
        return nullptr;
    shown->content = std::static_pointer_cast<DDVFrameContentInspectorPane>(pane);
    return shown;
}

// Writes a 40 x 20 red picture and returns its path. The RGB32 format has no alpha channel, which
// the trace test needs for its disabled menu item, and the 2:1 shape matches the 80 x 40 and 400 x
// 200 frames it is placed in.
QString pngFile()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return testsupport::saveTemporary(bytes, QStringLiteral("content-pane.png"));
}

// Writes a PDF of two blue 200 x 100 pages and returns its path. The pages hold no text; tests
// that compare page text use numberedPagesPDF. The inner block ends the context's life before the
// bytes are saved, so nothing is still to be written when the file is made.
QString pdfFile()
{
    QByteArray data;
    {
        PDFContext pdf(PDFDataConsumer::forData(&data));
        for (int page = 0; page < 2; ++page) {
            pdf.beginPage(Rect(0, 0, 200, 100));
            pdf.setFillColor(Color::deviceRGB(0, 0, 1));
            pdf.fillRect(Rect(0, 0, 200, 100));
            pdf.endPage();
        }
        pdf.close();
    }
    return testsupport::saveTemporary(data, QStringLiteral("content-pane.pdf"));
}

// A 400 x 200 PNG whose left half is opaque and right half transparent.
QString halfTransparentPNG()
{
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is encoded below.
    QPainter(&image).fillRect(0, 0, 200, 200, Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return testsupport::saveTemporary(bytes, QStringLiteral("half-transparent.png"));
}

// The action pop-up of the shown sub-pane (the last pop-up of its view).
std::shared_ptr<PopUpButton> subPaneActionButton(const ContentPaneWindow &shown)
{
    // The loop goes on after a match, so the last pop-up among the direct subviews wins; the blend
    // mode pop-up, which subPaneControls returns first, is passed over. Null when the sub-pane has
    // no pop-up. Needs an active sub-pane, as it is dereferenced unchecked.
    std::shared_ptr<PopUpButton> found;
    for (const auto &sub : shown.content->activeContentViewController()->view()->subviews())
        if (auto popup = std::dynamic_pointer_cast<PopUpButton>(sub))
            found = popup;
    return found;
}

// An opaque picture: the left half black, the right half white.
QImage blackAndWhiteImage(int width = 64, int height = 32)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Integer division gives an odd width's extra column to the white side: a width of 5 has 2
    // black and 3 white columns. The histogram tests use even widths, where both tones have the
    // same number of pixels and so bars of equal height.
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::black);
    return image;
}

// The height of a histogram picture's bar in one column.
int histogramBar(const QImage &histogram, int column)
{
    // Counts the pixels of the column that are not fully transparent, from top to bottom, so the
    // result does not depend on which end the bar grows from. A picture without rows gives 0.
    int bar = 0;
    for (int y = 0; y < histogram.height(); ++y)
        if (qAlpha(histogram.pixel(column, y)) > 0)
            ++bar;
    return bar;
}

// A PDF of pages reading "Page 1", "Page 2", … drawn by Cairo.
QByteArray numberedPagesPDF(int pages)
{
    QByteArray data;
    // Cairo hands over the file in pieces as it goes. The lambda captures nothing so that it can
    // serve as a C callback, and reaches the byte array through the closure pointer instead. Pages
    // are 300 x 200 points and get no background, which leaves the text as the only opaque part;
    // the PDF trace test depends on that.
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        [](void *closure, const unsigned char *bytes, unsigned int length) {
            static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(bytes),
                                                       qsizetype(length));
            return CAIRO_STATUS_SUCCESS;
        },
        &data, 300, 200);
    cairo_t *cairo = cairo_create(surface);
    for (int page = 1; page <= pages; ++page) {
        cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cairo, 36);
        cairo_move_to(cairo, 40, 110);
        cairo_show_text(cairo, QStringLiteral("Page %1").arg(page).toUtf8().constData());
        cairo_show_page(cairo);
    }
    cairo_destroy(cairo);
    // Finishing the surface writes the end of the file through the callback, so the bytes form a
    // complete PDF only after this call, and the array must still be alive here.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return data;
}

// The text of one page of a PDF file as poppler's pdftotext reads it.
QString pdfPageText(const QString &path, int page)
{
    // The same number as first and last page restricts pdftotext to one page, counted from 1, and
    // "-" sends the text to standard output. simplified() drops the line ends and the form feed
    // after the page, so a page compares equal to plain "Page 3". A page past the end gives an
    // empty string, and so does a program that cannot be started.
    QProcess run;
    run.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
               QString::number(page), path, QStringLiteral("-")});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput()).simplified();
}

// The PDF editor shown as a sheet on the document window, or null.
std::shared_ptr<VRNPDFEditorWindowController> shownPDFEditor(const ContentPaneWindow &shown)
{
    // Null covers both no sheet at all and a sheet run by another kind of controller. The editor
    // comes up as a sheet after the editPDF: action, so callers let the event loop run before
    // asking.
    const auto sheet = shown.shown->window->attachedSheet();
    return sheet
               ? std::dynamic_pointer_cast<VRNPDFEditorWindowController>(sheet->windowController())
               : nullptr;
}

} // namespace

TEST(FrameContentPane, ShowsTheSubPaneOfTheContentOrThePlaceholders)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto png = shown->contentFromFile(KPLImageContentType, pngFile());
    const auto pdfPath = pdfFile();
    // The same file is read twice so that the two PDF frames hold separate contents, as two placed
    // PDFs would.
    const auto pdfA = shown->contentFromFile(KPLPDFContentType, pdfPath);
    const auto pdfB = shown->contentFromFile(KPLPDFContentType, pdfPath);
    ASSERT_TRUE(png && pdfA && pdfB);
    const auto empty = shown->addFrame(Rect(60, 60, 80, 40), nullptr);
    const auto text = shown->addFrame(Rect(160, 60, 80, 40), nullptr, true);
    const auto text2 = shown->addFrame(Rect(260, 60, 80, 40), nullptr, true);
    const auto image = shown->addFrame(Rect(60, 160, 80, 40), png);
    const auto firstPDF = shown->addFrame(Rect(160, 160, 80, 40), pdfA);
    const auto secondPDF = shown->addFrame(Rect(260, 160, 80, 40), pdfB);

    // The rows run one after the other on the same panel, so each also checks that the previous
    // sub-pane is replaced. Two text frames share the text sub-pane, but two PDF frames get the
    // multiple-selection placeholder although they are of one kind. The empty selection comes
    // last, straight after a placeholder for several frames.
    const struct
    {
        QList<KPLFrameRepresentationPtr> frames;
        const char *shows;
    } cases[] = {
        {{empty}, "VRNInspectorNoSelectionViewController"},
        {{text, text2}, "DDVTextContentInspectorViewController"},
        {{image}, "DDVImageContentInspectorViewController"},
        {{firstPDF}, "DDVPDFContentInspectorViewController"},
        {{firstPDF, secondPDF}, "VRNInspectorMultiSelectionViewController"},
        {{text, image}, "VRNInspectorMultiSelectionViewController"},
        {{}, "VRNInspectorNoSelectionViewController"},
    };
    for (const auto &row : cases) {
        shown->select(row.frames);
        EXPECT_EQ(shown->activeIdentifier(), QString::fromLatin1(row.shows))
            << row.frames.size() << " frames, expected " << row.shows;
        // Only the two rows that begin with the first PDF frame are photographed; the number of
        // frames tells them apart.
        if (row.frames.size() == 2 && row.frames.first() == firstPDF)
            shown->panel->window()->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("content-pane-two-pdf.png")));
        if (row.frames.size() == 1 && row.frames.first() == firstPDF)
            shown->panel->window()->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("content-pane-pdf.png")));
    }
}

TEST(FrameContentPane, PDFOpacityFieldFollowsTheModelThroughUndo)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto pdf = shown->contentFromFile(KPLPDFContentType, pdfFile());
    ASSERT_TRUE(pdf);
    const auto frame = shown->addFrame(Rect(60, 60, 200, 100), pdf);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVPDFContentInspectorViewController");
    // The second field of the PDF sub-pane is the opacity.
    std::vector<std::shared_ptr<VRNNumberField>> fields;
    // The fields are collected in subview order and the count is asserted before one is picked by
    // index. A field added to the sub-pane thus fails the test here, where otherwise the wrong
    // field would be typed into unnoticed.
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews())
        if (auto field = std::dynamic_pointer_cast<VRNNumberField>(sub))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u);
    const auto opacity = fields[1];
    // The starting value is read from the field but compared with both the content's PDFOpacity
    // and the field after the undo, so the test also fails when the two disagree.
    const double before = opacity->doubleValue();
    const auto undo = shown->shown->document->undoManager();
    // Undo steps are counted relative to this point, because adding the frame may already have
    // left steps behind.
    const int steps = undo->undoCount();
    testsupport::typeIntoTextField(*opacity, "0.5", 60);
    EXPECT_NEAR(pdf->valueForKey(QStringLiteral("PDFOpacity")).toDouble(), 0.5, 1e-9);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_NEAR(pdf->valueForKey(QStringLiteral("PDFOpacity")).toDouble(), before, 1e-9);
    EXPECT_NEAR(opacity->doubleValue(), before, 1e-9) << "the field hears the undone change";
}

TEST(FrameContentPane, TextColumnsOfSeveralFramesAreOneUndoStep)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto text = shown->addFrame(Rect(60, 60, 200, 100), nullptr, true);
    const auto text2 = shown->addFrame(Rect(60, 260, 200, 100), nullptr, true);
    shown->select({text, text2});
    ASSERT_EQ(shown->activeIdentifier(), "DDVTextContentInspectorViewController");
    // The first field of the text sub-pane is the number of columns.
    std::shared_ptr<VRNNumberField> columns;
    // Only the first number field is kept; once it is found the remaining subviews are skipped.
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews())
        if (!columns)
            columns = std::dynamic_pointer_cast<VRNNumberField>(sub);
    ASSERT_TRUE(columns);
    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    testsupport::typeIntoTextField(*columns, "3", 60);
    // Reads the column count through the controller of the frame's view in this window. A frame
    // without a view gives -1, which matches neither the 3 expected after typing nor the 1
    // expected after the undo, so a missing view shows up as a failed comparison.
    const auto columnsOf = [&](const KPLFrameRepresentationPtr &frame) {
        const auto views = KPXAbstractView::viewsOfControlledRepresentation(
            *frame, shown->shown->view()->documentView().get());
        return views.isEmpty() ? -1
                               : views.first()
                                     ->controller()
                                     ->self()
                                     ->valueForKey(QStringLiteral("textColumnNumber"))
                                     .toInt();
    };
    EXPECT_EQ(columnsOf(text), 3);
    EXPECT_EQ(columnsOf(text2), 3);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    EXPECT_EQ(undo->undoActionName(), "Columns") << "the Edit menu names the change";
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("content-pane-text.png")));
    // A single undo has to take both frames back to the one column a new text starts with, which
    // shows that the step covered both of them.
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_EQ(columnsOf(text), 1);
    EXPECT_EQ(columnsOf(text2), 1);
}

TEST(PDFContentSubPane, EditorRemovesPagesTwoToFourInOneUndoStep)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto pdf = shown->contentFromFile(
        KPLPDFContentType,
        testsupport::saveTemporary(numberedPagesPDF(6), QStringLiteral("six-pages.pdf")));
    ASSERT_TRUE(pdf);
    const auto frame = shown->addFrame(Rect(60, 60, 300, 200), pdf);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVPDFContentInspectorViewController");
    const auto pane = shown->content->activeContentViewController();
    const auto undo = shown->shown->document->undoManager();
    // Taken before the editor opens for the first time. Both the unchanged OK, which must add
    // nothing, and the removal at the end, which must add exactly one step, are measured against
    // it.
    const int steps = undo->undoCount();

    // OK without a change hands nothing back: no step, the same content.
    ASSERT_TRUE(pane->performAction(QStringLiteral("editPDF:"), nullptr));
    testsupport::spinEventLoop(60);
    auto editor = shownPDFEditor(*shown);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->numberOfPages(), 6u);
    // The content is compared as a pointer afterwards: pressing OK without a change must leave the
    // very same content object in the frame, with no equal copy put in its place.
    editor->okButton()->performClick(nullptr);
    testsupport::spinEventLoop(200);
    EXPECT_FALSE(shown->shown->window->attachedSheet());
    EXPECT_EQ(undo->undoCount(), steps);
    EXPECT_EQ(frame->contentRepresentation()->content(), pdf);

    // Pages 4 to 2, typed backwards into the range sheet.
    ASSERT_TRUE(pane->performAction(QStringLiteral("editPDF:"), nullptr));
    testsupport::spinEventLoop(60);
    // Looked up again, because the sheet closed with OK and this is a new opening of the editor.
    // The next-page button then leads from page 1 to page 2, the page the range sheet has to start
    // from.
    editor = shownPDFEditor(*shown);
    ASSERT_TRUE(editor);
    editor->goToNextPageButton()->performClick(nullptr);
    testsupport::spinEventLoop(40);
    EXPECT_EQ(editor->pageTextField()->integerValue(), 2);
    // The item is found by its tag, so the test holds when the menu is reordered. Selecting it and
    // sending the pop-up's action together stand in for a user's choice.
    editor->actionButton()->selectItemAtIndex(
        editor->actionButton()->indexOfItemWithTag(VRNPDFEditorWindowController::RemovePagesTag));
    editor->actionButton()->sendAction(editor->actionButton()->action(),
                                       editor->actionButton()->target().get());
    testsupport::spinEventLoop(60);
    const auto rangeSheet = editor->window()->attachedSheet();
    ASSERT_TRUE(rangeSheet);
    const auto range = editor->removePagesDialog();
    EXPECT_EQ(range->fromPageField()->integerValue(), 2) << "the range starts at the page shown";
    // Overwrites the proposed range with 4 to 2, which has to be taken as pages 2 to 4. Of the six
    // pages, 1, 5 and 6 remain, so the count falls to three, and position 2, where the editor
    // still stands, now holds the former page 5.
    range->fromPageField()->setIntegerValue(4);
    range->toPageField()->setIntegerValue(2);
    rangeSheet->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pdf-editor-remove-pages.png")));
    editor->removePagesWindow()->okButton()->performClick(nullptr);
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(editor->window()->attachedSheet());
    EXPECT_EQ(editor->numberOfPages(), 3u);
    EXPECT_EQ(editor->pageRangeTextField()->stringValue(), QStringLiteral("of 3 pages"));
    EXPECT_EQ(editor->pageTextField()->integerValue(), 2) << "page 5 follows the removed pages";
    editor->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pdf-editor.png")));

    // Every page left is one range too many: the sheet stays with its reason.
    editor->removePagesAction(nullptr);
    testsupport::spinEventLoop(60);
    ASSERT_TRUE(editor->window()->attachedSheet());
    // The range dialog obtained for the first sheet is used again here, so the test expects the
    // editor to keep one dialog object from one opening to the next. With three pages left, 1 to 3
    // would remove them all; the sheet must stay open with a text in its error label, and the
    // count must still be three after Cancel.
    range->fromPageField()->setIntegerValue(1);
    range->toPageField()->setIntegerValue(3);
    editor->removePagesWindow()->okButton()->performClick(nullptr);
    testsupport::spinEventLoop(60);
    EXPECT_TRUE(editor->window()->attachedSheet());
    EXPECT_FALSE(range->errorLabel()->stringValue().isEmpty());
    editor->removePagesWindow()->cancelButton()->performClick(nullptr);
    testsupport::spinEventLoop(60);
    EXPECT_EQ(editor->numberOfPages(), 3u);

    editor->okButton()->performClick(nullptr);
    QElapsedTimer waited;
    waited.start();
    // The edited PDF arrives as a new content object some time after OK, so a changed pointer is
    // the sign that it has been placed. The 20-second limit keeps a hanging edit from blocking the
    // run; the assertion below then reports it.
    while (frame->contentRepresentation()->content() == pdf && waited.elapsed() < 20000)
        testsupport::spinEventLoop(50);
    const auto edited = frame->contentRepresentation()->content();
    ASSERT_NE(edited, pdf);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    // The edited bytes come from the content's own handler and go to a file, so that pdftotext and
    // qpdf judge the result independently of the editor that wrote it.
    auto *handler = dynamic_cast<KPLPDFFrameTypeHandler *>(edited->contentTypeHandler());
    ASSERT_TRUE(handler);
    const QString written = testsupport::saveTemporary(handler->PDFDataOfContent(edited.get()),
                                                       QStringLiteral("edited.pdf"));
    const char *expected[] = {"Page 1", "Page 5", "Page 6"};
    // pdftotext counts pages from 1 and the array from 0, hence the shift by one. Asking for page
    // 4 as well shows that nothing follows the three pages expected.
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pdfPageText(written, page), QString::fromLatin1(expected[page - 1]));
    EXPECT_TRUE(pdfPageText(written, 4).isEmpty()) << "three pages, no more";
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), written});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pdf-editor-placed.png")));

    // The undo must bring back the original content object itself, not just a PDF with six pages.
    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_EQ(frame->contentRepresentation()->content(), pdf)
        << "one undo gives the six pages back";
}

TEST(PDFContentSubPane, EditorKeepsTheLastPageOfAPDF)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    // The editor on its own, run as a sheet on the document window.
    const struct
    {
        // Page indexes here count from 0. Refused are the only page of one, all pages of three, a
        // range running backwards and a range past the end; removing 1 to 2 of three leaves the
        // first page and is allowed. A backwards range is refused at this level, although the
        // range sheet accepts one typed that way.
        int pages;
        quint64 first, last;
        bool removes;
    } cases[] = {
        {1, 0, 0, false}, {3, 0, 2, false}, {3, 2, 0, false}, {3, 1, 2, true}, {3, 3, 3, false},
    };
    for (const auto &row : cases) {
        const auto editor = create<VRNPDFEditorWindowController>();
        const QByteArray data = numberedPagesPDF(row.pages);
        // Asks for page index 99, far past the end, to check that the editor settles on the last
        // page: index 0 for one page, 2 for three.
        ASSERT_TRUE(editor->updateWithPDFData(data, 99));
        EXPECT_EQ(editor->currentPageIndex(), quint64(row.pages - 1)) << "past the end: last page";
        EXPECT_EQ(editor->removeButton()->isEnabled(), row.pages > 1);
        Error error;
        EXPECT_EQ(editor->removePages(row.first, row.last, &error), row.removes)
            << row.pages << " pages, " << row.first << ".." << row.last;
        // A refusal has two duties: the PDF data stays byte for byte what was put in, and the
        // error carries a text that can be shown to the user.
        if (!row.removes) {
            EXPECT_EQ(editor->resultingPDFData(), data) << "a refused removal changes nothing";
            EXPECT_FALSE(error.localizedDescription().isEmpty());
        }
    }
    // The remove-this-page button of a one-page PDF does nothing, even when
    // the alert would be answered with its first button.
    // "Keep" in the alert keeps the page, "Remove" removes it.
    const struct
    {
        // The alert's first button is "Remove" and the second "Keep". So three pages stay three
        // with the second answer and become two with the first, while a single page stays whatever
        // the answer.
        int pages;
        int answer;
        quint64 left;
    } answers[] = {
        {1, FirstButtonReturn, 1}, {3, FirstButtonReturn + 1, 3}, {3, FirstButtonReturn, 2}};
    for (const auto &row : answers) {
        const auto editor = create<VRNPDFEditorWindowController>();
        ASSERT_TRUE(editor->updateWithPDFData(numberedPagesPDF(row.pages), 0));
        const int answer = row.answer;
        // The handler answers in place of a shown alert, which would otherwise wait for a click.
        // setModalHandler hands back the previous handler, and that one is put back only after the
        // event loop has run, so an alert raised late still gets this answer. The answer is
        // captured by value and does not depend on the loop's row.
        const auto previous = Alert::setModalHandler([answer](const Alert &) { return answer; });
        editor->removeCurrentPageAction(nullptr);
        testsupport::spinEventLoop(40);
        Alert::setModalHandler(previous);
        EXPECT_EQ(editor->numberOfPages(), row.left) << row.pages << " pages, answer " << answer;
    }
}

TEST(ImageContentSubPane, TraceDialogPreviewsAndSetsTheOutlineInOneStep)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto opaque = shown->contentFromFile(KPLImageContentType, pngFile());
    const auto halfClear = shown->contentFromFile(KPLImageContentType, halfTransparentPNG());
    ASSERT_TRUE(opaque && halfClear);
    // Two pictures differing in alpha, to test the conditions of the trace item at index 1: it is
    // disabled for a picture without alpha and for two selected frames, and enabled for the
    // half-transparent picture alone.
    const auto withoutAlpha = shown->addFrame(Rect(60, 300, 80, 40), opaque);
    const auto frame = shown->addFrame(Rect(60, 60, 400, 200), halfClear);
    shown->select({withoutAlpha});
    ASSERT_EQ(shown->activeIdentifier(), "DDVImageContentInspectorViewController");
    auto actions = subPaneActionButton(*shown);
    ASSERT_TRUE(actions);
    EXPECT_FALSE(actions->itemAtIndex(1)->isEnabled()) << "a picture without alpha";
    shown->select({withoutAlpha, frame});
    EXPECT_FALSE(subPaneActionButton(*shown)->itemAtIndex(1)->isEnabled()) << "two frames";
    shown->select({frame});
    actions = subPaneActionButton(*shown);
    ASSERT_TRUE(actions->itemAtIndex(1)->isEnabled());

    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    const Rect before = frame->pathBounds();
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("trace-outline-before.png")));
    // Cancel runs first and OK second, so both rounds start from the untouched outline and share
    // one undo baseline: no step more after Cancel, one more after OK.
    for (const bool confirm : {false, true}) {
        bool checked = false;
        QObject timerScope; // the timer ends with this scope, never after its locals
        // The dialog is modal, so the timer is set before the action that opens it and its block
        // runs while the dialog is up. When no trace dialog is found, the block leaves checked
        // false, and the assertion after the action fails instead of the checks being skipped
        // silently.
        QTimer::singleShot(300, &timerScope, [&] {
            const auto modal = Application::sharedApplication()->modalWindow();
            const auto dialog =
                modal ? std::dynamic_pointer_cast<VRNTraceDialogs>(modal->windowController())
                      : nullptr;
            if (!dialog)
                return;
            checked = true;
            // The 400 x 200 picture is scaled to the preview's width of 300, which makes it 150
            // high. With 75 points above it and as many below, it sits in the middle of a square
            // of 300.
            EXPECT_EQ(dialog->previewImage().size(), QSize(300, 150));
            EXPECT_EQ(dialog->contentView()->imageRect(), Rect(0, 75, 300, 150))
                << "centred vertically";
            EXPECT_EQ(dialog->thresholdSlider()->doubleValue(), 0);
            // The traced path is measured from the corner of the image, not of the view, hence the
            // origin (0, 0) although the image starts at y = 75. The opaque half is 200 of 400
            // pixels, so 150 of the 300 preview points; one point is allowed for the edge.
            const Rect traced = dialog->contentView()->tracedPath().bounds();
            EXPECT_EQ(traced.origin, Point(0, 0));
            EXPECT_NEAR(traced.width(), 150, 1) << "the opaque half of the preview";
            EXPECT_EQ(traced.height(), 150);
            // The slider works in percent and the text field in fractions: 40 on the slider must
            // read 0.4 in the field, and 0.25 typed into the field must move the slider to 25.
            // Both directions are tried.
            dialog->thresholdSlider()->setDoubleValue(40);
            dialog->thresholdSlider()->sendAction(dialog->thresholdSlider()->action(),
                                                  dialog.get());
            EXPECT_DOUBLE_EQ(dialog->thresholdTextField()->doubleValue(), 0.4);
            // Tab takes the value for the preview; Return would also press OK.
            testsupport::typeIntoTextField(*dialog->thresholdTextField(), "0.25", 60, Qt::Key_Tab);
            EXPECT_DOUBLE_EQ(dialog->thresholdSlider()->doubleValue(), 25);
            modal->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("trace-dialog.png")));
            (confirm ? dialog->okButton() : dialog->cancelButton())->performClick(nullptr);
        });
        actions->selectItemAtIndex(1);
        actions->sendAction(actions->action(), actions->target().get());
        testsupport::spinEventLoop(60);
        ASSERT_TRUE(checked) << "the dialog ran";
        EXPECT_EQ(undo->undoCount(), steps + (confirm ? 1 : 0)) << "confirmed " << confirm;
    }
    // The outline covers the opaque half of the picture as it is placed.
    const auto content = frame->contentRepresentation();
    const Rect placed = content->pathBounds();
    const AffineTransform put = content->transformPrefix()->transform()->transformStruct();
    // The length of a matrix row is the scale along that axis and stays right under rotation. Only
    // the left half of the picture is opaque, so the width is halved: at a scale of 0.5 a 400-wide
    // picture gives 0.5 * 400 / 2 = 100. The height is taken whole.
    const Size expected(std::hypot(put.m11, put.m12) * placed.width() / 2,
                        std::hypot(put.m21, put.m22) * placed.height());
    EXPECT_NEAR(frame->pathBounds().width(), expected.width, 1);
    EXPECT_NEAR(frame->pathBounds().height(), expected.height, 1);
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("trace-outline-set.png")));
    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_NEAR(frame->pathBounds().width(), before.width(), 1e-6) << "one undo";
    EXPECT_NEAR(frame->pathBounds().height(), before.height(), 1e-6);
}

TEST(HistogramWorker, DrawsOneBarPerBucketScaledToTheFullest)
{
    QImage grey(10, 10, QImage::Format_ARGB32);
    grey.fill(QColor(128, 128, 128));
    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage threeQuartersWhite = blackAndWhiteImage(8, 8);
    // Turns two of the four black columns white, leaving 16 black and 48 white pixels. White is
    // then the fullest bucket and fills all 40 rows, while black gets 16 / 48 * 40 = 13.3, drawn
    // as 13.
    QPainter(&threeQuartersWhite).fillRect(0, 0, 2, 8, Qt::white);
    const struct
    {
        QImage picture;
        int bucket;
        int expected; // bar height at the bucket, of 40
        int firstBar; // bar height at bucket 0
    } cases[] = {
        {blackAndWhiteImage(), 15, 40, 40},
        {threeQuartersWhite, 15, 40, 13},
        {grey, 8, 40, 0},
        {clear, 0, 0, 0},
    };
    for (const auto &row : cases) {
        // Sixteen buckets of 16 tones each: white (255) falls into bucket 15, the grey 128 into
        // bucket 8 and black into bucket 0. Fully transparent pixels are not counted, so the clear
        // picture has no bar at all, not even at bucket 0, and there must be no division by an
        // empty fullest bucket.
        const QImage histogram = VRNHistogramWorker::histogramImage(row.picture, 16, 40);
        ASSERT_EQ(histogram.size(), QSize(16, 40));
        EXPECT_EQ(histogramBar(histogram, row.bucket), row.expected) << row.bucket;
        EXPECT_EQ(histogramBar(histogram, 0), row.firstBar) << row.bucket;
    }
    // Zero buckets is allowed as an argument and gives a null image.
    EXPECT_TRUE(VRNHistogramWorker::histogramImage(blackAndWhiteImage(), 0, 40).isNull());
}

TEST(HistogramWorker, RunsOneComputationAtATimeFromItsSnapshotAndPublishesOnTheMainThread)
{
    VRNHistogramWorker worker;
    QList<QImage> published;
    bool onMainThread = true;
    const auto publish = [&](const QImage &histogram) {
        // Once a result arrives on another thread the flag stays false, so one wrong delivery is
        // enough to fail the test, whichever of the two it was.
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        published.append(histogram);
    };
    // The caller's picture changes right after it was handed over: the
    // worker reads its own snapshot.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // schedule answers whether this call started a computation. True here, as the worker is idle;
    // the two calls further down return false because one is already scheduled, and of those two
    // only the later picture is kept.
    EXPECT_TRUE(worker.schedule(picture, 8, 20, publish));
    EXPECT_TRUE(worker.isScheduled());
    picture.fill(Qt::black);
    // A burst while the first is scheduled: none starts a second
    // computation; the newest (grey) runs after the first, the others never.
    QImage grey(32, 32, QImage::Format_ARGB32);
    grey.fill(QColor(128, 128, 128));
    EXPECT_FALSE(worker.schedule(picture, 8, 20, publish));
    EXPECT_FALSE(worker.schedule(grey, 8, 20, publish));
    QElapsedTimer waited;
    waited.start();
    // The results are delivered on the main thread, so the event loop has to be run while waiting;
    // a plain sleep would keep them from arriving. The limit of 10 seconds ends the wait if the
    // worker hangs.
    while (worker.isScheduled() && waited.elapsed() < 10000)
        testsupport::spinEventLoop(10);
    EXPECT_FALSE(worker.isScheduled());
    ASSERT_EQ(published.size(), 2) << "the first and the newest, one after the other";
    EXPECT_TRUE(onMainThread);
    // With 8 buckets of 32 tones, white (255) lands in bucket 7 and grey (128) in bucket 4. The
    // first result must be white, as the picture was when handed over. Black would fill bucket 0,
    // which stays empty in both results, so the second picture was dropped.
    EXPECT_EQ(histogramBar(published[0], 7), 20) << "white: the snapshot, not the changed picture";
    EXPECT_EQ(histogramBar(published[0], 0), 0);
    EXPECT_EQ(histogramBar(published[1], 4), 20) << "grey";
    EXPECT_EQ(histogramBar(published[1], 0), 0);
    // Once idle, the next change starts at once.
    EXPECT_TRUE(worker.schedule(grey, 8, 20, publish));
}

TEST(ImageEditorPanel, FollowsTheSelectionShowsTheHistogramAndEditsInOneUndoStep)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    blackAndWhiteImage(200, 100).save(&buffer, "PNG");
    const auto picture = shown->contentFromFile(
        KPLImageContentType, testsupport::saveTemporary(bytes, QStringLiteral("two-tones.png")));
    const auto second = shown->contentFromFile(KPLImageContentType, pngFile());
    ASSERT_TRUE(picture && second);
    const auto frame = shown->addFrame(Rect(60, 60, 200, 100), picture);
    const auto other = shown->addFrame(Rect(60, 300, 80, 40), second);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVImageContentInspectorViewController");
    const auto actions = subPaneActionButton(*shown);
    ASSERT_TRUE(actions);
    // Item 2 of the image sub-pane's action pop-up opens the image editor panel. The panel is one
    // shared controller, so the test fetches it from the class and does not look for a new window.
    actions->selectItemAtIndex(2);
    actions->sendAction(actions->action(), actions->target().get());
    const auto panel = VRNImageEditorWindowController::sharedController();
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    ASSERT_TRUE(panel->window()->isVisible());
    EXPECT_EQ(panel->inspectedObjects().size(), 1);
    QElapsedTimer waited;
    waited.start();
    // The histogram is computed by a worker and reaches the panel later, so a null image only
    // means that it has not arrived yet.
    while (panel->histogramImage().isNull() && waited.elapsed() < 10000)
        testsupport::spinEventLoop(20);
    const QImage histogram = panel->histogramImage();
    ASSERT_FALSE(histogram.isNull());
    // The panel draws one bucket for each point of its histogram view's width, so the bucket count
    // is read off the image. Black and white cover equal halves of the picture, so the first and
    // last bars both reach the full height and the middle stays empty.
    const int buckets = histogram.width();
    EXPECT_EQ(buckets, int(panel->histogramView()->bounds().width()));
    EXPECT_EQ(histogramBar(histogram, 0), histogram.height()) << "half the picture is black";
    EXPECT_EQ(histogramBar(histogram, buckets - 1), histogram.height()) << "and half white";
    EXPECT_EQ(histogramBar(histogram, buckets / 2), 0);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("image-editor-panel.png")));

    // Exposure from the panel: one undo step, and the histogram follows.
    const auto undo = shown->shown->document->undoManager();
    EXPECT_EQ(panel->window()->undoManager(), undo) << "Undo in the panel undoes in the document";
    const int steps = undo->undoCount();
    panel->exposureSlider()->setDoubleValue(-1.0);
    panel->exposureSlider()->sendAction(panel->exposureSlider()->action(), panel.get());
    testsupport::spinEventLoop(40); // the undo group closes with the event
    EXPECT_EQ(undo->undoCount(), steps + 1);
    const QVariant exposure =
        panel->inspectedObjects().first()->valueForKey(QStringLiteral("imageExposure"));
    EXPECT_DOUBLE_EQ(exposure.toDouble(), -1.0);
    waited.restart();
    // Two conditions, because an idle worker is not proof enough: the image shown could still be
    // the old one. Waiting goes on while work is scheduled or white still fills the last column,
    // and gives up after 10 seconds.
    while ((panel->histogramWorker().isScheduled() ||
            histogramBar(panel->histogramImage(), buckets - 1) == histogram.height()) &&
           waited.elapsed() < 10000)
        testsupport::spinEventLoop(20);
    EXPECT_LT(histogramBar(panel->histogramImage(), buckets - 1), histogram.height())
        << "darker: white is no longer white";
    // One undo has to reach all parties: the content's exposure goes back to 0, and the slider of
    // the panel follows without being touched.
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_DOUBLE_EQ(
        panel->inspectedObjects().first()->valueForKey(QStringLiteral("imageExposure")).toDouble(),
        0.0);
    EXPECT_DOUBLE_EQ(panel->exposureSlider()->doubleValue(), 0.0) << "the slider follows undo";

    // A change made in the inspector shows in the panel too.
    std::vector<std::shared_ptr<VRNNumberField>> fields;
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews())
        if (auto field = std::dynamic_pointer_cast<VRNNumberField>(sub))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 3u); // opacity, exposure, saturation
    // The way round opposite to the slider test above: the value is typed into the inspector's
    // exposure field and must turn up in the panel's slider and histogram, so both are kept in
    // step with the content and not just with their own edits.
    testsupport::typeIntoTextField(*fields[1], "-1", 60);
    EXPECT_DOUBLE_EQ(panel->exposureSlider()->doubleValue(), -1.0);
    waited.restart();
    while ((panel->histogramWorker().isScheduled() ||
            histogramBar(panel->histogramImage(), buckets - 1) == histogram.height()) &&
           waited.elapsed() < 10000)
        testsupport::spinEventLoop(20);
    EXPECT_LT(histogramBar(panel->histogramImage(), buckets - 1), histogram.height());

    // Two images: both edited, no histogram.
    shown->select({frame, other});
    // The panel follows the selection while it is open. With two pictures there is no single
    // histogram to show, so the image goes back to null although both remain inspected.
    EXPECT_EQ(panel->inspectedObjects().size(), 2);
    EXPECT_TRUE(panel->histogramImage().isNull());
    // Closed by hand, because ContentPaneWindow closes only its own inspector panel and this
    // shared panel would stay open for the tests that follow.
    panel->window()->close();
}

TEST(PDFContentSubPane, TraceDialogPreviewsThePageShownByTheFrame)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto pdf = shown->contentFromFile(
        KPLPDFContentType,
        testsupport::saveTemporary(numberedPagesPDF(2), QStringLiteral("two-pages.pdf")));
    ASSERT_TRUE(pdf);
    const auto frame = shown->addFrame(Rect(60, 60, 300, 200), pdf);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVPDFContentInspectorViewController");
    const auto actions = subPaneActionButton(*shown);
    // In the PDF sub-pane's action pop-up the trace item is at index 2, not 1 as in the image
    // sub-pane.
    ASSERT_TRUE(actions && actions->itemAtIndex(2)->isEnabled());
    bool checked = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    // As in the image trace test, the checks run from a timer while the modal dialog is up, and
    // checked tells afterwards whether they ran at all.
    QTimer::singleShot(300, &timerScope2, [&] {
        const auto modal = Application::sharedApplication()->modalWindow();
        const auto dialog =
            modal ? std::dynamic_pointer_cast<VRNTraceDialogs>(modal->windowController()) : nullptr;
        if (!dialog)
            return;
        checked = true;
        // The 300 x 200 page fills the preview's width; its text is what
        // is opaque on a page without a background.
        EXPECT_EQ(dialog->previewImage().size(), QSize(300, 200));
        // numberedPagesPDF sets 36-point type on a baseline 110 points down the page, so the
        // glyphs begin no higher than about 110 - 36 = 74, well past the 40 tested. A trace of the
        // whole page would start at 0 and be 300 wide, and so fail both bounds.
        const Rect traced = dialog->contentView()->tracedPath().bounds();
        EXPECT_FALSE(traced.isEmpty());
        EXPECT_LT(traced.width(), 300);
        EXPECT_GT(traced.minY(), 40) << "the words sit below the top of the page";
        modal->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("trace-dialog-pdf.png")));
        // Closing the dialog lets the sendAction call below return; without it the test would stay
        // inside the modal loop.
        dialog->cancelButton()->performClick(nullptr);
    });
    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    actions->selectItemAtIndex(2);
    actions->sendAction(actions->action(), actions->target().get());
    testsupport::spinEventLoop(40);
    EXPECT_TRUE(checked) << "the dialog ran";
    EXPECT_EQ(undo->undoCount(), steps) << "Cancel changes nothing";
}

namespace {

// What another X client reads from the clipboard as plain text.
QString clipboardTextWithXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("UTF8_STRING"), QStringLiteral("-o")});
    if (!xclip.waitForStarted(5000))
        return {};
    QByteArray out;
    // While this application owns the clipboard, it has to answer xclip's request from its own
    // event loop. Waiting with waitForFinished would block that loop and xclip would get nothing,
    // so the loop is run here until the process ends or 20 seconds have passed.
    testsupport::spinUntil(
        [&] {
            out += xclip.readAllStandardOutput();
            return xclip.state() == QProcess::NotRunning;
        },
        20000);
    // Picks up output that arrived between the last read in the loop and the end of the process.
    out += xclip.readAllStandardOutput();
    return QString::fromUtf8(out);
}

// Chooses the item of the PDF editor's action pop-up with that tag.
void choosePDFEditorAction(const VRNPDFEditorWindowController &editor, long tag)
{
    // Stands in for choosing a menu item: the item is selected by tag, then the pop-up's action is
    // sent to its target. The event loop gets 60 ms afterwards, so a sheet opened or a text copied
    // by the action is there when the caller goes on.
    const auto actions = editor.actionButton();
    actions->selectItemAtIndex(actions->indexOfItemWithTag(tag));
    actions->sendAction(actions->action(), actions->target().get());
    testsupport::spinEventLoop(60);
}

} // namespace

// "Copy Text of Page" and "Copy Text of Document" put on the clipboard what
// pdftotext reads from the page shown and from the whole PDF; another
// program reads it back.
TEST(PDFContentSubPane, EditorCopiesTheTextOfThePageOrOfTheDocument)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const QString path =
        testsupport::saveTemporary(numberedPagesPDF(4), QStringLiteral("four-pages.pdf"));
    const auto pdf = shown->contentFromFile(KPLPDFContentType, path);
    ASSERT_TRUE(pdf);
    const auto frame = shown->addFrame(Rect(60, 60, 300, 200), pdf);
    shown->select({frame});
    const auto pane = shown->content->activeContentViewController();
    ASSERT_TRUE(pane->performAction(QStringLiteral("editPDF:"), nullptr));
    testsupport::spinEventLoop(60);
    const auto editor = shownPDFEditor(*shown);
    ASSERT_TRUE(editor);
    QStringList titles;
    for (int i = 0; i < editor->actionButton()->numberOfItems(); ++i)
        titles << editor->actionButton()->itemAtIndex(i)->title();
    EXPECT_EQ(titles, QStringList({"Actions", "Copy Text of Page", "Copy Text of Document",
                                   "Remove Pages…"}));

    // Two steps forward from the first page lead to index 2, the third page. The page shown must
    // differ from the first, or a copy that ignored it would go unnoticed.
    editor->goToNextPageButton()->performClick(nullptr);
    editor->goToNextPageButton()->performClick(nullptr);
    testsupport::spinEventLoop(40);
    ASSERT_EQ(editor->currentPageIndex(), 2u);
    choosePDFEditorAction(*editor, VRNPDFEditorWindowController::CopyTextOfPageTag);
    EXPECT_EQ(clipboardTextWithXclip().simplified(), pdfPageText(path, 3));
    // Checks the reference text itself. Without it the comparison above would also pass if
    // pdftotext and the clipboard both gave an empty string; the whole-document case below is
    // secured in the same way.
    EXPECT_EQ(pdfPageText(path, 3), "Page 3");

    choosePDFEditorAction(*editor, VRNPDFEditorWindowController::CopyTextOfDocumentTag);
    QProcess whole;
    whole.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(whole.waitForFinished(30000));
    const QString expected = QString::fromUtf8(whole.readAllStandardOutput()).simplified();
    EXPECT_EQ(clipboardTextWithXclip().simplified(), expected);
    EXPECT_EQ(expected, "Page 1 Page 2 Page 3 Page 4");
    editor->cancelButton()->performClick(nullptr);
    testsupport::spinEventLoop(60);
}

// The PDF sub-pane shows the page count; its stepper goes through the pages
// up to the last one, each step one undo step. The proportions button fits
// a squeezed PDF back in one step and then shows it proportional.
TEST(PDFContentSubPane, StepperGoesThroughThePagesAndContentIsMadeProportional)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const QString path =
        testsupport::saveTemporary(numberedPagesPDF(3), QStringLiteral("three-pages.pdf"));
    const auto pdf = shown->contentFromFile(KPLPDFContentType, path);
    ASSERT_TRUE(pdf);
    const auto frame = shown->addFrame(Rect(60, 60, 300, 200), pdf);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVPDFContentInspectorViewController");
    const auto pane = std::static_pointer_cast<DDVPDFContentInspectorViewController>(
        shown->content->activeContentViewController());
    const auto stepper = pane->currentPageStepper();
    ASSERT_TRUE(stepper && pane->numberOfPagesField());
    EXPECT_EQ(pane->numberOfPagesField()->stringValue(), "3 pages");
    // The stepper holds the page index counted from 0, so three pages give a largest value of 2,
    // while the label beside it shows the plain count.
    EXPECT_EQ(stepper->maxValue(), 2.0);
    EXPECT_TRUE(stepper->isEnabled());
    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    const auto startPage = [&] {
        return pane->inspectedObjects().first()->valueForKey(QStringLiteral("PDFStartPageIndex"));
    };

    // The stepper's upper arrow, clicked with the mouse, twice and again at
    // the last page.
    QWidget *arrows = stepper->controlWidget();
    ASSERT_TRUE(arrows);
    // A point 6 pixels from the right edge and a quarter of the way down, which lies on the upper
    // of the two arrows stacked there.
    const QPoint up(arrows->width() - 6, arrows->height() / 4);
    // The first two clicks go from index 0 to 1 and from 1 to 2. The third finds the stepper at
    // its maximum and must neither change the page nor leave an undo step, so two steps are
    // expected from three clicks.
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(arrows, Qt::LeftButton, {}, up);
        testsupport::spinEventLoop(40);
    }
    EXPECT_EQ(startPage().toInt(), 2) << "the last page, no further";
    EXPECT_EQ(undo->undoCount(), steps + 2);
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pdf-sub-pane-stepper.png")));
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_EQ(startPage().toInt(), 1);
    EXPECT_EQ(stepper->doubleValue(), 1.0) << "the stepper follows the frame";

    // Squeezed, then fitted proportionally again.
    const auto button = pane->makeProportionalButton();
    ASSERT_TRUE(button);
    const auto proportionalNow = [&] {
        return pane->inspectedObjects()
            .first()
            ->valueForKey(QStringLiteral("isContentProportional"))
            .toBool();
    };
    // The page stretched to a frame far wider than it.
    const Rect bounds = frame->bounds();
    // Cuts the 300 x 200 frame to a third of its height, about 66.7, which takes its proportions
    // from 1.5 to 4.5. Stretching the content to this frame afterwards is what makes it
    // disproportionate.
    frame->setBounds(Rect(bounds.minX(), bounds.minY(), bounds.width(), bounds.height() / 3),
                     KPLTransformMode::Keep);
    Error stretched;
    ASSERT_TRUE(VRNApplyAdjustRuleCmd::processWithAdjustRule(KPLAdjustContentStretchedToFrame,
                                                             {frame}, &stretched));
    // The squeeze was made through the model and a command, not through the pane, so the frame is
    // selected again to have the sub-pane show the new state before the button is used.
    shown->select({frame});
    testsupport::spinEventLoop(40);
    ASSERT_FALSE(proportionalNow()) << "the content stretched to its frame";
    EXPECT_FALSE(pane->showsContentProportional());
    // Counted after the squeeze, so the set-up's own steps stay out of the comparison and only the
    // click on the button is measured.
    const int before = undo->undoCount();
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    testsupport::spinEventLoop(40);
    EXPECT_TRUE(proportionalNow());
    EXPECT_TRUE(pane->showsContentProportional());
    EXPECT_EQ(undo->undoCount(), before + 1);
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_FALSE(proportionalNow());
}

// A picture file's clipping paths are offered in the image sub-pane's
// action pop-up, one item each; choosing one makes it the frame's outline,
// fitted to the picture as placed, in one undo step.
TEST(ImageContentSubPane, AClippingPathOfThePictureBecomesTheFramesOutline)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto picture = shown->contentFromFile(KPLImageContentType, pngFile());
    ASSERT_TRUE(picture);
    const auto frame = shown->addFrame(Rect(60, 60, 400, 200), picture);
    // The paths are put on the media proxy before the frame is selected, because the pop-up's
    // items are read after the selection has filled it. The picture from pngFile brings no paths
    // of its own, so the two set here are the ones counted.
    const auto proxy =
        VRNMediaManager::mediaProxyOfContent(frame->contentRepresentation()->content().get());
    ASSERT_TRUE(proxy);
    // Two paths, stored for a unit picture: its left half and all of it.
    BezierPath half = BezierPath::withRect(Rect(0, 0, 0.5, 1));
    BezierPath whole = BezierPath::withRect(Rect(0, 0, 1, 1));
    proxy->setImageResource(
        QVariantList{QVariantMap{{QStringLiteral("Path"), QVariant::fromValue(half)},
                                 {QStringLiteral("Name"), QStringLiteral("Left half")}},
                     QVariantMap{{QStringLiteral("Path"), QVariant::fromValue(whole)},
                                 {QStringLiteral("Name"), QStringLiteral("All")}}},
        VRNMediaProxyPathsResource);
    ASSERT_EQ(proxy->numberOfClippingPaths(), 2);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVImageContentInspectorViewController");
    const auto actions = subPaneActionButton(*shown);
    ASSERT_TRUE(actions);
    QStringList titles;
    for (int i = 0; i < actions->numberOfItems(); ++i)
        titles << actions->itemAtIndex(i)->title();
    // Three fixed items come first and the clipping paths after them in stored order: "Left half"
    // at index 3 and "All" at index 4.
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles.mid(3), QStringList({"Set as Outline: Left half", "Set as Outline: All"}));

    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    const Rect before = frame->pathBounds();
    actions->selectItemAtIndex(3);
    actions->sendAction(actions->action(), actions->target().get());
    testsupport::spinEventLoop(60);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    EXPECT_EQ(undo->undoActionName(), "Set as Outline");
    const auto content = frame->contentRepresentation();
    const Rect placed = content->pathBounds();
    const AffineTransform put = content->transformPrefix()->transform()->transformStruct();
    // The path covers the unit picture from 0 to 0.5 across and from 0 to 1 down, so fitted to the
    // placed picture it has half its width and its full height. The row lengths of the matrix give
    // the scale as in the trace test.
    EXPECT_NEAR(frame->pathBounds().width(), std::hypot(put.m11, put.m12) * placed.width() / 2, 1);
    EXPECT_NEAR(frame->pathBounds().height(), std::hypot(put.m21, put.m22) * placed.height(), 1);
    shown->shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("clipping-path-outline.png")));
    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_NEAR(frame->pathBounds().width(), before.width(), 1e-6);

    // Two frames: no path items.
    const auto other = shown->addFrame(Rect(60, 300, 80, 40), picture);
    shown->select({frame, other});
    EXPECT_EQ(subPaneActionButton(*shown)->numberOfItems(), 3);
}

namespace {

// A word broken across two lines by hyphenation, and where.
struct TextPaneBreak
{
    QString word;
    // The number of letters before the break: "Silbentrennung" broken after "Silben" has position
    // 6. This is the form in which the hyphenator's allowed positions are tested.
    int position = 0;
    // Lets whole vectors of breaks be compared, which the language test uses to tell the German
    // result from the English one.
    bool operator==(const TextPaneBreak &) const = default;
};

// The words the laid-out text breaks inside of (the text's words all fit
// a line, so every such break is a hyphenation).
std::vector<TextPaneBreak> hyphenatedBreaks(VRNTextStorage &storage)
{
    // Goes through the text line by line and looks at the character that begins each following
    // line. If it and the one before it are both letters, the line ended inside a word. A word
    // broken over three lines gives two entries with the same word and different positions. A
    // storage without a layout manager gives an empty list.
    std::vector<TextPaneBreak> breaks;
    if (storage.layoutManagers().empty())
        return breaks;
    LayoutManager &layout = *storage.layoutManagers().back();
    // The line fragments of the whole text are read below, so the layout has to be complete first.
    layout.ensureLayoutForAll();
    const QString text = storage.string();
    const qint64 glyphs = layout.numberOfGlyphs();
    for (qint64 glyph = 0; glyph < glyphs;) {
        Range line;
        layout.lineFragmentRectForGlyphAtIndex(glyph, &line);
        // An empty line range would leave the glyph index where it is and the loop would not end.
        if (line.length <= 0)
            break;
        // The end of this line's glyph range is the first glyph of the next line. Reaching the
        // glyph count means that the last line has been read, and the end of the text is not a
        // break.
        glyph = line.location + line.length;
        if (glyph >= glyphs)
            break;
        const qint64 at = layout.characterIndexForGlyphAtIndex(glyph);
        // Breaks at a space or after a written hyphen are passed over, since one of the two
        // neighbours is not a letter then. The bounds come first, because at - 1 and at are both
        // used as indexes into the string.
        if (at <= 0 || at >= text.size() || !text.at(at - 1).isLetter() || !text.at(at).isLetter())
            continue;
        // Widens from the break to both ends of the word. With "Silben" ending one line and
        // "trennung" beginning the next, at is the "t"; start goes back to the "S", end moves past
        // the last letter, and at - start gives 6.
        qint64 start = at, end = at;
        while (start > 0 && text.at(start - 1).isLetter())
            --start;
        while (end < text.size() && text.at(end).isLetter())
            ++end;
        breaks.push_back({text.mid(start, end - start), int(at - start)});
    }
    return breaks;
}

std::shared_ptr<VRNTextStorage> textPaneStorageOf(const KPLFrameRepresentationPtr &frame)
{
    return KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        frame->contentRepresentation()->content().get());
}

// Three rounds of long German words in a 10-point face: a narrow column
// breaks some of them.
void fillWithLongWords(VRNTextStorage &storage)
{
    const QString words = QStringLiteral(
        "Silbentrennung Verantwortung Geschwindigkeit Wettbewerbsfähigkeit Bahnhofsvorsteher "
        "Zeitungsartikel Sprachwissenschaft Lebensversicherung Umweltverschmutzung "
        "Arbeitsgemeinschaft Entwicklungsumgebung Weihnachtsmarkt Fremdsprachenunterricht ");
    const auto font = Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 10);
    // A fatal assertion leaves only this helper, not the test that called it, which is why the
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(font);
    // Replaces whatever text there is, in one go. The word list ends with a space, so the three
    // copies join without melting the last and first words together, which would make a false word
    // for the hyphenator.
    storage.replaceCharactersInRange(
        Range(0, storage.length()),
        AttributedString(words + words + words, {{FontAttributeName, QVariant::fromValue(*font)}}));
    testsupport::spinEventLoop(100);
}

// Opens the pop-up with a click and clicks the item at that index.
void clickPopUpItem(PopUpButton &popup, int index)
{
    // Works on the real combo box widget, so the choice goes the way of a user's click, with the
    // list opened and an item pressed. An index of -1, as comboIndexOf returns for a missing
    // title, is stopped by the assertion below.
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    ASSERT_TRUE(combo);
    ASSERT_GE(index, 0);
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    ASSERT_TRUE(testsupport::spinUntil([combo] { return combo->view()->isVisible(); }, 3000));
    // The list ignores a release that comes too soon after it opened.
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 100);
    QAbstractItemView *view = combo->view();
    const QModelIndex item = view->model()->index(index, 0);
    // Brings the item into the visible part of the list first; the rectangle of an item scrolled
    // out of view lies outside the viewport and a click there would miss it.
    view->scrollTo(item);
    testsupport::spinEventLoop(30);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    // Waits longer than the double-click interval so that a click made next is not taken for the
    // second half of a double click.
    testsupport::spinEventLoop(QApplication::doubleClickInterval() + 100);
}

// Opens the pop-up with a click and clicks the item of that title.
void chooseTextPaneLanguage(PopUpButton &popup, const QString &title)
{
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    ASSERT_TRUE(combo);
    // Looks the title up in the combo box and leaves the clicking to clickPopUpItem. When the
    // title is missing, the failure message lists the titles on offer, as they depend on the
    // dictionaries installed.
    const int index = combo->findText(title);
    ASSERT_GE(index, 0) << title.toStdString() << " not in "
                        << popup.itemTitles().join(QStringLiteral(", ")).toStdString();
    clickPopUpItem(popup, index);
}

} // namespace

// The text sub-pane's language menu lists the languages of the installed
// hyphenation dictionaries by name after "Default" and a separator. A
// choice sets the language of every selected text frame in one undo step,
// and the text is hyphenated by that language's rules: each word broken
// across lines is broken where that language's dictionary allows.
TEST(FrameContentPane, TextLanguageMenuSetsTheLanguageAndTheHyphenationFollows)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    // A column of 150 points is narrow enough to break some of the long words. Only the first
    // frame is filled with them; the second is there to show that the language reaches every
    // selected frame, empty ones too.
    const auto text = shown->addFrame(Rect(60, 60, 150, 500), nullptr, true);
    const auto text2 = shown->addFrame(Rect(260, 60, 150, 500), nullptr, true);
    const auto storage = textPaneStorageOf(text);
    ASSERT_TRUE(storage);
    ASSERT_NO_FATAL_FAILURE(fillWithLongWords(*storage));
    shown->select({text, text2});
    ASSERT_EQ(shown->activeIdentifier(), "DDVTextContentInspectorViewController");

    std::shared_ptr<PopUpButton> languages;
    // The language menu is recognised by its content, not its place: its second item carries
    // "__SEP__" as represented object. The item count is tested first, because itemAtIndex(1)
    // needs two items.
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews())
        if (auto popup = std::dynamic_pointer_cast<PopUpButton>(sub);
            popup && popup->numberOfItems() > 1 &&
            popup->itemAtIndex(1)->representedObject().toString() == QStringLiteral("__SEP__"))
            languages = popup;
    ASSERT_TRUE(languages) << "no language menu";
    // New text follows the user's language ("Default"); under a locale that
    // names none (the C locale of servers and of these tests) it is English
    // (United States), and the menu says so.
    EXPECT_EQ(languages->titleOfSelectedItem(), QLocale().language() == QLocale::C
                                                    ? QStringLiteral("English (United States)")
                                                    : QStringLiteral("Default"));
    EXPECT_TRUE(languages->itemAtIndex(1)->isSeparatorItem());
    // The languages by name, each dictionary's once.
    QStringList titles = languages->itemTitles().mid(2);
    QStringList sorted = titles;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    EXPECT_EQ(titles, sorted);
    // removeDuplicates returns how many entries it took out, so 0 means that no language was
    // listed twice.
    EXPECT_EQ(titles.removeDuplicates(), 0);
    // A dictionary file named with its script (hyph_en_Latn_US.dic, beside
    // hyph_en_US.dic) is US English too, not a language "English (Latin)".
    for (const QString &title : std::as_const(titles))
        EXPECT_FALSE(title.contains(QStringLiteral("Latin"))) << title.toStdString();
    // A language with a spelling dictionary is offered too (British English
    // spells "harbour" right), though no hyphenation dictionary names it.
    if (QFile::exists(QStringLiteral("/usr/share/hunspell/en_GB.dic"))) {
        EXPECT_TRUE(titles.contains(QStringLiteral("English (United Kingdom)")))
            << titles.join(", ").toStdString();
    }

    const auto undo = shown->shown->document->undoManager();
    struct LanguageCase
    {
        const char *identifier;
        const char *title;
    };
    // The order matters for the end of the test: the last choice is English, so a single undo must
    // lead back to German in both frames and in the menu.
    const LanguageCase cases[] = {{"de_DE", "German (Germany)"},
                                  {"en_US", "English (United States)"}};
    std::vector<std::vector<TextPaneBreak>> seen;
    for (const LanguageCase &c : cases) {
        SCOPED_TRACE(c.identifier);
        // Counted anew for each language, as every choice adds a step of its own.
        const int steps = undo->undoCount();
        chooseTextPaneLanguage(*languages, QString::fromLatin1(c.title));
        EXPECT_EQ(storage->localeIdentifier(), QString::fromLatin1(c.identifier));
        EXPECT_EQ(textPaneStorageOf(text2)->localeIdentifier(), QString::fromLatin1(c.identifier));
        EXPECT_EQ(undo->undoCount(), steps + 1) << "both frames, one step";
        EXPECT_EQ(undo->undoActionName(), "Language");
        EXPECT_EQ(languages->titleOfSelectedItem(), QString::fromLatin1(c.title));
        const auto breaks = hyphenatedBreaks(*storage);
        EXPECT_GE(breaks.size(), 3u) << "the narrow column hyphenates";
        for (const TextPaneBreak &b : breaks) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(b.word).arg(b.position).toStdString());
            // The hyphenator is asked directly where this word may be broken in the chosen
            // language, and the position found in the layout must be among its answers. A layout
            // that kept using the other language's rules would fail here for words the two treat
            // differently.
            const IndexSet allowed =
                hyphenatorPlugIn()->hyphenate(b.word, QString::fromLatin1(c.identifier), 1, 1, 2);
            EXPECT_TRUE(allowed.contains(b.position));
        }
        // Kept for the comparison after the loop. If the choice changed only the identifier and
        // not the layout, both lists would be the same and the test would fail there.
        seen.push_back(breaks);
        if (seen.size() == 1)
            shown->panel->window()->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("content-pane-language.png")));
    }
    EXPECT_NE(seen[0], seen[1]) << "the two languages break the words differently";

    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_EQ(storage->localeIdentifier(), QStringLiteral("de_DE"));
    EXPECT_EQ(textPaneStorageOf(text2)->localeIdentifier(), QStringLiteral("de_DE"));
    EXPECT_EQ(languages->titleOfSelectedItem(), QStringLiteral("German (Germany)"))
        << "the menu follows the undone change";
}

// The text sub-pane's Hyphenate box: checked for new text frames; unchecked
// with a click, the words of every selected frame are no longer broken at
// the line ends, as one undo step; undone, they are broken again and the box
// is checked again.
TEST(FrameContentPane, HyphenateBoxTurnsTheBreakingOfWordsOffInOneUndoStep)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto text = shown->addFrame(Rect(60, 60, 150, 500), nullptr, true);
    const auto text2 = shown->addFrame(Rect(260, 60, 150, 500), nullptr, true);
    const auto storage = textPaneStorageOf(text), storage2 = textPaneStorageOf(text2);
    ASSERT_TRUE(storage && storage2);
    ASSERT_NO_FATAL_FAILURE(fillWithLongWords(*storage));
    // Both frames are filled, unlike in the language test, because the breaks of both are checked
    // after the click and again after the undo.
    ASSERT_NO_FATAL_FAILURE(fillWithLongWords(*storage2));
    shown->select({text, text2});
    ASSERT_EQ(shown->activeIdentifier(), "DDVTextContentInspectorViewController");
    // The pane's language menu and its Hyphenate box.
    std::shared_ptr<PopUpButton> languages;
    std::shared_ptr<Button> box;
    // One pass finds both controls. A pop-up that is not the language menu falls through to the
    // second branch, where the title keeps it from being taken for the check box.
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews()) {
        if (auto popup = std::dynamic_pointer_cast<PopUpButton>(sub);
            popup && popup->numberOfItems() > 1 &&
            popup->itemAtIndex(1)->representedObject().toString() == QStringLiteral("__SEP__"))
            languages = popup;
        else if (auto button = std::dynamic_pointer_cast<Button>(sub);
                 button && button->title() == QStringLiteral("Hyphenate"))
            box = button;
    }
    ASSERT_TRUE(languages && box);
    // German is set first so that the words are hyphenated by rules that fit them, whatever locale
    // the tests run under. The undo count is read after this choice, which leaves its step out of
    // the comparison.
    ASSERT_NO_FATAL_FAILURE(chooseTextPaneLanguage(*languages, QStringLiteral("German (Germany)")));
    EXPECT_EQ(box->state(), 1);
    EXPECT_GE(hyphenatedBreaks(*storage).size(), 3u) << "the narrow column hyphenates";

    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    QWidget *widget = box->controlWidget();
    ASSERT_TRUE(widget);
    // The click goes to the left edge, onto the check mark itself, because the widget can be wider
    // than its mark and title and its centre may then not react.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    testsupport::spinEventLoop(60);
    EXPECT_EQ(box->state(), 0);
    EXPECT_EQ(undo->undoCount(), steps + 1) << "both frames, one step";
    EXPECT_EQ(undo->undoActionName(), "Hyphenate") << "the Edit menu names the change";
    EXPECT_TRUE(hyphenatedBreaks(*storage).empty());
    EXPECT_TRUE(hyphenatedBreaks(*storage2).empty());

    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_EQ(box->state(), 1) << "the box follows the undone change";
    EXPECT_GE(hyphenatedBreaks(*storage).size(), 3u);
    EXPECT_GE(hyphenatedBreaks(*storage2).size(), 3u);
}

namespace {

// Like pngFile, but with a colour and a file name of the caller's, so two pictures can be used in
// one test without one file replacing the other.
QString colouredPNG(const QColor &color, const QString &name)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return testsupport::saveTemporary(bytes, name);
}

// The first page written to a PDF and read back by poppler.
QImage exportedFirstPage(const ContentPaneWindow &shown, const QString &name)
{
    const auto view = shown.shown->view();
    // Exports through the same view exporter to a real file, so the test sees the finished PDF and
    // not the drawing on screen. The file is checked by qpdf and then rendered by poppler into the
    // image returned.
    const auto views = VRNViewExporter::viewsToExport(*view->documentView(), 0, 0, 0);
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name + ".pdf");
    VRNViewExporter exporter(view->documentViewModel());
    Error error;
    if (views.isEmpty() ||
        !exporter.writePDF(views, 0, path, create<QORProgress>(qint64(views.size())), &error)) {
        // Records a failure without leaving the test and returns a null image. blackPixels gives 0
        // for that, so the recorded failure is what reveals the problem where 0 is the expected
        // count.
        ADD_FAILURE() << error.localizedDescription().toStdString();
        return {};
    }
    EXPECT_TRUE(testsupport::qpdfCheck(path));
    const QImage page = testsupport::renderPDFWithPoppler(path);
    page.save(testsupport::screenshotPath(name + QStringLiteral(".png")));
    return page;
}

int blackPixels(const QImage &page)
{
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts as black when all three channels lie below 50, which leaves room for
            // colour conversion and smoothed edges. Pure red and pure blue each have one channel
            // at 255 and are not counted.
            if (c.red() < 50 && c.green() < 50 && c.blue() < 50)
                ++count;
        }
    return count;
}

// The sub-pane's controls of a kind, in the order of its rows (top first).
template <typename T>
std::vector<std::shared_ptr<T>> subPaneControls(const ContentPaneWindow &shown)
{
    // Gathers the direct subviews of the wanted class in subview order, which the callers rely on
    // when they take the first pop-up or a field by index. The vector can be empty, so front() is
    // only valid where the sub-pane is known to have such a control.
    std::vector<std::shared_ptr<T>> found;
    for (const auto &sub : shown.content->activeContentViewController()->view()->subviews())
        if (auto control = std::dynamic_pointer_cast<T>(sub))
            found.push_back(control);
    return found;
}

int comboIndexOf(PopUpButton &popup, const QString &text)
{
    // An unknown title, or a control that is not a combo box, gives -1, which clickPopUpItem
    // rejects.
    auto *combo = qobject_cast<QComboBox *>(popup.controlWidget());
    return combo ? combo->findText(text) : -1;
}

} // namespace

// The image sub-pane sets the pictures' own blend mode (not the frames'),
// for every selected frame in one undo step, and the page is drawn and
// exported with it: a red picture multiplied over a blue one gives black
// where they overlap. The exposure and saturation fields keep to their
// bounds (a value typed outside is set to the nearest bound), the
// resolution pop-up scales the picture to the resolution chosen, and the
// profile pop-up offers the installed output and display profiles of grey,
// RGB and CMYK only.
TEST(ImageContentSubPane, BlendModeResolutionProfileAndBoundedCorrections)
{
    // A grey display profile and the same profile marked as a scanner's,
    // installed for the user.
    const QTemporaryDir home;
    const QByteArray previousHome = qgetenv("XDG_DATA_HOME");
    // Runs on every way out of the test, including a fatal assertion, so later tests see their old
    // environment. An empty previous value means that the variable is removed, not set to an empty
    // string. The guard is declared after the temporary folder and so restores the variable before
    // the folder is deleted.
    const auto restoreHome = qScopeGuard([&] {
        if (previousHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousHome);
    });
    QFile grey(QStringLiteral("/usr/share/color/icc/ghostscript/sgray.icc"));
    ASSERT_TRUE(grey.open(QIODevice::ReadOnly)) << "the ghostscript profiles are installed";
    QByteArray profile = grey.readAll();
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("icc")));
    const QString display = home.filePath(QStringLiteral("icc/grey-display.icc"));
    const QString scanner = home.filePath(QStringLiteral("icc/grey-scanner.icc"));
    testsupport::writeFile(display, profile);
    // Bytes 12 to 15 of an ICC header hold the profile's device class, and "scnr" marks an input
    // device. Four bytes replace four, so the size and offsets in the file stay right and the two
    // profiles differ only in their class.
    profile.replace(12, 4, "scnr");
    testsupport::writeFile(scanner, profile);
    // Set before the pane is opened, so the folder is already in place when the pane collects the
    // installed profiles.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());

    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto blue = shown->contentFromFile(KPLImageContentType,
                                             colouredPNG(Qt::blue, QStringLiteral("blue.png")));
    const auto red = shown->contentFromFile(KPLImageContentType,
                                            colouredPNG(Qt::red, QStringLiteral("red.png")));
    ASSERT_TRUE(blue && red);
    // The two frames overlap from (120, 90) to (180, 120), an area of 60 x 30 points. Multiplying
    // red (1, 0, 0) by blue (0, 0, 1) gives 0 in each channel there, so black appears in the
    // overlap only.
    const auto below = shown->addFrame(Rect(60, 60, 120, 60), blue);
    const auto above = shown->addFrame(Rect(120, 90, 120, 60), red);
    // Stretches each picture to its whole frame, so that the area where the frames overlap is also
    // covered by both pictures.
    for (const auto &frame : {below, above})
        ASSERT_TRUE(VRNApplyAdjustRuleCmd::processWithAdjustRule(KPLAdjustContentStretchedToFrame,
                                                                 {frame}, nullptr));
    shown->select({below, above});
    ASSERT_EQ(shown->activeIdentifier(), "DDVImageContentInspectorViewController");
    const auto pane = std::static_pointer_cast<DDVImageContentInspectorViewController>(
        shown->content->activeContentViewController());
    const auto undo = shown->shown->document->undoManager();
    // The baseline: with the normal mode the page has no black pixel, so those counted later can
    // only come from the blend mode.
    EXPECT_EQ(blackPixels(exportedFirstPage(*shown, QStringLiteral("image-blend-normal"))), 0);

    // Multiply, chosen with the mouse for both pictures: one step. The
    // blend mode is the first pop-up of the rows, below the opacity.
    const auto blendMode = subPaneControls<PopUpButton>(*shown).front();
    ASSERT_TRUE(blendMode);
    int steps = undo->undoCount();
    clickPopUpItem(*blendMode, comboIndexOf(*blendMode, QStringLiteral("Multiply")));
    // The mode must arrive in the contents' imageBlendMode, with the frames' blendMode untouched;
    // the two keys are separate settings. The value 1 is also the tag of the pop-up's selected
    // item.
    for (const auto &content : {blue, red})
        EXPECT_EQ(content->valueForKey(QStringLiteral("imageBlendMode")).toLongLong(), 1);
    EXPECT_EQ(above->valueForKey(QStringLiteral("blendMode")).toLongLong(),
              below->valueForKey(QStringLiteral("blendMode")).toLongLong())
        << "the frames keep their own blend mode";
    EXPECT_NE(above->valueForKey(QStringLiteral("blendMode")).toLongLong(), 1);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    EXPECT_EQ(blendMode->selectedItem()->tag(), 1);
    EXPECT_GT(blackPixels(exportedFirstPage(*shown, QStringLiteral("image-blend-multiply"))), 100);
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("image-sub-pane-multiply.png")));
    undo->undo();
    testsupport::spinEventLoop(40);
    // The pictures start with -1 for their blend mode, and one undo brings that value back.
    EXPECT_EQ(red->valueForKey(QStringLiteral("imageBlendMode")).toLongLong(), -1);

    // Exposure and saturation typed inside and outside their bounds.
    shown->select({above});
    EXPECT_EQ(pane->minExposure(), -2.5);
    EXPECT_EQ(pane->maxExposure(), 2.5);
    EXPECT_EQ(pane->minSaturation(), 0.0);
    EXPECT_EQ(pane->maxSaturation(), 2.0);
    const struct
    {
        const char *key;
        const char *typed;
        double stored;
    } typings[] = {{"imageExposure", "-1", -1.0},
                   {"imageExposure", "1000", 2.5},
                   {"imageSaturation", "0.5", 0.5},
                   {"imageSaturation", "9", 2.0}};
    // The fields: opacity, exposure, saturation.
    const auto fields = subPaneControls<VRNNumberField>(*shown);
    ASSERT_EQ(fields.size(), 3u);
    for (const auto &row : typings) {
        // Turns the key into the position of its field: 1 for exposure, 2 for saturation. Field 0
        // is the opacity and is not typed into here.
        const auto field = fields[QByteArray(row.key) == QByteArray("imageExposure") ? 1 : 2];
        ASSERT_TRUE(field) << row.key;
        testsupport::typeIntoTextField(*field, row.typed, 60);
        EXPECT_EQ(
            pane->inspectedObjects().first()->valueForKey(QString::fromLatin1(row.key)).toDouble(),
            row.stored)
            << row.key << " typed " << row.typed;
        EXPECT_EQ(field->doubleValue(), row.stored) << "the field shows what is stored";
    }

    // The resolution: 150 chosen with the mouse doubles the picture's size.
    const auto dpi = pane->dpiPopup();
    ASSERT_TRUE(dpi);
    ASSERT_EQ(pane->dpiValues().size(), 4u);
    EXPECT_EQ(pane->dpiValues()[0], QSizeF(72, 72));
    EXPECT_EQ(pane->dpiValues()[3], QSizeF(600, 600));
    const auto controller = pane->inspectedObjects().first();
    // Resolution and width are read before the choice because both change with it. For the same
    // pixels the width is inverse to the resolution, so the expected width is the old one times
    // old resolution / 150; going from 75 to 150 would halve it.
    const QSizeF before = controller->valueForKey(QStringLiteral("effectiveDPI")).toSizeF();
    const double width = above->contentRepresentation()->transformedBounds().size.width;
    steps = undo->undoCount();
    clickPopUpItem(*dpi, 1);
    const QSizeF chosen = controller->valueForKey(QStringLiteral("effectiveDPI")).toSizeF();
    EXPECT_NEAR(chosen.width(), 150, 0.5);
    EXPECT_NEAR(above->contentRepresentation()->transformedBounds().size.width,
                width * before.width() / 150, 0.5);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    // The pop-up must mark the chosen entry and show the figure on its face, so it is checked
    // apart from the picture's own resolution.
    EXPECT_EQ(dpi->markedIndex(), 1);
    EXPECT_TRUE(dpi->faceText().contains(QStringLiteral("150"))) << dpi->faceText().toStdString();
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("image-sub-pane-150dpi.png")));
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_NEAR(controller->valueForKey(QStringLiteral("effectiveDPI")).toSizeF().width(),
                before.width(), 0.5);

    // The profiles: the grey display profile, not the scanner's, nor a Lab
    // profile.
    QStringList offered;
    // Paths identify the profiles here. The position of a path in this list is used below as the
    // index of the pop-up's item, so the pop-up has to list the profiles in the same order with
    // nothing before them.
    for (const auto &available : pane->availableColorProfiles())
        offered << available->path();
    EXPECT_TRUE(offered.contains(display)) << offered.join(u'\n').toStdString();
    EXPECT_FALSE(offered.contains(scanner));
    for (const QString &path : offered)
        EXPECT_FALSE(path.endsWith(QStringLiteral("/lab.icc")));
    const auto profiles = pane->colorProfilePopup();
    ASSERT_TRUE(profiles);
    ASSERT_TRUE(profiles->isEnabled());
    const int index = int(offered.indexOf(display));
    steps = undo->undoCount();
    clickPopUpItem(*profiles, index);
    // The value comes as an object in a variant and is cast to the profile class; it is null if no
    // profile is set, which the assertion catches.
    const auto set = std::dynamic_pointer_cast<VRNColorProfile>(
        controller->valueForKey(QStringLiteral("imageColorProfile")).value<ObjectPtr>());
    ASSERT_TRUE(set);
    EXPECT_EQ(set->path(), display);
    EXPECT_EQ(profiles->indexOfSelectedItem(), index);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    undo->undo();
    testsupport::spinEventLoop(40);
    const auto restored = std::dynamic_pointer_cast<VRNColorProfile>(
        controller->valueForKey(QStringLiteral("imageColorProfile")).value<ObjectPtr>());
    // After the undo either no profile or another one may be set. What counts is that the chosen
    // one is gone.
    EXPECT_TRUE(!restored || restored->path() != display);
}

namespace {

// Every control shown inside the view, its descendants first.
void collectShownControls(const std::shared_ptr<View> &view,
                          std::vector<std::shared_ptr<Control>> &controls)
{
    // A hidden view ends the descent, so the controls inside it are left out as well, even where
    // they are not marked as hidden themselves.
    if (view->isHidden())
        return;
    for (const auto &sub : view->subviews())
        collectShownControls(sub, controls);
    if (auto control = std::dynamic_pointer_cast<Control>(view))
        controls.push_back(control);
}

} // namespace

// With an image frame selected, every control of the frame inspector's
// panes (the wide pop-ups at their right edges among them) shows whole,
// left of the panel's vertical scroller.
TEST(FrameContentPane, EveryControlOfTheFramePanesShowsWholeBesideTheScroller)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto image = shown->contentFromFile(KPLImageContentType, pngFile());
    ASSERT_TRUE(image);
    shown->select({shown->addFrame(Rect(60, 60, 120, 60), image)});
    ASSERT_EQ(shown->activeIdentifier(), "DDVImageContentInspectorViewController");
    const auto inspector = shown->panel->inspectorControllerForIdentifier("FrameInspector");
    ASSERT_TRUE(inspector);
    const auto scroll = std::dynamic_pointer_cast<ScrollView>(inspector->view());
    ASSERT_TRUE(scroll);
    const auto list = inspector->paneListView();
    const Rect visible = scroll->documentVisibleRect();
    std::vector<std::shared_ptr<Control>> controls;
    // Goes through all panes of the frame inspector, not only the content pane, since they share
    // the panel's width and its scroller.
    for (const auto &pane : inspector->paneControllers())
        collectShownControls(pane->view(), controls);
    // Guards against a test that passes because next to nothing was collected.
    ASSERT_GT(controls.size(), 20u);
    int dials = 0;
    for (const auto &control : controls) {
        // Each control has its own coordinates, so its bounds are converted to the list view's
        // before they are compared with the visible part. Only left and right edges are compared:
        // the panes can be taller than the panel, and a control scrolled out of view vertically is
        // no fault.
        const Rect inList = control->convertRectToView(control->bounds(), list.get());
        EXPECT_GE(inList.minX(), visible.minX()) << control->className().toStdString();
        EXPECT_LE(inList.maxX(), visible.maxX())
            << control->className().toStdString() << " at " << inList.minX();
        // A dial is drawn whole inside its control (the fill pane's
        // gradation angle among them).
        if (const auto dial = std::dynamic_pointer_cast<VRNCircleSlider>(control)) {
            ++dials;
            // The dial's side may exceed the control by at most one point, in width and in height
            // alike.
            EXPECT_GE(dial->bounds().width() + 1, dial->circleCell()->dialSide());
            EXPECT_GE(dial->bounds().height() + 1, dial->circleCell()->dialSide());
        }
    }
    // Makes sure that at least one dial was met, as the checks on its size would otherwise not
    // have run at all.
    EXPECT_GE(dials, 1);
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("frame-inspector-panes-whole.png")));
}

// The PDF sub-pane's blend mode is the PDF's own, one undo step.
TEST(PDFContentSubPane, BlendModeIsThePDFsOwn)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto pdf = shown->contentFromFile(KPLPDFContentType, pdfFile());
    ASSERT_TRUE(pdf);
    const auto frame = shown->addFrame(Rect(60, 60, 200, 100), pdf);
    shown->select({frame});
    ASSERT_EQ(shown->activeIdentifier(), "DDVPDFContentInspectorViewController");
    const auto pane = std::static_pointer_cast<DDVPDFContentInspectorViewController>(
        shown->content->activeContentViewController());
    const auto blendMode = subPaneControls<PopUpButton>(*shown).front();
    ASSERT_TRUE(blendMode);
    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    // The frame's own mode is noted before the choice and must be the same after it; only the
    // content's PDFBlendMode may change, to the 2 expected for "Screen".
    const qint64 frameMode = frame->valueForKey(QStringLiteral("blendMode")).toLongLong();
    clickPopUpItem(*blendMode, comboIndexOf(*blendMode, QStringLiteral("Screen")));
    EXPECT_EQ(pdf->valueForKey(QStringLiteral("PDFBlendMode")).toLongLong(), 2);
    EXPECT_EQ(frame->valueForKey(QStringLiteral("blendMode")).toLongLong(), frameMode);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pdf-sub-pane-blend-mode.png")));
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_EQ(pdf->valueForKey(QStringLiteral("PDFBlendMode")).toLongLong(), -1);
    // With nothing selected the expression gives -2, which differs from the expected tag -1, so a
    // missing selection fails the comparison and is not dereferenced.
    EXPECT_EQ(blendMode->selectedItem() ? blendMode->selectedItem()->tag() : -2, -1);
}
