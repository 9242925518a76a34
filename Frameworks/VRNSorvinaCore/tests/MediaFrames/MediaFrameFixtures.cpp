/*
 * Makes test pictures and PDF files, places them in frames on the first page of a fresh document
 * and draws those frames so that tests can look at pixels. The usual path is to encode a picture,
 * write it to a temporary file, read it through its content type's handler, place it and draw it.
 * MediaScene owns the document and hands out its first layer; the two drawing functions build view
 * trees without a document view and differ in their target, a bitmap or a PDF file. The image and
 * PDF handlers are shared by the whole process, not made per scene.
 */
#include "MediaFrameFixtures.h"

#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"
#include "MediaSystem/VRNMediaPreviewCache/VRNMediaPreviewCache.h"

#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace mediaframetests {

namespace {

const QString SceneDocumentType = QStringLiteral("org.vrn.sorvina.document");

} // namespace

QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // Integer halves, with the right and bottom parts taking the remainder: a width of 5 gives 2
    // and 3 columns. The four rectangles therefore cover every pixel of the uninitialised image.
    const int w = width / 2, h = height / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, width - w, h, Qt::green);
    painter.fillRect(0, h, w, height - h, Qt::blue);
    painter.fillRect(w, h, width - w, height - h, Qt::yellow);
    painter.end();
    // 2835 dots per metre is 72 dots per inch (2835 × 0.0254 ≈ 72.01).
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

QByteArray encoded(const QImage &image, const char *format,
                   QImageIOHandler::Transformations transformation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

QByteArray pdfOfPages(const QList<QSizeF> &sizes, const QList<QColor> &colors)
{
    QByteArray data;
    {
        // The context writes into data, so it is closed and destroyed in this inner block before
        // data is returned.
        platform::PDFContext pdf(platform::PDFDataConsumer::forData(&data));
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const platform::Rect page(0, 0, sizes[i].width(), sizes[i].height());
            pdf.beginPage(page);
            // Pages without a colour of their own become black, so an empty colour list is
            // allowed.
            const QColor color = colors.value(i, Qt::black);
            pdf.setFillColor(
                platform::Color::deviceRGB(color.redF(), color.greenF(), color.blueF()));
            pdf.fillRect(page);
            pdf.endPage();
        }
        pdf.close();
    }
    return data;
}

QString writeTemporary(const QString &name, const QByteArray &bytes)
{
    return testsupport::saveTemporary(bytes, name);
}

KPLImageFrameTypeHandler &imageHandler()
{
    return *KPLObjectTypeHandler::sharedTypeHandler<KPLImageFrameTypeHandler>();
}

KPLPDFFrameTypeHandler &pdfHandler()
{
    return *KPLObjectTypeHandler::sharedTypeHandler<KPLPDFFrameTypeHandler>();
}

MediaScene::MediaScene() : document(platform::create<mediatests::PackageDocument>())
{
    // A constructor cannot use the ASSERT macros, and no test could go on without a document, so
    // failure ends the process. The scope member is declared before the document and is therefore
    // set up before this runs and torn down after the document.
    platform::Error error;
    if (!document->initWithType(SceneDocumentType, coretests::TestDocumentDomain::Identifier,
                                coretests::defaultDocumentSettings(), &error))
        qFatal("The scene's document cannot be made: %s", qPrintable(error.localizedDescription()));
    const auto pages =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    // Both first() calls need a non-empty list: the new document must come with a page, and that
    // page with a layer.
    layer = pages->pageContainerRepresentations()
                .first()
                ->pageContainer()
                ->containerLayerRepresentationsOfDocumentLayers()
                .first();
}

MediaScene::~MediaScene()
{
    if (document)
        document->close();
}

KPLContentPtr MediaScene::contentFromFile(const QString &typeIdentifier, const QString &path,
                                          platform::Error *error) const
{
    const auto type = document->model()->contentTypeForKey(typeIdentifier);
    auto content = KPLContent::contentOfContentType(type);
    KPLContentTypeHandler *handler = content->contentTypeHandler();
    // Read as soon as the call below returns, so the handler has to answer before returning. The
    // callback refers to locals and must not be kept for later.
    bool done = false;
    handler->contentReadDataAtURL(content.get(), QUrl::fromLocalFile(path), {},
                                  [&](bool success, const platform::Error &failure) {
                                      done = success;
                                      if (!success && error)
                                          *error = failure;
                                  });
    return done ? content : nullptr;
}

