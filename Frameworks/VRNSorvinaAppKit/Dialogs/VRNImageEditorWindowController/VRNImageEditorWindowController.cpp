/*
 * Runs a panel that adjusts levels, gamma, exposure and saturation of the inspected pictures and
 * shows a histogram of the result. The inspector registry supplies the selected views,
 * inspectObjects reduces them to valid image controllers in m_inspected, and showValues loads
 * their settings into the controls. Control changes go back to each of those controllers by key,
 * after which a filtered snapshot is handed to m_worker for a new histogram. m_showingValues
 * separates the two directions, so that loading the controls does not count as an edit.
 * Notifications from the undo manager refresh the panel after changes made elsewhere.
 */
#include "Dialogs/VRNImageEditorWindowController/VRNImageEditorWindowController.h"

#include "Dialogs/VRNImageEditorWindowController/VRNHistogramView.h"
#include "Interface/Panel.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Views/VRNMultiHandleSlider/VRNMultiHandleSlider.h"

#include "Foundation/UndoManager.h"
#include "Graphics/Image.h"
#include "Graphics/PictureReading.h"
#include "Interface/Button.h"
#include "Interface/Slider.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

#include <QPainter>
#include <QPointF>

using namespace platform;

// The names registered here, colon included, must equal the strings loadWindow gives to setAction.
PLATFORM_DEFINE_CLASS(VRNImageEditorWindowController, [](Class &c) {
    c.addAction(QStringLiteral("enhanceImage:"), &VRNImageEditorWindowController::enhanceImage);
    c.addAction(QStringLiteral("resetFiltering:"), &VRNImageEditorWindowController::resetFiltering);
    c.addAction(QStringLiteral("exposureChanged:"),
                &VRNImageEditorWindowController::exposureChanged);
    c.addAction(QStringLiteral("saturationChanged:"),
                &VRNImageEditorWindowController::saturationChanged);
})

namespace {

constexpr double ImageEditorWidth = 300;
constexpr double ImageEditorHeight = 330;

QString imageEditorText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNImageEditorPanelAdditional"));
}

// A handle: a black triangle pointing up over a swatch of its level.
Image levelHandleImage(const QColor &fill, const QColor &frame)
{
    QImage image(13, 13, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The tip lies at x 6.5, the middle of the 13-pixel image, so it marks the handle's centre.
    const QPointF triangle[3] = {QPointF(0, 8), QPointF(13, 8), QPointF(6.5, 0)};
    painter.drawPolygon(triangle, 3);
    painter.setBrush(fill);
    painter.setPen(frame);
    // The half-pixel offsets centre the one-pixel outline on whole pixels: the swatch from 8.5 to
    // 12.5 covers rows 8 to 12 and stays inside the image.
    painter.drawRect(QRectF(0.5, 8.5, 12, 4));
    return Image::fromQImage(image);
}

// Accepts a content view itself, or a frame view, for which the first content view among its
// direct subviews counts. Other objects, and a null one, give null, which inspectObjects skips.
KPLContentRepresentationController *imageControllerOfView(const ObjectPtr &object)
{
    auto *view = dynamic_cast<KPXAbstractView *>(object.get());
    if (!view)
        return nullptr;
    if (auto *content = dynamic_cast<KPLContentRepresentationView *>(view))
        return content->contentRepresentationController();
    if (!dynamic_cast<KPLFrameView *>(view))
        return nullptr;
    for (const auto &sub : view->subviews())
        if (auto *content = dynamic_cast<KPLContentRepresentationView *>(sub.get()))
            return content->contentRepresentationController();
    return nullptr;
}

// The representation, its content and an image type handler must all be there, and the content
// must be valid; each link is tested before the next is used.
bool isValidImageController(KPLContentRepresentationController &controller)
{
    const auto representation = controller.contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    return content && dynamic_cast<KPLImageFrameTypeHandler *>(content->contentTypeHandler()) &&
           content->isValid();
}

} // namespace

VRNImageEditorWindowController::VRNImageEditorWindowController() = default;

