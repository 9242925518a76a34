/*
 * Shows a gradation and its colour stops, and renders its swatch. initWithStyle starts a mirror
 * that builds one view model per stop, and the mirror's added and removed hooks start and end the
 * observation of those items. When a stop signals a visual change, observeValueForKeyPath repeats
 * the signal under this object's own key, on which the image properties depend. Edits take the
 * other direction: a command is run on the gradation, and the list here changes only when the
 * gradation announces its new stops.
 */
#include "VRNKPLGradationColorViewModel.h"

#include "ViewModels/VRNKPLColorRepresentationViewModel/VRNKPLColorRepresentationViewModel.h"

#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModelCommands/GradationColors/VRNAddColorStopCmd.h"
#include "DocumentModelCommands/GradationColors/VRNRemoveColorStopCmd.h"

#include "Commands/ApplicationCommands.h"
#include "Graphics/CairoContext.h"
#include "Runtime/Error.h"

const QString VRNNeedsUpdateOfVisualRepresentationsVPKey =
    QStringLiteral("needsUpdateOfVisualRepresentations");

namespace {
// The context of the view model's observation of its stop view models.
int gradationVMStopContext = 0;
} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLGradationColorViewModel, [](platform::Class &c) {
    using VM = VRNKPLGradationColorViewModel;
    platform::PropertyAccessor list;
    list.get = [](const platform::Object &object) {
        return static_cast<const VM &>(object).m_stops.itemsValue();
    };
    c.addProperty(QStringLiteral("colorRepresentationViewModels"), std::move(list));
    platform::PropertyAccessor stops;
    // This list is read from the gradation itself, not from the mirror, so it holds the model's
    // stops rather than their view models. That is why its dependency below names the style's key.
    stops.get = [](const platform::Object &object) {
        QVariantList values;
        for (const auto &stop : static_cast<const VM &>(object).colorRepresentations())
            values.append(platform::toVariant(stop));
        return QVariant(values);
    };
    c.addProperty(QStringLiteral("colorRepresentations"), std::move(stops));
    c.addKeyPathsAffecting(QStringLiteral("colorRepresentations"),
                           {QStringLiteral("style.colorRepresentations")});
    c.addProperty(QStringLiteral("numberOfColorRepresentations"),
                  &VM::numberOfColorRepresentations);
    c.addKeyPathsAffecting(QStringLiteral("numberOfColorRepresentations"),
                           {QStringLiteral("style.colorRepresentations")});
    // A signal without a value: observers hear it, nothing reads it.
    c.addProperty(
        QStringLiteral("needsUpdateOfVisualRepresentations"),
        platform::PropertyAccessor{[](const platform::Object &) { return QVariant(); }, {}});
    // The swatch goes stale in two ways: the colour or its list of stops changes, or a stop inside
    // an unchanged list looks different. The last key covers the second case.
    c.addKeyPathsAffecting(QStringLiteral("colorImage"),
                           {QStringLiteral("NSColorObject"), QStringLiteral("colorSpace"),
                            QStringLiteral("colorRepresentationViewModels"),
                            QStringLiteral("needsUpdateOfVisualRepresentations")});
    // These two images have no dependency on the colour or colour space here, only on the stops
    // and their signal.
    for (const char *key : {"menuImage", "colorSpaceModelImage"})
        c.addKeyPathsAffecting(QString::fromLatin1(key),
                               {QStringLiteral("colorRepresentationViewModels"),
                                QStringLiteral("needsUpdateOfVisualRepresentations")});
})

VRNKPLGradationColorViewModel::VRNKPLGradationColorViewModel()
    : m_stops(*this, QStringLiteral("colorRepresentationViewModels"))
{
    // The hooks are set in the constructor, before initWithStyle can start the mirror, so that the
    // first stops are observed as well.
    m_stops.itemAdded = [this](const platform::ObjectPtr &item) {
        item->addObserver(this, VRNNeedsUpdateOfVisualRepresentationsVPKey, 0,
                          &gradationVMStopContext);
    };
    // The removal must name the same observer, key and context as the registration above;
    // otherwise a stop that left the list would go on signalling here.
    m_stops.itemRemoved = [this](const platform::ObjectPtr &item) {
        item->removeObserver(this, VRNNeedsUpdateOfVisualRepresentationsVPKey,
                             &gradationVMStopContext);
    };
}

// The mirror, going with the view model, stops listening to the gradation
// and to each stop view model.
VRNKPLGradationColorViewModel::~VRNKPLGradationColorViewModel() = default;

void VRNKPLGradationColorViewModel::initWithStyle(const KPLGenericStylePtr &style)
{
    // The base class stores the style first, since gradationColor() and the methods built on it
    // read it back through style().
    VRNKPLColorViewModel::initWithStyle(style);
    const auto gradation = std::dynamic_pointer_cast<KPLGradationColor>(style);
    // Any other kind of style, or none, leaves the mirror unstarted and the stop list empty.
    if (!gradation)
        return;
    std::weak_ptr<KPLGradationColor> weakGradation = gradation;
    // The mirror collects the stops through a weak pointer, so this function does not keep the
    // gradation alive and gives an empty list once it is gone.
    m_stops.observe(
        gradation, QStringLiteral("colorRepresentations"),
        [weakGradation] {
            QList<platform::ObjectPtr> stops;
            if (const auto held = weakGradation.lock())
                for (const auto &stop : held->colorRepresentations())
                    stops.append(stop);
            return stops;
        },
        [](const platform::ObjectPtr &item) -> platform::ObjectPtr {
            const auto stop = std::dynamic_pointer_cast<KPLColorRepresentation>(item);
            if (!stop)
                return nullptr;
            return VRNKPLColorRepresentationViewModel::viewModelForColorRepresentation(stop);
        });
}

