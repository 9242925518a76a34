// Drawing a shape's transformed path with a fill style and a line style.

#include "KPLVectorShape.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"
#include "VRNSorvinaCore.h"

#include "Graphics/CairoContext.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Runtime/CachedCast.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// The drawing flag of output drawing (printing, export, thumbnails).
constexpr quint64 outputDrawingFlag = 0x10000000;
// The phase of drawing outside the view tree's two phases.
constexpr int noDrawingPhase = std::numeric_limits<int>::max();

// Saves the graphics state of the current context for a scope.
class SavedGState
{
public:
    // A null context is accepted: then neither end of the scope does anything, so callers need no
    // check of their own.
    explicit SavedGState(platform::GraphicsContext *context) : m_context(context)
    {
        if (m_context)
            m_context->saveGState();
    }
    ~SavedGState()
    {
        if (m_context)
            m_context->restoreGState();
    }
    // A copy would restore the state a second time for a single save and unbalance the context's
    // state stack.
    SavedGState(const SavedGState &) = delete;
    SavedGState &operator=(const SavedGState &) = delete;

private:
    // Not owned, so the context has to outlive the scope.
    platform::GraphicsContext *m_context;
};

} // namespace

// Follows view, controller, controlled object, document model, base document and domain in turn;
// the first link that is missing ends the walk at the framework's default, so a null view is fine.
double KPLVectorShape::objectImagePrintOutputScaleFactor(KPXAbstractView *view)
{
    // The domain of the document whose model the view shows.
    KPLController *controller = view ? view->controller() : nullptr;
    const KPLObjectPtr shown = controller ? controller->controlledObject() : nullptr;
    // Only an object of the model layer is asked for its document model; whatever else a
    // controller shows gets the default scale.
    const KPLObjectPtr model =
        shown && shown->classLayer() == KPLObjectModelClassLayer ? shown->documentModel() : nullptr;
    const platform::ObjectPtr base = model ? model->baseDocumentOfModel() : nullptr;
    if (auto *document = platform::cachedCast<VRNDocument>(base.get())) {
        if (const auto domain = document->documentDomain())
            return domain->objectImagePrintOutputScaleFactor();
    }
    return VRNSorvinaCore::defaultObjectImagePrintOutputScaleFactor();
}

void KPLVectorShape::strokeWithStyle(KPLLineStyle *lineStyle, quint64 drawingFlags, int phase,
                                     const std::shared_ptr<KPXAbstractView> &view)
{
    strokeWithStyle(lineStyle, std::nullopt, drawingFlags, phase, view);
}

// The style does the drawing itself: it receives the path with the point transform applied, and a
// rendering context that carries the view, flags, phase and any override colour.
void KPLVectorShape::strokeWithStyle(KPLLineStyle *lineStyle,
                                     const std::optional<platform::Color> &overrideColor,
                                     quint64 drawingFlags, int phase,
                                     const std::shared_ptr<KPXAbstractView> &view)
{
    if (!lineStyle)
        return;
    KPLRenderingContext context(view, drawingFlags, phase);
    if (overrideColor)
        context.setOverrideColor(overrideColor);
    lineStyle->renderPath(transformedBezierPath(), context);
}

void KPLVectorShape::fillWithStyle(KPLFillStyle *fillStyle, quint64 drawingFlags, int phase,
                                   const std::shared_ptr<KPXAbstractView> &view)
{
    fillWithStyle(fillStyle, std::nullopt, drawingFlags, phase, view);
}