VRNImageEditorWindowController::~VRNImageEditorWindowController()
{
    // loadWindow registers these observers; if it never ran, the list is empty.
    for (const auto &token : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(token);
}

std::shared_ptr<VRNImageEditorWindowController> VRNImageEditorWindowController::sharedController()
{
    return platform::sharedInstance<VRNImageEditorWindowController>();
}

void VRNImageEditorWindowController::loadWindow()
{
    // A panel never becomes the main window: the document stays the one
    // whose undo manager takes the edits.
    auto made = create<Panel>(Rect(0, 0, ImageEditorWidth, ImageEditorHeight),
                              TitledWindowMask | ClosableWindowMask);
    made->setContentSize({ImageEditorWidth, ImageEditorHeight});
    made->setTitle(imageEditorText(QStringLiteral("Title")));
    const auto self = shared_from_this();
    View &content = *made->contentView();

    m_histogramView = create<VRNHistogramView>(Rect(22, 200, 256, 110));
    content.addSubview(m_histogramView);
    // The slider runs from 16 to 284, 6 beyond the histogram's 22 to 278 at each end, which is
    // about half the width of a 13-pixel handle.
    m_levels = create<VRNMultiHandleSlider>(Rect(16, 170, 268, 24));
    m_levels->addHandle(QStringLiteral("black"), levelHandleImage(Qt::black, Qt::white), 0.0f);
    // The two functions convert between the slider's 0 to 1 ratio and a gamma value from -1 to 1,
    // and must stay inverses. Ratio 0.75 becomes 2 * 0.75 - 1 = 0.5, and (0.5 + 1) * 0.5 leads
    // back to 0.75. The middle, ratio 0.5, is gamma 0.
    m_levels->addHandle(
        QStringLiteral("mid"), levelHandleImage(Qt::gray, Qt::white), 0.5f,
        [](float ratio) { return 2 * ratio - 1; }, [](float value) { return (value + 1) * 0.5f; });
    m_levels->addHandle(QStringLiteral("white"), levelHandleImage(Qt::white, Qt::black), 1.0f);
    m_levels->setConstrainSlidingRange(false, QStringLiteral("mid"));
    // The controller holds the slider and the slider holds this block, so a strong pointer in the
    // block would keep both alive for good.
    const std::weak_ptr<VRNImageEditorWindowController> weak =
        std::static_pointer_cast<VRNImageEditorWindowController>(self);
    m_levels->setValueChangedBlock([weak](const QVariantMap &values) {
        if (const auto panel = weak.lock())
            panel->levelsChanged(values);
    });
    content.addSubview(m_levels);

    using S = KPLImageFilterSetting;
    const auto addRow = [&](const QString &key, double y, S setting, const QString &action) {
        auto label = create<TextField>(Rect(16, y + 2, 90, 20));
        label->setStringValue(imageEditorText(key));
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        content.addSubview(label);
        // Limits and default come from the image type handler, the same source showValues uses for
        // its fallback, so the slider's resting position agrees in both places.
        const auto &range = KPLImageFrameTypeHandler::filterRange(setting);
        auto slider = create<Slider>(Rect(106, y, 178, 24));
        slider->setMinValue(range.minimum);
        slider->setMaxValue(range.maximum);
        slider->setDoubleValue(range.defaultValue);
        slider->setTarget(self);
        slider->setAction(action);
        content.addSubview(slider);
        return slider;
    };
    m_exposure =
        addRow(QStringLiteral("Exposure"), 130, S::Exposure, QStringLiteral("exposureChanged:"));
    m_saturation = addRow(QStringLiteral("Saturation"), 98, S::Saturation,
                          QStringLiteral("saturationChanged:"));
    m_enhance = create<Button>(Rect(16, 50, 128, 30), imageEditorText(QStringLiteral("Enhance")));
    m_enhance->setTarget(self);
    m_enhance->setAction(QStringLiteral("enhanceImage:"));
    content.addSubview(m_enhance);
    m_reset = create<Button>(Rect(156, 50, 128, 30), imageEditorText(QStringLiteral("Reset")));
    m_reset->setTarget(self);
    m_reset->setAction(QStringLiteral("resetFiltering:"));
    content.addSubview(m_reset);
    // The window must be set before updateUsingInspectorRegistry runs below, because
    // inspectObjects asks for window() again.
    setWindow(made);

    // From now on the panel follows every inspection change, shown or not.
    const auto center = NotificationCenter::defaultCenter();
    const auto follow = [weak](const NotificationPtr &) {
        if (const auto panel = weak.lock())
            panel->updateUsingInspectorRegistry();
    };
    m_observers << center->addObserver(VRNInspectionSetChangedNotification, nullptr, follow, this);
    // A change of the inspected document, made here or anywhere else (an
    // inspector, undo, redo), shows in the sliders and the histogram.
    const auto refresh = [weak](const NotificationPtr &notification) {
        // The observers are registered for every sender, so the block itself drops notifications
        // that do not come from this panel's undo manager.
        const auto panel = weak.lock();
        if (!panel || !notification || !notification->object() ||
            notification->object() != panel->undoManager())
            return;
        panel->showValues();
        panel->updateHistogramImage();
    };
    for (const QString &name :
         {UndoManagerDidUndoChangeNotification, UndoManagerDidRedoChangeNotification,
          UndoManagerDidCloseUndoGroupNotification})
        m_observers << center->addObserver(name, nullptr, refresh, this);
    updateUsingInspectorRegistry();
}

// Takes both the selection and its undo manager from the registry; the refresh block in loadWindow
// compares senders with the panel's undo manager, so the two have to change together.
void VRNImageEditorWindowController::updateUsingInspectorRegistry()
{
    const auto registry = VRNInspectorRegistry::sharedRegistry();
    inspectObjects(registry->inspectedObjects());
    m_undoManager = registry->undoManager();
}

// Replaces the inspected set with the valid image controllers behind the given views, each kept
// once: a frame view and its own content view lead to the same controller, which would otherwise
// receive every edit twice.
void VRNImageEditorWindowController::inspectObjects(const QList<ObjectPtr> &objects)
{
    // Called for its effect, not its result: the histogram view and the controls used below are
    // created in loadWindow.
    window();
    QList<ObjectPtr> kept;
    for (const ObjectPtr &object : objects)
        if (KPLContentRepresentationController *controller = imageControllerOfView(object))
            if (isValidImageController(*controller) && !kept.contains(controller->self()))
                kept.append(controller->self());
    m_inspected = kept;
    // A histogram describes one picture, so an empty or a multiple selection clears it.
    setHistogramSource(kept.size() == 1 ? kept.first() : nullptr);
    showValues();
}

// Clears the view at once for null, otherwise requests a new histogram. A result still under way
// for the former source is dropped by the check in updateHistogramImage, so it cannot fill a
// cleared view.
void VRNImageEditorWindowController::setHistogramSource(const ObjectPtr &controller)
{
    // An unchanged source needs no new computation here; edits to it call updateHistogramImage
    // directly.
    if (controller == m_histogramSource)
        return;
    m_histogramSource = controller;
    if (!controller) {
        m_histogramImage = QImage();
        m_histogramView->setImage(m_histogramImage);
        return;
    }
    updateHistogramImage();
}

// Produces the picture the histogram is counted from: the content's bitmap, reduced and then run
// through its current filters. A missing link on the way gives a null image, for which the worker
// returns a null histogram and the view shows only its ground.
QImage VRNImageEditorWindowController::screenPictureOfController(const Object &object)
{
    const auto *controller = dynamic_cast<const KPLContentRepresentationController *>(&object);
    const auto representation = controller ? controller->contentRepresentation() : nullptr;
    const auto content = representation ? representation->content() : nullptr;
    auto *handler =
        content ? dynamic_cast<KPLImageFrameTypeHandler *>(content->contentTypeHandler()) : nullptr;
    if (!handler)
        return {};
    const Image full = platform::wholePicture(handler->bitmapImageOfContent(content.get()));
    if (full.isNull())
        return {};
    QImage picture = full.toQImage();
    // The longer side is limited to 512 before filtering, so the filters work on fewer pixels:
    // 4000 by 3000 becomes 512 by 384.
    if (picture.width() > 512 || picture.height() > 512)
        picture = picture.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return handler->filteredImage(picture, content.get(), false);
}

// Takes the filtered snapshot on the calling thread and leaves only the counting to the worker.
// Without a source it does nothing, so callers need not check the selection first.
void VRNImageEditorWindowController::updateHistogramImage()
{
    if (!m_histogramSource || !m_histogramView)
        return;
    const QImage snapshot = screenPictureOfController(*m_histogramSource);
    const Rect shown = m_histogramView->bounds();
    const std::weak_ptr<VRNImageEditorWindowController> weak =
        std::static_pointer_cast<VRNImageEditorWindowController>(shared_from_this());
    // Holding the source keeps it alive until the result arrives, so the comparison below cannot
    // match a different object that reuses its address.
    const ObjectPtr source = m_histogramSource;
    // The view's width is the bucket count and its height the bar height: a view of 256 by 110
    // gets 256 buckets, one column for each unit of width.
    m_worker.schedule(snapshot, int(shown.width()), int(shown.height()),
                      [weak, source](const QImage &histogram) {
                          const auto panel = weak.lock();
                          // A result for an earlier source is not shown.
                          if (!panel || panel->m_histogramSource != source)
                              return;
                          panel->m_histogramImage = histogram;
                          panel->m_histogramView->setImage(histogram);
                      });
}

// Loads the settings of the inspected controllers into the controls. Where the controllers
// disagree, or there are none, a control shows its neutral value: levels 0 and 1, gamma 0, or the
// default of the filter range.
void VRNImageEditorWindowController::showValues()
{
    if (!m_levels)
        return;
    // While this is set, levelsChanged, exposureChanged and saturationChanged return without
    // writing. Otherwise a change reported while loading could write the neutral value of a mixed
    // selection into every picture.
    m_showingValues = true;
    // Gives the value the controllers have in common, or an invalid one if two differ: 0.2 and 0.2
    // give 0.2, while 0.2 and 0.5 give an invalid variant, as does an empty selection.
    const auto shared = [this](const QString &key) {
        QVariant found;
        for (const ObjectPtr &controller : m_inspected) {
            const QVariant value = controller->valueForKey(key);
            if (found.isValid() && found != value)
                return QVariant();
            found = value;
        }
        return found;
    };
    const QVariant levels = shared(QStringLiteral("imageLevelAdjust"));
    // x holds the black level and y the white level, the order in which levelsChanged packs them.
    const QPointF level = levels.isValid() ? levels.toPointF() : QPointF(0, 1);
    m_levels->setValue(float(level.x()), QStringLiteral("black"));
    m_levels->setValue(float(level.y()), QStringLiteral("white"));
    const QVariant gamma = shared(QStringLiteral("imageGamma"));
    m_levels->setValue(gamma.isValid() ? gamma.toFloat() : 0.0f, QStringLiteral("mid"));
    using S = KPLImageFilterSetting;
    const QVariant exposure = shared(QStringLiteral("imageExposure"));
    m_exposure->setDoubleValue(
        exposure.isValid() ? exposure.toDouble()
                           : KPLImageFrameTypeHandler::filterRange(S::Exposure).defaultValue);
    const QVariant saturation = shared(QStringLiteral("imageSaturation"));
    m_saturation->setDoubleValue(
        saturation.isValid() ? saturation.toDouble()
                             : KPLImageFrameTypeHandler::filterRange(S::Saturation).defaultValue);
    // The levels slider is not switched here; levelsChanged itself ignores moves while nothing is
    // inspected.
    const bool editable = !m_inspected.isEmpty();
    for (const auto &control : {m_exposure, m_saturation})
        control->setEnabled(editable);
    m_enhance->setEnabled(editable);
    m_reset->setEnabled(editable);
    m_showingValues = false;
}

// Sets the key on every inspected controller before asking for the histogram, so that the snapshot
// already contains the new value.
void VRNImageEditorWindowController::writeToInspected(const QVariant &value, const QString &key)
{
    for (const ObjectPtr &controller : m_inspected)
        controller->setValueForKey(value, key);
    updateHistogramImage();
}

// Writes gamma and both levels whichever handle moved, since the block receives the values of the
// handles together.
void VRNImageEditorWindowController::levelsChanged(const QVariantMap &values)
{
    if (m_showingValues || m_inspected.isEmpty())
        return;
    // Two writes mean two histogram requests, the first with the new gamma but the old levels. The
    // second is parked or replaces a parked one, so the last histogram shown has both.
    writeToInspected(values.value(QStringLiteral("mid")).toFloat(), QStringLiteral("imageGamma"));
    writeToInspected(QPointF(values.value(QStringLiteral("black")).toDouble(),
                             values.value(QStringLiteral("white")).toDouble()),
                     QStringLiteral("imageLevelAdjust"));
}

void VRNImageEditorWindowController::exposureChanged(Object *)
{
    if (!m_showingValues)
        writeToInspected(m_exposure->doubleValue(), QStringLiteral("imageExposure"));
}

void VRNImageEditorWindowController::saturationChanged(Object *)
{
    if (!m_showingValues)
        writeToInspected(m_saturation->doubleValue(), QStringLiteral("imageSaturation"));
}

// Only sets the flag and refreshes the histogram; the sliders are not reloaded here but by the
// undo notifications observed in loadWindow.
void VRNImageEditorWindowController::enhanceImage(Object *)
{
    writeToInspected(true, QStringLiteral("shouldAutoEnhanceImage"));
}

// Resetting runs an action on each controller instead of going through writeToInspected, so the
// sliders and the histogram are brought up to date here, once all controllers are done.
void VRNImageEditorWindowController::resetFiltering(Object *)
{
    for (const ObjectPtr &controller : m_inspected)
        controller->performAction(QStringLiteral("resetImageFiltering"), nullptr);
    showValues();
    updateHistogramImage();
}