KPLShapeRepresentationPtr MediaScene::place(const KPLContentPtr &content, double x, double y,
                                            double width, double height) const
{
    // A width of zero or less asks for the medium's preferred size, and the height given is then
    // ignored as well. Contents whose handler is no media handler, or that have no medium, get 100
    // by 100.
    if (width <= 0 && content) {
        const auto handler =
            dynamic_cast<KPLMediaFrameTypeHandler *>(content->contentTypeHandler());
        const auto proxy = handler ? handler->mediaProxyOfContent(content.get()) : nullptr;
        const platform::Size size =
            proxy ? proxy->preferredSizeWithProposedSize({100, 100}) : platform::Size(100, 100);
        width = size.width;
        height = size.height;
    }
    auto frame = platform::create<KPLShapeRepresentation>();
    // The bounds are built around the origin and then moved, which makes (x, y) the centre: 80 by
    // 40 at (150, 100) starts as (-40, -20, 80, 40) and ends up covering 110 to 190 and 80 to 120.
    frame->initWithBounds({-width / 2, -height / 2, width, height}, nullptr, nullptr);
    frame->translateTo({x, y}, KPLTransformMode::Carry);
    layer->addSubRepresentation(frame);
    if (content)
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    return frame;
}

QImage drawFrames(const QList<KPLShapeRepresentationPtr> &frames, const QSize &size, bool onScreen)
{
    // The views are kept for both passes, so the second one redraws the same trees once their
    // previews are there.
    QList<std::shared_ptr<KPXAbstractView>> views;
    for (const auto &frame : frames)
        views.append(frame->createViewTreeForDocumentView(nullptr));
    const auto pass = [&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        platform::CairoContext context(image, 1.0, true, onScreen);
        platform::GraphicsContextScope scope(context);
        for (const auto &view : views)
            view->displayWithFlags(onScreen ? 0 : KPLDrawNotOnScreen);
        // One fixed format for every result lets tests compare whole images with ==.
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    QImage image = pass();
    if (onScreen) {
        // The first pass asks for previews; they arrive on the main thread.
        const int before = VRNMediaPreviewCache::sharedCache().count();
        testsupport::spinUntil([&] { return VRNMediaPreviewCache::sharedCache().count() > before; },
                               2000);
        // The wait above ends with the first new preview; this extra time lets those of further
        // frames arrive.
        testsupport::spinEventLoop(50);
        image = pass();
    }
    return image;
}

QString drawFramesToPDF(const QList<KPLShapeRepresentationPtr> &frames, const QSizeF &size)
{
    // Numbers the files, so a second call in the same process does not overwrite the first one's
    // PDF.
    static int serial = 0;
    const QString path =
        testsupport::temporaryFolder() + QStringLiteral("/frames-%1.pdf").arg(++serial);
    platform::PDFContext pdf(platform::PDFDataConsumer::forFile(path));
    pdf.beginPage(platform::Rect(0, 0, size.width(), size.height()));
    {
        platform::GraphicsContextScope scope(pdf);
        // The document view's space: origin top left, y down.
        pdf.translateCTM(0, size.height());
        // Together with the translation this maps y to height - y: on a page 200 high, y = 0 lands
        // at 200, the top edge in PDF space, and y = 200 at 0.
        pdf.scaleCTM(1, -1);
        for (const auto &frame : frames)
            if (const auto view = frame->createViewTreeForDocumentView(nullptr))
                view->displayWithFlags(KPLDrawNotOnScreen);
    }
    pdf.endPage();
    pdf.close();
    return path;
}

bool near(const QColor &color, const QColor &expected, int tolerance)
{
    // Each channel is compared by itself, with the tolerance included; alpha is not looked at. At
    // 40, (230, 20, 10) still counts as red, being off by 25, 20 and 10.
    return std::abs(color.red() - expected.red()) <= tolerance &&
           std::abs(color.green() - expected.green()) <= tolerance &&
           std::abs(color.blue() - expected.blue()) <= tolerance;
}

} // namespace mediaframetests
