#include "ContentFixtures.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace coretests;

namespace {

class DrawingDocumentView : public platform::Object, public KPLDocumentViewRoot
{
    PLATFORM_OBJECT(DrawingDocumentView, platform::Object)
    void setNeedsDisplayInRect(const platform::Rect &) override {}
    bool presentError(const platform::Error &) override { return true; }
    platform::Size screenPixelSize() const override { return {1, 1}; }
    std::optional<platform::Rect> visibleDocumentRect() const override { return std::nullopt; }
};
PLATFORM_DEFINE_CLASS(DrawingDocumentView, [](platform::Class &) {})

struct ShapeDrawingPass
{
    ShapeDrawingPass()
    {
        VRNContext::setCurrentContext(platform::create<VRNContext>(VRNContext::Attributes()));
    }
    ~ShapeDrawingPass() { VRNContext::restoreContextStateOfCurrent(); }
};

std::shared_ptr<KPLColor> documentColor(double r, double g, double b)
{
    return KPLColor::createColorWithNSColor(platform::Color::deviceRGB(r, g, b), nullptr);
}

// A 100 pt square centred on (cx, cy) of the page (the root view's space is
// centred on the page's centre, (150, 100)), filled blue and stroked red 4 pt
// wide.
KPLShapeRepresentationPtr framedSquare(double cx, double cy)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds({-50, -50, 100, 100}, nullptr, nullptr);
    auto fill = KPLObject::createForDocument<KPLFillStyle>(nullptr);
    fill->setColor(documentColor(0, 0, 1));
    auto line = KPLObject::createForDocument<KPLLineStyle>(nullptr);
    line->setLineWidth(4);
    line->setStrokeColorStyle(documentColor(1, 0, 0));
    shape->setFillStyle(fill);
    shape->setLineStyle(line);
    shape->setOutlineVisiblyState(true);
    shape->setInteriorVisiblyState(true);
    shape->translateTo({cx - 150, cy - 100}, KPLTransformMode::Carry);
    return shape;
}

// Everything the test draws: a framed square with a 40-pixel green image
// centred in it, and a square of which only a fill overprint colour shows.
struct Scene
{
    std::shared_ptr<DrawingDocumentView> documentView = platform::create<DrawingDocumentView>();
    std::shared_ptr<KPXAbstractView> root =
        KPXAbstractView::viewWithRect<KPXAbstractView>({0, 0, 300, 200});
    KPLShapeRepresentationPtr framed = framedSquare(70, 70);
    KPLShapeRepresentationPtr overprinted = framedSquare(220, 70);

    Scene()
    {
        auto image = KPLContentRepresentation::contentRepresentationOfContent(
            imageContent(QImage::fromData(solidPNG(40, 40, Qt::green))));
        // 40 pixels at the PNG's resolution, centred in the square.
        const platform::Rect bounds = image->pathBounds();
        image->translateTo({-bounds.width() / 2, -bounds.height() / 2}, KPLTransformMode::Carry);
        framed->setContentRepresentation(image);
        overprinted->setInteriorVisiblyState(false);
        overprinted->setOutlineVisiblyState(false);
        overprinted->setFillOverprintColor(documentColor(1, 1, 0));
        root->setDocumentView(documentView);
        for (const auto &shape : {framed, overprinted})
            root->addSubview(shape->createViewTreeForDocumentView(documentView));
    }

    void draw(quint64 flags)
    {
        ShapeDrawingPass pass;
        root->displayRect({}, flags);
    }
};

QImage drawIntoImage(Scene &scene, quint64 flags)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    platform::CairoContext context(image, 1.0, false, true);
    platform::GraphicsContextScope scope(context);
    scene.draw(flags);
    return image;
}

// y up: the image's row 199 - y.
QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, image.height() - 1 - y);
}

} // namespace

