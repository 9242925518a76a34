/*
 * Lets the user pick an alpha threshold on a small preview and then turns the full picture's
 * opaque area into a shape for the frame. prepareForShapeRepresentation makes the preview and sets
 * the controls, and has to succeed before runModal. While the dialog runs, thresholdChanged traces
 * the preview again; abortAction ends the modal session and, for OK, calls createOutline, which
 * traces a fresh picture of the frame and hands the result to a command. Slider and stored default
 * count from 0 to 100, the field from 0 to 1, so values are multiplied or divided by 100 on the
 * way.
 */
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogs.h"

#include "Dialogs/VRNTraceDialogs/VRNAlphaTracer.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogContentView.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Graphics/CairoContext.h"
#include "Graphics/PictureReading.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Slider.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Range.h"

#include <QPainter>

#include <cmath>

using namespace platform;

// The names must match the strings given to setAction in loadWindow, since the controls find their
// methods through them.
PLATFORM_DEFINE_CLASS(VRNTraceDialogs, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("ACBOThresholdChanged:"), &VRNTraceDialogs::thresholdChanged);
    c.addAction(QStringLiteral("ACBODialogAbortAction:"), &VRNTraceDialogs::abortAction);
})

namespace {

constexpr double TraceDialogWidth = 332;
constexpr double TraceDialogHeight = 420;

QString traceDialogText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNTraceDialogsAdditional"));
}

} // namespace

QString VRNTraceDialogs::defaultThresholdKey()
{
    return QStringLiteral("VRNTraceDialogsDefaultThresholdKey");
}

VRNTraceDialogs::VRNTraceDialogs() = default;

VRNTraceDialogs::~VRNTraceDialogs() = default;

// Builds the controls in code and hands the finished window over with setWindow as the last step.
// The controls take this object as their target through shared_from_this, so the dialog must
// already be owned by a shared pointer when its window loads.
void VRNTraceDialogs::loadWindow()
{
    auto made = create<Window>(Rect(0, 0, TraceDialogWidth, TraceDialogHeight), TitledWindowMask);
    made->setContentSize({TraceDialogWidth, TraceDialogHeight});
    made->setTitle(traceDialogText(QStringLiteral("Title")));
    const auto self = shared_from_this();
    View &content = *made->contentView();
    // The view's y runs upwards: 420 - 16 - 300 puts the bottom edge at 104, which leaves 16 above
    // the preview and clears the slider, whose top is at 62 + 24 = 86.
    m_contentView = create<VRNTraceDialogContentView>(
        Rect(16, TraceDialogHeight - 16 - PreviewSide, PreviewSide, PreviewSide));
    content.addSubview(m_contentView);

    auto label = create<TextField>(Rect(16, 64, 90, 20));
    label->setStringValue(traceDialogText(QStringLiteral("Threshold")));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    content.addSubview(label);
    m_slider = create<Slider>(Rect(104, 62, 150, 24));
    m_slider->setMinValue(0);
    m_slider->setMaxValue(100);
    m_slider->setTarget(self);
    m_slider->setAction(QStringLiteral("ACBOThresholdChanged:"));
    content.addSubview(m_slider);
    m_field = create<VRNNumberField>(Rect(262, 62, 54, 24));
    m_field->numberFormatter()->setMinimumFractionDigits(0);
    m_field->numberFormatter()->setMaximumFractionDigits(2);
    // The field takes the fraction, so 1 here stands for the slider's 100.
    m_field->setMinimum(0);
    m_field->setMaximum(1);
    m_field->setTarget(self);
    m_field->setAction(QStringLiteral("ACBOThresholdChanged:"));
    content.addSubview(m_field);

    m_cancelButton = create<Button>(Rect(TraceDialogWidth - 196, 14, 88, 30),
                                    traceDialogText(QStringLiteral("Cancel")));
    // The tag serves twice: abortAction tells OK from Cancel by it, and it becomes the modal
    // session's response.
    m_cancelButton->setTag(0);
    m_cancelButton->setKeyEquivalentEscape(true);
    m_okButton = create<Button>(Rect(TraceDialogWidth - 100, 14, 88, 30),
                                traceDialogText(QStringLiteral("OK")));
    m_okButton->setTag(1);
    m_okButton->setKeyEquivalentReturn(true);
    for (const auto &button : {m_cancelButton, m_okButton}) {
        button->setTarget(self);
        button->setAction(QStringLiteral("ACBODialogAbortAction:"));
        content.addSubview(button);
    }
    setWindow(made);
}