std::shared_ptr<KPLGradationColor> VRNKPLGradationColorViewModel::gradationColor() const
{
    // The cast is made on each call, so a held style that is not a gradation gives null and
    // callers treat it like a missing one.
    return std::dynamic_pointer_cast<KPLGradationColor>(style());
}

QList<std::shared_ptr<KPLColorRepresentation>>
VRNKPLGradationColorViewModel::colorRepresentations() const
{
    const auto gradation = gradationColor();
    return gradation ? gradation->colorRepresentations()
                     : QList<std::shared_ptr<KPLColorRepresentation>>();
}

qint64 VRNKPLGradationColorViewModel::numberOfColorRepresentations() const
{
    const auto gradation = gradationColor();
    return gradation ? gradation->countOfColorRepresentations() : 0;
}

std::shared_ptr<VRNKPLColorRepresentationViewModel>
VRNKPLGradationColorViewModel::colorRepresentationViewModelAt(qsizetype index) const
{
    // The index refers to the mirrored list. With three stops, 0 to 2 are valid, while -1 and 3
    // give null.
    const QList<platform::ObjectPtr> &items = m_stops.items();
    if (index < 0 || index >= items.size())
        return nullptr;
    return std::static_pointer_cast<VRNKPLColorRepresentationViewModel>(items.at(index));
}

bool VRNKPLGradationColorViewModel::addColorRepresentation(
    const std::shared_ptr<KPLColorRepresentation> &stop, platform::Error *error)
{
    const auto gradation = gradationColor();
    // Having no gradation or no stop counts as success: no command is created and the error is
    // left untouched.
    if (!gradation || !stop)
        return true;
    // The helper gets the command class and a function that prepares the new command. The function
    // captures the local gradation and stop by reference, so it must be used before this method
    // returns.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNAddColorStopCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            return std::static_pointer_cast<VRNAddColorStopCmd>(command)->prepareWithDestination(
                gradation, stop, prepareError);
        },
        error);
}

bool VRNKPLGradationColorViewModel::removeColorRepresentationAtIndex(qint64 index,
                                                                     platform::Error *error)
{
    const auto gradation = gradationColor();
    if (!gradation)
        return true;
    // The index is passed on as given, without a range check here; a bad one is left to the
    // command to report through the error.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNRemoveColorStopCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            return std::static_pointer_cast<VRNRemoveColorStopCmd>(command)->prepareWithDestination(
                gradation, index, false, prepareError);
        },
        error);
}

bool VRNKPLGradationColorViewModel::removeColorRepresentation(const KPLColorRepresentation *stop,
                                                              platform::Error *error)
{
    // The search runs over the gradation's own stops and compares pointers, so an equal copy of a
    // stop is not found. The position found is then a valid index for the remove command.
    const QList<std::shared_ptr<KPLColorRepresentation>> stops = colorRepresentations();
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (stops.at(i).get() == stop)
            return removeColorRepresentationAtIndex(i, error);
    return true;
}

void VRNKPLGradationColorViewModel::drawGradationColorInRect(const platform::Rect &rect,
                                                             quint64 drawingType,
                                                             double angle) const
{
    if (const auto gradation = gradationColor())
        gradation->drawGradationColorInRect(rect, drawingType, angle);
}

QImage VRNKPLGradationColorViewModel::colorImageWithSize(const platform::Size &size) const
{
    // Sizes are truncated to whole pixels, so 20.9 by 10.2 gives a 20 by 10 image, and a side
    // below one pixel gives a null image.
    const int width = int(size.width), height = int(size.height);
    if (width <= 0 || height <= 0)
        return {};
    auto context = platform::CairoContext::forBitmap(width, height);
    // With antialiasing off, the edges of the swatch and its frame stay sharp instead of blending
    // into neighbouring pixels.
    context->setShouldAntialias(false);
    const platform::Rect bounds(0, 0, width, height);
    {
        // drawGradationColorInRect draws into the current context, so the bitmap is made current
        // for this block only; the previous context returns when the scope ends.
        platform::GraphicsContextScope scope(*context);
        context->saveGState();
        context->clipToRect(bounds);
        // The swatch is always axial at angle 0, whatever drawing style a fill uses.
        drawGradationColorInRect(bounds, 0, 0);
        // Restoring the state drops the clip before the frame is stroked.
        context->restoreGState();
    }
    context->setStrokeColor(platform::Color::black());
    context->setLineWidth(1);
    // A stroke is centred on its path, so the half-pixel inset puts the one-pixel line wholly
    // inside the bitmap. For 20 by 10 the path runs from 0.5 to 19.5 across and 0.5 to 9.5 down,
    // covering exactly the outermost pixels.
    context->strokeRect(platform::Rect(0.5, 0.5, width - 1, height - 1));
    return context->image();
}

void VRNKPLGradationColorViewModel::observeValueForKeyPath(const QString &keyPath,
                                                           platform::Object *object,
                                                           const platform::KeyValueChange &change,
                                                           void *context)
{
    // The address of the context variable, not its value, marks notices from the stops. They are
    // handled completely here, and all others go to the base class.
    if (context == &gradationVMStopContext) {
        // No value changes between the two calls; the pair alone announces the key, and with it
        // the images registered as depending on it.
        willChangeValueForKey(VRNNeedsUpdateOfVisualRepresentationsVPKey);
        didChangeValueForKey(VRNNeedsUpdateOfVisualRepresentationsVPKey);
        return;
    }
    VRNKPLColorViewModel::observeValueForKeyPath(keyPath, object, change, context);
}