void KPLVectorShape::fillWithStyle(KPLFillStyle *fillStyle,
                                   const std::optional<platform::Color> &overrideColor,
                                   quint64 drawingFlags, int,
                                   const std::shared_ptr<KPXAbstractView> &view)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!fillStyle || !context)
        return;
    // Colour, alpha and blend mode set below are undone on every return path, so the caller's
    // context comes back as it was.
    SavedGState saved(context);
    const KPLColorPtr color = fillStyle->color();
    // The classes are compared for identity, so an object of a class derived from
    // KPLGradationColor counts as a plain colour and is applied with set(). The raw pointer is
    // valid as long as the local color holds the object.
    auto *gradation = color && &color->objectClass() == &KPLGradationColor::staticClass()
                          ? static_cast<KPLGradationColor *>(color.get())
                          : nullptr;
    // An override wins over a gradation, which is what lets the black mask come out solid for a
    // gradation style too.
    if (overrideColor || !gradation) {
        // The colour looked up above is the style's: set it as set() would.
        if (overrideColor)
            fillStyle->setWithOverrideColor(*overrideColor);
        else if (color)
            color->set();
        fill();
        return;
    }

    // A second saved state, for the clip alone. It is destroyed before the outer one, so the two
    // restores run in the reverse order of the saves.
    SavedGState clipped(context);
    addClip();
    const platform::Rect bounds = controlPointBounds();
    const KPLGradationColorDrawingStylePtr drawingStyle = fillStyle->gradationColorDrawingStyle();
    // The image is needed only when both conditions meet: flags 0x10000000 with a transparent
    // gradation take it, while flags 0 or an opaque gradation draw straight into the clip.
    if (!(drawingFlags & outputDrawingFlag) || gradation->isOpaque()) {
        gradation->drawGradationColorInRect(bounds, drawingStyle.get());
        return;
    }
    // A transparent gradation in print output goes through an image at the
    // print resolution: the gradation masked by the shape.
    const double scale = objectImagePrintOutputScaleFactor(view.get());
    // Rounded up so that a partly covered last pixel is kept: a width of 100.2 at scale 2 gives
    // 200.4 and so 201 pixels.
    const int width = int(std::ceil(bounds.size.width * scale));
    const int height = int(std::ceil(bounds.size.height * scale));
    // Bounds without width or height, such as those of a straight horizontal line, give no pixels
    // and draw nothing.
    if (!(width > 0 && height > 0))
        return;
    auto mask = platform::CairoContext::forBitmap(width, height);
    {
        platform::GraphicsContextScope scope(*mask);
        // Moves the corner of the bounds to the bitmap's origin while scaling: with minX 10 and
        // scale 2, x = 10 lands at 0 and x = 60 at 100.
        mask->concatCTM(platform::AffineTransform(scale, 0, 0, scale, -bounds.minX() * scale,
                                                  -bounds.minY() * scale));
        // Only the alpha of the mask counts in the compositing below; the black itself never
        // shows.
        mask->setFillColor(platform::Color::black());
        mask->fillPath(transformedBezierPath());
    }
    auto gradient = platform::CairoContext::forBitmap(width, height);
    {
        platform::GraphicsContextScope scope(*gradient);
        // Drawn in pixels without a transform: the gradation fills the whole bitmap just as it
        // would fill the bounds.
        gradation->drawGradationColorInRect({0, 0, double(width), double(height)},
                                            drawingStyle.get());
    }
    QImage masked = mask->image();
    {
        QPainter painter(&masked);
        // SourceIn keeps the gradient's pixels multiplied by the alpha already in the image, so
        // everything outside the shape turns transparent and soft edges stay soft. The painter's
        // block ends before the image is used, which finishes the painting.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.drawImage(0, 0, gradient->image());
    }
    // The transparency is already in the image's pixels, so it is composited with full alpha and
    // the normal mode.
    context->setAlpha(1);
    context->setBlendMode(platform::BlendMode::Normal);
    context->drawImage(bounds, platform::Image::fromQImage(masked));
}

// Either style may be null, which skips just its own step. Flags of 0 and the override colour keep
// the fill on the plain colour branch, so no view is needed.
void KPLVectorShape::drawAsBlackMaskWithFillStyle(KPLFillStyle *fillStyle, KPLLineStyle *lineStyle)
{
    const platform::Color black = platform::Color::black();
    fillWithStyle(fillStyle, black, 0, noDrawingPhase, nullptr);
    strokeWithStyle(lineStyle, black, 0, noDrawingPhase, nullptr);
}