// Asks the frame for its content and the handler in charge of it, then takes the whole bitmap from
// an image handler or draws the page for a PDF handler. The scale affects the PDF case alone; an
// image comes back in the same size for the preview and for the final trace.
QImage VRNTraceDialogs::pictureOfFrame(const KPLShapeRepresentation &frame, double pdfScale)
{
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    std::shared_ptr<KPLContentPipe> pipe;
    const auto representation = frame.getContentInfo(&content, &handler, &pipeable, &pipe);
    if (!content || !handler)
        return {};
    if (auto *image = dynamic_cast<KPLImageFrameTypeHandler *>(handler)) {
        const Image picture = platform::wholePicture(image->bitmapImageOfContent(content.get()));
        return picture.isNull() ? QImage() : picture.toQImage();
    }
    auto *pdf = dynamic_cast<KPLPDFFrameTypeHandler *>(handler);
    if (!pdf || !representation)
        return {};
    const qint64 pageIndex = pdf->PDFPageIndexForContentRepresentation(representation.get());
    // The not-found marker must not reach pageRepresentation as if it were a page number.
    const auto page =
        pageIndex == Range::NotFound ? nullptr : pdf->pageRepresentation(content.get(), pageIndex);
    if (!page)
        return {};
    const Size size = page->bounds().size;
    const int width = int(std::ceil(size.width * pdfScale));
    const int height = int(std::ceil(size.height * pdfScale));
    // The limit applies after scaling: at 4.5 a side of 4444 gives 19998 pixels and passes, while
    // 4445 gives 20003 and yields no picture.
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
        return {};
    QImage rendered(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing them leaves alpha 0 wherever the page draws
    // nothing, which is what the tracer tells apart.
    rendered.fill(Qt::transparent);
    {
        // The page draws in its own units and the context brings the scale; the block ends the
        // context before the image is handed out.
        CairoContext context(rendered, pdfScale);
        page->drawInRect(context, Rect(Point(), size));
    }
    return rendered;
}

// The smaller of the two ratios keeps the proportions: 600 by 400 in 300 by 300 takes 0.5 and
// gives 300 by 200. Small pictures grow, so 100 by 50 becomes 300 by 150.
Size VRNTraceDialogs::previewSizeForPicture(const Size &picture, const Size &area)
{
    // Written as a negated comparison so that a NaN side is refused along with zero and negative
    // ones.
    if (!(picture.width > 0) || !(picture.height > 0))
        return {};
    const double scale = std::min(area.width / picture.width, area.height / picture.height);
    return Size(std::trunc(picture.width * scale), std::trunc(picture.height * scale));
}

bool VRNTraceDialogs::prepareForShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    // Called for its effect: it loads the window, and with it the view and controls used below.
    window();
    if (!frame)
        return false;
    const QImage picture = pictureOfFrame(*frame, 1.0);
    if (picture.isNull())
        return false;
    // Held weakly, so an open dialog does not keep the frame alive.
    m_frame = frame;
    const Size previewSize = previewSizeForPicture(Size(picture.width(), picture.height()),
                                                   m_contentView->bounds().size);
    // The tracer later works on this scaled copy, not on the full picture, so the path's units
    // match the pixels the view shows.
    m_previewImage = QImage(int(previewSize.width), int(previewSize.height),
                            QImage::Format_ARGB32_Premultiplied);
    m_previewImage.fill(Qt::transparent);
    {
        QPainter painter(&m_previewImage);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_previewImage.rect(), picture);
    }
    m_contentView->setTraceImage(m_previewImage);
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->registerDefaults({{defaultThresholdKey(), 0.0}});
    const double stored = defaults->doubleForKey(defaultThresholdKey());
    tracePreview(stored);
    // The controls start on a whole number in range: a stored 37.6 gives 37 on the slider and 0.37
    // in the field.
    const double whole = std::trunc(std::clamp(stored, 0.0, 100.0));
    m_slider->setDoubleValue(whole);
    m_field->setDoubleValue(whole / 100);
    return true;
}

