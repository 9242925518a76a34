/*
 * Draws a dashed drop area and turns either a drop or a click into one file path for the delegate.
 * A drag sets the hover flag on entry; leaving or concluding clears it, and drawRect takes its
 * colours from it. The dragged data is not read until the drag concludes. A click runs a modal
 * open panel and sends the chosen path later through a timer. Both routes end in
 * forwardFileToDelegate.
 */
#include "QBKPDFImportDragView.h"

#include "QBKCatalogue.h"
#include "QBKPDFImportDragViewDelegate.h"

#include "Foundation/TypeIdentifier.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Interface/Application.h"
#include "Interface/DraggingInfo.h"
#include "Interface/SavePanel.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QUrl>

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKPDFImportDragView, [](Class &) {})

namespace {

// The drag pasteboard's type of dropped files.
const QString QBKDroppedFilesType = QStringLiteral("public.file-url");

Color qbkDragViewColor(const QColor &color)
{
    return Color::deviceRGB(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

} // namespace

QBKPDFImportDragView::QBKPDFImportDragView() : QBKPDFImportDragView(Rect(0, 0, 300, 200)) {}

QBKPDFImportDragView::QBKPDFImportDragView(const Rect &frame) : View(frame)
{
    // firstFilePathOfDrag reads the data back under this same type, so the two uses must stay
    // equal.
    registerForDraggedTypes({QBKDroppedFilesType});
}

void QBKPDFImportDragView::forwardFileToDelegate(const QString &path)
{
    if (m_delegate)
        m_delegate->pdfImportDragViewReceivedFileAtPath(*this, path);
}

void QBKPDFImportDragView::setDragOver(bool over)
{
    // The flag is set before the redraw is requested, because drawRect reads it to choose its
    // colours.
    m_dragOver = over;
    setNeedsDisplay(true);
}

unsigned QBKPDFImportDragView::draggingEntered(const DraggingInfo &)
{
    setDragOver(true);
    // The answer is the same for each drag of the registered type; what it carries is examined in
    // concludeDragOperation.
    return DragOperationGeneric;
}

void QBKPDFImportDragView::draggingExited(const DraggingInfo *)
{
    setDragOver(false);
}

bool QBKPDFImportDragView::prepareForDragOperation(const DraggingInfo &)
{
    return true;
}

bool QBKPDFImportDragView::performDragOperation(const DraggingInfo &)
{
    return true;
}

QString QBKPDFImportDragView::firstFilePathOfDrag(const DraggingInfo &info)
{
    const QByteArray list = info.dataForType(QBKDroppedFilesType);
    for (const QByteArray &line : list.split('\n')) {
        // Trimming also removes the carriage return that stays behind when lines end in CR LF.
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        // Only the first file counts.
        const QUrl url = QUrl::fromEncoded(entry);
        // The first entry decides alone: when it is not a local file the result is empty, even if
        // a local file follows.
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return {};
}

void QBKPDFImportDragView::concludeDragOperation(const DraggingInfo *info)
{
    // A null info gives an empty path, so the hover state is still cleared but nothing is
    // forwarded.
    const QString path = info ? firstFilePathOfDrag(*info) : QString();
    // The delegate may end the assistant's session: the drawing state is
    // cleared first.
    setDragOver(false);
    if (!path.isEmpty())
        forwardFileToDelegate(path);
}

bool QBKPDFImportDragView::acceptsFirstMouse(const Event *)
{
    // The click that brings an inactive window forward also counts, so one click is enough to open
    // the panel.
    return true;
}

void QBKPDFImportDragView::mouseDown(const Event &)
{
    OpenPanel panel;
    panel.setTitle(QBKLocalizedString(QStringLiteral("QBKPDFImportAssistantFileSelectTitle")));
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    panel.setAllowedContentTypes({TypePDF});
    if (panel.runModal() != ModalResponseOK || panel.urls().isEmpty())
        return;
    const QUrl url = panel.urls().first();
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !m_delegate)
        return;
    // The file goes on a later turn of the run loop, once the panel is gone.
    const auto self = std::static_pointer_cast<QBKPDFImportDragView>(shared_from_this());
    // The timer's context is the application, not this view, so the view may be gone when it
    // fires. The weak pointer keeps the timer from prolonging the view's life; the path is then
    // dropped. forwardFileToDelegate tests the delegate again, as it may have been cleared during
    // the delay.
    const std::weak_ptr<QBKPDFImportDragView> weak = self;
    QTimer::singleShot(ChosenFileDelayMilliseconds, qApp, [weak, path] {
        if (const auto view = weak.lock())
            view->forwardFileToDelegate(path);
    });
}

void QBKPDFImportDragView::drawRect(const Rect &, GraphicsContext &context)
{
    const QPalette palette = QApplication::palette();
    const QColor accent = palette.color(QPalette::Highlight);
    // The stroke is 5 wide and centred on its path, so it covers 2.5 to 7.5 from the edge and
    // stays inside the bounds.
    const Rect area = bounds().insetBy(5, 5);
    BezierPath frame = BezierPath::withRoundedRect(area, 15, 15);
    context.saveGState();
    context.setLineWidth(5);
    context.setLineDash(0, {10, 10});
    context.setStrokeColor(m_dragOver ? qbkDragViewColor(accent) : Color::deviceGray(0.75));
    context.addPath(frame);
    context.strokePath();
    context.restoreGState();

    // The title, centred in the area inside the frame.
    const Rect titleArea = bounds().insetBy(10, 10);
    // A view 20 wide leaves a title width of 0, for which no usable image can be made. The frame
    // is already drawn by then.
    if (titleArea.size.width < 1 || titleArea.size.height < 1)
        return;
    // The title is drawn at two pixels per point: the default 300 x 200 view has a 280 x 180 title
    // area and so a 560 x 360 image. The painter is scaled alike, which lets the font and the text
    // rectangle stay in points.
    constexpr int scale = 2;
    QImage title(int(titleArea.size.width) * scale, int(titleArea.size.height) * scale,
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the text is drawn over it.
    title.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed on below.
        QPainter painter(&title);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        QFont font = QApplication::font();
        font.setPointSizeF(18);
        painter.setFont(font);
        painter.setPen(m_dragOver ? accent : QColor(Qt::darkGray));
        painter.drawText(QRectF(0, 0, titleArea.size.width, titleArea.size.height),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         QBKLocalizedString(QStringLiteral("QBKPDFImportAssistant")));
    }
    context.drawImage(titleArea, Image::fromQImage(title));
}
