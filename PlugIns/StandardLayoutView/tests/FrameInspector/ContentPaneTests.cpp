// The content pane of the frame inspector in a real inspector panel: the
// sub-pane that fits the selected frames' contents (text, image, PDF), the
// multiple-selection placeholder for mixed kinds or several PDF frames, and
// a text setting of several frames changed in one undo step.

#include "LayoutViewWindow.h"

#include "Inspectors/DDVFrameContentInspectorPane/DDVFrameContentInspectorPane.h"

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

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "FieldTyping.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Interface/Window.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ContentPaneWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    VRNInspectorPanelControllerPtr panel;
    std::shared_ptr<DDVFrameContentInspectorPane> content;

    ~ContentPaneWindow()
    {
        if (panel)
            panel->window()->close();
    }

    std::shared_ptr<KPLDoc> model() const { return shown->document->model(); }

    // A content of the type read from the file by its handler.
    KPLContentPtr contentFromFile(const QString &type, const QString &path) const
    {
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
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(model()->layoutPageManager());
        const auto layer = layout->pageContainerRepresentations()
                               .first()
                               ->pageContainer()
                               ->containerLayerRepresentationForLayerIndex(0);
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(Point(rect.midX(), rect.midY()));
        const auto shape = KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
            Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height())));
        auto frame =
            KPLFrameRepresentation::unstyledFrameRepresentationOfShape(shape, prefix, model());
        frame->setSelectable(true);
        layer->pageContainerLayer()->addSubRepresentation(frame);
        const KPLContentPtr shown =
            text ? KPLContent::contentOfContentType(model()->contentTypeForKey(KPLTextContentType))
                 : content;
        if (shown)
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(shown, frame.get()));
        testsupport::spinEventLoop(20);
        return frame;
    }

    void select(const QList<KPLFrameRepresentationPtr> &frames) const
    {
        const auto view = shown->view();
        const auto root = view->documentView();
        const auto selected = view->selectionDescriptor()->selectedViews();
        for (const auto &shownView : selected)
            shownView->setSelected(false);
        for (const auto &frame : frames)
            for (const auto &shownView :
                 KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get())) {
                for (auto outer = shownView->superview(); outer && outer->isSelectable();
                     outer = outer->superview())
                    outer->setEditState(KPXEditState::Open);
                shownView->setSelected(true);
            }
        view->selectionDescriptor()->update();
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        testsupport::spinEventLoop(60);
    }

    QString activeIdentifier() const
    {
        const auto active = content->activeContentViewController();
        return active ? active->identifier() : QString();
    }
};

std::unique_ptr<ContentPaneWindow> openContentPane()
{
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
    shown->panel->window()->setFrame(Rect(960, 0, frame.width(), 1000));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    const auto pane = inspector->paneControllers().value(4);
    const Class *cls = Class::named(QStringLiteral("DDVFrameContentInspectorPane"));
    if (!pane || !cls || !pane->isKindOf(*cls))
        return nullptr;
    shown->content = std::static_pointer_cast<DDVFrameContentInspectorPane>(pane);
    return shown;
}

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

} // namespace

TEST(FrameContentPane, ShowsTheSubPaneOfTheContentOrThePlaceholders)
{
    const auto shown = openContentPane();
    ASSERT_TRUE(shown);
    const auto png = shown->contentFromFile(KPLImageContentType, pngFile());
    const auto pdfPath = pdfFile();
    const auto pdfA = shown->contentFromFile(KPLPDFContentType, pdfPath);
    const auto pdfB = shown->contentFromFile(KPLPDFContentType, pdfPath);
    ASSERT_TRUE(png && pdfA && pdfB);
    const auto empty = shown->addFrame(Rect(60, 60, 80, 40), nullptr);
    const auto text = shown->addFrame(Rect(160, 60, 80, 40), nullptr, true);
    const auto text2 = shown->addFrame(Rect(260, 60, 80, 40), nullptr, true);
    const auto image = shown->addFrame(Rect(60, 160, 80, 40), png);
    const auto firstPDF = shown->addFrame(Rect(160, 160, 80, 40), pdfA);
    const auto secondPDF = shown->addFrame(Rect(260, 160, 80, 40), pdfB);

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
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews())
        if (auto field = std::dynamic_pointer_cast<VRNNumberField>(sub))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u);
    const auto opacity = fields[1];
    const double before = opacity->doubleValue();
    const auto undo = shown->shown->document->undoManager();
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
    for (const auto &sub : shown->content->activeContentViewController()->view()->subviews())
        if (!columns)
            columns = std::dynamic_pointer_cast<VRNNumberField>(sub);
    ASSERT_TRUE(columns);
    const auto undo = shown->shown->document->undoManager();
    const int steps = undo->undoCount();
    testsupport::typeIntoTextField(*columns, "3", 60);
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
    shown->panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("content-pane-text.png")));
    undo->undo();
    testsupport::spinEventLoop(40);
    EXPECT_EQ(columnsOf(text), 1);
    EXPECT_EQ(columnsOf(text2), 1);
}
