#include "VRNViewExporter.h"

#include "Views/Export/VRNBitmapEncoder.h"

#include "VRNSorvinaAppKit.h"

#include "Categories/URLExtensions.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"

#include "Foundation/OperationQueue.h"
#include "Foundation/Threading.h"
#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cmath>
#include <cstdio>

namespace {

// The drawing context of the view model, current on this thread while the
// scope lives.
class DrawingContextScope
{
public:
    explicit DrawingContextScope(const std::shared_ptr<KPLDocController> &viewModel)
    {
        VRNContext::setCurrentContext(
            VRNKPLViewDrawingContext::contextWithDocumentViewModel(platform::toVariant(viewModel)));
    }
    ~DrawingContextScope() { VRNContext::restoreContextStateOfCurrent(); }
    DrawingContextScope(const DrawingContextScope &) = delete;
    DrawingContextScope &operator=(const DrawingContextScope &) = delete;
};

platform::Error exportError(const QString &description)
{
    return platform::Error::withDescription(VRNSorvinaAppKitErrorDomain, 1, description);
}

bool cancelled(const QORProgressPtr &progress)
{
    return progress && progress->isCancelled();
}

void completeUnits(const QORProgressPtr &progress, qint64 count)
{
    if (progress)
        progress->setCompletedUnitCount(count);
}

// Origin rounded down, far edges rounded up.
platform::Rect integralRect(const platform::Rect &rect)
{
    const double x0 = std::floor(rect.minX()), y0 = std::floor(rect.minY());
    return {x0, y0, std::ceil(rect.maxX()) - x0, std::ceil(rect.maxY()) - y0};
}

// A name beside the target that no other export uses, for the file being
// written.
QString partialPathFor(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(
        QStringLiteral(".%1.%2.part")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

bool writeAtomically(const QString &path, const QByteArray &data, platform::Error *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        platform::setError(error,
                           exportError(QStringLiteral("The file “%1” cannot be written: %2")
                                           .arg(QFileInfo(path).fileName(), file.errorString())));
        return false;
    }
    return true;
}

} // namespace

VRNViewExporter::VRNViewExporter(std::shared_ptr<KPLDocController> viewModel)
    : m_viewModel(std::move(viewModel))
{
}

QList<KPXAbstractViewPtr> VRNViewExporter::viewsToExport(KPLDocView &documentView,
                                                         unsigned sourceType, qint64 startPage,
                                                         qint64 endPage)
{
    // Sheets make their content when first searched; here, on the main
    // thread, before the views are drawn anywhere else.
    for (const KPLSheetViewPtr &sheet : documentView.sheetViews())
        sheet->ensureContent();
    if (sourceType == 1)
        return documentView.subviewsOfKind(&KPLFrameView::staticClass(), SelectedFramesSearchFlags);
    if (sourceType != 0)
        return {};
    const qint64 first = std::min(startPage, endPage), last = std::max(startPage, endPage);
    QList<KPXAbstractViewPtr> pages;
    for (const KPXAbstractViewPtr &view :
         documentView.subviewsOfKind(&KPLPageView::staticClass(), AllPagesSearchFlags)) {
        const auto page = std::static_pointer_cast<KPLPageView>(view)->pageRepresentation();
        if (page && page->globalPageIndex() >= first && page->globalPageIndex() <= last)
            pages.append(view);
    }
    return pages;
}

platform::Rect VRNViewExporter::mediaBoxForView(const KPXAbstractViewPtr &view)
{
    if (!view)
        return {};
    const platform::Rect box = view->boundsOversize();
    const platform::AffineTransform toDoc = view->toDocTransform();
    // The bounding box of the four mapped corners.
    const platform::Point corners[] = {toDoc.transformPoint({box.minX(), box.minY()}),
                                       toDoc.transformPoint({box.maxX(), box.minY()}),
                                       toDoc.transformPoint({box.minX(), box.maxY()}),
                                       toDoc.transformPoint({box.maxX(), box.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const platform::Point &p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

platform::Rect VRNViewExporter::mediaBoxForViews(const QList<KPXAbstractViewPtr> &views)
{
    if (views.isEmpty())
        return {};
    platform::Rect box = mediaBoxForView(views.first());
    for (qsizetype i = 1; i < views.size(); ++i) {
        const platform::Rect next = mediaBoxForView(views[i]);
        const double x0 = std::min(box.minX(), next.minX()), y0 = std::min(box.minY(), next.minY());
        box = {x0, y0, std::max(box.maxX(), next.maxX()) - x0,
               std::max(box.maxY(), next.maxY()) - y0};
    }
    return box;
}

KPXAbstractViewPtr VRNViewExporter::spreadOfView(const KPXAbstractViewPtr &view)
{
    if (!view || !view->isKindOf(KPLPageView::staticClass()))
        return view;
    const QList<KPXAbstractViewPtr> spreads =
        view->superviewsOfKind(&KPLPageContainerView::staticClass(), EnclosingSearchFlags);
    return spreads.isEmpty() ? view : spreads.first();
}

void VRNViewExporter::drawViewForOutput(KPXAbstractView &view)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    context->saveGState();
    if (const KPXAbstractViewPtr superview = view.superview())
        context->concatCTM(superview->toDocTransform());
    view.displayWithFlags(OutputDisplayFlags);
    context->restoreGState();
}

void VRNViewExporter::postProgressText(const QString &key, qint64 number, qint64 count) const
{
    if (m_progressText)
        m_progressText(VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNDocView"))
                           .arg(number)
                           .arg(count));
}

bool VRNViewExporter::writePDF(const QList<KPXAbstractViewPtr> &views, unsigned sourceType,
                               const QString &path, const QORProgressPtr &progress,
                               platform::Error *error)
{
    if (sourceType > 1)
        return true;
    const QString partial = partialPathFor(path);
    bool written = false;
    {
        auto consumer = platform::PDFDataConsumer::forFile(partial);
        if (!consumer) {
            platform::setError(error,
                               exportError(QStringLiteral("The PDF file “%1” cannot be created.")
                                               .arg(QFileInfo(path).fileName())));
            return false;
        }
        platform::PDFContext pdf(consumer);
        const platform::GraphicsContextScope scope(pdf);
        const DrawingContextScope drawing(m_viewModel);
        // Page space is y upwards from the lower left; the views' is y
        // downwards from the box's origin.
        const auto beginFlippedPage = [&pdf](const platform::Rect &box) {
            const platform::Rect page{0, 0, box.width(), box.height()};
            pdf.beginPage(page);
            pdf.saveGState();
            pdf.clipToRect(page);
            pdf.translateCTM(0, box.height());
            pdf.scaleCTM(1, -1);
            pdf.translateCTM(-box.minX(), -box.minY());
        };
        const qint64 count = views.size();
        if (sourceType == 0) {
            for (qint64 i = 0; i < count && !cancelled(progress); ++i) {
                postProgressText(QStringLiteral("ExportPageInfoText"), i + 1, count);
                beginFlippedPage(mediaBoxForView(views[i]));
                if (const KPXAbstractViewPtr spread = spreadOfView(views[i]))
                    drawViewForOutput(*spread);
                pdf.restoreGState();
                pdf.endPage();
                completeUnits(progress, i + 1);
            }
        } else {
            beginFlippedPage(mediaBoxForViews(views));
            for (qint64 i = 0; i < count && !cancelled(progress); ++i) {
                postProgressText(QStringLiteral("ExportPageInfoText"), i + 1, count);
                drawViewForOutput(*views[i]);
                completeUnits(progress, i + 1);
            }
            pdf.restoreGState();
            pdf.endPage();
        }
        written = pdf.close(error);
    }
    if (!written || cancelled(progress)) {
        QFile::remove(partial);
        return written;
    }
    // Into place in one step, replacing what was there.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) !=
        0) {
        QFile::remove(partial);
        platform::setError(error, exportError(QStringLiteral("The PDF file “%1” cannot be written.")
                                                  .arg(QFileInfo(path).fileName())));
        return false;
    }
    return true;
}

QImage VRNViewExporter::renderBitmap(const QList<KPXAbstractViewPtr> &views, double resolution,
                                     const QORProgressPtr &progress)
{
    const double scale = resolution / 72;
    const platform::Rect box = integralRect(mediaBoxForViews(views));
    const platform::Rect pixels = integralRect(
        {box.minX() * scale, box.minY() * scale, box.width() * scale, box.height() * scale});
    // At most 2^28 pixels (1 GiB of 32-bit pixels): beyond, nothing is drawn.
    if (pixels.width() < 1 || pixels.height() < 1 || pixels.width() * pixels.height() > (1 << 28))
        return {};
    QImage image(int(pixels.width()), int(pixels.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::CairoContext context(image, scale, true);
        const platform::GraphicsContextScope scope(context);
        const DrawingContextScope drawing(m_viewModel);
        context.translateCTM(-box.minX(), -box.minY());
        for (const KPXAbstractViewPtr &view : views) {
            if (cancelled(progress))
                return {};
            drawViewForOutput(*view);
        }
    }
    const int dotsPerMeter = int(resolution / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

bool VRNViewExporter::writeBitmapFile(const QList<KPXAbstractViewPtr> &views, const QString &path,
                                      const QString &formatIdentifier,
                                      const QVariantMap &parameters, const QORProgressPtr &progress,
                                      platform::Error *error)
{
    const auto options = VRNBitmapEncoder::Options::fromParameters(formatIdentifier, parameters);
    const QImage image = renderBitmap(views, options.resolution, progress);
    if (cancelled(progress))
        return true; // nothing written
    if (image.isNull()) {
        platform::setError(error, exportError(QStringLiteral("There is nothing to draw into “%1”.")
                                                  .arg(QFileInfo(path).fileName())));
        return false;
    }
    const QByteArray data = VRNBitmapEncoder::encode(image, options, error);
    return !data.isEmpty() && writeAtomically(path, data, error);
}

bool VRNViewExporter::writeSeparateBitmapFiles(
    const QList<KPXAbstractViewPtr> &views, const QString &folder, const QString &formatIdentifier,
    const QString &fileExtension, const QVariantMap &parameters, const QORProgressPtr &progress,
    platform::Error *error)
{
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() || folderInfo.isSymLink()) {
        if (!QFile::moveToTrash(folder)) {
            platform::setError(error,
                               exportError(QStringLiteral("“%1” cannot be moved to the trash.")
                                               .arg(folderInfo.fileName())));
            return false;
        }
    }
    if (!QDir().mkdir(folder)) {
        platform::setError(
            error,
            exportError(
                QStringLiteral("The folder “%1” cannot be created.").arg(folderInfo.fileName())));
        return false;
    }
    if (fileExtension.isEmpty())
        return false;
    const QUrl base = QUrl::fromLocalFile(
        QDir(folder).filePath(folderInfo.completeBaseName() + QLatin1Char('.') + fileExtension));
    QList<QUrl> written;
    const qint64 count = views.size();
    for (qint64 i = 0; i < count; ++i) {
        if (cancelled(progress))
            return true;
        postProgressText(QStringLiteral("ExportFileInfoText"), written.size() + 1, count);
        const QUrl url = QORFoundation::uniqueURLWithURL(base, written);
        written.append(url);
        if (!writeBitmapFile({spreadOfView(views[i])}, url.toLocalFile(), formatIdentifier,
                             parameters, progress, error))
            return false;
        completeUnits(progress, i + 1);
    }
    return true;
}

QORProgressPtr VRNViewExporter::exportViews(const QList<KPXAbstractViewPtr> &views,
                                            unsigned sourceType, const QString &formatIdentifier,
                                            const QString &fileExtension,
                                            const QVariantMap &parameters, bool separateFiles,
                                            const QString &path, platform::OperationQueue &queue,
                                            std::function<void(const platform::Error &)> completion)
{
    auto progress = platform::create<QORProgress>(qint64(views.size()));
    progress->setCancellable(true);
    auto exporter = std::make_shared<VRNViewExporter>(*this);
    queue.addOperation([=] {
        platform::Error error;
        if (formatIdentifier == QLatin1String("PDF")) {
            exporter->writePDF(views, sourceType, path, progress, &error);
        } else if (sourceType == 0 || (sourceType == 1 && separateFiles)) {
            exporter->writeSeparateBitmapFiles(views, path, formatIdentifier, fileExtension,
                                               parameters, progress, &error);
        } else if (sourceType == 1) {
            if (exporter->writeBitmapFile(views, path, formatIdentifier, parameters, progress,
                                          &error) &&
                !progress->isCancelled())
                progress->setCompletedUnitCount(progress->totalUnitCount());
        }
        if (completion)
            platform::performOnMainThread([completion, error] { completion(error); }, false);
    });
    return progress;
}