TEST(ShapeDrawing, FrameStylesContentAndOverprintInACairoImage)
{
    Scene scene;
    EXPECT_TRUE(scene.framed->outlineVisiblyState());
    EXPECT_TRUE(scene.framed->interiorVisiblyState());
    ASSERT_TRUE(scene.framed->contentRepresentation());

    const QImage plain = drawIntoImage(scene, 0);
    EXPECT_EQ(at(plain, 70, 70), qRgb(0, 255, 0)); // the image, drawn over the fill
    EXPECT_EQ(at(plain, 35, 35), qRgb(0, 0, 255)); // the fill around it
    EXPECT_EQ(at(plain, 20, 70), qRgb(255, 0, 0)); // the stroke on the outline
    EXPECT_EQ(at(plain, 10, 70), qRgb(255, 255, 255));
    // Overprint colours show only when asked for.
    EXPECT_EQ(at(plain, 220, 70), qRgb(255, 255, 255));
    const QImage overprint = drawIntoImage(scene, KPXDrawingShowsOverprint);
    EXPECT_EQ(at(overprint, 220, 70), qRgb(255, 255, 0));
    EXPECT_EQ(at(overprint, 70, 70), qRgb(0, 255, 0));

    // The drawn extent covers the stroke and the content.
    const platform::Rect oversize = scene.framed->boundsOversize();
    EXPECT_LE(oversize.minX(), -51);
    EXPECT_GE(oversize.maxX(), 51);
}

TEST(ShapeDrawing, FrameStylesContentAndOverprintInOurPDF)
{
    Scene scene;
    QByteArray pdf;
    {
        platform::PDFContext::Options options;
        options.writer.deterministic = true;
        options.writer.compressionLevel = 0;
        platform::PDFContext context(platform::PDFDataConsumer::forData(&pdf), options);
        context.beginPage(platform::Rect(0, 0, 300, 200));
        {
            platform::GraphicsContextScope scope(context);
            scene.draw(KPXDrawingShowsOverprint | KPXDrawingOffScreen);
        }
        ASSERT_TRUE(context.close());
    }
    // Overprint colours multiply in PDF output.
    EXPECT_TRUE(pdf.contains("/Multiply"));
    const QString path = testsupport::saveTemporary(pdf, QStringLiteral("shapes.pdf"));
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    if (!testsupport::haveProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is needed to render the PDF";
    const QImage rendered = testsupport::renderPDFWithPoppler(path);
    ASSERT_FALSE(rendered.isNull());
    ASSERT_EQ(rendered.size(), QSize(300, 200));
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 &&
               std::abs(qBlue(a) - qBlue(b)) < 8;
    };
    EXPECT_TRUE(near(at(rendered, 70, 70), qRgb(0, 255, 0)));
    EXPECT_TRUE(near(at(rendered, 20, 70), qRgb(255, 0, 0)));
    // Blue multiplied by the yellow overprint gives black; yellow over white
    // stays yellow.
    EXPECT_TRUE(near(at(rendered, 35, 35), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(at(rendered, 220, 70), qRgb(255, 255, 0)));
}

TEST(ShapeDrawing, AnOpenFrameVeilsItsContentOutsideTheOutline)
{
    Scene scene;
    // A 200-pixel image (larger than the square) fills the framed square.
    auto big = KPLContentRepresentation::contentRepresentationOfContent(
        imageContent(QImage::fromData(solidPNG(200, 200, Qt::green))));
    const platform::Rect bounds = big->pathBounds();
    big->translateTo({-bounds.width() / 2, -bounds.height() / 2}, KPLTransformMode::Carry);
    scene.framed->setContentRepresentation(big);
    auto frameView = scene.root->subviews().first();
    frameView->removeFromSuperview();
    frameView = scene.framed->createViewTreeForDocumentView(scene.documentView);
    scene.root->insertSubview(frameView, 0);

    // Closed, the frame clips its content to the outline.
    const QImage closed = drawIntoImage(scene, 0);
    EXPECT_EQ(at(closed, 70, 70), qRgb(0, 255, 0));
    EXPECT_EQ(at(closed, 15, 70), qRgb(255, 255, 255));
    // Open for editing it does not clip: outside the outline the content
    // shows pale (white at 40 %), inside it as it is.
    frameView->setEditStateOptions(8);
    const QImage open = drawIntoImage(scene, 0);
    EXPECT_EQ(at(open, 70, 70), qRgb(0, 255, 0));
    const QRgb veiled = at(open, 10, 70);
    EXPECT_NEAR(qRed(veiled), 102, 2);
    EXPECT_EQ(qGreen(veiled), 255);
    EXPECT_NEAR(qBlue(veiled), 102, 2);
}