void VRNTraceDialogs::showDialogCreateAlphaChannelBasedOutlineForShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto dialog = create<VRNTraceDialogs>();
    if (!dialog->prepareForShapeRepresentation(frame))
        return;
    dialog->runModal();
}

// Remembers the key window before the session and brings it back afterwards, unless it has been
// hidden in the meantime.
long VRNTraceDialogs::runModal()
{
    const WindowPtr shown = window();
    shown->center();
    const auto app = Application::sharedApplication();
    const WindowPtr previous = app->keyWindow();
    const long response = app->runModalForWindow(shown);
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    return response;
}

// Read from the field, which thresholdChanged keeps equal to the slider: 0.25 gives 25.
double VRNTraceDialogs::threshold() const
{
    return m_field->doubleValue() * 100;
}

void VRNTraceDialogs::tracePreview(double threshold)
{
    m_contentView->setTracedPath(VRNAlphaTracer::traceAlphaFromImage(m_previewImage, threshold));
}

void VRNTraceDialogs::thresholdChanged(Object *sender)
{
    // Both controls send the same action, so the sender decides which one is read and which one is
    // updated. A field without a valid value leaves the last trace and the slider as they are.
    const bool fromField = sender == m_field.get();
    if (fromField && !m_field->objectValue().isValid())
        return;
    const double value = fromField ? m_field->doubleValue() * 100 : m_slider->doubleValue();
    tracePreview(value);
    if (fromField)
        m_slider->setDoubleValue(value);
    else
        m_field->setDoubleValue(value / 100);
}

bool VRNTraceDialogs::createOutline(Error *error)
{
    // The frame may have gone while the dialog was open; the result is then false and the error
    // stays untouched.
    const auto frame = m_frame.lock();
    if (!frame)
        return false;
    const QImage picture = pictureOfFrame(*frame, 4.5);
    const auto representation = frame->contentRepresentation();
    if (picture.isNull() || !representation)
        return false;
    BezierPath outline = VRNAlphaTracer::traceAlphaFromImage(picture, threshold());
    // Onto the content's bounds, centred on its origin, as it is placed.
    const Rect bounds = representation->pathBounds();
    // The scale takes effect before the shift. With a 200 by 100 picture and bounds of 100 by 50,
    // the corner (200, 100) becomes (100, 50) and then (50, 25), while (0, 0) ends at (-50, -25).
    AffineTransform fit;
    fit.translate(-bounds.width() / 2, -bounds.height() / 2);
    fit.scale(bounds.width() / picture.width(), bounds.height() / picture.height());
    outline.transformUsingAffineTransform(fit);
    // The placement comes after the fit because it works on points already in the content's units.
    // Without a prefix or transform the fitted outline is used as it is.
    if (const auto prefix = representation->transformPrefix())
        if (const auto placed = prefix->transform())
            outline.transformUsingAffineTransform(placed->transformStruct());
    const auto shape = KPLVectorShape::shapeWithBezierPath(outline);
    // The function captures locals by reference, so it must run before this call returns. Its cast
    // is unchecked and relies on the class passed here being VRNSetShapeCmd.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNSetShapeCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *failure) {
            auto set = std::static_pointer_cast<VRNSetShapeCmd>(command);
            set->setName(traceDialogText(
                QStringLiteral("VRNTraceDialogsOutlineCreatedBasedOnAlphaChannel")));
            return set->prepareWithShape(shape, {frame}, failure);
        },
        error);
}

// Giving up the first responder ends an edit still open in the field, so that threshold() reads
// what was typed. If the field refuses, OK leaves the dialog open, but Cancel goes on. A sender
// that is no control counts as Cancel.
void VRNTraceDialogs::abortAction(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    const long tag = control ? control->tag() : 0;
    const WindowPtr shown = window();
    if (!shown->makeFirstResponder(nullptr) && tag == 1)
        return;
    shown->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(tag);
    if (tag != 1)
        return;
    Error error;
    // A failure without an error, such as a vanished frame, ends quietly.
    if (!createOutline(&error) && !error.isNull())
        DocumentController::sharedDocumentController()->presentError(error);
}
